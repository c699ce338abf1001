/*
 * Adds manual seconds and, unless manual, the real time since the last frame into delta.
 */
#include "engine/time.hpp"

namespace engine {

void Time::begin_frame(Clock::time_point now) {
  double passed = pending_;
  pending_ = 0;
  if (!manual_ && last_) passed += std::chrono::duration<double>(now - *last_).count();
  last_ = now;
  delta_ = passed;
  elapsed_ += passed;
}

}  // namespace engine
