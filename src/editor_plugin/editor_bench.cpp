// The editor's costs on the largest map, 255 × 255 tiles (three layers of 65025 tiles): a fill
// of a whole layer, showing the map, an Undo with 2000 pending edits, a phase flip of 10,000
// second frames and one frame's tile-map extraction. The baseline is a copy of the map record.
// And one frame of the open item editor over 10,000 items, which lower-cases, filters and sorts
// the whole catalogue each frame.

#include <benchmark/benchmark.h>

#include "editor_plugin/editor_testing.hpp"
#include "editor_plugin/painting.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/app.hpp"
#include "engine/scene.hpp"
#include "engine/tilemap.hpp"
#include "editor_plugin/item_editor.hpp"
#include "engine/gui.hpp"
#include "engine/window_plugin.hpp"

namespace {

using namespace editor_plugin;
namespace et = editor_plugin::testing;
using game_core::map::Layer;
using game_core::map_edit::MapEdit;

constexpr std::uint16_t kSide = 255;

// Ground everywhere, Object on every third tile, Fringe on every seventh; 10,000 second
// Ground frames on the first rows.
game_core::map::Map big_map() {
  auto m = et::map_of(kSide, kSide);
  for (std::size_t i = 0; i < m.cell_count(); ++i) {
    m.ground[i] = std::uint16_t(i % 8);
    if (i % 3 == 0) m.object[i] = 2;
    if (i % 7 == 0) m.fringe[i] = 3;
  }
  for (std::uint16_t i = 0; i < 10000; ++i)
    m.second_frames.push_back({Layer::Ground, {std::uint16_t(i % kSide), std::uint16_t(i / kSide)}, 7});
  return m;
}

void BM_CopyMap(benchmark::State& state) {
  const auto m = big_map();
  for (auto _ : state) {
    auto copy = m;
    benchmark::DoNotOptimize(copy.ground.data());
  }
}
BENCHMARK(BM_CopyMap)->Unit(benchmark::kMillisecond);

void BM_FillWholeLayer(benchmark::State& state) {
  const auto m = et::map_of(kSide, kSide);
  for (auto _ : state) {
    auto edits = painting::fill(m, Layer::Fringe, false, 0, 0, 5);
    if (edits.size() != m.cell_count()) state.SkipWithError("the fill missed tiles");
    benchmark::DoNotOptimize(edits.data());
  }
}
BENCHMARK(BM_FillWholeLayer)->Unit(benchmark::kMillisecond);

// Showing the map again: the old layers despawned, the new ones spawned, commands applied.
void BM_ShowMap(benchmark::State& state) {
  et::Stage stage;
  view::ShownMap shown;
  const auto m = big_map();
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, m, et::sheet_of(32)); });
  for (auto _ : state) {
    stage([&](auto& cmd) { shown.show(cmd, stage.assets, m, et::sheet_of(32)); });
  }
  state.counters["entities"] = double(stage.world.entity_count());
}
BENCHMARK(BM_ShowMap)->Unit(benchmark::kMillisecond);

// An Undo with 2000 pending edits, one per group: the base copied, 1999 edits applied, the
// layers respawned. The group comes back between iterations (Redo moves it only).
void BM_UndoWith2000Edits(benchmark::State& state) {
  et::Stage stage;
  view::ShownMap shown;
  draft::Draft draft;
  const auto m = big_map();
  stage([&](auto& cmd) { shown.show(cmd, stage.assets, m, et::sheet_of(32)); });
  for (std::uint16_t i = 0; i < 2000; ++i)
    draft.push(m, MapEdit::SetTile{Layer::Object, {std::uint16_t(i % kSide), std::uint16_t(i / kSide)}, 9, false}, true);
  for (auto _ : state) {
    stage([&](auto& cmd) {
      draft.undo();
      tools::redraw_draft(cmd, stage.assets, shown, draft);
    });
    draft.redo();
  }
}
BENCHMARK(BM_UndoWith2000Edits)->Unit(benchmark::kMillisecond);

// One phase flip of animate_tiles with 10,000 second frames, through the app's update.
void BM_AnimateFlip(benchmark::State& state) {
  engine::App app;
  app.world().init_resource<view::ShownMap>();
  app.add_systems(engine::Update, view::animate_tiles);
  app.world().resource_mut<engine::Time>().set_manual(true);
  engine::Assets assets("no-assets");
  {
    engine::CommandQueue queue;
    engine::Commands cmd(app.world(), queue);
    app.world().resource_mut<view::ShownMap>().show(cmd, assets, big_map(), et::sheet_of(32));
    queue.apply(app.world());
  }
  app.update();
  for (auto _ : state) {
    app.world().resource_mut<engine::Time>().advance(0.25);
    app.update();
  }
}
BENCHMARK(BM_AnimateFlip)->Unit(benchmark::kMillisecond);

// What the engine does for the drawn map every frame: every tile of the three layers visited
// and turned into a quad.
void BM_ExtractTilemaps(benchmark::State& state) {
  engine::App app;
  auto& assets = app.world().insert_resource(engine::Assets("no-assets"));
  app.add_plugins(engine::tilemap::TilemapPlugin{});
  const auto image = assets.add_image(engine::Image{256, 256, std::vector<std::uint8_t>(256 * 256 * 4, 255)});
  {
    engine::CommandQueue queue;
    engine::Commands cmd(app.world(), queue);
    view::DrawnMap::spawn(cmd, big_map(), image, 32);
    queue.apply(app.world());
  }
  engine::propagate_transforms(app.world());
  std::vector<engine::Quad> quads;
  for (auto _ : state) {
    quads.clear();
    engine::tilemap::extract_tilemaps(app.world(), engine::RenderLayers{}, quads);
    benchmark::DoNotOptimize(quads.data());
  }
  state.counters["quads"] = double(quads.size());
}
BENCHMARK(BM_ExtractTilemaps)->Unit(benchmark::kMillisecond);

// Names with capitals and accents, in no order; every fifth retired.
void BM_ItemEditorFrame10000Items(benchmark::State& state) {
  engine::App app;
  engine::DefaultPlugins defaults;
  defaults.headless = true;
  app.add_plugins(std::move(defaults));
  app.add_plugins(engine::gui::GuiPlugin{});
  app.add_plugins(tools::EditorPlugin{true});
  item_editor::ItemCatalogue catalogue;
  catalogue.may_edit = true;
  for (std::uint32_t i = 0; i < 10000; ++i) {
    game_core::ids::ItemId id;
    for (int b = 0; b < 4; ++b) id.bytes[b] = std::uint8_t(i >> (8 * b));
    game_core::item::Item item;
    item.name = (i % 3 ? "\xC3\x89p\xC3\xA9" "e " : "Axe ") + std::to_string((i * 7919) % 10000);
    item.retired = i % 5 == 0;
    catalogue.items[id] = {item, 1};
  }
  app.insert_resource(std::move(catalogue));
  app.world().resource<tools::Editor>().open = true;
  auto& window = app.world().resource<item_editor::ItemEditorWindow>();
  window.open = true;
  window.filter = "e";
  app.update();
  for (auto _ : state) app.update();
}
BENCHMARK(BM_ItemEditorFrame10000Items)->Unit(benchmark::kMillisecond);

}  // namespace
