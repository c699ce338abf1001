/*
 * Plays the sounds of AudioPlayer entities through SDL_mixer. Each frame update_players first
 * settles the channels recorded in owners_, then starts players that have no Playing component
 * yet. AudioOutput owns the device and the decoded chunks, and open_ guards its mixer calls, so a
 * silent output goes through the same code without touching the mixer.
 */
#include "engine/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <spdlog/spdlog.h>
#include <vector>

#include "engine/app.hpp"

namespace engine::audio {

namespace {
constexpr int channel_count = 32;

// Maps a gain to the mixer's integer range, where full volume is 128: 0.25 gives 32, and gains
// outside 0 to 1 are clamped first.
int mixer_volume(float gain) {
  return int(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

float volume_gain(unsigned volume) {
  float v = float(std::min(volume, 100u)) / 100.0f;
  return v * v;
}

struct AudioOutput::Chunk {
  Mix_Chunk* chunk = nullptr;
  ~Chunk() {
    if (chunk) Mix_FreeChunk(chunk);
  }
};

AudioOutput AudioOutput::open() {
  AudioOutput out;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    out.error_ = std::string("no audio system: ") + SDL_GetError();
    return out;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    out.error_ = std::string("no audio device: ") + Mix_GetError();
    // Undone here because the destructor skips all cleanup while open_ is false.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return out;
  }
  Mix_Init(MIX_INIT_OGG);
  Mix_AllocateChannels(channel_count);
  out.open_ = true;
  return out;
}

AudioOutput AudioOutput::silent(std::string why) {
  AudioOutput out;
  out.error_ = std::move(why);
  return out;
}

// Clearing the source's open_ keeps its destructor from closing the device that now belongs to
// this object.
AudioOutput::AudioOutput(AudioOutput&& o) noexcept
    : open_(std::exchange(o.open_, false)), error_(std::move(o.error_)),
      chunks_(std::move(o.chunks_)), owners_(std::move(o.owners_)) {}

AudioOutput& AudioOutput::operator=(AudioOutput&& o) noexcept {
  if (this != &o) {
    // The destructor closes any open device and ends the members' lifetimes, so the object must be
    // constructed anew in place.
    this->~AudioOutput();
    new (this) AudioOutput(std::move(o));
  }
  return *this;
}

AudioOutput::~AudioOutput() {
  if (!open_) return;
  // The order matters: playback stops before the chunks are freed, and the chunks are freed while
  // the mixer is still open.
  Mix_HaltChannel(-1);
  chunks_.clear();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  open_ = false;
}

int AudioOutput::play(SoundHandle handle, const Sound& sound, bool loop, float volume) {
  if (!open_ || sound.bytes.empty()) return -1;
  // A failed decode leaves a slot with a null chunk, so the same handle is neither decoded nor
  // warned about again.
  auto& slot = chunks_[handle.id];
  if (!slot) {
    slot = std::make_shared<Chunk>();
    SDL_RWops* rw = SDL_RWFromConstMem(sound.bytes.data(), int(sound.bytes.size()));
    slot->chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!slot->chunk) spdlog::warn("sound {} cannot be decoded: {}", handle.id, Mix_GetError());
  }
  if (!slot->chunk) return -1;
  // The first -1 asks for any free channel, so with all 32 busy the call fails. The last argument
  // counts repeats: -1 is endless, 0 plays once.
  int channel = Mix_PlayChannel(-1, slot->chunk, loop ? -1 : 0);
  if (channel < 0) return -1;
  Mix_Volume(channel, mixer_volume(volume));
  return channel;
}

bool AudioOutput::finished(int channel) const {
  return !open_ || channel < 0 || Mix_Playing(channel) == 0;
}

void AudioOutput::stop(int channel) {
  if (open_ && channel >= 0) Mix_HaltChannel(channel);
}

void AudioOutput::set_volume(int channel, float volume) {
  if (open_ && channel >= 0) Mix_Volume(channel, mixer_volume(volume));
}

int AudioOutput::playing_count() const { return open_ ? Mix_Playing(-1) : 0; }

void update_players(World& world) {
  auto* out = world.get_resource<AudioOutput>();
  if (!out) return;
  const Assets* assets = world.get_resource<Assets>();

  // Players that went away, or whose one-shot sound ended.
  std::vector<Entity> ended;
  for (auto it = out->owners_.begin(); it != out->owners_.end();) {
    auto [channel, owner] = *it;
    const AudioPlayer* player = world.get<AudioPlayer>(owner);
    const Playing* playing = world.get<Playing>(owner);
    // The channel has lost its player, so its sound must be halted here: once the entry is erased,
    // nothing else would stop it.
    if (!player || !playing || playing->channel != channel) {
      out->stop(channel);
      it = out->owners_.erase(it);
      continue;
    }
    // Finished channels leave owners_ before new sounds start. Otherwise a reused channel number
    // would overwrite the entry, and the old one-shot would not be despawned.
    if (out->finished(channel)) {
      if (player->mode == PlaybackMode::Once) ended.push_back(owner);
      it = out->owners_.erase(it);
      continue;
    }
    out->set_volume(channel, player->volume);
    ++it;
  }
  for (Entity e : ended) world.despawn(e);

  // New players start now.
  std::vector<Entity> fresh;
  for (Entity e : world.storage<AudioPlayer>().entities())
    if (!world.has<Playing>(e)) fresh.push_back(e);
  // Works on a collected list, since despawning removes players from the storage being walked.
  for (Entity e : fresh) {
    AudioPlayer player = *world.get<AudioPlayer>(e);
    const Sound* sound = assets ? assets->sound(player.sound) : nullptr;
    int channel = sound ? out->play(player.sound, *sound, player.mode == PlaybackMode::Loop,
                                    player.volume)
                        : -1;
    if (channel < 0 && player.mode == PlaybackMode::Once) {
      world.despawn(e);  // nothing to hear: the one-shot is done
      continue;
    }
    // A looping player that could not start gets Playing with -1, which keeps it from being tried
    // again every frame.
    world.insert(e, Playing{channel});
    if (channel >= 0) out->owners_[channel] = e;
  }
}

void AudioPlugin::build(App& app) {
  AudioOutput out = AudioOutput::open();
  if (!out.available()) spdlog::warn("audio is off: {}", out.error());
  app.insert_resource(std::move(out));
  app.add_systems(PostUpdate, update_players);
}

}  // namespace engine::audio
