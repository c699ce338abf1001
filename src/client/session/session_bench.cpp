// Applying one batch of 200 figure moves and 50 health changes to a session with 200 figures.
#include <benchmark/benchmark.h>

#include "client/session/session.hpp"
#include "client/session/session_testing.hpp"

namespace {

using client::session::testing::Harness;
using M = protocol::ServerMsg;

// Applies two prepared batches in turn, because the same batch twice would bring no new values the
// second time. Only the update that handles the messages is timed.
void BM_ApplyFigureBatch(benchmark::State& state) {
  Harness h;
  std::vector<protocol::MonsterInfo> monsters;
  // Fills rows of 20: monster 21 stands at (1, 1) and the last, 198, at (18, 9).
  for (std::uint16_t i = 0; i < 199; ++i) monsters.push_back(client::session::testing::monster_at(i, i % 20, i / 20));
  h.enter(1000, {}, monsters);  // me and 199 monsters
  h.frame();
  std::vector<M> batch[2];
  for (int b = 0; b < 2; ++b) {
    for (std::uint16_t i = 0; i < 199; ++i)
      batch[b].push_back(M::MonsterMoved{i, {std::uint16_t(i % 20 + b), std::uint16_t(i / 20)},
                                         game_core::movement::Direction::Right});
    batch[b].push_back(M::PlayerMoved{1000, {std::uint16_t(1 + b), 1},
                                      game_core::movement::Direction::Right, false});
    // Ids run 0, 3, 6 up to 147, all below 199, so each health change names a monster that was
    // entered.
    for (std::uint16_t i = 0; i < 50; ++i)
      batch[b].push_back(M::HealthChanged{protocol::Who::monster(i * 3), {std::uint32_t(i + b), 100}});
  }
  int n = 0;
  for (auto _ : state) {
    // Copying the batch into the net stays outside the measured time.
    state.PauseTiming();
    h.net.deliver({client::network::NetEvent::Messages{batch[n++ % 2]}});
    state.ResumeTiming();
    h.app.update();
  }
  // 199 monster moves, 1 player move and 50 health changes make 250 items per iteration.
  state.SetItemsProcessed(state.iterations() * 250);
}
BENCHMARK(BM_ApplyFigureBatch)->Unit(benchmark::kMicrosecond);

}  // namespace
