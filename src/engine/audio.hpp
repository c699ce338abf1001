#pragma once
// Sound playback through SDL2_mixer. A sound plays while an entity with an AudioPlayer exists:
// a one-shot player removes its entity when the sound has ended, a looping one plays until its
// entity is despawned (or its player removed). The volume of a player is applied every frame,
// so changing it takes effect at once. Without an audio device everything stays silent: one
// warning when the plugin starts, and one-shot players end at once.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/assets.hpp"
#include "engine/world.hpp"

namespace engine {
class App;
}

namespace engine::audio {

// A volume setting from 0 to 100 (more counts as 100) as a linear gain: (v / 100)².
float volume_gain(unsigned volume);

enum class PlaybackMode : std::uint8_t { Once, Loop };

struct AudioPlayer {
  SoundHandle sound;
  PlaybackMode mode = PlaybackMode::Once;
  float volume = 1;  // linear gain, 0 to 1
};

// Put on a player's entity once its sound has started; `channel` is -1 while silent.
struct Playing {
  int channel = -1;
};

// The audio device: a resource that the plugin inserts.
class AudioOutput {
 public:
  // Opens the device. When that fails, the output is silent and `error()` says why.
  static AudioOutput open();
  // A silent output that never touches the audio system.
  static AudioOutput silent(std::string why);
  AudioOutput(AudioOutput&&) noexcept;
  AudioOutput& operator=(AudioOutput&&) noexcept;
  ~AudioOutput();

  bool available() const { return open_; }
  const std::string& error() const { return error_; }
  // Starts `sound` (decoded once per handle) and gives its channel, or -1 when it cannot play.
  int play(SoundHandle handle, const Sound& sound, bool loop, float volume);
  bool finished(int channel) const;
  void stop(int channel);
  void set_volume(int channel, float volume);
  // Channels that are playing at the moment.
  int playing_count() const;

 private:
  friend void update_players(World& world);
  AudioOutput() = default;
  struct Chunk;
  bool open_ = false;
  std::string error_;
  std::map<std::uint32_t, std::shared_ptr<Chunk>> chunks_;
  std::map<int, Entity> owners_;  // channel -> the player's entity
};

// Starts new players, applies volumes, stops the sounds of players that are gone and despawns
// one-shot players whose sound has ended. Runs in PostUpdate.
void update_players(World& world);

// Opens the device (or warns once and stays silent), inserts AudioOutput and adds the system.
struct AudioPlugin {
  void build(App& app);
};

}  // namespace engine::audio
