// The world view's cost per frame, in a window under a virtual display with the real systems,
// cameras and generated sheets: a 16 × 12 map, 200 walking figures with names of 3 to 7 letters
// (half with a guild badge, a quarter with two statuses, half with bars shown), 50 floating texts, 10 bubbles, 10 spell
// animations and the target marker. Reported per frame, mean and 99th percentile of the main
// thread's CPU time:
//   systems   the update stage: the world view's systems (and the session's offline network batch)
//   scene     transforms and text layout (the engine's post-update), plus the map camera's quads
//             extracted and ordered as the renderer orders them (timed apart, on the same world)
//   render    the render stage: quads, ordering, vertices and the GL calls (llvmpipe draws
//             in threads of its own)
//   frame     a whole windowed frame, CPU and wall clock (the wall clock includes llvmpipe)
//   relaid    texts laid out again per frame; the steady phase spawns nothing, so none are
//   transforms_ms, layout_ms, extract_ms, order_ms: the parts of the scene work, once more on
//             the world each frame left, so transforms and layouts find nothing to change
//
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x800x24" build/<dir>/src/client/client_bench \
//       --benchmark_filter=WorldView
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <random>

#include "client/world/bubbles.hpp"
#include "client/world/combat.hpp"
#include "client/world/spell_animations.hpp"
#include "client/world/world_testing.hpp"
#include "engine/renderer.hpp"
#include "engine/scene.hpp"
#include "engine/window_plugin.hpp"

namespace {

using engine::Entity;
using game_core::movement::Direction;

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// CPU instants taken at the ends of the stages, and the texts laid out in the frame.
struct Stamps {
  double pre = 0, update = 0, post = 0, render = 0;
  engine::Tick laid_since = 0;
  std::size_t relaid = 0;
};

struct Series {
  std::vector<double> values;
  double mean() const {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / double(values.size());
  }
  double p99() const {
    if (values.empty()) return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, std::size_t(double(sorted.size()) * 0.99))];
  }
};

// Names of 3 to 7 letters, as players choose them.
const char* const kNames[] = {"Ann",   "Borin", "Cira", "Dak",    "Elowen", "Fenn", "Gil",  "Hask",   "Ivy",  "Jorund",
                              "Kell",  "Lia",   "Mott", "Nerys",  "Oren",   "Pim",  "Quill", "Rhosyn", "Sten", "Tamsin"};
const char* const kMonsters[] = {"Wolf", "Bat", "Ghoul", "Boar", "Imp"};

struct Scene {
  client::world_testing::WorldView w{{.window = true, .sheets = true, .cameras = true}};
  std::vector<Entity> figures;
  std::vector<protocol::MonsterId> speakers;
  std::mt19937 random{7};
  Entity map_camera;

  Scene() {
    w.app.insert_resource(Stamps{});
    w.app.add_systems(engine::PreUpdate, [](engine::ResMut<Stamps> s) { s->pre = cpu_seconds(); });
    w.app.add_systems(engine::Update, [](engine::ResMut<Stamps> s) { s->update = cpu_seconds(); });
    w.app.add_systems(engine::PostUpdate, [](engine::World& world) {
      auto& s = world.resource_mut<Stamps>();
      s.post = cpu_seconds();
      s.relaid = 0;
      if (auto* glyphs = world.find_storage<engine::TextGlyphs>())
        for (const auto& t : glyphs->all_ticks()) s.relaid += t.changed > s.laid_since;
      s.laid_since = world.tick();
    });
    w.app.add_systems(engine::Render, [](engine::ResMut<Stamps> s) { s.get().render = cpu_seconds(); });
    w.show(16, 12);
    w.frame();
    for (Entity e : w.world().entities())
      if (w.world().has<editor_plugin::view::MapCamera>(e)) map_camera = e;

    auto& session = w.session();
    for (int i = 0; i < 200; ++i) {
      const auto x = std::uint16_t(i % 16), y = std::uint16_t(i / 16 % 12);
      Entity e;
      if (i >= 190) {  // ten monsters, who speak
        protocol::MonsterInfo info;
        info.id = protocol::MonsterId(i);
        info.name = kMonsters[std::size_t(i) % std::size(kMonsters)];
        info.look = std::uint16_t(i % 20);
        info.pos = {x, y};
        info.health = protocol::Health{50, 100};
        e = w.with_commands([&](engine::Commands& c) { return client::characters::spawn_monster(c, w.sheets(), info); });
        session.monsters[info.id] = e;
        speakers.push_back(info.id);
      } else {
        protocol::PlayerInfo info;
        info.id = game_core::PlayerId(i + 1);
        info.name = kNames[std::size_t(i) % std::size(kNames)];
        info.look = std::uint16_t(i % 40);
        info.pos = {x, y};
        if (i % 2 == 0) info.guild = protocol::GuildBadge{"ABC", game_core::guild::GuildRank(i % 4)};
        e = w.with_commands([&](engine::Commands& c) { return client::characters::spawn(c, w.sheets(), info); });
        session.players[info.id] = e;
        if (i % 2 == 1 && i < 190) {  // bars shown: party members at half health
          protocol::PartyMember m;
          m.id = info.id;
          session.party.push_back(m);
          w.character(e).health = {50, 100};
        }
      }
      if (i % 4 == 0)
        w.world().insert(e, client::characters::Statuses{{{"Poison", game_core::spell::StatusColour::Green},
                                                          {"Slow", game_core::spell::StatusColour::Blue}}});
      figures.push_back(e);
    }
    w.world().insert(figures[0], client::characters::Me{});
    session.target = protocol::Who::monster(speakers[0]);
    w.frame();
  }

  template <class T>
  std::size_t count() {
    auto* s = w.world().find_storage<T>();
    return s ? s->size() : 0;
  }

  // Between frames: standing figures take a step, and the texts, bubbles and animations that
  // ended are replaced (unless the scene is steady).
  void keep_busy(bool steady, int frame) {
    std::uniform_int_distribution<int> way(0, 3);
    for (Entity e : figures) {
      auto& c = w.character(e);
      if (c.progress < 1) continue;
      int x = c.x, y = c.y;
      switch (way(random)) {
        case 0: x = std::min(x + 1, 15); break;
        case 1: x = std::max(x - 1, 0); break;
        case 2: y = std::min(y + 1, 11); break;
        default: y = std::max(y - 1, 0); break;
      }
      c.step_to(std::uint16_t(x), std::uint16_t(y), false);
    }
    if (steady) return;
    w.with_commands([&](engine::Commands& commands) {
      for (std::size_t n = count<client::combat::FloatingText>(); n < 50; ++n) {
        const Entity e = figures[std::size_t(random()) % figures.size()];
        client::combat::spawn_hit_text(commands, protocol::HitOutcome::Damage{std::uint32_t(random() % 500), false},
                                       false, w.character(e).position());
      }
      for (std::size_t n = count<client::spell_animations::Playing>(); n < 10; ++n) {
        const Entity e = figures[std::size_t(random()) % figures.size()];
        const bool large = random() % 4 == 0;  // the large sheet has 18 animations, the other 65
        client::spell_animations::play(commands, w.sheets(), e, std::uint16_t(random() % (large ? 18 : 65)), large,
                                       w.character(e).position());
      }
    });
    if (frame % 240 == 0)  // every 4 s
      for (protocol::MonsterId id : speakers) w.session().bubbles.emplace_back(id, "Grr, who goes there?");
  }

  // The map camera's quads.
  void extract_map(std::vector<engine::Quad>& quads) {
    quads.clear();
    const auto* camera = w.world().get<engine::Camera2d>(map_camera);
    const auto* at = w.world().get<engine::GlobalTransform>(map_camera);
    auto view = engine::camera_view(*camera, *at, w.world().resource<engine::PrimaryWindow>().geometry());
    if (view) engine::extract_view(w.world(), map_camera, *view, quads);
  }

  // The map camera's quads, and the order in which the renderer draws them.
  double quads_seconds(std::vector<engine::Quad>& quads, std::size_t& count) {
    thread_local std::vector<engine::QuadRun> order;
    const double start = cpu_seconds();
    extract_map(quads);
    engine::depth_order(quads, order);
    count = quads.size();
    return cpu_seconds() - start;
  }
};

void BM_WorldView(benchmark::State& state) {
  Scene scene;
  if (engine::window_failure(scene.w.world())) {
    state.SkipWithError("no window: run under a virtual display");
    return;
  }
  const bool steady = state.range(0) == 1;
  Series transforms, layout, extract, ordering;
  Series systems, scene_work, render, frame_cpu, frame_wall, relaid;
  std::vector<engine::Quad> quads;
  std::size_t quad_count = 0;
  int frame = 0;
  // A warm-up of 2 s, so the glyph atlas, the bubbles and the texts are in place.
  for (; frame < 120; ++frame) {
    scene.keep_busy(false, frame);
    scene.w.frame(1.0 / 60);
  }
  for (auto _ : state) {
    for (int i = 0; i < 600; ++i, ++frame) {
      scene.keep_busy(steady, frame);
      auto& time = scene.w.world().resource_mut<engine::Time>();
      time.advance(1.0 / 60);
      const double cpu = cpu_seconds();
      const auto wall = std::chrono::steady_clock::now();
      engine::window_frame(scene.w.app);
      frame_cpu.values.push_back(cpu_seconds() - cpu);
      frame_wall.values.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count());
      const Stamps& s = scene.w.world().resource<Stamps>();
      systems.values.push_back(s.update - s.pre);
      const double quads_time = scene.quads_seconds(quads, quad_count);
      scene_work.values.push_back(s.post - s.update + quads_time);
      render.values.push_back(s.render - s.post);
      relaid.values.push_back(double(s.relaid));
      // The parts of the scene work, again on the world as the frame left it (so transforms and
      // layouts find nothing to change): transforms, layout keys, quads and their order.
      {
        const double t0 = cpu_seconds();
        engine::propagate_transforms(scene.w.world());
        const double t1 = cpu_seconds();
        engine::layout_texts(scene.w.world(), scene.w.world().resource<engine::PrimaryWindow>().scale_factor);
        const double t2 = cpu_seconds();
        scene.extract_map(quads);
        const double t3 = cpu_seconds();
        thread_local std::vector<engine::QuadRun> order;
        engine::depth_order(quads, order);
        const double t4 = cpu_seconds();
        transforms.values.push_back(t1 - t0);
        layout.values.push_back(t2 - t1);
        extract.values.push_back(t3 - t2);
        ordering.values.push_back(t4 - t3);
      }
    }
  }
  auto ms = [](double seconds) { return seconds * 1e3; };
  state.counters["transforms_ms"] = ms(transforms.mean());
  state.counters["layout_ms"] = ms(layout.mean());
  state.counters["extract_ms"] = ms(extract.mean());
  state.counters["order_ms"] = ms(ordering.mean());
  state.counters["systems_ms"] = ms(systems.mean());
  state.counters["systems_p99_ms"] = ms(systems.p99());
  state.counters["scene_ms"] = ms(scene_work.mean());
  state.counters["scene_p99_ms"] = ms(scene_work.p99());
  state.counters["both_ms"] = ms(systems.mean() + scene_work.mean());
  state.counters["render_ms"] = ms(render.mean());
  state.counters["frame_cpu_ms"] = ms(frame_cpu.mean());
  state.counters["frame_cpu_p99_ms"] = ms(frame_cpu.p99());
  state.counters["frame_wall_ms"] = ms(frame_wall.mean());
  state.counters["frame_wall_p99_ms"] = ms(frame_wall.p99());
  state.counters["relaid"] = relaid.mean();
  state.counters["relaid_max"] = *std::max_element(relaid.values.begin(), relaid.values.end());
  state.counters["quads"] = double(quad_count);
  state.counters["texts"] = double(scene.count<engine::Text2d>());
}
BENCHMARK(BM_WorldView)->Arg(0)->Arg(1)->ArgName("steady")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
