#pragma once
// Sound cues queued by the session and played each frame, and the shown map's looping music.

#include <optional>
#include <string>
#include <string_view>

#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"
#include "game_core/ids.hpp"
#include "protocol/who.hpp"

namespace client::session {
class Session;
}

namespace client::audio {

enum class Sound { Hit, Miss, Cast, LevelUp, PickUp, Door };

// The file of a cue inside the asset folder.
std::string_view file(Sound sound);

// Whether a figure is me or my current target.
bool concerns_me(const protocol::Who& who, std::optional<game_core::PlayerId> my_id,
                 const std::optional<protocol::Who>& target);

// On the entity that plays the map's music: the music file's name as the map gives it.
struct Music {
  std::string name;
};

// Plays every queued cue once at the effects volume and empties the queue; at volume 0 the
// cues are dropped.
void play_sounds(engine::Commands& commands, engine::ResMut<session::Session> session,
                 engine::ResMut<engine::Assets> assets);
// Keeps the shown map's music playing, looped, at the music volume (0 plays silently): a
// change of name, or a name that is no music file's, stops it.
void play_music(engine::Commands& commands, engine::Res<session::Session> session,
                engine::ResMut<engine::Assets> assets,
                engine::Query<engine::Entity, const Music, engine::audio::AudioPlayer> playing);

}  // namespace client::audio
