/*
 * Drives figures from input to screen and builds the entity trees they are drawn with. A step
 * starts in step_to, which sets the tile, the end points and a progress of 0; animate then
 * advances progress and places the figure, and show_frames picks the matching atlas cell.
 * move_input starts steps for my own figure ahead of the server's answer and records them in the
 * session. spawn_figure lays out the label, status and bar children with marker components, and
 * the label upkeep functions find their targets by those markers and by that nesting, so a change
 * to the tree has to be carried into them.
 */
#include "client/world/characters.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/world/combat.hpp"
#include "editor_plugin/view.hpp"
#include "protocol/client_msg.hpp"

namespace client::characters {

namespace {
// position() divides the remaining lunge by this, so a lunge timer started slightly above it would
// make the sine negative and bump the figure backwards first.
constexpr float kLungeSeconds = 0.2f;
constexpr float kLungeReach = 8.0f;
// One and a half tiles: a diagonal step (45.3 units) still walks, while two tiles in a line (64)
// jump.
constexpr float kJumpDistance = 48.0f;
}  // namespace

// Tiles are 32 units wide and the centre lies 16 in: tile (2, 1) gives (80, -48).
Vec2 tile_centre(std::uint16_t x, std::uint16_t y) {
  return {32.0f * float(x) + 16.0f, -(32.0f * float(y) + 16.0f)};
}

// The tile changes at once while the drawn figure catches up, so occupancy checks see the
// destination from the first moment of a step.
void Character::step_to(std::uint16_t tx, std::uint16_t ty, bool run) {
  // Taken before `to` is overwritten, as it needs both old end points. The attack bump is left
  // out, so a lunge never shifts the start of a step.
  Vec2 now{from[0] + (to[0] - from[0]) * std::min(progress, 1.0f),
         from[1] + (to[1] - from[1]) * std::min(progress, 1.0f)};
  x = tx;
  y = ty;
  to = tile_centre(tx, ty);
  from = now;
  progress = 0.0f;
  speed = run ? 6.0f : 4.0f;
  // Measured from the point reached, not from the old tile. Half-way from (1, 1) to (2, 1) the
  // figure is at x 64, so a step to (3, 1) is 48 long and still walks; the limit itself is not a
  // jump.
  if (std::hypot(to[0] - from[0], to[1] - from[1]) > kJumpDistance) {
    // Both end points coincide and progress is complete, so the figure counts as standing and can
    // take its next step immediately.
    from = to;
    progress = 1.0f;
  }
}

// Computed afresh from the fields and changes none of them, so the bump leaves the step's end
// points alone.
Vec2 Character::position() const {
  float p = std::min(progress, 1.0f);
  Vec2 out{from[0] + (to[0] - from[0]) * p, from[1] + (to[1] - from[1]) * p};
  // With 0.15 s left a quarter of the lunge has passed, and sin(π/4) × 8 moves the figure about
  // 5.7 units.
  if (lunge > 0.0f) {
    // Out and back: no offset as the lunge starts and ends, the full reach half-way.
    float reach = std::sin((1.0f - lunge / kLungeSeconds) * std::numbers::pi_v<float>) * kLungeReach;
    // World y grows upwards, so Up adds and Down subtracts.
    switch (facing) {
      case game_core::movement::Direction::Up: out[1] += reach; break;
      case game_core::movement::Direction::Down: out[1] -= reach; break;
      case game_core::movement::Direction::Left: out[0] -= reach; break;
      case game_core::movement::Direction::Right: out[0] += reach; break;
    }
  }
  return out;
}

std::uint32_t frame_cell(const Character& c) {
  // The lunge is tested first, so an attack frame wins even in the middle of a step.
  const std::uint32_t frame = c.lunge > 0.0f ? 2 : c.progress < 0.5f ? 1 : 0;
  // The numeric value of the facing selects the group of three cells, so the order of the
  // Direction enumerators has to match the sheet. Look 5 facing Left (2) and standing gives 60 + 6
  // + 0 = 66.
  return std::uint32_t{c.look} * 12 + static_cast<std::uint32_t>(c.facing) * 3 + frame;
}

// Timers advance before the position is read, so the transform shows this frame's state. Step and
// lunge run side by side and neither waits for the other.
void animate(engine::Res<engine::Time> time, engine::Res<editor_plugin::view::ShownMap> shown,
             engine::Query<Character, engine::Transform> figures) {
  const float dt = time->delta();
  // The depth divisor; a map without rows (a resize to 0 applies) counts as no map.
  const float height = shown->map && shown->map->height > 0 ? float(shown->map->height) * 32.0f : 1.0f;
  for (auto [c, transform] : figures) {
    // Clamped to exactly 1, the value move_input takes as standing. A walked step lasts 1/4 s and
    // a run step 1/6 s, whatever its length.
    c.progress = std::min(c.progress + dt * c.speed, 1.0f);
    c.lunge = std::max(c.lunge - dt, 0.0f);
    const Vec2 at = c.position();
    // On a map of 8 rows (256 units) row 0 has y -16 and gets 2.03125, row 7 has y -240 and gets
    // 2.46875. Standing figures on the map's rows thus stay between 2.0 and 2.5.
    transform.translation = {at[0], at[1], 2.0f - 0.5f * at[1] / height};
  }
}

void show_frames(engine::Query<const Character, engine::Sprite> figures) {
  for (auto [c, sprite] : figures)
    if (sprite.atlas) sprite.atlas->index = frame_cell(c);
}

namespace {

using game_core::movement::Direction;

// The first direction, in the order up, down, left, right, one of whose keys is held.
std::optional<Direction> held_direction(const engine::Keyboard& keyboard) {
  using engine::Key;
  struct Keys {
    Direction direction;
    Key letter, arrow;
  };
  static constexpr Keys kTable[] = {{Direction::Up, Key::W, Key::Up},
                                    {Direction::Down, Key::S, Key::Down},
                                    {Direction::Left, Key::A, Key::Left},
                                    {Direction::Right, Key::D, Key::Right}};
  // Table order settles several held keys: W with D walks up, and no combination gives a diagonal.
  for (const Keys& k : kTable)
    if (keyboard.held(k.letter) || keyboard.held(k.arrow)) return k.direction;
  return std::nullopt;
}

// An effect counts only while its end time lies ahead, so an expired stun still in the list no
// longer holds the figure.
bool stunned(const session::Session& s) {
  const auto now = s.now();
  return std::any_of(s.effects.begin(), s.effects.end(), [&](const auto& effect) {
    return effect.first.kind.template is<protocol::RunningKind::Stun>() && effect.second > now;
  });
}

}  // namespace

// Runs the guards, turns the figure, then asks the map for the move. A free tile is stepped onto
// at once, an edge with a neighbour is left to the server, and other blocked moves send at most a
// turn.
void move_input(engine::Res<engine::Keyboard> keyboard, engine::Res<network::Net> net,
                engine::Res<editor_plugin::view::ShownMap> shown,
                engine::ResMut<session::Session> session,
                engine::Query<Character, engine::With<Me>> mine,
                engine::Query<const Character, engine::Without<Me>> others) {
  using protocol::ClientMsg;
  session::Session& s = *session;
  Character* me = mine.single();
  // A held key therefore starts the next step only when the current one has finished, which also
  // limits how often steps are sent.
  if (!me || me->progress < 1.0f) return;
  const auto direction = held_direction(*keyboard);
  if (!direction) return;
  const bool run = keyboard->any_held({engine::Key::LeftShift, engine::Key::RightShift});
  // These stop turning as well as walking, since they return before the facing is touched.
  if (stunned(s) || s.edge_crossing || !s.held_messages.empty()) return;

  // From here on my figure faces the key's way, whatever the map says.
  const Direction facing_before = me->facing;
  me->facing = *direction;
  // Without a map the turn stays local: no message is sent.
  if (!shown->map) return;
  const game_core::map::Map& map = *shown->map;

  // Taken: a tile another figure stands on or walks to, or a locked door not listed open.
  auto occupied = [&](std::uint16_t x, std::uint16_t y) {
    // The query leaves out my own figure. Each other figure's x and y already name the tile it is
    // walking to, so nobody steps into a tile being entered.
    for (const Character& other : others)
      if (other.x == x && other.y == y) return true;
    const auto* special = map.attribute_at(x, y);
    // A tile with no attribute, or with one of another kind, is free here; only locked doors need
    // the list of open ones.
    if (!special || !special->kind.is<game_core::attribute::AttributeKind::LockedDoor>()) return false;
    const game_core::map::TilePos tile{x, y};
    return std::find(s.open_doors.begin(), s.open_doors.end(), tile) == s.open_doors.end();
  };
  const auto outcome = map.try_move(me->x, me->y, *direction, occupied);
  if (const auto to = outcome.moved()) {
    // The step is shown before the server has answered. It is also added to predicted_steps, and
    // while that list is not empty the edge branch below stays closed.
    me->step_to(to->x, to->y, run);
    s.predicted_steps.push_back(*to);
    net->send(ClientMsg{ClientMsg::Step{*direction, run}});
  } else if (outcome.blocked() == game_core::movement::BlockReason::Edge && map.edges.beyond(*direction) &&
             s.predicted_steps.empty()) {
    // Over the edge only once every predicted step is confirmed: the server answers with the
    // neighbour map, or with where I stand.
    s.edge_crossing = {*direction, run};
    // The figure is not moved here. With edge_crossing set, the guard above ignores movement keys
    // until it is cleared.
    net->send(ClientMsg{ClientMsg::Step{*direction, run}});
  } else if (*direction != facing_before) {
    // Sent only when the facing really changed; otherwise a key held against a wall would send a
    // message every frame. An edge still waiting for confirmed steps also lands here and is tried
    // again while the key stays down.
    net->send(ClientMsg{ClientMsg::Turn{*direction}});
  }
}

namespace {

using engine::Color;
using game_core::guild::GuildRank;
using game_core::spell::StatusColour;

// The eight directions of an outline, in the order the copies are spawned.
constexpr std::array<std::array<float, 2>, 8> kAround{
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
// Labels and status nodes are drawn at scale 0.5, so 22 comes out as 11 world units, and the
// outline offset of 2 as 1.
constexpr float kNameSize = 22;
constexpr float kStatusSize = 16;
constexpr Color kGrey = Color::srgb(0.8f, 0.8f, 0.8f);

engine::Text2d text_of(std::string text, float size, Color colour, engine::Anchor anchor,
                       engine::Justify justify = engine::Justify::Left) {
  engine::Text2d t;
  t.text = std::move(text);
  t.font_size = size;
  t.color = colour;
  t.anchor = anchor;
  t.justify = justify;
  return t;
}

engine::Transform at_scale(float x, float y, float z, float scale) {
  return engine::Transform::from_xyz(x, y, z).with_scale(engine::Vec3::splat(scale));
}

// A bar: a plain rectangle 30 × 2, hidden until its upkeep shows it.
engine::Sprite bar(Color colour, bool fill) {
  engine::Sprite s = engine::Sprite::sized(colour, {30, 2});
  // Anchored at its left edge, the fill shrinks towards the left when its x scale drops, instead
  // of towards the middle.
  if (fill) s.anchor = engine::Anchor::center_left();
  return s;
}

// Spawns `components` as the next child of `parent`.
template <class... Cs>
engine::Entity child_of(engine::Commands& commands, engine::Entity parent, Cs... components) {
  engine::Entity e = commands.spawn(std::move(components)...).id();
  commands.entity(parent).add_child(e);
  return e;
}

}  // namespace

NameColours player_colours(protocol::Role role, bool killer) {
  using protocol::Role;
  // Tested before the role, so the killer colours override every one of them.
  if (killer) return {Color::srgb(1, 0, 0), engine::black};
  switch (role) {
    case Role::Player: return {engine::white, engine::black};
    case Role::Moderator: return {Color::srgb(0.5f, 0.5f, 0.5f), engine::black};
    case Role::Mapper: return {Color::srgb(0, 0.5f, 0.5f), engine::black};
    // This name colour and the admin's are dark, so they get a light outline instead of the black
    // one.
    case Role::Developer: return {Color::srgb(0, 0, 0.55f), kGrey};
    case Role::Admin: return {engine::black, kGrey};
  }
  // Reached only by a value outside the enumerators; it is shown like a plain player.
  return {engine::white, engine::black};
}

NameColours monster_colours() { return {Color::srgb(1.0f, 0.6f, 0.55f), engine::black}; }

Color rank_colour(GuildRank rank) {
  switch (rank) {
    case GuildRank::Member: return Color::srgb(0.55f, 0.8f, 1.0f);
    case GuildRank::Officer: return Color::srgb(0.15f, 0.25f, 0.75f);
    case GuildRank::General: return Color::srgb(0.1f, 0.5f, 0.1f);
    case GuildRank::Leader: return Color::srgb(0.65f, 0.08f, 0.08f);
  }
  return engine::white;
}

Color status_colour(StatusColour colour) {
  switch (colour) {
    case StatusColour::Orange: return Color::srgb(1.0f, 0.55f, 0.15f);
    case StatusColour::Red: return Color::srgb(1.0f, 0.22f, 0.15f);
    case StatusColour::Green: return Color::srgb(0.35f, 0.95f, 0.3f);
    case StatusColour::Cyan: return Color::srgb(0.2f, 0.9f, 0.9f);
    case StatusColour::Blue: return Color::srgb(0.4f, 0.6f, 1.0f);
    case StatusColour::Purple: return Color::srgb(0.8f, 0.45f, 1.0f);
    case StatusColour::Yellow: return Color::srgb(1.0f, 0.92f, 0.2f);
  }
  return engine::white;
}

// The separating space belongs to the prefix, so without a badge no gap is left before the name.
std::string guild_prefix(const std::optional<protocol::GuildBadge>& guild) {
  return guild ? "<" + guild->tag + "> " : std::string();
}

// Outline copies use this joined text, while the label splits it into prefix and name span. Both
// have to spell the same string, or the outlines would not line up with the letters.
std::string label_text(std::string_view name, const std::optional<protocol::GuildBadge>& guild) {
  std::string out = guild_prefix(guild);
  out += name;
  return out;
}

// Look and facing come from `figure` and replace those in `character`; tile, step, lunge and
// health are kept as passed in.
engine::Entity spawn_figure(engine::Commands& commands, const sheets::Sheets& sheets, NewFigure figure,
                            Character character) {
  character.look = figure.look;
  character.facing = figure.facing;
  const sheets::Sheet& sheet = figure.large ? sheets.monsters_large : sheets.sprites;
  // In 32 bits: a look past the sheet names a cell past it, which draws nothing.
  const std::uint32_t cell = std::uint32_t{character.look} * 12 + static_cast<std::uint32_t>(character.facing) * 3;
  // Starts on the standing frame; show_frames corrects it if the figure is mid-step or lunging.
  engine::Sprite sprite = engine::Sprite::from_atlas(sheet.image, sheet.layout, cell);
  if (figure.large) sprite.anchor = {0, -0.25f};
  // A prepared character may be part-way through a step, so it appears at the point reached and
  // not at its tile. The depth of 2.0 is provisional until animate sets it.
  const float p = std::min(character.progress, 1.0f);
  const Vec2 standing{character.from[0] + (character.to[0] - character.from[0]) * p,
                      character.from[1] + (character.to[1] - character.from[1]) * p};
  // `character` is moved from here, so everything needed from it has to be read above.
  engine::EntityCommands made =
      commands.spawn(std::move(sprite), engine::Transform::from_xyz(standing[0], standing[1], 2.0f), std::move(character));
  if (figure.large) made.insert(Large{});
  const engine::Entity e = made.id();

  // The label: the guild prefix as its own text, the outlines behind it, the name as a span.
  const std::string full = label_text(figure.name, figure.guild);
  // Without a badge the prefix is empty, so the name colour stored here is not seen.
  const Color label_colour = figure.guild ? rank_colour(figure.guild->rank) : figure.name_colour;
  const engine::Entity label =
      child_of(commands, e, text_of(guild_prefix(figure.guild), kNameSize, label_colour, engine::Anchor::bottom_center()),
               at_scale(0, figure.large ? 49.0f : 17.0f, 0.1f, 0.5f));
  // The slightly negative z puts the copies behind the label. Their NameOutline marker is what
  // retag_names and recolour_names look for.
  for (const auto& [dx, dy] : kAround)
    child_of(commands, label, text_of(full, kNameSize, figure.outline_colour, engine::Anchor::bottom_center()),
             engine::Transform::from_xyz(2 * dx, 2 * dy, -0.01f), NameOutline{});
  // The name is moved out here, after `full` has been built from it.
  child_of(commands, label, engine::TextSpan{std::move(figure.name), kNameSize, figure.name_colour}, NameSpan{});

  // Holds no text yet; relabel_statuses fills it.
  child_of(commands, e, StatusLabel{}, at_scale(0, 0, 0.2f, 0.5f), engine::Visibility::Inherited);
  const Color shade = engine::black.with_alpha(0.7f);
  child_of(commands, e, combat::HealthBar{}, bar(shade, false), engine::Transform::from_xyz(0, -18, 0.1f),
           engine::Visibility::Hidden);
  // x -15 is the left end of the 30-wide background, matching the fill's left anchor, and z 0.11
  // lays it just over the background's 0.1.
  child_of(commands, e, combat::HealthBar{}, combat::HealthFill{}, bar(Color::srgb(0.85f, 0.2f, 0.2f), true),
           engine::Transform::from_xyz(-15, -18, 0.11f), engine::Visibility::Hidden);
  child_of(commands, e, combat::CastBar{}, bar(shade, false), engine::Transform::from_xyz(0, -21, 0.1f),
           engine::Visibility::Hidden);
  // Starts at zero width, so a cast bar does not flash full before its first update.
  child_of(commands, e, combat::CastBar{}, combat::CastFill{}, bar(Color::srgb(0.25f, 0.5f, 1.0f), true),
           engine::Transform::from_xyz(-15, -21, 0.11f).with_scale({0, 1, 1}), engine::Visibility::Hidden);
  return e;
}

// Both step ends are the tile centre and progress keeps its default of 1, so the player stands
// still. Health stays at 0 of 0, meaning unknown.
engine::Entity spawn(engine::Commands& commands, const sheets::Sheets& sheets,
                     const protocol::PlayerInfo& info) {
  Character c;
  c.x = info.pos.x;
  c.y = info.pos.y;
  c.from = c.to = tile_centre(info.pos.x, info.pos.y);
  return spawn_as(commands, sheets, info, c);
}

engine::Entity spawn_as(engine::Commands& commands, const sheets::Sheets& sheets,
                        const protocol::PlayerInfo& info, Character character) {
  const NameColours colours = player_colours(info.role, info.killer);
  const engine::Entity e = spawn_figure(
      commands, sheets, NewFigure{info.name, info.guild, colours.name, colours.outline, info.look, false, info.facing},
      character);
  // Monsters do not get these components from spawn_monster, so retag_names and recolour_names,
  // whose queries require them, pass over figures without them.
  commands.entity(e).insert(Rank{info.role}, Killer{info.killer}, PlayerName{info.name}, GuildTag{info.guild});
  return e;
}

engine::Entity spawn_monster(engine::Commands& commands, const sheets::Sheets& sheets,
                             const protocol::MonsterInfo& info) {
  Character c;
  c.x = info.pos.x;
  c.y = info.pos.y;
  c.from = c.to = tile_centre(info.pos.x, info.pos.y);
  // When the info carries no health the value stays 0 of 0, which keeps the health bar hidden.
  if (info.health) c.health = *info.health;
  const NameColours colours = monster_colours();
  return spawn_figure(commands, sheets,
                      NewFigure{info.name, std::nullopt, colours.name, colours.outline, info.look, info.large, info.facing},
                      c);
}

// Goes from figure to label to outline copies. The name span is left alone, as only the part
// before it changes: a badge with tag AB sets the prefix to "<AB> " and each outline to that plus
// the name.
void retag_names(engine::Query<const PlayerName, const GuildTag, const engine::Children, engine::Changed<GuildTag>> figures,
                 engine::Query<engine::Text2d, const engine::Children, engine::Without<NameOutline>> labels,
                 engine::Query<engine::Text2d, engine::With<NameOutline>> outlines) {
  for (auto [name, tag, children] : figures) {
    const std::string full = label_text(name.name, tag.badge);
    const std::string prefix = guild_prefix(tag.badge);
    for (engine::Entity child : children) {
      auto label = labels.get(child);
      // Bars and the status node carry no Text2d of their own, so they drop out here.
      if (!label) continue;
      auto& [text, parts] = *label;
      if (text.text != prefix) text.text = prefix;
      // Without a badge the empty prefix keeps whatever colour it had.
      if (tag.badge) text.color = rank_colour(tag.badge->rank);
      // The parts include the name span, which the outline query does not match.
      for (engine::Entity part : parts)
        if (engine::Text2d* outline = outlines.get(part); outline && outline->text != full) outline->text = full;
    }
  }
}

// The prefix colour is not touched, since it follows the guild rank and not the killer flag.
void recolour_names(engine::Query<const Rank, const Killer, const engine::Children, engine::Changed<Killer>> figures,
                    engine::Query<const engine::Children, engine::With<engine::Text2d>, engine::Without<NameOutline>> labels,
                    engine::Query<engine::TextSpan, engine::With<NameSpan>> spans,
                    engine::Query<engine::Text2d, engine::With<NameOutline>> outlines) {
  for (auto [rank, killer, children] : figures) {
    const NameColours colours = player_colours(rank.role, killer.killer);
    for (engine::Entity child : children) {
      const engine::Children* parts = labels.get(child);
      if (!parts) continue;
      for (engine::Entity part : *parts) {
        if (engine::TextSpan* span = spans.get(part)) span->color = colours.name;
        if (engine::Text2d* outline = outlines.get(part)) outline->color = colours.outline;
      }
    }
  }
}

// Rebuilds the texts from nothing instead of editing them, because the number of lines can change.
void relabel_statuses(engine::Commands& commands,
                      engine::Query<const Statuses, const engine::Children, engine::Changed<Statuses>> figures,
                      engine::Query<engine::Entity, engine::Opt<const engine::Children>, engine::With<StatusLabel>> nodes) {
  for (auto [statuses, children] : figures) {
    for (engine::Entity child : children) {
      auto node = nodes.get(child);
      if (!node) continue;
      auto [e, old] = *node;
      // Old texts go before the empty check below, so clearing the list also clears the display.
      if (old)
        for (engine::Entity text : *old) commands.entity(text).despawn();
      const auto& list = statuses.statuses;
      if (list.empty()) continue;
      std::string joined;
      for (const auto& status : list) {
        // Compares addresses, not values, so a second status equal to the first still gets its
        // line break.
        if (&status != &list.front()) joined += '\n';
        joined += status.label;
      }
      for (const auto& [dx, dy] : kAround)
        child_of(commands, e,
                 text_of(joined, kStatusSize, engine::black, engine::Anchor::center(), engine::Justify::Center),
                 engine::Transform::from_xyz(2 * dx, 2 * dy, -0.01f));
      // A text has one colour, so this empty one only carries the spans, each with its own colour.
      const engine::Entity main = child_of(
          commands, e, text_of("", kStatusSize, engine::white, engine::Anchor::center(), engine::Justify::Center),
          engine::Transform{});
      // Later spans begin with the line break, so labels A and B give "A" and "\nB", the same
      // layout as the joined outline text "A\nB".
      for (const auto& status : list)
        child_of(commands, main,
                 engine::TextSpan{&status == &list.front() ? status.label : "\n" + status.label, kStatusSize,
                                  status_colour(status.colour)});
    }
  }
}

}  // namespace client::characters
