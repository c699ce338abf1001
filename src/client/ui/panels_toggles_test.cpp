// The game's GUI pass on the headless fixture: the keys that open and close panels, and when
// they are ignored.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/ui/chat.hpp"
#include "client/ui/ui_testing.hpp"

namespace client::ui {
namespace {

using engine::Key;
using session::Session;
using testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

// Twelve windows reduced to open or closed, so that one defaulted comparison checks them together.
// A window that opens or closes unexpectedly then fails a case that was written about another one.
struct Flags {
  bool shop, bank, trade, staff, guild, quest_giver, sign, inventory, character, spell_book, rankings, settings;
  bool operator==(const Flags&) const = default;
};

// The values are matched to the fields by position. As they are all bool, two swapped entries
// would still compile, so the order here must follow the struct.
Flags flags_of(const Session& s) {
  return {s.shop.has_value(), s.bank_open,        s.trade.has_value(), s.staff.open,
          s.guild_open,       s.quest_giver.has_value(), s.sign.has_value(), s.inventory_open,
          s.character_open,   s.spell_book_open,  s.rankings.open,     s.settings_open};
}

// GoogleTest finds this function by argument-dependent lookup and uses it when a comparison fails.
// Without it the report would show the raw bytes of the struct.
void PrintTo(const Flags& f, std::ostream* os) {
  *os << "shop " << f.shop << " bank " << f.bank << " trade " << f.trade << " staff " << f.staff << " guild "
      << f.guild << " giver " << f.quest_giver << " sign " << f.sign << " inv " << f.inventory << " chr "
      << f.character << " spl " << f.spell_book << " top " << f.rankings << " set " << f.settings;
}

TEST(PanelToggles, EscapeClosesTheDealingWindowsAndTellsTheServer) {
  struct Case {
    const char* what;
    std::function<void(Session&)> setup;
    // The names are compared in the order of sending, so a case with two messages also fixes which
    // goes first.
    Names sent;
    Flags after;
  };
  const Flags none{};
  Flags stays_open = none;
  stays_open.inventory = stays_open.character = stays_open.spell_book = stays_open.rankings = stays_open.settings = true;
  Flags prompt = none;
  // While an amount is being asked for, Escape must not reach the windows behind the prompt, so
  // these four stay open and no message goes out.
  prompt.shop = prompt.bank = prompt.trade = prompt.staff = true;
  const Case cases[] = {
      {"nothing open, no target", [](Session&) {}, {}, none},
      {"a target", [](Session& s) { s.target = protocol::Who::monster(4); }, {"SetTarget(none)"}, none},
      {"the bank", [](Session& s) {
         // With the bank open the target is left alone: CloseBank goes out, but no
         // SetTarget(none). One Escape drops the target only when it found nothing else to end.
         s.bank_open = true;
         s.target = protocol::Who::monster(4);
       }, {"CloseBank"}, none},
      {"casting with a shop", [](Session& s) {
         // A cast and a shop are both ended by the same key press, the shop first. The target is
         // again not touched.
         s.shop = protocol::ShopView{};
         s.casting = true;
         s.target = protocol::Who::monster(4);
       }, {"CloseShop", "CancelCast"}, none},
      {"a trade", [](Session& s) { s.trade = protocol::TradeView{}; }, {"CancelTrade"}, none},
      {"staff, quest giver, sign and guild", [](Session& s) {
         // These four close on the client alone, so nothing is sent. They still count as something
         // closed, which is why the target is not dropped either.
         s.staff.open = true;
         s.quest_giver.emplace("Old Tom", std::vector<protocol::QuestView>{});
         s.sign = sign::OpenSign{"Sign", "Beware", std::nullopt};
         s.guild_open = true;
         s.target = protocol::Who::player(2);
       }, {}, none},
      {"a \"How many?\" prompt", [](Session& s) {
         s.amount_prompt = AmountPrompt{};
         s.shop = protocol::ShopView{};
         s.bank_open = true;
         s.trade = protocol::TradeView{};
         s.staff.open = true;
         s.target = protocol::Who::monster(4);
       }, {}, prompt},
      {"the windows Escape leaves open", [](Session& s) {
         // The request comes from the rankings window, which asks when it is drawn for the first
         // time, and not from Escape.
         s.inventory_open = s.character_open = s.spell_book_open = s.rankings.open = s.settings_open = true;
       }, {"RequestRankings()"}, stays_open},
  };
  for (const Case& c : cases) {
    // A screen of its own for each case keeps windows and unsent messages of one case out of the
    // next.
    Screen screen;
    screen.play();
    c.setup(screen.session());
    // Copied after the setup and before the key, since the setup may have chosen the target that
    // has to survive.
    const auto target = screen.session().target;
    screen.tap(Key::Escape);
    EXPECT_EQ(screen.sent_names(), c.sent) << c.what;
    EXPECT_EQ(flags_of(screen.session()), c.after) << c.what;
    EXPECT_EQ(screen.session().target, target) << c.what << ": the target waits for the server";
  }
}

TEST(PanelToggles, HotbarKeysSendOnThePressOnlyAndNotWhileTheMapEditorIsOpen) {
  Screen screen;
  screen.play();
  // Slots count from 0 in keyboard order: Digit1 is slot 0, Digit0 is slot 9, Minus is 10 and
  // Equals is 11.
  const Key keys[] = {Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4, Key::Digit5, Key::Digit6,
                      Key::Digit7, Key::Digit8, Key::Digit9, Key::Digit0, Key::Minus,  Key::Equals};
  Names expected;
  for (int slot = 0; slot < 12; ++slot) {
    screen.tap(keys[slot]);
    expected.push_back("UseHotbar(" + std::to_string(slot) + ")");
  }
  EXPECT_EQ(screen.sent_names(), expected);

  // Held over frames: one message.
  screen.press(Key::Digit3);
  screen.frame(3);
  screen.release(Key::Digit3);
  // Reading the sent names also empties them, so this list holds the held key alone and not the
  // twelve taps before it. The release is included, so it must not send either.
  EXPECT_THAT(screen.sent_names(), ElementsAre("UseHotbar(2)"));

  // With the map editor open the hotbar keys send nothing; the window keys still work.
  screen.harness.editor().open = true;
  screen.tap(Key::Digit1);
  // These four windows open without telling the server, so the empty list below covers them as
  // well as the hotbar key.
  for (Key k : {Key::I, Key::C, Key::K, Key::G}) screen.tap(k);
  EXPECT_THAT(screen.sent_names(), IsEmpty());
  const Session& s = screen.session();
  EXPECT_TRUE(s.inventory_open && s.character_open && s.spell_book_open && s.guild_open);
}

TEST(PanelToggles, TheStaffKeyOpensThePanelForMappersAndAsksForItsLists) {
  struct Case {
    protocol::Role role;
    bool opens;
  };
  for (Case c : {Case{protocol::Role::Player, false}, Case{protocol::Role::Moderator, false},
                 Case{protocol::Role::Mapper, true}, Case{protocol::Role::Admin, true}}) {
    Screen screen({c.role});
    screen.play();
    screen.harness.editor().open = true;  // the staff key works in the map editor too
    screen.tap(Key::P);
    EXPECT_EQ(screen.session().staff.open, c.opens) << int(c.role);
    EXPECT_EQ(screen.sent_names(), c.opens ? Names{"RequestStaffLists"} : Names{}) << int(c.role);
    // For the roles that may not open the panel this second tap must again do nothing. For the
    // others it closes the panel, and closing asks for no lists.
    screen.tap(Key::P);
    EXPECT_FALSE(screen.session().staff.open) << int(c.role);
    EXPECT_THAT(screen.sent_names(), IsEmpty()) << int(c.role);
  }
}

TEST(PanelToggles, NoKeyActsWhileTypingRebindingOrOutsideTheGame) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> setup;
    // The default does nothing, so a case names this step only when its state is used up by each
    // key.
    std::function<void(Screen&)> before_each_key = [](Screen&) {};
  };
  // A capture ends with the first table key, so each key is pressed during a capture of its own.
  const auto capturing = [](Screen& s) {
    s.session().settings_open = true;
    s.session().settings_tab = settings_screen::Tab::Keys;
    s.world().resource<keys::KeyBindings>().waiting_for = keys::Action::Attack;
  };
  const Case cases[] = {
      {"typing in the chat", [](Screen& s) {
         // The focus is checked inside the setup. Without it the letters would act as window keys,
         // and the failure would point at the wrong place.
         s.tap(Key::Enter);
         EXPECT_TRUE(chat::input_has_focus());
       }},
      {"rebinding a key", capturing, capturing},
      {"outside the game", [](Screen& s) { s.session().account.state = account::AccountState::ChooseCharacter; }},
  };
  for (const Case& c : cases) {
    // An Admin may open the staff panel, so P staying without effect is due to the state under
    // test and not to the role.
    Screen screen({protocol::Role::Admin});
    screen.play();
    screen.session().shop = protocol::ShopView{};
    screen.frame(2);  // the shop window has appeared (and taken the focus new windows take)
    c.setup(screen);
    // Whatever the setup sent is thrown away here, so that the check after the loop sees the
    // messages of the six keys only.
    screen.sent();
    for (Key k : {Key::I, Key::C, Key::K, Key::G, Key::P, Key::Digit1}) {
      c.before_each_key(screen);
      screen.tap(k);
    }
    const Session& s = screen.session();
    EXPECT_FALSE(s.inventory_open || s.character_open || s.spell_book_open || s.guild_open || s.staff.open)
        << c.what;
    EXPECT_THAT(screen.sent_names(), IsEmpty()) << c.what;
    // Escape while rebinding only ends the capture; typing keeps the field (Escape is ImGui's).
    if (std::string_view(c.what) == "rebinding a key") {
      // The last key of the loop ended its capture, so Escape needs a new one. The shop opened at
      // the start is what it could wrongly close.
      capturing(screen);
      screen.tap(Key::Escape);
      EXPECT_FALSE(screen.world().resource<keys::KeyBindings>().waiting_for) << c.what;
      EXPECT_TRUE(screen.session().shop) << c.what << ": the Escape that ends a capture closes nothing";
      EXPECT_THAT(screen.sent_names(), IsEmpty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace client::ui
