// Applying the server messages of figures, ground items and combat.
#include "client/session/applier.hpp"
#include "client/world/combat.hpp"
#include "client/world/ground.hpp"
#include "client/world/spell_animations.hpp"

namespace client::session::applying {

void Applier::operator()(M::PlayerAppeared& m) {
  auto e = characters::spawn(commands, sheets, m.player);
  // The old entity must be looked up before the map entry is overwritten. Afterwards its handle
  // would be lost and a second figure with the same id would stay on the map.
  if (auto old = player(m.player.id)) despawn(*old);
  s.players[m.player.id] = e;
}

void Applier::operator()(M::KillerChanged& m) {
  if (auto e = player(m.player)) commands.entity(*e).insert(characters::Killer{m.killer});
}

void Applier::operator()(M::PlayerLeft& m) {
  if (auto e = player(m.player)) {
    despawn(*e);
    s.players.erase(m.player);
  }
  // Done whether or not a figure was found, so the target never keeps naming a player who has
  // left.
  if (s.target && *s.target == protocol::Who::player(m.player)) s.target.reset();
}

// Other players simply step to the new tile. My own figure has already moved by prediction, so the
// message is checked against predicted_steps instead. With (5,4) and (5,3) queued, an answer of
// (5,4) removes the first entry and leaves the figure alone; an answer of (5,5) empties the queue
// and puts the figure on (5,5).
void Applier::operator()(M::PlayerMoved& m) {
  Character* c = character(player(m.player));
  if (!c) return;
  if (!is_me(m.player)) {
    c->step_to(m.pos.x, m.pos.y, m.run);
    c->facing = m.facing;
    return;
  }
  // An ordinary answer on this map cancels the pending crossing, otherwise a later EnterMap would
  // slide the character in from an edge it did not cross.
  s.edge_crossing.reset();
  if (!s.predicted_steps.empty() && s.predicted_steps.front() == m.pos) {
    s.predicted_steps.pop_front();
    return;
  }
  s.predicted_steps.clear();
  if (c->x != m.pos.x || c->y != m.pos.y) {
    c->x = m.pos.x;
    c->y = m.pos.y;
    // Setting from equal to to and progress to 1 ends the running step, so the figure stands on
    // the corrected tile at once and my_step_is_done returns true.
    c->from = c->to = characters::tile_centre(m.pos.x, m.pos.y);
    c->progress = 1.0f;
  }
  c->facing = m.facing;
}

void Applier::operator()(M::MonsterAppeared& m) {
  auto e = characters::spawn_monster(commands, sheets, m.monster);
  // As with players, a repeated id replaces the earlier figure, which is despawned before its
  // handle is overwritten.
  if (auto old = s.monsters.find(m.monster.id); old != s.monsters.end()) despawn(old->second);
  s.monsters[m.monster.id] = e;
}

void Applier::operator()(M::MonsterMoved& m) {
  auto it = s.monsters.find(m.monster);
  if (it == s.monsters.end()) return;
  if (Character* c = figures.get(it->second)) {
    c->step_to(m.pos.x, m.pos.y, false);
    c->facing = m.facing;
  }
}

void Applier::operator()(M::MonsterGone& m) {
  if (auto it = s.monsters.find(m.monster); it != s.monsters.end()) {
    despawn(it->second);
    s.monsters.erase(it);
  }
  if (s.target && *s.target == protocol::Who::monster(m.monster)) s.target.reset();
}

void Applier::operator()(M::GroundItemAppeared& m) {
  auto e = ground::spawn(commands, sheets, m.item);
  if (auto old = s.ground_items.find(m.item.id); old != s.ground_items.end())
    despawn(old->second.first);
  s.ground_items[m.item.id] = {e, m.item.pos};
}

void Applier::operator()(M::GroundItemGone& m) {
  auto it = s.ground_items.find(m.item);
  if (it == s.ground_items.end()) return;
  // Entity and position are copied out because erasing the entry invalidates the iterator, and
  // both are needed below.
  auto [e, pos] = it->second;
  s.ground_items.erase(it);
  despawn(e);
  // The sound depends on standing on the item's tile; the message does not say here who took the
  // item or why it went.
  if (auto mine = my_tile(s, figures); mine && *mine == pos) s.sounds.push_back(audio::Sound::PickUp);
}

void Applier::operator()(M::Swing& m) {
  // Remembered until the next Hit message, which uses it up to decide whether the outcome is
  // heard.
  if (is_me(m.attacker)) s.my_attack = true;
  if (Character* c = character(figure(s, m.attacker))) c->lunge = 0.2f;
}

void Applier::operator()(M::Hit& m) {
  // The flag is taken and cleared by whichever Hit comes next, before any early return, so one
  // swing of mine yields at most one sound on its account. A hit can also be heard because its
  // target concerns me.
  bool mine = std::exchange(s.my_attack, false);
  if (mine || audio::concerns_me(m.target, s.my_id, s.target)) {
    s.sounds.push_back(m.outcome.is<protocol::HitOutcome::Damage>() ? audio::Sound::Hit
                                                                     : audio::Sound::Miss);
  }
  Character* c = character(figure(s, m.target));
  if (!c) return;
  if (m.health) c->health = *m.health;
  combat::spawn_hit_text(commands, m.outcome, is_me(m.target), c->position());
  // My health is kept twice, on the figure and on the character sheet, and both must be changed
  // together. Without a health value in the message, neither is.
  if (is_me(m.target) && s.sheet && m.health) {
    s.sheet->hp = m.health->current;
    s.sheet->max_hp = m.health->max;
  }
}

void Applier::operator()(M::VitalChanged& m) {
  Character* c = character(figure(s, m.figure));
  if (!c) return;
  bool hp = m.vital == game_core::effect::Vital::HP;
  // The figure carries HP alone, so a change of another vital must not overwrite it. The text is
  // shown for both kinds.
  if (hp && m.health) c->health = *m.health;
  combat::spawn_effect_text(commands, m.vital, m.amount, m.kind, c->position());
  if (is_me(m.figure) && s.sheet && m.health) {
    if (hp) {
      s.sheet->hp = m.health->current;
      s.sheet->max_hp = m.health->max;
    } else {
      // A vital other than HP is written to the sheet's mp fields, the health pair then holding
      // the values of that vital.
      s.sheet->mp = m.health->current;
      s.sheet->max_mp = m.health->max;
    }
  }
}

void Applier::operator()(M::StatusesChanged& m) {
  if (auto e = figure(s, m.figure))
    commands.entity(*e).insert(characters::Statuses{std::move(m.statuses)});
}

void Applier::operator()(M::HealthChanged& m) {
  if (Character* c = character(figure(s, m.figure))) c->health = m.health;
}

void Applier::operator()(M::LookChanged& m) {
  if (Character* c = character(player(m.player))) c->look = m.look;
}

void Applier::operator()(M::LevelUp& m) {
  if (Character* c = character(player(m.player))) combat::spawn_level_up_text(commands, c->position());
}

void Applier::operator()(M::PlayAnimation& m) {
  auto e = figure(s, m.figure);
  Character* c = character(e);
  // This test also covers e: dereferencing it below relies on character() giving null when there
  // is no entity.
  if (!c) return;
  const bool large = m.animation.is<game_core::spell::SpellAnimation::Large>();
  // Large is one alternative of the variant; each alternative has an animation member, so a
  // generic lambda reads the number from whichever is held.
  const std::uint16_t anim = std::visit([](const auto& a) { return a.animation; }, m.animation.value);
  spell_animations::play(commands, sheets, *e, anim, large, c->position());
}

void Applier::operator()(M::MonsterSays& m) { s.bubbles.emplace_back(m.monster, std::move(m.text)); }

}  // namespace client::session::applying
