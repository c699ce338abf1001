#include "engine/pacing.hpp"

namespace engine {

std::chrono::nanoseconds refresh_period(int refresh_hz) {
  const int hz = refresh_hz > 0 ? refresh_hz : 60;
  return std::chrono::nanoseconds(std::chrono::seconds(1)) / hz;
}

std::chrono::nanoseconds FramePacer::wait(Clock::time_point now, int refresh_hz) {
  if (!started_) {
    started_ = true;
    frame_start_ = now;
    return {};
  }
  const auto due = frame_start_ + refresh_period(refresh_hz);
  if (now >= due) {
    frame_start_ = now;
    return {};
  }
  // The next frame starts when this one is due, however late the wait ends, so frames stay
  // evenly spaced.
  frame_start_ = due;
  return due - now;
}

}  // namespace engine
