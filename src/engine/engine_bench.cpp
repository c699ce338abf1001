#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.hpp"

namespace {

struct Pos {
  float x = 0, y = 0;
};
struct Vel {
  float dx = 1, dy = 1;
};

void BM_QueryTwoComponents10k(benchmark::State& state) {
  engine::World w;
  for (int i = 0; i < 10000; ++i) w.spawn(Pos{float(i), 0}, Vel{});
  // Entities with only one of the two, so the query has to skip some.
  for (int i = 0; i < 1000; ++i) w.spawn(Pos{});
  engine::Query<Pos, const Vel> q(w, 0);
  for (auto _ : state) {
    for (auto [p, v] : q) {
      p.x += v.dx;
      p.y += v.dy;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_QueryTwoComponents10k);

struct Spawned {
  std::vector<engine::Entity> list;
};

void BM_SpawnDespawn1000PerFrame(benchmark::State& state) {
  engine::App app;
  app.init_resource<Spawned>();
  app.add_systems(engine::Update, [](engine::Commands& cmds, engine::ResMut<Spawned> s) {
    for (engine::Entity e : s->list) cmds.entity(e).despawn();
    s->list.clear();
    for (int i = 0; i < 1000; ++i) s->list.push_back(cmds.spawn(Pos{}, Vel{}).id());
  });
  for (auto _ : state) app.update();
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_SpawnDespawn1000PerFrame);

template <int N>
void idle(engine::Res<engine::Time> t, engine::Query<const Pos, engine::With<Vel>> q) {
  benchmark::DoNotOptimize(t->delta());
  benchmark::DoNotOptimize(q.empty());
}

template <int... N>
void add_idle(engine::App& app, std::integer_sequence<int, N...>) {
  (app.add_systems(engine::Update, idle<N>), ...);
}

void BM_EmptyFrame100Systems(benchmark::State& state) {
  engine::App app;
  add_idle(app, std::make_integer_sequence<int, 100>{});
  app.update();
  for (auto _ : state) app.update();
}
BENCHMARK(BM_EmptyFrame100Systems);

}  // namespace
