#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>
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

struct C3 {
  int v = 3;
};
struct C4 {
  double v = 4;
};
struct C5 {
  std::uint32_t v = 5;
};
struct C6 {
  bool v = true;
};

template <int N>
struct Other {
  int v = N;
};

// 1000 entities over 24 more component types, as a client's world has beside its tiles.
template <int... N>
void spawn_others(engine::World& w, std::integer_sequence<int, N...>) {
  for (int i = 0; i < 1000; ++i) (w.spawn(Pos{}, Other<N>{}), ...);
}

// A whole tile map's worth of entities with six components each, spawned and despawned one by
// one into a world that already holds other entities.
void BM_SpawnDespawn200kSixComponents(benchmark::State& state) {
  engine::World w;
  spawn_others(w, std::make_integer_sequence<int, 24>{});
  std::vector<engine::Entity> list;
  list.reserve(200000);
  for (auto _ : state) {
    for (int i = 0; i < 200000; ++i)
      list.push_back(w.spawn(Pos{float(i), 0}, Vel{}, C3{}, C4{}, C5{}, C6{}));
    for (engine::Entity e : list) w.despawn(e);
    list.clear();
  }
  state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_SpawnDespawn200kSixComponents)->Unit(benchmark::kMillisecond);

// The same through the batch path: the ids at once, a column per component, one despawn.
void BM_SpawnDespawnBatch200kSixComponents(benchmark::State& state) {
  engine::World w;
  spawn_others(w, std::make_integer_sequence<int, 24>{});
  constexpr std::size_t n = 200000;
  for (auto _ : state) {
    std::vector<engine::Entity> list = w.spawn_batch(n);
    std::vector<Pos> positions;
    positions.reserve(n);
    for (std::size_t i = 0; i < n; ++i) positions.push_back({float(i), 0});
    w.insert_batch(list, std::move(positions), std::vector<Vel>(n), std::vector<C3>(n),
                   std::vector<C4>(n), std::vector<C5>(n), std::vector<C6>(n));
    w.despawn_batch(list);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SpawnDespawnBatch200kSixComponents)->Unit(benchmark::kMillisecond);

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
