// Combat, spells and levels: targets, attacks and their outcomes, the monsters' answers, deaths
// and drops, experience and level ups with their stat points, the spell book, casts and the
// hotbar.

#include <algorithm>
#include <cstdlib>
#include <string>

#include "play.hpp"

namespace game_server {

namespace {

using game_core::effect::Vital;
using protocol::HitOutcome;
using protocol::Who;

protocol::Health hp_of(const protocol::CharacterSheet& s) { return {s.hp, s.max_hp}; }

// The pointer goes into the place's vector, so a respawn or a kill there can invalidate it. That
// is why timers keep the monster's id and look it up again.
Monster* monster(Place& place, protocol::MonsterId id) {
  for (auto& m : place.monsters)
    if (m.info.id == id) return &m;
  return nullptr;
}

Monster* monster_at(Place& place, TilePos pos) {
  for (auto& m : place.monsters)
    if (m.info.pos == pos) return &m;
  return nullptr;
}

// Skips the asking character itself and counts the scripted figures as well as the players with a
// client.
bool player_at(const Game& game, const Character& me, TilePos pos) {
  for (const auto& c : game.clients)
    if (!c->gone && c->on_map && c->playing && c->playing != &me && c->playing->map == me.map && c->playing->pos == pos)
      return true;
  const auto& people = game.places.at(me.map).people;
  return std::any_of(people.begin(), people.end(), [&](const auto& p) { return p.pos == pos; });
}

std::uint32_t damage_of(const HitOutcome& outcome) {
  const auto* d = outcome.get_if<HitOutcome::Damage>();
  return d ? d->amount : 0;
}

void send_sheet(Game& game, Client& client) { game.send(client, ServerMsg::CharacterSheet{client.playing->sheet}); }

void set_target(Game& game, Client& client, std::optional<Who> target) {
  client.playing->fighting.target = target;
  game.send(client, ServerMsg::TargetChanged{target});
}

// Felled: back at the start of the field, whole again.
void fall(Game& game, Client& client) {
  // Level, experience and points are not touched here. The sheet goes out after the move, carrying
  // the refilled hit points and mana.
  Character& c = *client.playing;
  line(game, client, "You have fallen. You wake where you first stood.");
  c.sheet.hp = c.sheet.max_hp;
  c.sheet.mp = c.sheet.max_mp;
  enter_place(game, client, world::field_id(), world::kStart);
  send_sheet(game, client);
}

void gain(Game& game, Client& client, std::uint64_t experience) {
  Character& c = *client.playing;
  auto& sheet = c.sheet;
  sheet.experience += experience;
  line(game, client, "You gain " + std::to_string(experience) + " experience.");
  // A loop, because one award can pass several thresholds, which are compared with the total
  // experience. With thresholds of 100, 250 and 500, going from 90 to 260 gives two levels, two
  // points and ten more maximum hit points. An empty next_level ends the climb.
  while (sheet.next_level && sheet.experience >= *sheet.next_level) {
    ++sheet.level;
    ++sheet.points;
    sheet.max_hp += 5;
    sheet.hp = sheet.max_hp;
    sheet.mp = sheet.max_mp;
    // Must be renewed inside the loop: with the old threshold left in place the condition would
    // stay true forever.
    sheet.next_level = world::experience_for(sheet.level);
    c.summary.level = sheet.level;
    game.to_map(c.map, ServerMsg::LevelUp{client.player});
    line(game, client, "You reach level " + std::to_string(sheet.level) + ". A stat point is yours to spend.");
  }
  send_sheet(game, client);
}

// A dead monster comes back where it first stood, once nobody stands there.
struct Respawn {
  MapId map;
  world::Foe foe;
  // While a client's character stands on the tile, queues a copy of itself for two seconds later,
  // again and again until the tile is free. Scripted figures and other monsters do not hold it
  // back.
  void operator()(Game& game) const {
    for (const auto& c : game.clients) {
      if (!c->gone && c->on_map && c->playing->map == map && c->playing->pos == foe.info.pos)
        return game.after(std::chrono::seconds(2), *this);
    }
    // Starts from foe.info, which strike never changes, so the monster returns with its first
    // health and the same id. Its attack and blow counters begin again at zero.
    game.places.at(map).monsters.push_back(Monster{foe.info, foe});
    game.to_map(map, ServerMsg::MonsterAppeared{foe.info});
  }
};

void kill(Game& game, Client& client, protocol::MonsterId id) {
  Character& c = *client.playing;
  Place& place = game.place_of(c);
  auto it = std::find_if(place.monsters.begin(), place.monsters.end(), [&](const auto& m) { return m.info.id == id; });
  // Copied because the erase destroys the entry, and the drop, the lines and the respawn still
  // need it. The id must be on the map, since the search result is used unchecked; any reference
  // the caller holds to this monster is dead afterwards.
  const Monster dead = *it;
  place.monsters.erase(it);
  game.to_map(c.map, ServerMsg::MonsterGone{id});
  // The respawned monster has the same id, so a target left here would silently point at it later.
  // No TargetChanged is sent; clients on the map have had MonsterGone.
  for (auto& other : game.clients) {
    if (other->playing && other->playing->map == c.map && other->playing->fighting.target == Who::monster(id))
      other->playing->fighting.target.reset();
  }
  if (dead.foe.drop) drop_on_ground(game, c.map, dead.info.pos, *dead.foe.drop);
  line(game, client, "The " + dead.info.name + " dies.");
  count_kill(game, client, dead.info.name);
  gain(game, client, dead.foe.experience);
  game.after(world::kRespawn, Respawn{c.map, dead.foe});
}

// The monster answers an attack on it: a blow, or a spell cast over a while.
void answer(Game& game, Client& client, Monster& m) {
  // The timers below take the player number, map and monster id by value, since the client or the
  // monster may be gone when they run. Either half of the pair that both returns can be null.
  const auto player = client.player;
  const MapId map = client.playing->map;
  const auto id = m.info.id;
  // Still there, both of them, on the same map.
  const auto both = [player, map, id](Game& g) -> std::pair<Client*, Monster*> {
    Client* c = g.playing_as(player);
    if (!c || !c->on_map || c->playing->map != map) return {nullptr, nullptr};
    return {c, monster(g.places.at(map), id)};
  };
  if (!m.foe.spell.empty()) {
    // One spell at a time: attacks during the cast draw no further answer. Blows differ, as each
    // attack that leaves the monster alive queues a blow of its own.
    if (m.casting) return;
    m.casting = true;
    game.to_map(map, ServerMsg::CastStarted{Who::monster(id), m.foe.spell, m.foe.spell_ms});
    game.after(std::chrono::milliseconds(m.foe.spell_ms), [both, map, id](Game& g) {
      // The cast ends whether or not its target is still there.
      Monster* caster = monster(g.places.at(map), id);
      // If the flag stayed set, this monster would return early above at each later attack and
      // never strike back again.
      if (caster) caster->casting = false;
      g.to_map(map, ServerMsg::CastEnded{Who::monster(id)});
      Client* c = both(g).first;
      if (!c || !caster) return;
      g.to_map(map, ServerMsg::PlayAnimation{Who::player(c->player), game_core::spell::SpellAnimation::Normal{3}});
      harm(g, *c, caster->foe.spell_damage);
    });
  } else if (!m.foe.blows.empty()) {
    game.after(world::kBlowAfter, [both](Game& g) {
      auto [c, striker] = both(g);
      if (!c || !striker) return;
      // Goes through the blows in order and starts over: with three of them the indexes run 0, 1,
      // 2, 0. The check for an empty list above keeps the remainder from dividing by zero.
      const HitOutcome outcome = striker->foe.blows[striker->blows++ % striker->foe.blows.size()];
      auto& sheet = c->playing->sheet;
      // Capped at the hit points left, because the unsigned subtraction would wrap. A blow of 8
      // against 5 hit points takes 5, while the Hit message still carries the outcome of 8.
      const std::uint32_t damage = std::min(sheet.hp, damage_of(outcome));
      sheet.hp -= damage;
      g.to_map(c->playing->map, ServerMsg::Swing{Who::monster(striker->info.id)});
      g.to_map(c->playing->map, ServerMsg::Hit{Who::player(c->player), outcome, hp_of(sheet)});
      if (sheet.hp == 0) fall(g, *c);
    });
  }
}

// The monster takes `outcome` from the client's character.
void strike(Game& game, Client& client, Monster& m, const HitOutcome& outcome) {
  // Shared by attacks and damage spells. The monster must have its health set, as it is read
  // unchecked.
  Character& c = *client.playing;
  if (c.fighting.target != Who::monster(m.info.id)) set_target(game, client, Who::monster(m.info.id));
  auto& health = *m.info.health;
  health.current -= std::min(health.current, damage_of(outcome));
  game.to_map(c.map, ServerMsg::Hit{Who::monster(m.info.id), outcome, health});
  // Returns at once because kill removes the monster, after which m and health refer to nothing.
  // It also means that a dying monster gives no answer.
  if (health.current == 0) return kill(game, client, m.info.id);
  answer(game, client, m);
}

void attack(Game& game, Client& client) {
  Character& c = *client.playing;
  // The swing is shown to the map before anything is looked up, so hitting empty ground or facing
  // the map's edge is seen too.
  game.to_map(c.map, ServerMsg::Swing{Who::player(client.player)});
  const auto front = game.front(c);
  if (!front) return;
  if (Monster* m = monster_at(game.place_of(c), *front)) {
    // Outcomes are taken in turn, like the monster's blows, but the count is kept per monster, so
    // all its attackers advance the same sequence. The takes list must hold at least one outcome.
    const HitOutcome outcome = m->foe.takes[m->attacks++ % m->foe.takes.size()];
    return strike(game, client, *m, outcome);
  }
  if (player_at(game, c, *front)) line(game, client, "Players may not fight each other here.");
}

// Empty slots are passed on as empty entries, so that a position in the list stays the slot number
// which casts and hotbar entries use.
std::vector<std::optional<protocol::SpellView>> spell_views(const Fighting& f) {
  std::vector<std::optional<protocol::SpellView>> out;
  for (const auto& s : f.spells) out.push_back(s ? std::optional(s->view) : std::nullopt);
  return out;
}

std::vector<std::optional<protocol::HotbarView>> hotbar_views(const Fighting& f) {
  std::vector<std::optional<protocol::HotbarView>> out;
  for (const auto& h : f.hotbar) out.push_back(h ? std::optional(h->view) : std::nullopt);
  return out;
}

void finish_cast(Game& game, Client& client, std::uint16_t slot) {
  Character& c = *client.playing;
  auto& f = c.fighting;
  f.casting.reset();
  game.to_map(c.map, ServerMsg::CastEnded{Who::player(client.player)});
  // The slot was filled when the cast began, but ForgetSpell can empty it meanwhile without ending
  // the cast. Then the cast just ends, at no cost.
  if (slot >= f.spells.size() || !f.spells[slot]) return;
  const world::Spell spell = *f.spells[slot];
  // Mana is paid here and not at the start, so a cancelled cast costs nothing. The cap keeps the
  // unsigned value from wrapping if mana has dropped since the check in cast.
  c.sheet.mp -= std::min(c.sheet.mp, spell.view.mp_cost);
  game.send(client, ServerMsg::VitalChanged{Who::player(client.player), Vital::MP, -std::int64_t{spell.view.mp_cost},
                                            protocol::EffectKind::Special, protocol::Health{c.sheet.mp, c.sheet.max_mp}});
  f.ready[spell.number] = Clock::now() + std::chrono::milliseconds(spell.view.cooldown_ms);
  game.send(client, ServerMsg::Cooldown{spell.number, spell.view.cooldown_ms});
  if (spell.heal) {
    game.to_map(c.map, ServerMsg::PlayAnimation{Who::player(client.player), spell.animation});
    restore(game, client, Vital::HP, spell.heal);
  }
  // Mana and cooldown are already spent here, even if the target has gone. Reach was checked when
  // the cast began and is not checked again.
  if (spell.damage) {
    const auto* target = f.target ? f.target->get_if<Who::Monster>() : nullptr;
    Monster* m = target ? monster(game.place_of(c), target->id) : nullptr;
    if (!m) return line(game, client, "Your target is gone.");
    game.to_map(c.map, ServerMsg::PlayAnimation{Who::monster(m->info.id), spell.animation});
    strike(game, client, *m, HitOutcome::Damage{spell.damage, false});
  }
}

// Whether the targeted monster is within `range` tiles (on both axes).
Monster* in_reach(Game& game, Character& c, std::uint8_t range) {
  const auto* target = c.fighting.target ? c.fighting.target->get_if<Who::Monster>() : nullptr;
  Monster* m = target ? monster(game.place_of(c), target->id) : nullptr;
  if (!m) return nullptr;
  const int dx = std::abs(int(m->info.pos.x) - int(c.pos.x)), dy = std::abs(int(m->info.pos.y) - int(c.pos.y));
  // The larger of the two distances counts, so a diagonal step is as long as a straight one. With
  // range 3, a monster 3 across and 3 down is in reach, and one 4 across in the same row is not.
  return std::max(dx, dy) <= range ? m : nullptr;
}

void cast(Game& game, Client& client, std::uint16_t slot) {
  Character& c = *client.playing;
  auto& f = c.fighting;
  if (slot >= f.spells.size() || !f.spells[slot]) return line(game, client, "There is no spell in that slot.");
  const world::Spell& spell = *f.spells[slot];
  if (f.casting) return line(game, client, "You are already casting.");
  if (auto it = f.ready.find(spell.number); it != f.ready.end() && it->second > Clock::now())
    return line(game, client, spell.view.name + " is not ready yet.");
  if (c.sheet.mp < spell.view.mp_cost) return line(game, client, "Not enough mana.");
  if (spell.damage) {
    const bool targeted = f.target && f.target->is<Who::Monster>();
    if (!targeted) return line(game, client, "Choose a monster to target first.");
    if (!in_reach(game, c, spell.view.range)) return line(game, client, "Your target is out of reach.");
  }
  f.casting = slot;
  // Ties the timer to this very cast. Say the first cast has serial 1; cancelling raises casts to
  // 2 and casting again makes it 3. The first timer then finds 3 instead of 1 and does nothing,
  // even if the slot is the same.
  const std::uint32_t serial = ++f.casts;
  game.to_map(c.map, ServerMsg::CastStarted{Who::player(client.player), spell.view.name, spell.view.cast_ms});
  game.after(std::chrono::milliseconds(spell.view.cast_ms), [player = client.player, slot, serial](Game& g) {
    Client* c = g.playing_as(player);
    if (!c || c->playing->fighting.casts != serial || c->playing->fighting.casting != slot) return;
    finish_cast(g, *c, slot);
  });
}

void set_hotbar(Game& game, Client& client, const ClientMsg::SetHotbar& m) {
  auto& f = client.playing->fighting;
  if (m.slot < f.hotbar.size()) {
    if (!m.source) {
      f.hotbar[m.slot].reset();
    } else if (const auto* spell = m.source->get_if<protocol::HotbarSource::Spell>()) {
      if (spell->slot < f.spells.size() && f.spells[spell->slot]) {
        const auto& s = *f.spells[spell->slot];
        f.hotbar[m.slot] = HotbarEntry{{s.view.name, s.view.picture, s.number}, *m.source};
      }
    }
  }
  // Sent even when nothing was changed, so the client's bar returns to what the server holds after
  // a refused entry.
  game.send(client, ServerMsg::Hotbar{hotbar_views(f)});
}

// Ends the cast under way, if any, so that its timer finishes nothing.
void cancel_cast(Game& game, Client& client) {
  auto& f = client.playing->fighting;
  if (!f.casting) return;
  f.casting.reset();
  ++f.casts;
  if (client.on_map) game.to_map(client.playing->map, ServerMsg::CastEnded{Who::player(client.player)});
}

void spend(Game& game, Client& client, game_core::stats::Stat stat) {
  auto& sheet = client.playing->sheet;
  if (sheet.points == 0) return line(game, client, "You have no stat points to spend.");
  --sheet.points;
  ++game_core::stats::get(sheet.base_stats, stat);
  send_sheet(game, client);
}

}  // namespace

void stop_fighting(Game& game, Client& client) {
  client.playing->fighting.target.reset();
  cancel_cast(game, client);
}

void restore(Game& game, Client& client, Vital vital, std::uint32_t amount) {
  Character& c = *client.playing;
  auto& now = vital == Vital::HP ? c.sheet.hp : c.sheet.mp;
  const auto max = vital == Vital::HP ? c.sheet.max_hp : c.sheet.max_mp;
  // The inner min keeps the unsigned subtraction from wrapping should the value be above its
  // maximum. At 25 of 30, an amount of 10 restores 5, and 5 is what the message reports.
  const std::uint32_t gained = std::min(amount, max - std::min(now, max));
  now += gained;
  const ServerMsg changed = ServerMsg::VitalChanged{Who::player(client.player), vital, std::int64_t{gained},
                                                    protocol::EffectKind::Heal, protocol::Health{now, max}};
  // Hit points are shown to everyone on the map, mana only to its owner.
  if (vital == Vital::HP) {
    game.to_map(c.map, changed);
  } else {
    game.send(client, changed);
  }
}

// Reports the hit points really lost, not the damage asked for, and widens the number before
// negating it, since an unsigned one would wrap.
void harm(Game& game, Client& client, std::uint32_t damage) {
  auto& sheet = client.playing->sheet;
  const std::uint32_t lost = std::min(sheet.hp, damage);
  sheet.hp -= lost;
  game.to_map(client.playing->map, ServerMsg::VitalChanged{Who::player(client.player), Vital::HP, -std::int64_t{lost},
                                                           protocol::EffectKind::Harm, hp_of(sheet)});
  if (sheet.hp == 0) fall(game, client);
}

void entering_combat(Game& game, Client& client) {
  const auto& f = client.playing->fighting;
  game.send(client, ServerMsg::Spells{spell_views(f)});
  game.send(client, ServerMsg::Hotbar{hotbar_views(f)});
}

// The client must be playing, as its character is dereferenced before the message is looked at.
bool play_combat(Game& game, Client& client, const ClientMsg& msg) {
  Character& c = *client.playing;
  auto& f = c.fighting;
  if (msg.is<ClientMsg::Attack>()) {
    attack(game, client);
  } else if (auto* m = msg.get_if<ClientMsg::SetTarget>()) {
    // Stays empty unless the wanted monster or player is on the character's own map. The answer
    // goes out either way, so an invalid choice clears the target on both sides.
    std::optional<Who> target;
    if (m->target) {
      if (const auto* mon = m->target->get_if<Who::Monster>(); mon && monster(game.place_of(c), mon->id)) target = m->target;
      if (const auto* p = m->target->get_if<Who::Player>()) {
        const Client* other = game.playing_as(p->id);
        const auto& people = game.place_of(c).people;
        const bool scripted = std::any_of(people.begin(), people.end(), [&](const auto& q) { return q.id == p->id; });
        if (scripted || (other && other->on_map && other->playing->map == c.map)) target = m->target;
      }
    }
    set_target(game, client, target);
  } else if (auto* m = msg.get_if<ClientMsg::CastSpell>()) {
    cast(game, client, m->slot);
  } else if (msg.is<ClientMsg::CancelCast>()) {
    cancel_cast(game, client);
  } else if (auto* m = msg.get_if<ClientMsg::ForgetSpell>()) {
    if (m->slot < f.spells.size() && f.spells[m->slot]) {
      line(game, client, "You forget " + f.spells[m->slot]->view.name + ".");
      // The slot is emptied and not erased, so later spells keep the slot numbers that hotbar
      // entries refer to. Entries for this slot are cleared below, or they would cast whatever
      // came to fill it.
      f.spells[m->slot].reset();
      for (auto& h : f.hotbar) {
        const auto* spell = h ? h->source.get_if<protocol::HotbarSource::Spell>() : nullptr;
        if (spell && spell->slot == m->slot) h.reset();
      }
      game.send(client, ServerMsg::Spells{spell_views(f)});
      game.send(client, ServerMsg::Hotbar{hotbar_views(f)});
    }
  } else if (auto* m = msg.get_if<ClientMsg::SetHotbar>()) {
    set_hotbar(game, client, *m);
  } else if (auto* m = msg.get_if<ClientMsg::UseHotbar>()) {
    const auto& entry = m->slot < f.hotbar.size() ? f.hotbar[m->slot] : std::nullopt;
    const auto* spell = entry ? entry->source.get_if<protocol::HotbarSource::Spell>() : nullptr;
    // A slot that is empty, out of range or holds something other than a spell is not combat's, so
    // the message is reported as unhandled.
    if (!spell) return false;
    cast(game, client, spell->slot);
  } else if (auto* m = msg.get_if<ClientMsg::SpendStatPoint>()) {
    spend(game, client, m->stat);
  } else {
    return false;
  }
  return true;
}

}  // namespace game_server
