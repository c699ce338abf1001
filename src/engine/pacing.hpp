#pragma once
// Frame pacing for the windowed runner: a buffer swap that returns without waiting for the
// display (no vsync, or a driver that ignores it) would let frames run as fast as the CPU allows.

#include <chrono>

namespace engine {

// The refresh period of a display mode's refresh rate in Hz; 60 Hz when the rate is unknown (0
// or less).
std::chrono::nanoseconds refresh_period(int refresh_hz);

// Spaces frames one refresh period apart on a monotonic clock. A frame that took longer than
// the period is not delayed further, and the frames after it are spaced from its end. A swap
// that waited for the display has used up the period already, so it leaves nothing to wait.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  // Called when a frame has been presented at `now`: how long to wait before the next frame
  // starts. The first call starts the count and waits nothing.
  std::chrono::nanoseconds wait(Clock::time_point now, int refresh_hz);

 private:
  bool started_ = false;
  Clock::time_point frame_start_;
};

}  // namespace engine
