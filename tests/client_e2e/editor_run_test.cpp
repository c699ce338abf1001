// The map editor end to end: the real client assembled in-process in a real window, playing a
// developer against the scripted game server on loopback, painting, undoing and sending its draft
// through SDL events aimed at what its windows and its map camera show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <array>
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
#include "editor_plugin/view.hpp"
#include "engine/camera.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using game_core::map::Layer;
using game_core::map::TilePos;
using game_core::map_edit::MapEdit;
using protocol::ClientMsg;
using protocol::ServerMsg;

constexpr std::string_view kPanel = "map_editor";
// The placeholder field sheet's cell colours away from the seams: two grasses, stone, path.
constexpr std::array<std::array<int, 3>, 4> kField{{{58, 112, 52}, {66, 124, 58}, {104, 100, 96}, {150, 126, 88}}};

class EditorRun : public e2e::ClientRun {
 protected:
  void SetUp() override {
    env_.set("TALVERI_EDITOR", "1");
    start("editor-run", protocol::Role::Developer);
    if (IsSkipped() || HasFatalFailure()) return;
    add_field_sheet();
    // A remembered login skips the log-in form; the account has no character yet.
    remember_login("builder", {4, 2, 4, 2});
  }

  // Where the map camera shows the centre of a tile, in window pixels.
  ImVec2 on_screen(TilePos tile) {
    auto& world = app_->world();
    const auto& window = world.resource<engine::PrimaryWindow>();
    for (engine::Entity e : world.entities()) {
      if (!world.has<editor_plugin::view::MapCamera>(e)) continue;
      const auto at = engine::world_to_viewport(*world.get<engine::Camera2d>(e), *world.get<engine::GlobalTransform>(e),
                                                window.geometry(), {32.0f * tile.x + 16, -(32.0f * tile.y + 16)});
      if (at) return {at->x, at->y};
    }
    ADD_FAILURE() << "no map camera";
    return {};
  }
  // One stroke over the tiles, pointer moving from centre to centre.
  void paint(e2e::Driver& driver, std::initializer_list<TilePos> tiles) {
    std::vector<ImVec2> points;
    for (TilePos t : tiles) points.push_back(on_screen(t));
    switch (points.size()) {
      case 2: driver.stroke({points[0], points[1]}); break;
      case 3: driver.stroke({points[0], points[1], points[2]}); break;
      default: FAIL() << "strokes here are two or three tiles long";
    }
  }

  // The server answers each map draft with what `answer` gives for it, until changed.
  void answer_edits(std::function<ServerMsg(const ClientMsg::EditMap&)> answer) {
    server_->set_answer([answer](const ClientMsg& m) -> std::optional<std::vector<ServerMsg>> {
      if (const auto* edit = m.get_if<ClientMsg::EditMap>()) return std::vector<ServerMsg>{answer(*edit)};
      return std::nullopt;
    });
  }
  std::vector<ClientMsg::EditMap> drafts_received() const {
    std::vector<ClientMsg::EditMap> out;
    for (const auto& m : server_->received())
      if (const auto* edit = m.get_if<ClientMsg::EditMap>()) out.push_back(*edit);
    return out;
  }
};

// The five edits of painting `tile` over the two strokes, in stroke order, each keeping the
// field's wall flag of its tile.
std::vector<MapEdit> painted(const std::vector<TilePos>& tiles, std::uint16_t tile) {
  const auto field = game_server::world::map_package().map;
  std::vector<MapEdit> out;
  for (TilePos t : tiles)
    out.emplace_back(MapEdit::SetTile{Layer::Ground, t, tile, bool(field.walls[*field.index_of(t.x, t.y)])});
  return out;
}

TEST_F(EditorRun, ADeveloperPaintsUndoesRedoesAndSendsTheDraftWhichTheServerAppliesOrRefuses) {
  auto driver = assemble();
  ASSERT_TRUE(app_);

  // A character for the remembered account; the editor opens by itself once it plays.
  ASSERT_TRUE(driver.click_field("new-name"));
  driver.type("Mason");
  ASSERT_TRUE(driver.click("Make character", "account"));
  ASSERT_TRUE(driver.click("Play", "account"));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 0 changes", kPanel) != nullptr; }));
  EXPECT_TRUE(driver.shown().has_text("Edits wait here until you send them, all at once.", kPanel));
  ASSERT_TRUE(session().my_id);
  const game_core::PlayerId me = *session().my_id;

  // The first stroke crosses the border wall at (0, 8).
  const std::vector<TilePos> tiles{{0, 8}, {1, 8}, {2, 8}, {2, 10}, {3, 10}};
  const auto paint_both = [&] {
    paint(driver, {tiles[0], tiles[1], tiles[2]});
    paint(driver, {tiles[3], tiles[4]});
  };

  // The path picture, then two strokes, one undone and done again.
  ASSERT_TRUE(driver.click("Tile 3", kPanel));
  ASSERT_TRUE(driver.shows("Selected: tile 3", kPanel));
  paint_both();
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 5 changes", kPanel) != nullptr; }));
  driver.key(SDL_SCANCODE_Z, {SDL_SCANCODE_LCTRL});
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 3 changes", kPanel) != nullptr; }));
  driver.key(SDL_SCANCODE_Z, {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT});
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 5 changes", kPanel) != nullptr; }));
  // Ctrl is also the attack key: the editor's chords send no attack.
  for (const auto& m : server_->received()) EXPECT_FALSE(m.get_if<ClientMsg::Attack>()) << "an attack while undoing";

  // The server applies the draft and names me.
  answer_edits([me](const ClientMsg::EditMap& m) { return ServerMsg::MapEdited{me, m.edits, 2}; });
  ASSERT_TRUE(driver.click("Send 5 changes", kPanel));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 0 changes", kPanel) != nullptr; }));
  EXPECT_TRUE(driver.shown().has_text("Edits wait here until you send them, all at once.", kPanel));
  auto drafts = drafts_received();
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0].edits, painted(tiles, 3));

  // The painted tiles in a picture of the window, their neighbours still grass.
  auto& shots = app_->world().resource<engine::Screenshots>();
  const fs::path shot = root_ / "painted.png";
  shots.save(shot);
  ASSERT_TRUE(driver.until([&] { return shots.pending.empty(); }));
  EXPECT_THAT(shots.errors, ::testing::IsEmpty());
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.string().c_str(), &width, &height, &channels, 3);
  ASSERT_TRUE(pixels);
  const auto colour_at = [&](TilePos t) {
    const ImVec2 c = on_screen(t);
    // A few pixels off the centre, clear of the hover outline and the cell seams.
    const int x = int(c.x) + 5, y = int(c.y) + 5;
    if (x < 0 || y < 0 || x >= width || y >= height) return std::array<int, 3>{-1, -1, -1};
    const unsigned char* p = pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto field = game_server::world::map_package().map;
  // (The wall at (0, 8) keeps its stone on the Object layer over the new ground.)
  for (std::size_t i = 1; i < tiles.size(); ++i)
    EXPECT_EQ(colour_at(tiles[i]), kField[3]) << tiles[i].x << ", " << tiles[i].y;
  EXPECT_EQ(colour_at(tiles[0]), kField[2]);
  for (TilePos t : {TilePos{3, 8}, TilePos{2, 9}, TilePos{4, 10}})
    EXPECT_EQ(colour_at(t), kField[*field.ground[*field.index_of(t.x, t.y)]]) << t.x << ", " << t.y;
  stbi_image_free(pixels);

  // The stone picture over the same tiles, refused: shown in the panel and in the chat, and the
  // draft stays to be sent again, whole.
  answer_edits([](const ClientMsg::EditMap&) { return ServerMsg::EditsRefused{"busy"}; });
  ASSERT_TRUE(driver.click("Tile 2", kPanel));
  ASSERT_TRUE(driver.shows("Selected: tile 2", kPanel));
  paint_both();
  ASSERT_TRUE(driver.click("Send 5 changes", kPanel));
  ASSERT_TRUE(driver.shows("Not sent: busy", kPanel));
  ASSERT_TRUE(driver.shows("Map edits not sent: busy", client::chat::kPanelId));
  answer_edits([me](const ClientMsg::EditMap& m) { return ServerMsg::MapEdited{me, m.edits, 3}; });
  ASSERT_TRUE(driver.click("Send 5 changes", kPanel));
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 0 changes", kPanel) != nullptr; }));
  drafts = drafts_received();
  ASSERT_EQ(drafts.size(), 3u);
  EXPECT_EQ(drafts[1].edits, painted(tiles, 2));
  EXPECT_EQ(drafts[2].edits, drafts[1].edits);

  // A new label through the map settings window: one draft with the one settings edit.
  ASSERT_TRUE(driver.click("Map settings…", kPanel));
  ASSERT_TRUE(driver.click_field("label"));
  driver.type(" east");
  ASSERT_TRUE(driver.click("Add to draft", "map_settings"));
  ASSERT_TRUE(driver.click("Send 1 change", kPanel));
  ASSERT_TRUE(driver.until([&] { return drafts_received().size() == 4; }));
  const auto settings = drafts_received()[3].edits;
  ASSERT_EQ(settings.size(), 1u);
  const auto* edit = settings[0].get_if<MapEdit::Settings>();
  ASSERT_NE(edit, nullptr);
  auto expected = game_core::map_edit::MapSettings::of(field);
  expected.label = "field east";
  EXPECT_EQ(*edit->settings, expected);
  ASSERT_TRUE(driver.until([&] { return driver.shown().button("Send 0 changes", kPanel) != nullptr; }));
  server_->set_answer({});
}

}  // namespace
