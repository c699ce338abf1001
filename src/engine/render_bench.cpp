// Frames of a game-sized scene through the real window (run under Xvfb): a 16 × 12-tile view
// with three tile layers, 200 figures with outlined name labels and 50 floating texts.
// Reports frames per second (real time) and CPU time per frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "engine/scene.hpp"
#include "engine/sprite.hpp"
#include "engine/text2d.hpp"
#include "engine/transform.hpp"
#include "engine/window_plugin.hpp"

namespace engine {
namespace {

// The angle of the bobbing in radians. Each figure starts at its own number, so they move out of
// step.
struct Figure {
  float phase = 0;
};
// Seconds since the text last started to fade; it goes back to 0 at 0.9.
struct Floating {
  float age = 0;
};

// Takes Assets and AtlasLayouts from the world, so these must exist by then; both benchmarks add
// their plugins first.
void build_scene(App& app) {
  World& w = app.world();
  // A 256 × 256 sheet of 32 × 32 cells in varied colours.
  Image sheet{256, 256, std::vector<std::uint8_t>(256 * 256 * 4, 255)};
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      // Four bytes per pixel, row after row: x = 1, y = 2 starts at byte (2 * 256 + 1) * 4 = 2052.
      // The fourth byte keeps the 255 of the fill, so the sheet is opaque.
      std::uint8_t* p = &sheet.rgba[std::size_t(y * 256 + x) * 4];
      p[0] = std::uint8_t(x);
      p[1] = std::uint8_t(y);
      p[2] = std::uint8_t((x ^ y) & 0xff);
    }
  ImageHandle image = w.resource_mut<Assets>().add_image(std::move(sheet));
  AtlasLayoutHandle grid = w.resource_mut<AtlasLayouts>().add(AtlasLayout::grid({32, 32}, 8, 8));

  Camera2d map;
  map.viewport = Viewport{0, 0, 512, 384};
  // World y points up while the tile rows go down, so the middle of the 512 × 384 map lies at
  // (256, -192).
  w.spawn(map, Transform::from_xyz(256, -192, 0));
  Camera2d gui;
  gui.order = 1;
  // Clearing nothing keeps what is already drawn in the target.
  gui.clear = ClearColorConfig::none();
  gui.layers = RenderLayers::layer(31);
  w.spawn(gui, Transform{});

  // The tile layers lie at z 0, 1 and 3 and the figures at 2, so the third layer covers the
  // figures.
  for (int layer = 0; layer < 3; ++layer)
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x)
        w.spawn(Sprite::from_atlas(image, grid, std::uint32_t((x + y + layer) % 64)),
                Transform::from_xyz(32.f * x + 16, -(32.f * y + 16), layer == 2 ? 3.f : float(layer)));

  for (int i = 0; i < 200; ++i) {
    float x = float(16 + (i * 37) % 480);
    float y = -float(16 + (i * 53) % 352);
    Entity fig = w.spawn(Sprite::from_atlas(image, grid, std::uint32_t(i % 64)), Transform::from_xyz(x, y, 2),
                         Figure{float(i)});
    // The label's own text stays empty: the white name is a TextSpan child, laid out as a part of
    // the label.
    Text2d label;
    label.font_size = 22;
    label.anchor = Anchor::bottom_center();
    Entity l = w.spawn(label, Transform{{0, 17, 0.1f}, Vec3::splat(0.5f)});
    w.add_child(fig, l);
    std::string name = "Figure " + std::to_string(i);
    const int d[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    // Eight black copies around the name form its outline, each a text entity of its own, 1600 in
    // all. The label's scale of 0.5 turns their offset of 2 into one world unit, and the negative
    // z puts them behind the name.
    for (const auto& o : d) {
      Text2d outline;
      outline.text = name;
      outline.font_size = 22;
      outline.color = black;
      outline.anchor = Anchor::bottom_center();
      w.add_child(l, w.spawn(outline, Transform::from_xyz(2.f * o[0], 2.f * o[1], -0.01f)));
    }
    w.add_child(l, w.spawn(TextSpan{name, 22, white}));
  }
  for (int i = 0; i < 50; ++i) {
    Text2d t;
    t.text = std::to_string(100 + i);
    t.color = Color::srgb(1, 0.35f, 0.3f);
    t.shadow = TextShadow{};
    w.spawn(t, Transform{{float(20 + i * 9), -float(40 + i * 6), 4}, Vec3::splat(0.5f)}, Floating{float(i) / 50});
  }

  // Per frame: figures bob, floating texts rise and fade.
  app.add_systems(Update, [](Query<Transform, Figure> figs, Query<Transform, Text2d, Floating> texts, Res<Time> time) {
    // A frame counts as at least 1/60 s, so the scene keeps moving by visible steps however fast
    // frames are made.
    float dt = std::max(time->delta(), 1.0f / 60);
    for (auto [t, f] : figs) {
      f.phase += dt;
      t.translation.y += std::sin(f.phase) * 0.5f;
    }
    for (auto [t, text, f] : texts) {
      f.age += dt;
      if (f.age >= 0.9f) f.age = 0;
      t.translation.y += 12 * dt;
      // Fades in a straight line: at age 0.45 the alpha is 0.5. Colour is not part of a layout's
      // key, so this does not lay the text out again.
      text.color.a = 1 - f.age / 0.9f;
    }
  });
}

void BM_GameFrame(benchmark::State& state) {
  App app;
  WindowSettings ws;
  ws.title = "render bench";
  ws.width = 1108;
  ws.height = 686;
  // Waiting for the display would hold the measured rate to its refresh rate.
  ws.vsync = false;
  app.add_plugins(DefaultPlugins{ws, "assets", false});
  // Without a window there is nothing to measure, so the run is reported as an error before the
  // scene is built.
  if (auto failure = window_failure(app.world())) {
    state.SkipWithError(failure->c_str());
    return;
  }
  build_scene(app);
  for (int i = 0; i < 5; ++i) window_frame(app);  // warm up: layouts, glyphs, textures
  for (auto _ : state) window_frame(app);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time also covers waiting for the driver, and the fps rate is taken over the same
// time.
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The engine's own CPU work for the same scene, without the GL driver: the frame's systems,
// transform propagation, text layout and the quads of both cameras.
void BM_GameFrameCpuOnly(benchmark::State& state) {
  App app;
  WindowSettings ws;
  ws.width = 1108;
  ws.height = 686;
  app.add_plugins(DefaultPlugins{ws, "assets", true});
  build_scene(app);
  std::vector<Quad> quads;
  // Collects the quads of every camera into one list. Clearing keeps the list's memory, so after
  // the warm-up frames its growth hardly weighs on the timing.
  auto extract = [&] {
    World& w = app.world();
    quads.clear();
    for (Entity cam : cameras_in_order(w)) {
      auto view = camera_view(*w.get<Camera2d>(cam), *w.get<GlobalTransform>(cam), w.resource<PrimaryWindow>().geometry());
      if (view) extract_view(w, cam, *view, quads);
    }
  };
  for (int i = 0; i < 5; ++i) {
    app.update();
    extract();
  }
  for (auto _ : state) {
    app.update();
    extract();
    benchmark::DoNotOptimize(quads.data());
  }
  // The number from the last frame only, summed over the cameras.
  state.counters["quads"] = double(quads.size());
}
BENCHMARK(BM_GameFrameCpuOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
