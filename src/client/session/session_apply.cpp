// Applying one server message: the dispatcher and the handlers of the account, entering the
// world, casts and doors.
#include <algorithm>

#include "client/session/applier.hpp"
#include "client/world/combat.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/shop_editor.hpp"

namespace client::session {
namespace applying {

// Account and character-list messages.
void Applier::operator()(M::LoggedIn& m) { s.account.apply(M(std::move(m))); }
void Applier::operator()(M::LoginRefused& m) { s.account.apply(M(std::move(m))); }
void Applier::operator()(M::CharacterCreated& m) { s.account.apply(M(std::move(m))); }
void Applier::operator()(M::AccountError& m) { s.account.apply(M(std::move(m))); }
void Applier::operator()(M::Characters& m) { s.account.apply(M(std::move(m))); }
void Applier::operator()(M::CharacterChanged& m) { s.account.apply(M(std::move(m))); }

// Drops what belonged to the character played before: editor catalogues, bag, target, cooldowns
// and effects. This happens even on an ended connection; only the change to Playing is skipped
// there.
void Applier::operator()(M::EnteredGame& m) {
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

void Applier::operator()(M::TargetChanged& m) { s.target = m.target; }

// The sound and the casting flag come before the figure lookup, so they still take effect when the
// caster has no figure on this map. The text needs a Character for its position, while the timer
// needs just the entity.
void Applier::operator()(M::CastStarted& m) {
  if (audio::concerns_me(m.caster, s.my_id, s.target)) s.sounds.push_back(audio::Sound::Cast);
  if (is_me(m.caster)) s.casting = true;
  auto e = figure(s, m.caster);
  if (!e) return;
  if (auto* c = character(e)) combat::spawn_cast_text(commands, m.spell, c->position());
  commands.entity(*e).insert(combat::CastTimer{s.now(), std::chrono::milliseconds(m.millis)});
}

void Applier::operator()(M::CastEnded& m) {
  // Cleared before the lookup for the same reason: casting must not stay set because my figure is
  // absent.
  if (is_me(m.caster)) s.casting = false;
  if (auto e = figure(s, m.caster)) commands.entity(*e).remove<combat::CastTimer>();
}

void Applier::operator()(M::GuildTagChanged& m) {
  if (auto e = player(m.player)) commands.entity(*e).insert(characters::GuildTag{m.badge});
}

void Applier::operator()(M::DoorOpened& m) {
  // A door already listed is ignored, so a repeated message neither plays the sound again nor adds
  // a second entry.
  if (std::find(s.open_doors.begin(), s.open_doors.end(), m.pos) != s.open_doors.end()) return;
  // EnterMap sets entered_map. While it is set the door is recorded silently, so that doors
  // already open on arrival make no noise.
  if (!s.entered_map) s.sounds.push_back(audio::Sound::Door);
  s.open_doors.push_back(m.pos);
}

void Applier::operator()(M::DoorClosed& m) { std::erase(s.open_doors, m.pos); }

void Applier::operator()(M::Rejected& m) { s.account.pending_message = std::move(m.reason); }

}  // namespace applying

void apply(engine::Commands& commands, const network::Net& net, const sheets::Sheets& sheets,
           engine::Assets& assets, Session& session,
           editor_plugin::view::ShownMap& shown, editor_plugin::draft::Draft& draft,
           Figures& figures, protocol::ServerMsg msg) {
  // The applier holds references to everything a handler may touch, and std::visit picks the
  // overload for the message's type. msg is this function's own value, which is why handlers take
  // their part by non-const reference and may move strings and vectors out of it.
  applying::Applier applier{commands, net, sheets, assets, session, shown, draft, figures};
  std::visit(applier, msg.value);
}

}  // namespace client::session
