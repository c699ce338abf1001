#pragma once
// Player and monster figures: the figure component the session moves and the view draws, its
// animation, walking my own figure with the movement keys, and building figures with their
// name labels, status texts and bars.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/world/sheets.hpp"
#include "engine/commands.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/query.hpp"
#include "engine/sprite.hpp"
#include "engine/system.hpp"
#include "engine/text2d.hpp"
#include "engine/time.hpp"
#include "engine/transform.hpp"
#include "game_core/guild.hpp"
#include "game_core/movement.hpp"
#include "game_core/spell.hpp"
#include "protocol/role.hpp"
#include "protocol/who.hpp"
#include "protocol/world.hpp"

namespace client::network {
class Net;
}
namespace client::session {
class Session;
}
namespace editor_plugin::view {
struct ShownMap;
}

namespace client::characters {

using Vec2 = std::array<float, 2>;

// The world centre of a tile: world y grows upwards, map rows downwards.
Vec2 tile_centre(std::uint16_t x, std::uint16_t y);

struct Character {
  std::uint16_t x = 0, y = 0;  // the tile stood on or stepped to
  Vec2 from{}, to{};           // where the step started, and the centre of (x, y)
  float progress = 1.0f;       // 0 to 1, 1 = standing
  float speed = 4.0f;          // steps a second: 4 walking, 6 running
  float lunge = 0.0f;          // seconds left of the attack bump
  protocol::Health health;     // 0 of 0 while unknown
  std::uint16_t look = 0;
  game_core::movement::Direction facing = game_core::movement::Direction::Down;

  // Starts a step to a tile from where the figure is now; a far jump lands at once.
  void step_to(std::uint16_t tx, std::uint16_t ty, bool run);
  // The drawn position: the step interpolated, plus the attack bump towards the facing.
  Vec2 position() const;
};

// My own figure.
struct Me {};
// A figure drawn from the large-monster sheet; its cells follow the same rule.
struct Large {};
// The eight dark copies behind a name label, one unit off in each direction.
struct NameOutline {};
// The name's text span inside the label, after the guild prefix.
struct NameSpan {};
// The node that holds a figure's status texts.
struct StatusLabel {};
struct Killer {
  bool killer = false;
};
struct GuildTag {
  std::optional<protocol::GuildBadge> badge;
};
struct Statuses {
  std::vector<game_core::spell::Status> statuses;
};
struct Rank {
  protocol::Role role;
};
struct PlayerName {
  std::string name;
};

// What a figure is built from.
struct NewFigure {
  std::string name;
  std::optional<protocol::GuildBadge> guild;
  engine::Color name_colour;
  engine::Color outline_colour;
  std::uint16_t look = 0;
  bool large = false;  // drawn from the large-monster sheet
  game_core::movement::Direction facing = game_core::movement::Direction::Down;
};

// The colours of a name and of its outline.
struct NameColours {
  engine::Color name;
  engine::Color outline;
  bool operator==(const NameColours&) const = default;
};
// A killer is red on black whatever the role; otherwise the role tells.
NameColours player_colours(protocol::Role role, bool killer);
NameColours monster_colours();
// The colour of a guild prefix.
engine::Color rank_colour(game_core::guild::GuildRank rank);
engine::Color status_colour(game_core::spell::StatusColour colour);

// "<{tag}> " before the name with a badge, else the name alone.
std::string label_text(std::string_view name, const std::optional<protocol::GuildBadge>& guild);
// "<{tag}> " with a badge, else empty.
std::string guild_prefix(const std::optional<protocol::GuildBadge>& guild);

// The sheet cell a figure shows: look × 12 + facing × 3 + frame, where the frame is 2 while
// lunging, else 1 in the first half of a step, else 0. Computed in 32 bits, so any look gives
// its own cell (one beyond the sheet draws nothing).
std::uint32_t frame_cell(const Character& c);

// Advances every figure's step and lunge and places it: deeper (drawn later) further down the
// shown map.
void animate(engine::Res<engine::Time> time, engine::Res<editor_plugin::view::ShownMap> shown,
             engine::Query<Character, engine::Transform> figures);
// Writes every figure's atlas cell.
void show_frames(engine::Query<const Character, engine::Sprite> figures);

// Walks, turns or sends my figure over the map edge for a held movement key (W A S D or the
// arrows, either Shift to run), predicting the step at once.
void move_input(engine::Res<engine::Keyboard> keyboard, engine::Res<network::Net> net,
                engine::Res<editor_plugin::view::ShownMap> shown,
                engine::ResMut<session::Session> session,
                engine::Query<Character, engine::With<Me>> mine,
                engine::Query<const Character, engine::Without<Me>> others);

// A figure with its children: the label (guild prefix, eight outline copies, the name span),
// the status node, and the health and cast bars with their fills, the bars hidden.
engine::Entity spawn_figure(engine::Commands& commands, const sheets::Sheets& sheets, NewFigure figure,
                            Character character);
// A player standing on its tile.
engine::Entity spawn(engine::Commands& commands, const sheets::Sheets& sheets,
                     const protocol::PlayerInfo& info);
// A player with a prepared figure; look and facing come from the info.
engine::Entity spawn_as(engine::Commands& commands, const sheets::Sheets& sheets,
                        const protocol::PlayerInfo& info, Character character);
// A monster standing on its tile at walking speed.
engine::Entity spawn_monster(engine::Commands& commands, const sheets::Sheets& sheets,
                             const protocol::MonsterInfo& info);

// Label upkeep: the guild prefix and outlines when a badge changes, the name and outline colours
// when the killer flag changes, the status texts when the statuses change.
void retag_names(engine::Query<const PlayerName, const GuildTag, const engine::Children, engine::Changed<GuildTag>> figures,
                 engine::Query<engine::Text2d, const engine::Children, engine::Without<NameOutline>> labels,
                 engine::Query<engine::Text2d, engine::With<NameOutline>> outlines);
void recolour_names(engine::Query<const Rank, const Killer, const engine::Children, engine::Changed<Killer>> figures,
                    engine::Query<const engine::Children, engine::With<engine::Text2d>, engine::Without<NameOutline>> labels,
                    engine::Query<engine::TextSpan, engine::With<NameSpan>> spans,
                    engine::Query<engine::Text2d, engine::With<NameOutline>> outlines);
void relabel_statuses(engine::Commands& commands,
                      engine::Query<const Statuses, const engine::Children, engine::Changed<Statuses>> figures,
                      engine::Query<engine::Entity, engine::Opt<const engine::Children>, engine::With<StatusLabel>> nodes);

}  // namespace client::characters
