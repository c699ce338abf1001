#pragma once
// Sound cues queued by the session and played each frame.

#include <optional>
#include <string_view>

#include "game_core/ids.hpp"
#include "protocol/who.hpp"

namespace client::audio {

enum class Sound { Hit, Miss, Cast, LevelUp, PickUp, Door };

// The file of a cue inside the asset folder.
std::string_view file(Sound sound);

// Whether a figure is me or my current target.
bool concerns_me(const protocol::Who& who, std::optional<game_core::PlayerId> my_id,
                 const std::optional<protocol::Who>& target);

}  // namespace client::audio
