// The game's GUI pass on the headless fixture: panel toggles and the panels' frame order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/ui/chat.hpp"
#include "client/ui/ui_testing.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"

namespace client::ui {
namespace {

using engine::Key;
using engine::gui::Shown;
using session::Session;
using testing::Options;
using testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Names = std::vector<std::string>;

struct Flags {
  bool shop, bank, trade, staff, guild, quest_giver, sign, inventory, character, spell_book, rankings, settings;
  bool operator==(const Flags&) const = default;
};

Flags flags_of(const Session& s) {
  return {s.shop.has_value(), s.bank_open,        s.trade.has_value(), s.staff.open,
          s.guild_open,       s.quest_giver.has_value(), s.sign.has_value(), s.inventory_open,
          s.character_open,   s.spell_book_open,  s.rankings.open,     s.settings_open};
}

void PrintTo(const Flags& f, std::ostream* os) {
  *os << "shop " << f.shop << " bank " << f.bank << " trade " << f.trade << " staff " << f.staff << " guild "
      << f.guild << " giver " << f.quest_giver << " sign " << f.sign << " inv " << f.inventory << " chr "
      << f.character << " spl " << f.spell_book << " top " << f.rankings << " set " << f.settings;
}

TEST(PanelToggles, EscapeClosesTheDealingWindowsAndTellsTheServer) {
  struct Case {
    const char* what;
    std::function<void(Session&)> setup;
    Names sent;
    Flags after;
  };
  const Flags none{};
  Flags stays_open = none;
  stays_open.inventory = stays_open.character = stays_open.spell_book = stays_open.rankings = stays_open.settings = true;
  Flags prompt = none;
  prompt.shop = prompt.bank = prompt.trade = prompt.staff = true;
  const Case cases[] = {
      {"nothing open, no target", [](Session&) {}, {}, none},
      {"a target", [](Session& s) { s.target = protocol::Who::monster(4); }, {"SetTarget(none)"}, none},
      {"the bank", [](Session& s) {
         s.bank_open = true;
         s.target = protocol::Who::monster(4);
       }, {"CloseBank"}, none},
      {"casting with a shop", [](Session& s) {
         s.shop = protocol::ShopView{};
         s.casting = true;
         s.target = protocol::Who::monster(4);
       }, {"CloseShop", "CancelCast"}, none},
      {"a trade", [](Session& s) { s.trade = protocol::TradeView{}; }, {"CancelTrade"}, none},
      {"staff, quest giver, sign and guild", [](Session& s) {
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
         s.inventory_open = s.character_open = s.spell_book_open = s.rankings.open = s.settings_open = true;
       }, {"RequestRankings()"}, stays_open},
  };
  for (const Case& c : cases) {
    Screen screen;
    screen.play();
    c.setup(screen.session());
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
  EXPECT_THAT(screen.sent_names(), ElementsAre("UseHotbar(2)"));

  // With the map editor open the hotbar keys send nothing; the window keys still work.
  screen.harness.editor().open = true;
  screen.tap(Key::Digit1);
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
    screen.tap(Key::P);
    EXPECT_FALSE(screen.session().staff.open) << int(c.role);
    EXPECT_THAT(screen.sent_names(), IsEmpty()) << int(c.role);
  }
}

TEST(PanelToggles, NoKeyActsWhileTypingRebindingOrOutsideTheGame) {
  struct Case {
    const char* what;
    std::function<void(Screen&)> setup;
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
         s.tap(Key::Enter);
         EXPECT_TRUE(chat::input_has_focus());
       }},
      {"rebinding a key", capturing, capturing},
      {"outside the game", [](Screen& s) { s.session().account.state = account::AccountState::ChooseCharacter; }},
  };
  for (const Case& c : cases) {
    Screen screen({protocol::Role::Admin});
    screen.play();
    screen.session().shop = protocol::ShopView{};
    screen.frame(2);  // the shop window has appeared (and taken the focus new windows take)
    c.setup(screen);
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
      capturing(screen);
      screen.tap(Key::Escape);
      EXPECT_FALSE(screen.world().resource<keys::KeyBindings>().waiting_for) << c.what;
      EXPECT_TRUE(screen.session().shop) << c.what << ": the Escape that ends a capture closes nothing";
      EXPECT_THAT(screen.sent_names(), IsEmpty()) << c.what;
    }
  }
}

TEST(Panels, TheLoadingHeadingShowsUntilTheMapIsShownThenTheOverlay) {
  Screen screen;
  auto package = session::testing::package_of(1);
  screen.harness.batch({protocol::ServerMsg::EnteredGame{1},
                        protocol::ServerMsg::EnterMap{package.map.id, package.revision(), {}, {}, {}}});
  screen.frame();
  EXPECT_TRUE(screen.shown().has_text("Loading map…"));
  EXPECT_FALSE(screen.shown().has_text("Map 1"));
  screen.frame(1, {{protocol::ServerMsg::MapPackage{package}}});
  EXPECT_FALSE(screen.shown().has_text("Loading map…"));
  EXPECT_TRUE(screen.shown().has_text("Map 1", "map-overlay"));
}

TEST(Panels, TheSettingsWindowIsCalledOnceAFrameInAndOutOfTheGame) {
  Screen screen;
  screen.session().settings_open = true;
  screen.frame();
  EXPECT_EQ(screen.shown().all(Shown::Kind::Window).size(), 3u);  // the title area, the account window and settings
  EXPECT_TRUE(screen.shown().window("account"));
  EXPECT_EQ(std::count_if(screen.shown().items.begin(), screen.shown().items.end(),
                          [](const Shown& s) { return s.kind == Shown::Kind::Window && s.window == "settings"; }),
            1);
  screen.play();
  screen.session().settings_open = true;
  screen.frame();
  EXPECT_EQ(std::count_if(screen.shown().items.begin(), screen.shown().items.end(),
                          [](const Shown& s) { return s.kind == Shown::Kind::Window && s.window == "settings"; }),
            1);
  EXPECT_FALSE(screen.shown().window("account"));
}

TEST(Panels, TheAccountWindowIsTitledAfterTheAccountState) {
  using account::AccountState;
  struct Case {
    AccountState state;
    bool making;
    const char* title;
  };
  const Case cases[] = {{AccountState::LogIn, false, "Log in"},
                        {AccountState::LogIn, true, "Make an account"},
                        {AccountState::SavedLogIn, false, "Log in"},
                        {AccountState::ChooseCharacter, false, "Your characters"},
                        {AccountState::NewCharacter, false, "New character"},
                        {AccountState::Disconnected, false, "Disconnected"}};
  Screen screen;
  for (const Case& c : cases) {
    screen.session().account.state = c.state;
    screen.session().account.making_account = c.making;
    screen.frame();
    const Shown* w = screen.shown().window("account");
    ASSERT_TRUE(w) << c.title;
    EXPECT_EQ(w->text, c.title);
    EXPECT_EQ(w->colour, kTitle);
  }
}

TEST(Panels, IconResourcesExistAfterTheFirstPass) {
  Screen screen;
  screen.frame();
  EXPECT_TRUE(screen.world().has_resource<editor_plugin::item_editor::ItemIcons>());
  EXPECT_TRUE(screen.world().has_resource<editor_plugin::monster_editor::MonsterIcons>());
  EXPECT_EQ(screen.world().resource<editor_plugin::item_editor::ItemIcons>().columns, 7u);
  EXPECT_EQ(screen.world().resource<editor_plugin::item_editor::ItemIcons>().rows, 87u);
}

TEST(Panels, WithoutAGuiContextNothingChangesAndTheThemeWaitsForOne) {
  client::testing::LogCapture log;
  Screen screen({protocol::Role::Mapper, 1108, 686, false, false});
  screen.play();
  screen.session().shop = protocol::ShopView{};
  screen.tap(Key::Escape);
  screen.tap(Key::P);
  EXPECT_TRUE(screen.session().shop);
  EXPECT_FALSE(screen.session().staff.open);
  EXPECT_THAT(screen.sent_names(), IsEmpty());
  // One warning for each of the three systems, however many frames go by.
  const auto lines = log.lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("no primary GUI context") != std::string::npos; }),
            3);

  // The context arrives: the theme is applied in its first frame.
  screen.world().spawn(engine::gui::PrimaryGuiContext{});
  screen.frame();
  const auto& contexts = screen.world().resource<engine::gui::GuiContexts>();
  ASSERT_TRUE(contexts.primary());
  EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[ImGuiCol_WindowBg]), IM_COL32(28, 27, 25, 255));
  EXPECT_EQ(contexts.look()->hovered.text, IM_COL32(240, 217, 168, 255));
}

TEST(Panels, WindowsTakeTheirFirstPlaces) {
  Screen screen;
  screen.play();
  screen.session().rankings.open = true;
  screen.frame(2);
  const Shown* rankings = screen.shown().window("rankings");
  ASSERT_TRUE(rankings);
  EXPECT_EQ(rankings->min.x, 136);
  EXPECT_EQ(rankings->min.y, 40);
  const Shown* stats = screen.shown().window("stats-panel");
  ASSERT_TRUE(stats);
  EXPECT_EQ(stats->min.x, 512);
  EXPECT_EQ(stats->min.y, 0);
  EXPECT_EQ(stats->max.x, 800);
  EXPECT_EQ(stats->max.y, 384);
  const Shown* chat = screen.shown().window("chat");
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->min.y, 384);
  EXPECT_EQ(chat->max.x, 1108);
  EXPECT_EQ(chat->max.y, 686);
  // The black filler right of the stats panel, on the background layer.
  const auto rects = screen.shown().all(Shown::Kind::Rect, "background");
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->min.x, 800);
  EXPECT_EQ(rects[0]->max.x, 1108);
  EXPECT_EQ(rects[0]->max.y, 384);
}

TEST(Panels, NoFillerAtAWidthOf800) {
  Screen screen({protocol::Role::Player, 800, 600});
  screen.play();
  EXPECT_THAT(screen.shown().all(Shown::Kind::Rect, "background"), IsEmpty());
}

}  // namespace
}  // namespace client::ui
