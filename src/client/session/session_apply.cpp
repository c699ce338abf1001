// Applying one server message: the dispatcher and the handlers of every message.
#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "client/world/combat.hpp"
#include "client/world/ground.hpp"
#include "client/shell/log_file.hpp"
#include "client/session/session.hpp"
#include "client/world/spell_animations.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/shop_editor.hpp"

namespace client::session {

namespace {

constexpr const char* kTarget = "client::session";
using M = protocol::ServerMsg;
using characters::Character;

struct Applier {
  engine::Commands& commands;
  const network::Net& net;
  const sheets::Sheets& sheets;
  const editor_plugin::assets::AssetServer& assets;
  Session& s;
  editor_plugin::view::ShownMap& shown;
  editor_plugin::draft::Draft& draft;
  Figures& figures;

  bool is_me(game_core::PlayerId id) const { return s.my_id && *s.my_id == id; }
  bool is_me(const protocol::Who& who) const {
    auto* p = who.get_if<protocol::Who::Player>();
    return p && is_me(p->id);
  }
  std::optional<engine::Entity> player(game_core::PlayerId id) const {
    auto it = s.players.find(id);
    if (it == s.players.end()) return std::nullopt;
    return it->second;
  }
  Character* character(std::optional<engine::Entity> e) const {
    return e ? figures.get(*e) : nullptr;
  }
  void despawn(engine::Entity e) { commands.entity(e).despawn(); }

  // Account and character-list messages.
  void operator()(M::LoggedIn& m) { s.account.apply(M(std::move(m))); }
  void operator()(M::LoginRefused& m) { s.account.apply(M(std::move(m))); }
  void operator()(M::CharacterCreated& m) { s.account.apply(M(std::move(m))); }
  void operator()(M::AccountError& m) { s.account.apply(M(std::move(m))); }
  void operator()(M::Characters& m) { s.account.apply(M(std::move(m))); }
  void operator()(M::CharacterChanged& m) { s.account.apply(M(std::move(m))); }

  void operator()(M::EnteredGame& m) {
    s.my_id = m.player;
    s.editor_lists.reset();
    commands.remove_resource<editor_plugin::item_editor::ItemCatalogue>();
    commands.remove_resource<editor_plugin::monster_editor::MonsterCatalogue>();
    commands.remove_resource<editor_plugin::shop_editor::ShopCatalogue>();
    s.inventory.reset();
    s.amount_prompt.reset();
    s.target.reset();
    s.cooldowns.clear();
    s.casting = false;
    s.effects.clear();
    // A connection that has already ended stays on the disconnected screen.
    if (s.account.state == account::AccountState::Disconnected) return;
    s.account.busy = false;
    s.account.state = account::AccountState::Playing;
  }

  void operator()(M::TargetChanged& m) { s.target = m.target; }

  void operator()(M::CastStarted& m) {
    if (audio::concerns_me(m.caster, s.my_id, s.target)) s.sounds.push_back(audio::Sound::Cast);
    if (is_me(m.caster)) s.casting = true;
    auto e = figure(s, m.caster);
    if (!e) return;
    if (auto* c = character(e)) combat::spawn_cast_text(commands, m.spell, c->position());
    commands.entity(*e).insert(combat::CastTimer{s.now(), std::chrono::milliseconds(m.millis)});
  }

  void operator()(M::CastEnded& m) {
    if (is_me(m.caster)) s.casting = false;
    if (auto e = figure(s, m.caster)) commands.entity(*e).remove<combat::CastTimer>();
  }

  void operator()(M::GuildTagChanged& m) {
    if (auto e = player(m.player)) commands.entity(*e).insert(characters::GuildTag{m.badge});
  }

  void operator()(M::DoorOpened& m) {
    if (std::find(s.open_doors.begin(), s.open_doors.end(), m.pos) != s.open_doors.end()) return;
    if (!s.entered_map) s.sounds.push_back(audio::Sound::Door);
    s.open_doors.push_back(m.pos);
  }

  void operator()(M::DoorClosed& m) { std::erase(s.open_doors, m.pos); }

  void operator()(M::EnterMap& m) {
    forget_everyone(commands, s);
    s.predicted_steps.clear();
    s.target.reset();
    s.casting = false;
    s.open_doors.clear();
    s.entered_map = true;
    auto crossing = std::exchange(s.edge_crossing, std::nullopt);
    spawn_players(commands, sheets, s, m.players, crossing);
    for (const auto& info : m.monsters) {
      auto e = characters::spawn_monster(commands, sheets, info);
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
    if (auto package = s.map_cache.get(m.map, m.revision)) {
      log.info("map {}: drawn from the cache", package->map.describe());
      show_map(commands, assets, s, shown, *package);
    } else {
      log.info("map {}: not cached at revision {:016x}; downloading", m.map.short_form(), m.revision);
      shown.clear(commands);
      net.send(protocol::ClientMsg::RequestMap{m.map});
    }
    s.current_map = {m.map, m.revision};
  }

  void operator()(M::MapPackage& m) {
    const protocol::MapPackage& package = *m.package;
    bool current = s.current_map && s.current_map->first == package.map.id;
    s.map_cache.put(package);
    if (current) show_map(commands, assets, s, shown, package);
  }

  void operator()(M::Rejected& m) { s.account.pending_message = std::move(m.reason); }

  void operator()(M::PlayerAppeared& m) {
    auto e = characters::spawn(commands, sheets, m.player);
    if (auto old = player(m.player.id)) despawn(*old);
    s.players[m.player.id] = e;
  }

  void operator()(M::KillerChanged& m) {
    if (auto e = player(m.player)) commands.entity(*e).insert(characters::Killer{m.killer});
  }

  void operator()(M::PlayerLeft& m) {
    if (auto e = player(m.player)) {
      despawn(*e);
      s.players.erase(m.player);
    }
    if (s.target && *s.target == protocol::Who::player(m.player)) s.target.reset();
  }

  void operator()(M::PlayerMoved& m) {
    Character* c = character(player(m.player));
    if (!c) return;
    if (!is_me(m.player)) {
      c->step_to(m.pos.x, m.pos.y, m.run);
      c->facing = m.facing;
      return;
    }
    s.edge_crossing.reset();
    if (!s.predicted_steps.empty() && s.predicted_steps.front() == m.pos) {
      s.predicted_steps.pop_front();
      return;
    }
    s.predicted_steps.clear();
    if (c->x != m.pos.x || c->y != m.pos.y) {
      c->x = m.pos.x;
      c->y = m.pos.y;
      c->from = c->to = characters::tile_centre(m.pos.x, m.pos.y);
      c->progress = 1.0f;
    }
    c->facing = m.facing;
  }

  void operator()(M::MonsterAppeared& m) {
    auto e = characters::spawn_monster(commands, sheets, m.monster);
    if (auto old = s.monsters.find(m.monster.id); old != s.monsters.end()) despawn(old->second);
    s.monsters[m.monster.id] = e;
  }

  void operator()(M::MonsterMoved& m) {
    auto it = s.monsters.find(m.monster);
    if (it == s.monsters.end()) return;
    if (Character* c = figures.get(it->second)) {
      c->step_to(m.pos.x, m.pos.y, false);
      c->facing = m.facing;
    }
  }

  void operator()(M::MonsterGone& m) {
    if (auto it = s.monsters.find(m.monster); it != s.monsters.end()) {
      despawn(it->second);
      s.monsters.erase(it);
    }
    if (s.target && *s.target == protocol::Who::monster(m.monster)) s.target.reset();
  }

  void operator()(M::GroundItemAppeared& m) {
    auto e = ground::spawn(commands, sheets, m.item);
    if (auto old = s.ground_items.find(m.item.id); old != s.ground_items.end())
      despawn(old->second.first);
    s.ground_items[m.item.id] = {e, m.item.pos};
  }

  void operator()(M::GroundItemGone& m) {
    auto it = s.ground_items.find(m.item);
    if (it == s.ground_items.end()) return;
    auto [e, pos] = it->second;
    s.ground_items.erase(it);
    despawn(e);
    if (auto mine = my_tile(s, figures); mine && *mine == pos) s.sounds.push_back(audio::Sound::PickUp);
  }

  void operator()(M::Swing& m) {
    if (is_me(m.attacker)) s.my_attack = true;
    if (Character* c = character(figure(s, m.attacker))) c->lunge = 0.2f;
  }

  void operator()(M::Hit& m) {
    bool mine = std::exchange(s.my_attack, false);
    if (mine || audio::concerns_me(m.target, s.my_id, s.target)) {
      s.sounds.push_back(m.outcome.is<protocol::HitOutcome::Damage>() ? audio::Sound::Hit
                                                                       : audio::Sound::Miss);
    }
    Character* c = character(figure(s, m.target));
    if (!c) return;
    if (m.health) c->health = *m.health;
    combat::spawn_hit_text(commands, m.outcome, is_me(m.target), c->position());
    if (is_me(m.target) && s.sheet && m.health) {
      s.sheet->hp = m.health->current;
      s.sheet->max_hp = m.health->max;
    }
  }

  void operator()(M::VitalChanged& m) {
    Character* c = character(figure(s, m.figure));
    if (!c) return;
    bool hp = m.vital == game_core::effect::Vital::HP;
    if (hp && m.health) c->health = *m.health;
    combat::spawn_effect_text(commands, m.vital, m.amount, m.kind, c->position());
    if (is_me(m.figure) && s.sheet && m.health) {
      if (hp) {
        s.sheet->hp = m.health->current;
        s.sheet->max_hp = m.health->max;
      } else {
        s.sheet->mp = m.health->current;
        s.sheet->max_mp = m.health->max;
      }
    }
  }

  void operator()(M::StatusesChanged& m) {
    if (auto e = figure(s, m.figure))
      commands.entity(*e).insert(characters::Statuses{std::move(m.statuses)});
  }

  void operator()(M::HealthChanged& m) {
    if (Character* c = character(figure(s, m.figure))) c->health = m.health;
  }

  void operator()(M::LookChanged& m) {
    if (Character* c = character(player(m.player))) c->look = m.look;
  }

  void operator()(M::LevelUp& m) {
    if (Character* c = character(player(m.player))) combat::spawn_level_up_text(commands, c->position());
  }

  void operator()(M::PlayAnimation& m) {
    auto e = figure(s, m.figure);
    if (Character* c = character(e)) spell_animations::play(commands, sheets, *e, m.animation, c->position());
  }

  void operator()(M::MonsterSays& m) { s.bubbles.emplace_back(m.monster, std::move(m.text)); }

  // My character, items, social windows and staff lists.
  void operator()(M::CharacterSheet& m) {
    if (s.sheet && s.sheet->level < m.sheet.level) s.sounds.push_back(audio::Sound::LevelUp);
    if (s.my_id) {
      if (Character* c = character(player(*s.my_id))) c->health = {m.sheet.hp, m.sheet.max_hp};
    }
    s.sheet = std::move(m.sheet);
  }

  void operator()(M::Inventory& m) {
    s.inventory = Inventory{std::move(m.bag), std::move(m.worn), std::move(m.bank)};
  }
  void operator()(M::Spells& m) { s.spells = std::move(m.spells); }
  void operator()(M::Hotbar& m) { s.hotbar = std::move(m.slots); }

  void operator()(M::Cooldown& m) {
    auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(m.millis));
    s.cooldowns[m.spell] = {s.now() + length, length};
  }

  void operator()(M::RunningEffects& m) {
    Instant at = s.now();
    s.effects.clear();
    for (auto& effect : m.effects) {
      auto end = at + std::chrono::milliseconds(effect.ms_left);
      s.effects.emplace_back(std::move(effect), end);
    }
  }

  void operator()(M::Shop& m) {
    s.shop = std::move(m.shop);
    s.inventory_open = true;
  }
  void operator()(M::ShopClosed&) { s.shop.reset(); }
  void operator()(M::BankOpened&) {
    s.bank_open = true;
    s.inventory_open = true;
  }
  void operator()(M::BankClosed&) { s.bank_open = false; }

  void operator()(M::TradeRequest& m) {
    if (s.settings.decline_trades) {
      net.send(protocol::ClientMsg::AnswerTrade{false});
      return;
    }
    s.trade_request = std::move(m.from);
  }

  void operator()(M::Trade& m) {
    s.trade_request.reset();
    if (!s.trade) s.inventory_open = true;
    s.trade = std::move(m.trade);
  }
  void operator()(M::TradeClosed&) { s.trade.reset(); }
  void operator()(M::PartyInvite& m) { s.party_invite = std::move(m.from); }
  void operator()(M::GuildCharter&) { s.guild_form = std::pair<std::string, std::string>{}; }
  void operator()(M::GuildInvite& m) { s.guild_invite = {std::move(m.from), std::move(m.guild)}; }

  void operator()(M::Guild& m) {
    if (m.guild) s.guild_form.reset();
    s.guild = std::move(m.guild);
  }

  void operator()(M::Party& m) { s.party = std::move(m.members); }

  void operator()(M::SystemLine& m) {
    push_line(s, {std::move(m.text), std::nullopt, chat::system_kind(m.kind)});
  }
  void operator()(M::Chat& m) { push_line(s, chat::chat_line(m.kind, m.name, m.text)); }
  void operator()(M::StaffLists& m) { s.staff.set_lists(std::move(m.players), std::move(m.maps)); }
  void operator()(M::Bans& m) { s.staff.set_bans(std::move(m.bans)); }
  void operator()(M::AppearanceOrb& m) { s.look_offer = {std::move(m.looks), 0}; }
  void operator()(M::Rankings& m) { s.rankings.arrived(std::move(m.rankings)); }

  void operator()(M::Presence& m) {
    push_line(s, chat::presence_line(local_clock(s.utc_offset), m.name, m.level, m.class_name,
                                     m.title, m.colour, m.entered));
  }
  void operator()(M::RankUp& m) { push_line(s, chat::rank_up_line(m.name, m.rank, m.colour)); }
  void operator()(M::QuestGiver& m) { s.quest_giver = {std::move(m.npc), std::move(m.quests)}; }
  void operator()(M::Quests& m) { s.quests = std::move(m.quests); }
  void operator()(M::Talk& m) { s.sign = sign::OpenSign{std::move(m.speaker), std::move(m.text), {}}; }
  void operator()(M::Sign& m) { s.sign = sign::OpenSign{"Sign", std::move(m.text), {}}; }

  void operator()(M::Durability& m) {
    if (!s.inventory) return;
    for (auto& [slot, item] : s.inventory->worn) {
      if (slot != m.slot) continue;
      if (item.durability) item.durability->current = m.durability;
      return;
    }
  }

  // Maps, the editor and content.
  void operator()(M::MapGroups& m) {
    s.map_groups = std::move(m.groups);
    give_editor_lists(commands, s);
  }

  void operator()(M::MapEdited& m);

  void operator()(M::EditsRefused& m) {
    push_line(s, {fmt::format("Map edits not sent: {}", m.reason), std::nullopt,
                  chat::LineKind::Notice});
    draft.server_refused(std::move(m.reason));
  }

  void operator()(M::EditorLists& m) {
    s.editor_lists = std::move(*m.lists);
    give_editor_lists(commands, s);
    net.send(protocol::ClientMsg::RequestRecords{});
  }

  void operator()(M::ContentSaved& m) {
    editor_plugin::item_editor::ContentReply reply;
    reply.value = editor_plugin::item_editor::ContentReply::Saved{
        game_core::content_edit::ContentKind(std::uint8_t(m.kind)),
        game_core::content_edit::ContentId{m.id.bytes}, m.revision};
    commands.insert_resource(std::move(reply));
  }

  void operator()(M::ContentRefused& m) {
    editor_plugin::item_editor::ContentReply reply;
    reply.value = editor_plugin::item_editor::ContentReply::Refused{std::move(m.reason)};
    commands.insert_resource(std::move(reply));
  }

  void operator()(M::Records& m);
};

void Applier::operator()(M::MapEdited& m) {
  bool mine = is_me(m.editor);
  if (draft.base) {
    draft.server_edited(m.edits, mine);
    if (draft.base) editor_plugin::tools::redraw_draft(commands, assets, shown, draft);
  } else {
    for (const auto& edit : m.edits) editor_plugin::tools::show_edit(commands, shown, edit);
  }
  const game_core::map_edit::MapEdit::Settings* last_settings = nullptr;
  for (const auto& edit : m.edits)
    if (auto* settings = edit.get_if<game_core::map_edit::MapEdit::Settings>()) last_settings = settings;
  if (last_settings) s.map_music = last_settings->settings->music;
  const game_core::map::Map* map = draft.base ? &*draft.base : shown.map ? &*shown.map : nullptr;
  if (map && shown.sheet) s.map_cache.remember(protocol::MapPackage{*map, *shown.sheet});
  if (s.current_map) s.current_map->second = m.revision;
}

void Applier::operator()(M::Records& m) {
  namespace ie = editor_plugin::item_editor;
  namespace me = editor_plugin::monster_editor;
  namespace se = editor_plugin::shop_editor;
  const auto& r = m.records;
  if (r.may_edit_shops) {
    se::ShopCatalogue cat;
    for (const auto& [id, shop, revision] : r.shops) cat.shops.insert_or_assign(id, std::pair{shop, revision});
    for (const auto& [id, item, revision] : r.items)
      cat.items.push_back({item.name, id, item.retired, item.stacks()});
    cat.may_edit = true;
    commands.insert_resource(std::move(cat));
  } else {
    commands.remove_resource<se::ShopCatalogue>();
  }
  if (r.may_edit_npcs) {
    me::MonsterCatalogue cat;
    for (const auto& [id, npc, revision] : r.npcs) cat.npcs.insert_or_assign(id, std::pair{npc, revision});
    for (const auto& [id, item, revision] : r.items) cat.items.emplace_back(id, item.name, item.retired);
    for (const auto& [id, shop, revision] : r.shops) cat.shops.emplace_back(id, shop.name);
    cat.may_edit = true;
    commands.insert_resource(std::move(cat));
  } else {
    commands.remove_resource<me::MonsterCatalogue>();
  }
  if (r.may_edit_items) {
    ie::ItemCatalogue cat;
    for (const auto& [id, item, revision] : r.items) cat.items.insert_or_assign(id, std::pair{item, revision});
    cat.classes = r.classes;
    cat.spells = r.spells;
    cat.may_edit = true;
    commands.insert_resource(std::move(cat));
  } else {
    commands.remove_resource<ie::ItemCatalogue>();
  }
}

}  // namespace

void apply(engine::Commands& commands, const network::Net& net, const sheets::Sheets& sheets,
           const editor_plugin::assets::AssetServer& assets, Session& session,
           editor_plugin::view::ShownMap& shown, editor_plugin::draft::Draft& draft,
           Figures& figures, protocol::ServerMsg msg) {
  Applier applier{commands, net, sheets, assets, session, shown, draft, figures};
  std::visit(applier, msg.value);
}

void forget_everyone(engine::Commands& commands, Session& session) {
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
    Character c;
    c.x = info.pos.x;
    c.y = info.pos.y;
    c.to = characters::tile_centre(info.pos.x, info.pos.y);
    c.lunge = 0.0f;
    c.health = {};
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
    if (me && session.sheet) c.health = {session.sheet->hp, session.sheet->max_hp};
    auto e = characters::spawn_as(commands, sheets, info, c);
    if (me) commands.entity(e).insert(characters::Me{});
    if (auto old = session.players.find(info.id); old != session.players.end())
      commands.entity(old->second).despawn();
    session.players[info.id] = e;
  }
}

void show_map(engine::Commands& commands, const editor_plugin::assets::AssetServer& assets,
              Session& session, editor_plugin::view::ShownMap& shown,
              const protocol::MapPackage& package) {
  session.map_music = package.map.music;
  shown.show(commands, assets, package.map, package.sheet);
}

void give_editor_lists(engine::Commands& commands, const Session& session) {
  if (!session.editor_lists) return;
  const auto& lists = *session.editor_lists;
  protocol::Role role = session.account.role;
  editor_plugin::tools::MapChoices maps;
  editor_plugin::settings::SettingsChoices settings;
  for (const auto& [id, name, group] : lists.maps) {
    maps.maps.emplace_back(id, name);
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
