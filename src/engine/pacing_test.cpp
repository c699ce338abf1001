/*
 * Feeds made-up present times to the pacer and compares the waits it returns, so no test sleeps or
 * reads a clock.
 */
#include "engine/pacing.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using engine::FramePacer;

TEST(FramePacing, FramesWaitOutTheRestOfTheRefreshPeriod) {
  // Each step: the time the frame was presented (from the first present) and the display's rate.
  struct Step {
    const char* what;
    std::chrono::microseconds presented;
    int hz;
    std::chrono::microseconds wait;
  };
  // The steps build on each other. In the third, the last frame was due at 16,667 and the next is
  // at 33,333, so presenting at 18,667 leaves 14,666.
  const Step steps[] = {
      {"the first frame starts the count", 0us, 60, 0us},
      {"a fast frame waits the rest of the period", 5'000us, 60, 11'666us},
      {"the next frame is timed from when the last one was due", 16'667us + 2'000us, 60, 14'666us},
      {"a slow frame does not wait", 33'333us + 30'000us, 60, 0us},
      {"the frame after a slow one is timed from its end", 63'333us + 1'000us, 60, 15'666us},
      {"a changed rate takes effect at once", 80'000us + 1'000us, 30, 32'333us},
      {"an unknown rate counts as 60 Hz", 113'333us + 1'000us, 0, 15'666us},
  };
  FramePacer pacer;
  const FramePacer::Clock::time_point start{1h};
  for (const auto& step : steps) {
    const std::chrono::duration<double, std::micro> wait = pacer.wait(start + step.presented, step.hz);
    // The table holds whole microseconds while the pacer counts nanoseconds, hence the tolerance
    // of one.
    EXPECT_NEAR(wait.count(), double(step.wait.count()), 1.0) << step.what;
  }
}

TEST(FramePacing, RefreshPeriodOfTheDisplayRate) {
  // Integer division drops the fraction of 1,000,000,000 / 60.
  EXPECT_EQ(engine::refresh_period(60), 16'666'666ns);
  EXPECT_EQ(engine::refresh_period(144), 6'944'444ns);
  EXPECT_EQ(engine::refresh_period(0), engine::refresh_period(60));
  EXPECT_EQ(engine::refresh_period(-1), engine::refresh_period(60));
}

}  // namespace
