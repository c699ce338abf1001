/*
 * Times two pieces of per-frame work: turning three tile layers into quads, and an app update that
 * builds twelve GUI windows. Each benchmark sets up its own App before the timed loop. The first
 * calls extract_tilemaps straight on the world and runs no schedule; the second goes through
 * App::update and so measures the whole frame.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "engine/app.hpp"
#include "engine/gui.hpp"
#include "engine/scene.hpp"
#include "engine/tilemap.hpp"

namespace {

using namespace engine;
using namespace engine::tilemap;

// Three layers of 100 × 100 tiles, as the map view spawns them.
void BM_ExtractTilemapThreeLayers100x100(benchmark::State& state) {
  App app;
  app.insert_resource(Assets("unused"));
  app.add_plugins(TilemapPlugin{});
  World& w = app.world();
  ImageHandle sheet = w.resource<Assets>().add_image(Image{256, 256, std::vector<std::uint8_t>(256 * 256 * 4)});
  const TilemapSize size{100, 100};
  for (int layer = 0; layer < 3; ++layer) {
    Entity map = w.spawn_empty();
    TilemapBundle b;
    b.size = size;
    b.tile_size = {32, 32};
    b.grid_size = {32, 32};
    b.texture = {sheet};
    b.storage = TileStorage(size);
    // 3184 is the layer's height, 100 × 32, less half a tile, 16.
    b.transform = Transform::from_xyz(16, -3184, float(layer));
    for (std::uint32_t y = 0; y < size.y; ++y)
      for (std::uint32_t x = 0; x < size.x; ++x) {
        Entity t = w.spawn_empty();
        TileBundle tile;
        tile.position = {x, y};
        tile.tilemap_id = {map};
        // The sheet holds 8 × 8 tiles of 32 pixels, so the remainder keeps the index within 0 to
        // 63: x = 10, y = 3 gives 73 % 64 = 9.
        tile.texture_index = {(x * 7 + y) % 64};
        tile.insert_into(w, t);
        b.storage.set({x, y}, t);
      }
    std::move(b).insert_into(w, map);
  }
  // No update runs here, so the transforms are propagated by hand before extraction.
  propagate_transforms(w);
  std::vector<Quad> quads;
  for (auto _ : state) {
    quads.clear();
    extract_tilemaps(w, RenderLayers{}, quads);
    benchmark::DoNotOptimize(quads.data());
  }
  state.SetItemsProcessed(state.iterations() * 30000);
}
BENCHMARK(BM_ExtractTilemapThreeLayers100x100)->Unit(benchmark::kMillisecond);

// One headless GUI frame of 12 windows with 30 widgets each.
void BM_GuiFrame12Windows(benchmark::State& state) {
  App app;
  app.add_plugins(gui::GuiPlugin{});
  app.add_systems(GuiPass, [] {
    for (int i = 0; i < 12; ++i) {
      std::string id = "w" + std::to_string(i);
      ImGui::SetNextWindowPos({float(20 * i), float(10 * i)}, ImGuiCond_FirstUseEver);
      gui::begin_window("Window · " + id, id);
      for (int j = 0; j < 10; ++j) {
        // The rows repeat their labels; the slot keeps the button ids apart.
        gui::SlotId slot(j);
        gui::text("Potion of healing × 3 – mends 20…");
        ImGui::Button("Use");
        ImGui::SameLine();
        ImGui::Button("Drop");
      }
      ImGui::End();
    }
  });
  // The first frame creates the context and its fonts, so it runs untimed.
  app.update();
  for (auto _ : state) app.update();
}
BENCHMARK(BM_GuiFrame12Windows)->Unit(benchmark::kMicrosecond);

}  // namespace
