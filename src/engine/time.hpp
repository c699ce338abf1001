#pragma once
// The frame clock resource. The app advances it at the start of every frame: from the real
// clock, or, once set to manual, by exactly the time passed to advance() since the last frame.

#include <chrono>
#include <optional>

namespace engine {

class Time {
 public:
  using Clock = std::chrono::steady_clock;

  // Seconds between the previous frame and this one (0 in the first frame).
  float delta() const { return float(delta_); }
  double delta_seconds() const { return delta_; }
  // Seconds from the first frame to this one.
  double elapsed() const { return elapsed_; }

  // Manual clocks ignore the real clock; tests use them to set each frame's delta.
  void set_manual(bool manual) { manual_ = manual; }
  bool manual() const { return manual_; }
  // Lets `seconds` pass before the next frame (added to the real time when not manual).
  void advance(double seconds) { pending_ += seconds; }

  // Called by the app once per frame, before any system.
  void begin_frame(Clock::time_point now);

 private:
  double delta_ = 0;
  double elapsed_ = 0;
  double pending_ = 0;
  bool manual_ = false;
  std::optional<Clock::time_point> last_;
};

}  // namespace engine
