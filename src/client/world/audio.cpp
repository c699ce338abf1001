/*
 * Turns what the session asks to be heard into entities with an audio player. play_sounds treats
 * cues as one-shot events: it takes the whole queue and spawns one entity per cue. play_music
 * treats music as a lasting state: it compares the wanted name with the Music entities already
 * there, and spawns only when none matches.
 */
#include "client/world/audio.hpp"

#include <utility>

#include "client/session/session.hpp"
#include "game_core/map.hpp"

namespace client::audio {

std::string_view file(Sound sound) {
  switch (sound) {
    case Sound::Hit: return "sounds/hit.wav";
    case Sound::Miss: return "sounds/miss.wav";
    case Sound::Cast: return "sounds/cast.wav";
    case Sound::LevelUp: return "sounds/level-up.wav";
    case Sound::PickUp: return "sounds/pick-up.wav";
    case Sound::Door: return "sounds/door.wav";
  }
  return {};
}

bool concerns_me(const protocol::Who& who, std::optional<game_core::PlayerId> my_id,
                 const std::optional<protocol::Who>& target) {
  // Ids are compared only for a player, so monster 4 is not me when my id is 4; without an id of
  // mine, only the target can match.
  if (auto* p = who.get_if<protocol::Who::Player>(); p && my_id && p->id == *my_id) return true;
  return target && *target == who;
}

void play_sounds(engine::Commands& commands, engine::ResMut<session::Session> session,
                 engine::ResMut<engine::Assets> assets) {
  if (std::as_const(session)->sounds.empty()) return;
  const float gain = engine::audio::volume_gain(session->settings.effects_volume);
  // The queue is taken before the gain is tested; returning first would leave old cues to sound
  // once the volume is raised.
  const std::vector<Sound> cues = std::exchange(session->sounds, {});
  if (gain == 0) return;  // dropped, not kept for later
  for (Sound cue : cues)
    commands.spawn(engine::audio::AudioPlayer{assets->load_sound(file(cue)), engine::audio::PlaybackMode::Once, gain});
}

void play_music(engine::Commands& commands, engine::Res<session::Session> session,
                engine::ResMut<engine::Assets> assets,
                engine::Query<engine::Entity, const Music, engine::audio::AudioPlayer> playing) {
  const auto& name = session->map_music;
  // A missing name and one refused by is_music_name are handled alike: the loop below despawns
  // whatever plays.
  const bool wanted = name && game_core::map::is_music_name(*name);
  const float gain = engine::audio::volume_gain(session->settings.music_volume);
  bool found = false;
  for (auto [e, music, player] : playing) {
    if (wanted && music.name == *name) {
      found = true;
      if (player.volume != gain) player.volume = gain;
    } else {
      commands.entity(e).despawn();
    }
  }
  // A change from meadow.wav to cave.wav is done in one run: the loop despawns the old entity,
  // found stays false, and the new one is spawned here.
  if (!wanted || found) return;
  commands.spawn(Music{*name}, engine::audio::AudioPlayer{assets->load_sound("music/" + *name),
                                                          engine::audio::PlaybackMode::Loop, gain});
}

}  // namespace client::audio
