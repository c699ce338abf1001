// Staff end to end: the real client assembled in-process in a real window, playing the staff roles
// that the scripted server gives by login name: the staff panel's commands and their answers, a
// mapper's draft applied by the server and kept by the map cache, a developer's catalogue save and
// new map.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "client/session/session.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/ui/chat.hpp"
#include "client_run.hpp"
#include "driver.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/view.hpp"
#include "engine/camera.hpp"
#include "engine/gui_widgets.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace {

namespace world = game_server::world;
using engine::gui::Shown;
using game_core::map::Layer;
using game_core::map::TilePos;
using game_core::map_edit::MapEdit;
using protocol::ClientMsg;

constexpr std::string_view kStaff = "staff-panel";
constexpr std::string_view kEditor = "map_editor";
constexpr std::string_view kItems = "item_editor";
constexpr std::string_view kChat = client::chat::kPanelId;

class StaffRun : public e2e::ClientRun {
 protected:
  // Starts the server and remembers a login of `account` (whose name gives its role), so that
  // the run starts at the new-character screen; `editor` opens the map editor by itself.
  void begin(const std::string& account, bool editor) {
    if (editor) env_.set("TALVERI_EDITOR", "1");
    start("staff-run-" + account);
    if (IsSkipped() || HasFatalFailure()) return;
    add_field_sheet();
    remember_login(account, {7, 7, 7});
  }
  // Makes a character and plays it.
  void play(e2e::Driver& driver, const std::string& name) {
    ASSERT_TRUE(driver.click_field("new-name"));
    driver.type(name);
    ASSERT_TRUE(driver.click("Make character", "account"));
    ASSERT_TRUE(driver.click("Play", "account"));
    ASSERT_TRUE(driver.until([&] { return session().current_map.has_value() && session().my_id.has_value(); }));
  }
  // A chat line typed and sent with Enter.
  void chat(e2e::Driver& driver, std::string_view text) {
    driver.key(SDL_SCANCODE_RETURN);
    driver.type(text);
    driver.key(SDL_SCANCODE_RETURN);
  }
  // Runs frames until the server has received a message that passes the test.
  bool sent(e2e::Driver& driver, const std::function<bool(const ClientMsg&)>& test) {
    return driver.until([&] {
      const auto got = server_->received();
      return std::any_of(got.begin(), got.end(), test);
    });
  }
  bool sent_chat(e2e::Driver& driver, const std::string& text) {
    return sent(driver, [&](const ClientMsg& m) {
      const auto* c = m.get_if<ClientMsg::Chat>();
      return c && c->text == text;
    });
  }
  // Clicks the `n`-th button (from 0) of this label in the window, in drawing order.
  bool click_nth(e2e::Driver& driver, std::string_view label, std::size_t n, std::string_view window) {
    const auto nth = [&]() -> const Shown* {
      std::size_t seen = 0;
      for (const Shown* b : driver.shown().all(Shown::Kind::Button, window))
        if (b->text == label && seen++ == n) return b;
      return nullptr;
    };
    if (!driver.until([&] { return nth() != nullptr; })) return false;
    driver.click_at(nth()->centre());
    return true;
  }
  // Clicks the list row (a selectable entry) with this text.
  bool click_entry(e2e::Driver& driver, std::string_view text, std::string_view window) {
    if (!driver.until([&] { return driver.shown().find(Shown::Kind::Entry, text, window) != nullptr; })) return false;
    driver.click_at(driver.shown().find(Shown::Kind::Entry, text, window)->centre());
    return true;
  }
  std::size_t requests_for(const game_core::ids::MapId& map) {
    std::size_t n = 0;
    for (const auto& m : server_->received())
      if (const auto* r = m.get_if<ClientMsg::RequestMap>(); r && r->map == map) ++n;
    return n;
  }

  // Where the map camera shows the centre of a tile, in window pixels.
  ImVec2 on_screen(TilePos tile) {
    auto& w = app_->world();
    const auto& window = w.resource<engine::PrimaryWindow>();
    for (engine::Entity e : w.entities()) {
      if (!w.has<editor_plugin::view::MapCamera>(e)) continue;
      const auto at = engine::world_to_viewport(*w.get<engine::Camera2d>(e), *w.get<engine::GlobalTransform>(e),
                                                window.geometry(), {32.0f * tile.x + 16, -(32.0f * tile.y + 16)});
      if (at) return {at->x, at->y};
    }
    ADD_FAILURE() << "no map camera";
    return {};
  }
};

TEST_F(StaffRun, AnAdminOpensTheStaffPanelActsOnTheScriptedPlayerTheBansAndTheMapsAndReadsTheAnswers) {
  begin("admin", false);
  if (IsSkipped() || HasFatalFailure()) return;
  auto driver = assemble();
  ASSERT_TRUE(app_);
  play(driver, "Orla");
  EXPECT_EQ(session().account.role, protocol::Role::Admin);

  // The staff key opens the panel, which asks for the lists: me and the scripted player.
  driver.key(SDL_SCANCODE_P);
  ASSERT_TRUE(driver.shows("Tamsin", kStaff));
  EXPECT_TRUE(sent(driver, [](const ClientMsg& m) { return m.is<ClientMsg::RequestStaffLists>(); }));
  EXPECT_TRUE(driver.shown().has_text("Orla", kStaff));
  EXPECT_TRUE(driver.shown().has_text("Admin", kStaff));
  EXPECT_TRUE(driver.shown().has_text("The Field (7, 5), scripted", kStaff));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Bans (2)", kStaff) != nullptr; }));
  EXPECT_TRUE(driver.shown().button("Players (2)", kStaff));

  // Muting the scripted player (its row is the second), for the typed reason.
  ASSERT_TRUE(driver.click_field("staff-reason"));
  driver.type("spamming");
  ASSERT_TRUE(click_nth(driver, "Mute", 1, kStaff));
  ASSERT_TRUE(sent_chat(driver, "/mute Tamsin 10 spamming"));
  ASSERT_TRUE(driver.shows("Tamsin is muted for 10 minutes: spamming.", kChat));
  ASSERT_TRUE(driver.shows("The Field (7, 5), scripted", kStaff));

  // The ban list: one ban to lift, one without a character to name.
  ASSERT_TRUE(driver.click("Bans (2)", kStaff));
  ASSERT_TRUE(driver.shows("Grimwald (account grimwald)", kStaff));
  EXPECT_TRUE(driver.shown().has_text("no characters (account spam4sale)", kStaff));
  EXPECT_TRUE(driver.shown().has_text("no character to name", kStaff));
  EXPECT_TRUE(driver.shown().has_text("by Orla", kStaff));
  ASSERT_TRUE(driver.click("Unban", kStaff));
  ASSERT_TRUE(sent_chat(driver, "/unban Grimwald"));
  ASSERT_TRUE(driver.shows("The ban on the account grimwald is lifted.", kChat));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Bans (1)", kStaff) != nullptr; }));
  EXPECT_FALSE(driver.shown().has_text("Grimwald (account grimwald)", kStaff));

  // A warp to the meadow (the second map) at the tile typed; the panel's lists follow.
  ASSERT_TRUE(driver.click("Maps (2)", kStaff));
  ASSERT_TRUE(driver.click_field("staff-warp-x"));
  driver.type("3");
  ASSERT_TRUE(driver.click_field("staff-warp-y"));
  driver.type("7");
  ASSERT_TRUE(click_nth(driver, "Warp", 1, kStaff));
  ASSERT_TRUE(sent_chat(driver, "/warp meadow 3 7"));
  ASSERT_TRUE(driver.shows("Warped to meadow (3, 7).", kChat));
  ASSERT_TRUE(driver.until([&] { return session().current_map && session().current_map->first == world::meadow_id(); }));
  ASSERT_TRUE(driver.click("Players (2)", kStaff));
  ASSERT_TRUE(driver.shows("The Meadow (3, 7)", kStaff));

  // A command the server does not know is answered too, and Escape closes the panel.
  chat(driver, "/respawn");
  ASSERT_TRUE(driver.shows("meadow: its monsters come back by themselves 20 s after they die, and what grows here grows again.", kChat));
  driver.key(SDL_SCANCODE_ESCAPE);
  ASSERT_TRUE(driver.until([&] { return driver.shown().window(kStaff) == nullptr; }));
}

TEST_F(StaffRun, AMappersDraftIsAppliedByTheServerAndKeptByTheCacheAndAMapOfAnotherGroupIsLocked) {
  begin("mapper", true);
  if (IsSkipped() || HasFatalFailure()) return;
  auto driver = assemble();
  ASSERT_TRUE(app_);
  play(driver, "Mason");
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 0 changes", kEditor) != nullptr; }));
  ASSERT_TRUE(driver.until([&] { return app_->world().resource<editor_plugin::view::ShownMap>().map.has_value(); }));
  EXPECT_EQ(requests_for(world::field_id()), 1u);

  // The path picture over two tiles of the field, sent; the server applies it for me.
  ASSERT_TRUE(driver.click("Tile 3", kEditor));
  ASSERT_TRUE(driver.shows("Selected: tile 3", kEditor));
  const TilePos a{8, 10}, b{9, 10};
  driver.stroke({on_screen(a), on_screen(b)});
  ASSERT_TRUE(driver.click("Send 2 changes", kEditor));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 0 changes", kEditor) != nullptr; }));
  auto field = world::map_package();
  const std::vector<MapEdit> edits{MapEdit::SetTile{Layer::Ground, a, 3, false}, MapEdit::SetTile{Layer::Ground, b, 3, false}};
  ASSERT_TRUE(sent(driver, [&](const ClientMsg& m) {
    const auto* e = m.get_if<ClientMsg::EditMap>();
    return e && e->edits == edits;
  }));
  for (const auto& e : edits) e.apply(field.map);
  ASSERT_TRUE(driver.until([&] { return session().current_map && session().current_map->second == field.revision(); }));
  EXPECT_EQ(*app_->world().resource<editor_plugin::view::ShownMap>().map, field.map);

  // The meadow is of another group: the editor is locked there.
  chat(driver, "/warp meadow 3 7");
  ASSERT_TRUE(driver.shows("You may not edit this map: its group isn't one of yours. Ask a developer.", kEditor));

  // Back on the field, the edited map comes from the cache, at the server's revision.
  chat(driver, "/warp field 5 5");
  ASSERT_TRUE(driver.until([&] { return session().current_map && session().current_map->first == world::field_id(); }));
  ASSERT_TRUE(driver.until([&] { return !driver.shown().has_text("You may not edit this map: its group isn't one of yours. Ask a developer.", kEditor); }));
  EXPECT_EQ(session().current_map->second, field.revision());
  EXPECT_EQ(*app_->world().resource<editor_plugin::view::ShownMap>().map, field.map);
  EXPECT_EQ(requests_for(world::field_id()), 1u);
}

TEST_F(StaffRun, ADeveloperSavesAnItemOfTheCatalogueAndMakesANewMap) {
  begin("developer", true);
  if (IsSkipped() || HasFatalFailure()) return;
  auto driver = assemble();
  ASSERT_TRUE(app_);
  play(driver, "Wren");
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 0 changes", kEditor) != nullptr; }));

  // The item catalogue: the potion, renamed and saved at its revision.
  ASSERT_TRUE(driver.click("Items…", kEditor));
  ASSERT_TRUE(click_entry(driver, "Healing potion", kItems));
  const std::string short_id = world::item_named("Healing potion").short_form();
  ASSERT_TRUE(driver.shows("Consumable · " + short_id + " · revision 1", kItems));
  ASSERT_TRUE(driver.click_field("name"));
  driver.type(" (large)");
  ASSERT_TRUE(driver.until([&] {
    const Shown* save = driver.shown().button("Save", kItems);
    return save && save->enabled;
  }));
  ASSERT_TRUE(driver.click("Save", kItems));

  ASSERT_TRUE(sent(driver, [&](const ClientMsg& m) {
    const auto* c = m.get_if<ClientMsg::ContentEdit>();
    const auto* item = c ? c->edit.get_if<game_core::content_edit::ContentEdit::Item>() : nullptr;
    return item && item->id == world::item_named("Healing potion") && item->base_revision == 1 &&
           item->item.name == "Healing potion (large)";
  }));
  ASSERT_TRUE(driver.shows("Saved.", kItems));
  ASSERT_TRUE(driver.shows("Consumable · " + short_id + " · revision 2", kItems));
  ASSERT_TRUE(driver.until([&] { return driver.shown().find(Shown::Kind::Entry, "Healing potion (large)", kItems) != nullptr; }));
  EXPECT_FALSE(driver.shown().button("Save", kItems)->enabled);
  ASSERT_TRUE(driver.click("Items…", kEditor));  // closed again

  // A new map, made at once: I am taken there and it can be edited.
  ASSERT_TRUE(driver.click("Map settings…", kEditor));
  ASSERT_TRUE(driver.click_field("new-map-name"));
  driver.type("cellar");
  ASSERT_TRUE(driver.click("Make map", "map_settings"));
  ASSERT_TRUE(sent(driver, [](const ClientMsg& m) {
    const auto* make = m.get_if<ClientMsg::MakeMap>();
    return make && make->name == "cellar" && make->width == 16 && make->height == 12;
  }));
  ASSERT_TRUE(driver.until([&] {
    const auto& shown = app_->world().resource<editor_plugin::view::ShownMap>();
    return shown.map && shown.map->label == "cellar";
  }));
  const auto& made = *app_->world().resource<editor_plugin::view::ShownMap>().map;
  EXPECT_EQ(made.width, 16);
  EXPECT_EQ(made.group, world::field_group());
  EXPECT_NE(session().current_map->first, world::field_id());
  EXPECT_TRUE(driver.shown().button("Send 0 changes", kEditor));
  EXPECT_FALSE(app_->world().resource<editor_plugin::tools::Editor>().lock_reason);
}

}  // namespace
