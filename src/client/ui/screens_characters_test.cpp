// The character list and the new-character form on the headless fixture: playing, renaming,
// classes and looks, the fields' caps and server texts as names.

#include "client/ui/screens.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/session/session.hpp"
#include "client/shell/updater.hpp"
#include "client/ui/ui.hpp"
#include "client/ui/screens_testing.hpp"
#include "client/ui/ui_testing.hpp"
#include "protocol/frame.hpp"

namespace client::screens {
namespace {

using namespace client::screens::testing;
using account::AccountState;
using engine::Key;
using engine::gui::Shown;
using protocol::ClientMsg;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One Screen carries the test from start to end, so each step begins in the state the step before
// it left. The test plays the server's part by hand: sending a message sets busy, and nothing here
// answers it, so busy is set back to false before the next button is pressed.
TEST(Screens, TheCharacterListPlaysAndRenamesFlaggedCharacters) {
  // Two flagged characters rather than one, so that the message sent below must name the right
  // row: both rows show a field, while the account has a single rename text.
  Screen s;
  account(s).characters = {character(11, "Ann", false, protocol::Role::Mapper), character(12, "Bad1", true),
                           character(13, "Bad2", true)};
  at(s, AccountState::ChooseCharacter);
  EXPECT_TRUE(text(s, "Wanderer, level 4"));
  // Counts the renaming requests in the last drawn frame and checks the colour of each on the way.
  // It is called once, so the colour check runs for that frame alone.
  const auto requests = [&] {
    std::size_t n = 0;
    for (const Shown* t : s.shown().all(Shown::Kind::Text, kAccount))
      if (t->text == "This name was found inappropriate. Choose a new one to play.") {
        EXPECT_EQ(t->colour, ui::kTitle);
        ++n;
      }
    return n;
  };
  EXPECT_EQ(requests(), 2u);
  // Searches the last drawn frame again at each call, so a changed enabled state shows up after
  // the next frame. The order is that of drawing: index 1 of "Choose name" is the row of Bad2.
  const auto buttons = [&](std::string_view label) {
    std::vector<const Shown*> out;
    for (const Shown* b : s.shown().all(Shown::Kind::Button, kAccount))
      if (b->text == label) out.push_back(b);
    return out;
  };
  // Three characters give one "Play" and two "Choose name": a flagged character gets the renaming
  // button in place of "Play".
  ASSERT_EQ(buttons("Play").size(), 1u);
  ASSERT_EQ(buttons("Choose name").size(), 2u);
  EXPECT_FALSE(buttons("Choose name")[1]->enabled) << "blank";
  const auto fields = s.shown().all(Shown::Kind::Field, kAccount);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[1]->tip, "New name");
  // Written past the field, so a frame must be drawn before the button can show its new state.
  account(s).rename = "  ";
  s.frame();
  EXPECT_FALSE(buttons("Choose name")[1]->enabled) << "white space only";

  s.click(fields[1]->centre());
  // The account's rename text already holds two spaces and the typed text brings one more at
  // either end. The message must still carry the bare "Good", with id 13 for the second flagged
  // row.
  s.type(" Good ");
  s.frame();
  ASSERT_TRUE(buttons("Choose name")[1]->enabled);
  s.click(buttons("Choose name")[1]->centre());
  auto sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*sent[0].get_if<ClientMsg::ChooseName>(), (ClientMsg::ChooseName{13, "Good"}));
  EXPECT_TRUE(account(s).busy);
  // The click set busy after the buttons were drawn, so they appear disabled one frame later.
  s.frame();
  EXPECT_FALSE(buttons("Play")[0]->enabled);
  EXPECT_FALSE(s.shown().button("New character", kAccount)->enabled);

  account(s).busy = false;
  // A leftover error, to see that playing clears it. Its line also changes the window's height,
  // hence the three frames before the click aims at a button's centre.
  account(s).error = "old";
  s.frame(3);
  s.click(buttons("Play")[0]->centre());
  sent = s.sent();
  // sent() hands out what was sent since it was last read. Were the earlier ChooseName still in
  // it, the size would be 2.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(*sent[0].get_if<ClientMsg::PlayCharacter>(), (ClientMsg::PlayCharacter{11}));
  // The role comes from the chosen character's summary. Ann is a Mapper because character() gives
  // Player by default.
  EXPECT_EQ(account(s).role, protocol::Role::Mapper);
  EXPECT_FALSE(account(s).error);

  // "Log out" stays enabled while busy.
  ASSERT_TRUE(press(s, "Log out"));
  sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].is<ClientMsg::LogOut>());
  EXPECT_TRUE(account(s).reconnect_requested);

  // "New character" is disabled while busy, as checked above.
  account(s).busy = false;
  ASSERT_TRUE(press(s, "New character"));
  EXPECT_EQ(account(s).state, AccountState::NewCharacter);
}

// Each case opens the form on a fresh Screen, compares its texts, then tries a blank name and a
// real one. Without a class the same button must end in an error instead of a message.
TEST(Screens, TheNewCharacterForm) {
  struct Case {
    const char* what;
    std::vector<protocol::ClassInfo> classes;
    bool with_characters;
    std::vector<std::string> texts;
    // Whether "Back" is drawn: it needs at least one character, since an account without one has
    // no list to go back to.
    bool back;
  };
  // A changed copy. The "one class" case calls wanderer() again and keeps the class that casts no
  // spells.
  auto caster = wanderer();
  caster.casts_spells = true;
  const Case cases[] = {
      {"no classes", {}, false, {"Name", "Class", "The server offers no classes."}, false},
      {"one class", {wanderer()}, true,
       {"Name", "Class", "Walks far.", "Starts with Str 12 · End 10 · Int 8 · Agi 10 · Wil 9",
        "Casts no spells, so has no MP.", "Look"},
       true},
      {"a caster", {caster}, false,
       {"Name", "Class", "Walks far.", "Starts with Str 12 · End 10 · Int 8 · Agi 10 · Wil 9", "Casts spells.", "Look"},
       false},
  };
  for (const Case& c : cases) {
    Screen s;
    // choose_class is not called, so the form works with the selection a new account starts with.
    // The first class's id is expected in the message.
    account(s).classes = c.classes;
    if (c.with_characters) account(s).characters = {character(1, "Ann")};
    at(s, AccountState::NewCharacter);
    // Compares the complete list in drawing order, so a line too many fails as well as a missing
    // one.
    EXPECT_EQ(s.shown().texts(kAccount), c.texts) << c.what;
    EXPECT_EQ(s.shown().button("Back", kAccount) != nullptr, c.back) << c.what;
    const Shown* make = s.shown().button("Make character", kAccount);
    ASSERT_TRUE(make) << c.what;
    EXPECT_FALSE(make->enabled) << c.what << ": the name is blank";
    account(s).new_name = " \t";
    s.frame();
    EXPECT_FALSE(s.shown().button("Make character", kAccount)->enabled) << c.what;

    fill(s, "new-name", " Bo ");
    // A true result says that the button was found, not that it did anything. What the press
    // caused is read from sent() and the error below.
    ASSERT_TRUE(press(s, "Make character")) << c.what;
    const auto sent = s.sent();
    if (c.classes.empty()) {
      EXPECT_THAT(sent, IsEmpty()) << c.what;
      EXPECT_EQ(account(s).error, "The server offers no classes.") << c.what;
      s.frame();
      // The same sentence stands twice in the window, so the text alone can't tell the two apart.
      // Drawing order can: the label comes first and the red error second.
      std::vector<ImU32> colours;
      for (const Shown* t : s.shown().all(Shown::Kind::Text, kAccount))
        if (t->text == "The server offers no classes.") colours.push_back(t->colour);
      ASSERT_EQ(colours.size(), 2u) << c.what << ": the form's label and the error";
      EXPECT_EQ(colours[1], kRed) << c.what;
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.what;
      const auto* make_msg = sent[0].get_if<ClientMsg::MakeCharacter>();
      ASSERT_TRUE(make_msg) << c.what;
      EXPECT_EQ(make_msg->name, "Bo") << c.what;
      EXPECT_EQ(make_msg->class_id, c.classes[0].id) << c.what;
    }
  }
}

TEST(Screens, ClassesAndLooksAreChosenAndLooksOffTheSheetShowTheirNumber) {
  Screen s;
  auto second = wanderer();
  second.name = "Mage";
  // The sheet has 36 × 208 = 7488 cells and a look takes 12, so looks 0 to 623 fit. 623 is the
  // last with a picture and 624 the first without.
  second.looks = {623, 624, 5};
  account(s).classes = {wanderer(), second};
  account(s).choose_class(0);
  account(s).characters = {character(1, "On", false, protocol::Role::Player, 623),
                           character(2, "Off", false, protocol::Role::Player, 624)};
  at(s, AccountState::NewCharacter);
  EXPECT_EQ(s.shown().all(Shown::Kind::Image, kAccount).size(), 2u) << "looks 5 and 7";
  EXPECT_TRUE(s.shown().button("Wanderer", kAccount)->selected);
  // Look 5 stands last in Mage's list. Had the switch simply taken the class's first look, 623
  // would be chosen here.
  ASSERT_TRUE(s.click("Mage", kAccount));
  EXPECT_EQ(account(s).class_index, 1u);
  EXPECT_EQ(account(s).look, 5) << "kept: the class has it";
  s.frame();
  EXPECT_EQ(s.shown().all(Shown::Kind::Image, kAccount).size(), 2u) << "looks 623 and 5";
  ASSERT_TRUE(s.shown().button("624", kAccount));
  ASSERT_TRUE(s.click("624", kAccount));
  EXPECT_EQ(account(s).look, 624);
  s.frame();
  EXPECT_TRUE(s.shown().button("624", kAccount)->selected);
  // Images come in the order of the looks, so the first is 623. Clicking the picture must choose
  // the look, just as the numbered button does for 624.
  s.click(s.shown().all(Shown::Kind::Image, kAccount)[0]->centre());
  EXPECT_EQ(account(s).look, 623);

  // The list draws 623's picture and none for 624.
  at(s, AccountState::ChooseCharacter);
  const auto images = s.shown().all(Shown::Kind::Image, kAccount);
  ASSERT_EQ(images.size(), 1u);
  // The single picture lies above the name "Off", so it belongs to the row of "On".
  EXPECT_LT(images[0]->min.y, text(s, "Off")->min.y);

  // The picture of a look is cell look × 12 + 3.
  const auto cell = figure_cell(623);
  ASSERT_TRUE(cell);
  // 623 × 12 + 3 = 7479, which is column 27 of row 207, the bottom row. The rectangle therefore
  // starts at x 0.75 and ends at y 1.
  const float column = float((623 * 12 + 3) % 36), row = float((623 * 12 + 3) / 36);
  EXPECT_FLOAT_EQ(cell->min.x, column / 36);
  EXPECT_FLOAT_EQ(cell->min.y, row / 208);
  EXPECT_FLOAT_EQ(cell->max.y, (row + 1) / 208);
  EXPECT_FALSE(figure_cell(624));
}

TEST(Screens, FieldsAreCutToTheirCapsAndEveryMessageFitsOneFrame) {
  // Longer than both caps, 4096 and 65536, so each field filled with it must cut.
  const std::string flood(300000, 'a');
  Screen s;
  account(s).making_account = true;
  s.frame(2);
  for (const char* id : {"name", "password", "password-again"}) fill(s, id, flood);
  EXPECT_EQ(account(s).name.size(), kNameCap);
  EXPECT_EQ(account(s).password.size(), kPasswordCap);
  EXPECT_EQ(account(s).password_again.size(), kPasswordCap);
  // Both passwords are cut to the same 65536 letters, so they are equal and the form sends its
  // message.
  ASSERT_TRUE(press(s, "Make account"));
  auto sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(protocol::fits_one_frame(sent[0]).fits);
  // Built by hand from the full fields, as the make-account form sends no LogIn.
  EXPECT_TRUE(protocol::fits_one_frame(ClientMsg::LogIn{account(s).name, account(s).password, true}).fits);

  account(s).busy = false;
  account(s).classes = {wanderer()};
  account(s).choose_class(0);
  at(s, AccountState::NewCharacter);
  fill(s, "new-name", flood);
  EXPECT_EQ(account(s).new_name.size(), kNameCap);
  ASSERT_TRUE(press(s, "Make character"));
  sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(protocol::fits_one_frame(sent[0]).fits);

  account(s).busy = false;
  account(s).characters = {character(1, "Bad", true)};
  at(s, AccountState::ChooseCharacter);
  fill(s, "rename", flood);
  EXPECT_EQ(account(s).rename.size(), kNameCap);
  ASSERT_TRUE(press(s, "Choose name"));
  sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(protocol::fits_one_frame(sent[0]).fits);
}

TEST(Screens, ServerTextsAsNamesAreDrawnWhole) {
  std::string long_text;
  // Eight bytes a round make 240000, and the resize fills up to 300000 with x. The pieces matter
  // to ImGui: "%s" is a format directive in its printf-style text calls, and "##" ends the visible
  // part of a label.
  for (int i = 0; i < 30000; ++i) long_text += "ab%s##d ";
  long_text.resize(300000, 'x');
  for (const std::string& t : {std::string(), std::string("%s%n"), std::string("a##b"), std::string("x###y"), long_text}) {
    // Quotes at most 12 bytes and gives the length, so a failure with the long text stays
    // readable.
    const std::string what = "\"" + t.substr(0, 12) + "\" (" + std::to_string(t.size()) + " bytes)";
    Screen s;
    auto c = wanderer();
    c.name = t;
    c.description = t;
    account(s).classes = {c};
    account(s).characters = {character(1, t)};
    account(s).characters[0].class_name = t;
    at(s, AccountState::NewCharacter);
    // Looked up by the complete text, so a label cut at "##" would not be found. The empty name
    // must give a button too.
    const Shown* class_button = s.shown().button(t, kAccount);
    ASSERT_TRUE(class_button) << what;
    EXPECT_TRUE(class_button->selected) << what;
    EXPECT_TRUE(s.shown().has_text(t, kAccount)) << what;
    at(s, AccountState::ChooseCharacter);
    EXPECT_TRUE(s.shown().has_text(t, kAccount)) << what;
    // The row's second line joins the class name and the level, which character() sets to 4.
    EXPECT_TRUE(s.shown().has_text(t + ", level 4", kAccount)) << what;
    // A row too long for the screen puts its button out of reach.
    if (t.size() < 100) {
      ASSERT_TRUE(s.click("Play", kAccount)) << what;
      EXPECT_EQ(s.sent().size(), 1u) << what;
    }
  }
}

}  // namespace
}  // namespace client::screens
