// The markers and the panel on the largest map, 255 × 255 tiles: draw_markers with every tile a
// wall, and one frame of the open panel with a palette of 65536 pictures (a 256 × 256 sheet in
// 32 bands) and a Ground layer to clear on every tile. Baselines: the same frame with the editor
// closed, and one pass over the map's wall flags.

#include <benchmark/benchmark.h>

#include "editor_plugin/editor_testing.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/app.hpp"
#include "engine/gizmos.hpp"
#include "engine/gui.hpp"

namespace {

using namespace editor_plugin;
namespace et = editor_plugin::testing;
constexpr std::uint16_t kSide = 255;

game_core::map::Map walled_map() {
  auto m = et::map_of(kSide, kSide);
  for (std::size_t i = 0; i < m.cell_count(); ++i) {
    m.walls[i] = true;
    m.ground[i] = std::uint16_t(i % 8);
  }
  return m;
}

void BM_CountWalls(benchmark::State& state) {
  const auto m = walled_map();
  for (auto _ : state) {
    std::size_t n = 0;
    for (std::uint16_t y = 0; y < m.height; ++y)
      for (std::uint16_t x = 0; x < m.width; ++x) n += m.wall(x, y);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_CountWalls)->Unit(benchmark::kMicrosecond);

void BM_DrawMarkersAllWalls(benchmark::State& state) {
  et::EditorApp app;
  app.editor().open = true;
  app.show(walled_map());
  auto& editor = app.world().resource<tools::Editor>();
  auto& shown = app.world().resource<view::ShownMap>();
  auto& gizmos = app.world().resource<engine::Gizmos>();
  engine::ComponentTicks ticks;
  for (auto _ : state) {
    gizmos.clear();
    tools::draw_markers(engine::Res<tools::Editor>(&editor, &ticks, 0), engine::Res<view::ShownMap>(&shown, &ticks, 0),
                        engine::OptResMut<engine::Gizmos>(&gizmos, &ticks, 0, 1));
    if (gizmos.shapes().size() != 1 + std::size_t(kSide) * kSide) state.SkipWithError("markers missing");
    benchmark::DoNotOptimize(gizmos.shapes().data());
  }
}
BENCHMARK(BM_DrawMarkersAllWalls)->Unit(benchmark::kMicrosecond);

// One frame of the app with the GUI, the editor open (the panel drawn) or closed.
void panel_frame(benchmark::State& state, bool open) {
  et::EditorApp app;
  app.app.insert_resource(engine::InputEvents{});
  engine::gui::GuiSettings settings;
  settings.record = true;  // as the tests see it; also tells whether the panel's rows were drawn
  app.app.insert_resource(std::move(settings));
  app.app.add_plugins(engine::gui::GuiPlugin{});
  app.editor().open = open;
  app.show(walled_map());
  auto& sheet = *app.shown().tile_sheet;
  sheet.columns = 256;
  sheet.rows = 256;
  sheet.bands = 32;
  app.shown().sheet = engine::ImageHandle{0};
  app.frame();
  for (auto _ : state) app.frame();
  const auto* recording = app.world().resource<engine::gui::GuiContexts>().recording();
  if (open && !(recording && recording->has_text("Tiles", "map_editor"))) state.SkipWithError("the panel was not drawn");
}

void BM_FrameEditorClosed(benchmark::State& state) { panel_frame(state, false); }
BENCHMARK(BM_FrameEditorClosed)->Unit(benchmark::kMicrosecond);

void BM_FramePanelOpen(benchmark::State& state) { panel_frame(state, true); }
BENCHMARK(BM_FramePanelOpen)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The clear row's list of a Ground layer with a picture on every tile.
void BM_ClearListWholeLayer(benchmark::State& state) {
  const auto m = walled_map();
  for (auto _ : state) {
    auto edits = game_core::map_edit::MapEdit::clear_layer(m, game_core::map::Layer::Ground, false);
    benchmark::DoNotOptimize(edits.data());
  }
}
BENCHMARK(BM_ClearListWholeLayer)->Unit(benchmark::kMicrosecond);

}  // namespace
