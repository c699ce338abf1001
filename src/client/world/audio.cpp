#include "client/world/audio.hpp"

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
  if (auto* p = who.get_if<protocol::Who::Player>(); p && my_id && p->id == *my_id) return true;
  return target && *target == who;
}

}  // namespace client::audio
