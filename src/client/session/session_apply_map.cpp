// Applying the server messages of entering a map and of map packages, and the helpers that the
// handlers share: forgetting and spawning figures, showing a map and handing the staff lists to
// the editors.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "client/session/applier.hpp"
#include "client/shell/log_file.hpp"
#include "client/world/ground.hpp"

namespace client::session {
namespace applying {
namespace {

constexpr const char* kTarget = "client::session";

}  // namespace

// Clears the previous map before filling in the new one. Figures have to go first, since the
// spawning below writes into the same maps. my_id must already be set, as by EnteredGame, for
// spawn_players to recognise my own character.
void Applier::operator()(M::EnterMap& m) {
  forget_everyone(commands, s);
  s.predicted_steps.clear();
  s.target.reset();
  s.casting = false;
  s.open_doors.clear();
  s.entered_map = true;
  // Taken and cleared in one step, so a crossing animates a single arrival and a later entry by
  // other means starts standing still.
  auto crossing = std::exchange(s.edge_crossing, std::nullopt);
  spawn_players(commands, sheets, s, m.players, crossing);
  for (const auto& info : m.monsters) {
    auto e = characters::spawn_monster(commands, sheets, info);
    // An id listed twice keeps the later figure; the earlier one is despawned so that it is not
    // left without an owner.
    if (auto old = s.monsters.find(info.id); old != s.monsters.end()) despawn(old->second);
    s.monsters[info.id] = e;
  }
  for (const auto& info : m.items) {
    auto e = ground::spawn(commands, sheets, info);
    if (auto old = s.ground_items.find(info.id); old != s.ground_items.end())
      despawn(old->second.first);
    s.ground_items[info.id] = {e, info.pos};
  }
  auto& log = log_file::logger(kTarget);
  // The cache is asked for this exact revision. On a miss the old map is cleared from view and the
  // package requested; the MapPackage handler draws it when it arrives.
  if (auto package = s.map_cache.get(m.map, m.revision)) {
    log.info("map {}: drawn from the cache", package->map.describe());
    show_map(commands, assets, s, shown, std::move(*package));
  } else {
    log.info("map {}: not cached at revision {:016x}; downloading", m.map.short_form(), m.revision);
    shown.clear(commands);
    net.send(protocol::ClientMsg::RequestMap{m.map});
  }
  // Must be set on both paths: the MapPackage handler compares ids with it, and MapEdited updates
  // its revision.
  s.current_map = {m.map, m.revision};
}

void Applier::operator()(M::MapPackage& m) {
  bool current = s.current_map && s.current_map->first == m.package->map.id;
  // Storing comes first because showing moves the package's contents away.
  s.map_cache.put(*m.package);
  if (current) show_map(commands, assets, s, shown, std::move(*m.package));
}

}  // namespace applying

void forget_everyone(engine::Commands& commands, Session& session) {
  // The maps hold the only handles the session has to these entities, so each is despawned before
  // its map is cleared. My own figure goes too and returns through spawn_players.
  for (auto& [id, e] : session.players) commands.entity(e).despawn();
  for (auto& [id, e] : session.monsters) commands.entity(e).despawn();
  for (auto& [id, item] : session.ground_items) commands.entity(item.first).despawn();
  session.players.clear();
  session.monsters.clear();
  session.ground_items.clear();
}

void spawn_players(engine::Commands& commands, const sheets::Sheets& sheets, Session& session,
                   const std::vector<protocol::PlayerInfo>& players,
                   std::optional<std::pair<game_core::movement::Direction, bool>> crossing) {
  using game_core::movement::Direction;
  for (const auto& info : players) {
    bool me = session.my_id && *session.my_id == info.id;
    characters::Character c;
    c.x = info.pos.x;
    c.y = info.pos.y;
    c.to = characters::tile_centre(info.pos.x, info.pos.y);
    c.lunge = 0.0f;
    c.health = {};
    // After an edge crossing my character walks in instead of appearing in place. It starts 32
    // units behind its tile with progress 0: moving Right, a centre at x = 100 gives a start at x
    // = 68. Up subtracts from y because y grows upwards here.
    if (me && crossing) {
      auto [d, run] = *crossing;
      c.from = c.to;
      switch (d) {
        case Direction::Up: c.from[1] -= 32.0f; break;
        case Direction::Down: c.from[1] += 32.0f; break;
        case Direction::Left: c.from[0] += 32.0f; break;
        case Direction::Right: c.from[0] -= 32.0f; break;
      }
      c.progress = 0.0f;
      c.speed = run ? 6.0f : 4.0f;
    } else {
      c.from = c.to;
      c.progress = 1.0f;
      c.speed = 4.0f;
    }
    // Health starts empty for the others; mine is known from the sheet, so it is filled in without
    // waiting for a message.
    if (me && session.sheet) c.health = {session.sheet->hp, session.sheet->max_hp};
    auto e = characters::spawn_as(commands, sheets, info, c);
    if (me) commands.entity(e).insert(characters::Me{});
    if (auto old = session.players.find(info.id); old != session.players.end())
      commands.entity(old->second).despawn();
    session.players[info.id] = e;
  }
}

void show_map(engine::Commands& commands, engine::Assets& assets,
              Session& session, editor_plugin::view::ShownMap& shown,
              protocol::MapPackage package) {
  // The music is copied before the map is moved into the view on the next line.
  session.map_music = package.map.music;
  shown.show(commands, assets, std::move(package.map), std::move(package.sheet));
}

// Called when either the lists or my map groups arrive, as the result needs both. If the groups
// come first this returns early, and the later arrival of the lists builds the choices with those
// groups.
void give_editor_lists(engine::Commands& commands, const Session& session) {
  if (!session.editor_lists) return;
  const auto& lists = *session.editor_lists;
  protocol::Role role = session.account.role;
  editor_plugin::tools::MapChoices maps;
  editor_plugin::settings::SettingsChoices settings;
  for (const auto& [id, name, group] : lists.maps) {
    maps.maps.emplace_back(id, name);
    // Each map is offered as a choice in the tools, but the settings list has just those whose
    // group this role may edit.
    if (role.may_edit_map(session.map_groups, group)) settings.maps.emplace_back(id, name);
  }
  settings.max_width = lists.max_width;
  settings.max_height = lists.max_height;
  settings.max_players = lists.max_players;
  settings.may_make_maps = role > protocol::Role::Mapper;
  commands.insert_resource(std::move(maps));
  commands.insert_resource(editor_plugin::tools::PaletteGroups{lists.palette});
  commands.insert_resource(std::move(settings));
  commands.insert_resource(editor_plugin::tools::NpcChoices{lists.npcs});
  commands.insert_resource(editor_plugin::tools::ItemChoices{lists.items});
  commands.insert_resource(editor_plugin::tools::ShopChoices{lists.shops});
}

}  // namespace client::session
