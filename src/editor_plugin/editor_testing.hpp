#pragma once
// Test support for the editor: a world whose commands apply after each step, small maps, the
// pictures the drawn tiles show, an app with the editor plugin, and a count of the warnings
// logged.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "editor_plugin/draft.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/view.hpp"
#include "engine/app.hpp"
#include "engine/assets.hpp"
#include "engine/commands.hpp"
#include "engine/tilemap.hpp"
#include "engine/world.hpp"
#include "game_core/map.hpp"

namespace editor_plugin::testing {

template <class IdType>
IdType id_of(std::uint8_t n) {
  IdType id;
  id.bytes[0] = n;
  return id;
}

inline game_core::map::Map map_of(std::uint16_t width, std::uint16_t height, std::uint8_t id = 1) {
  auto map = game_core::map::Map::blank(width, height);
  map.id = id_of<game_core::ids::MapId>(id);
  map.label = "test";
  return map;
}

inline protocol::TileSheet sheet_of(std::uint16_t tile_size, std::string path = "tiles/test.png") {
  protocol::TileSheet sheet;
  sheet.path = std::move(path);
  sheet.tile_size = tile_size;
  sheet.columns = 4;
  sheet.rows = 2;
  sheet.bands = 1;
  return sheet;
}

// A world and a command queue; each step's commands apply right after it.
struct Stage {
  engine::World world;
  engine::CommandQueue queue;
  engine::Assets assets{"no-assets"};

  template <class F>
  void operator()(F&& step) {
    engine::Commands commands(world, queue);
    step(commands);
    queue.apply(world);
  }
  // How many commands a step queues (they are applied after counting).
  template <class F>
  std::size_t commands_of(F&& step) {
    engine::Commands commands(world, queue);
    step(commands);
    const std::size_t n = queue.size();
    queue.apply(world);
    return n;
  }
};

// The picture a drawn tile shows: its texture index while visible, none while invisible.
// A tile without an entity fails the test.
inline view::Picture drawn_picture(const engine::World& world, const view::ShownMap& shown,
                                   game_core::map::Layer layer, std::uint16_t x, std::uint16_t y) {
  auto e = shown.drawn ? shown.drawn->tile(layer, x, y) : std::nullopt;
  const auto* index = e ? world.get<engine::tilemap::TileTextureIndex>(*e) : nullptr;
  const auto* visible = e ? world.get<engine::tilemap::TileVisible>(*e) : nullptr;
  if (!index || !visible) {
    ADD_FAILURE() << "no drawn tile at (" << x << ", " << y << ")";
    return view::Picture{};
  }
  if (!visible->visible) return view::Picture{};
  return view::Picture{std::uint16_t(index->index)};
}

// A headless app with the editor plugin, an asset store, the engine's input resources, the
// GUI's wants, gizmos (cleared before each frame) and a set clock; every SendEdits and every
// EditorEdit written is kept.
struct EditorApp {
  struct Sent {
    std::vector<tools::SendEdits> all;
    std::vector<game_core::map_edit::MapEdit> edits;
    std::vector<tools::DraftAction> actions;
  };
  engine::App app;
  engine::Assets* assets = nullptr;

  explicit EditorApp(bool standalone = false);
  ~EditorApp();

  engine::World& world() { return app.world(); }
  tools::Editor& editor() { return world().resource<tools::Editor>(); }
  view::ShownMap& shown() { return world().resource<view::ShownMap>(); }
  draft::Draft& draft() { return world().resource<draft::Draft>(); }
  std::vector<tools::SendEdits>& sent() { return world().resource<Sent>().all; }
  // The EditorEdit messages written since the last call.
  std::vector<game_core::map_edit::MapEdit> written();

  // The map camera as the world view places it: a 512 x 384 logical view at the window's top
  // left (physical size by `scale`), centred on world (256, -192), so that the cursor at (x, y)
  // lies over world (x, -y).
  engine::Entity camera(float scale = 1);
  // One frame with the cursor at `at` (absent: outside the window), these buttons going down
  // and those going up.
  void mouse(std::optional<engine::Vec2> at, std::initializer_list<engine::MouseButton> down = {},
             std::initializer_list<engine::MouseButton> up = {});
  // The centre of tile (x, y) in logical pixels under that camera.
  static engine::Vec2 over(std::uint16_t x, std::uint16_t y) { return {32.0f * x + 16, 32.0f * y + 16}; }

  // Shows a map with 32-pixel tiles, as the session does.
  void show(game_core::map::Map m);
  // Written as the editor's UI writes them; handled by the next frame.
  void edit(game_core::map_edit::MapEdit e);
  void act(tools::DraftAction a) { world().write_message(a); }
  // One frame in which the key went down.
  void press(engine::Key key);
  void frame() { app.update(); }
  view::Picture ground(std::uint16_t x, std::uint16_t y) {
    return drawn_picture(world(), shown(), game_core::map::Layer::Ground, x, y);
  }
};

// Counts the warnings (or lines of another level) logged through the default logger while it
// lives.
class Warnings {
 public:
  Warnings();
  ~Warnings();
  Warnings(const Warnings&) = delete;
  Warnings& operator=(const Warnings&) = delete;

  // Lines of `level` that contain `part`.
  int count(const std::string& part, const std::string& level = "warning") const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace editor_plugin::testing
