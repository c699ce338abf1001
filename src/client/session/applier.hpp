/*
 * Gathers references to the client's state in one object that can be called with any of the server
 * messages listed, the type of the message picking the handler at compile time. The handlers share
 * the small lookups at the top, which lead from a player id to an entity and on to its Character.
 * The object owns nothing, so whatever it refers to must outlive it, and changes made by one
 * handler are seen by the next. There is no catch-all overload, so a new message type needs a
 * handler of its own here.
 */
#pragma once
// The handlers of every server message, for the units that define them: session_apply.cpp (the
// account, entering the world and the map), session_apply_figures.cpp (figures, ground items and
// combat) and session_apply_windows.cpp (my character, items, social windows, staff lists, maps,
// the editor and content). Only those units include it.

#include <optional>

#include "client/session/session.hpp"

namespace client::session::applying {

using M = protocol::ServerMsg;
using characters::Character;

// Has no constructor, so it is filled in member order. Adding or moving a member means changing
// the places that build it.
struct Applier {
  engine::Commands& commands;
  // Handlers can still send through this: Net::send is const, as it changes only the shared link.
  const network::Net& net;
  const sheets::Sheets& sheets;
  engine::Assets& assets;
  Session& s;
  editor_plugin::view::ShownMap& shown;
  editor_plugin::draft::Draft& draft;
  Figures& figures;

  // False for every id as long as my_id is not set.
  bool is_me(game_core::PlayerId id) const { return s.my_id && *s.my_id == id; }
  // Any other kind of Who is never me.
  bool is_me(const protocol::Who& who) const {
    auto* p = who.get_if<protocol::Who::Player>();
    return p && is_me(p->id);
  }
  // Returns nothing for a player this session does not know. The entity is copied out, so the
  // result survives later changes to the map.
  std::optional<engine::Entity> player(game_core::PlayerId id) const {
    auto it = s.players.find(id);
    if (it == s.players.end()) return std::nullopt;
    return it->second;
  }
  // Takes an optional so that the result of player(id) can be passed straight in; an unknown
  // player then gives null, which callers must check.
  Character* character(std::optional<engine::Entity> e) const {
    return e ? figures.get(*e) : nullptr;
  }
  // This does not itself take the entity out of s.players, so a handler for a departing player has
  // to see to that entry as well.
  void despawn(engine::Entity e) { commands.entity(e).despawn(); }

  // Account and character-list messages.
  void operator()(M::LoggedIn& m);
  // Like the others, it takes the message by non-const reference, so a handler may move strings
  // and lists out of it. Const messages and temporaries do not bind, and a message should not be
  // read again after its handler has run.
  void operator()(M::LoginRefused& m);
  void operator()(M::CharacterCreated& m);
  void operator()(M::AccountError& m);
  void operator()(M::Characters& m);
  void operator()(M::CharacterChanged& m);
  void operator()(M::EnteredGame& m);
  void operator()(M::TargetChanged& m);
  void operator()(M::CastStarted& m);
  void operator()(M::CastEnded& m);
  void operator()(M::GuildTagChanged& m);
  void operator()(M::DoorOpened& m);
  void operator()(M::DoorClosed& m);
  void operator()(M::EnterMap& m);
  void operator()(M::MapPackage& m);
  void operator()(M::Rejected& m);
  void operator()(M::PlayerAppeared& m);
  void operator()(M::KillerChanged& m);
  void operator()(M::PlayerLeft& m);
  void operator()(M::PlayerMoved& m);
  void operator()(M::MonsterAppeared& m);
  void operator()(M::MonsterMoved& m);
  void operator()(M::MonsterGone& m);
  void operator()(M::GroundItemAppeared& m);
  void operator()(M::GroundItemGone& m);
  void operator()(M::Swing& m);
  void operator()(M::Hit& m);
  void operator()(M::VitalChanged& m);
  void operator()(M::StatusesChanged& m);
  void operator()(M::HealthChanged& m);
  void operator()(M::LookChanged& m);
  void operator()(M::LevelUp& m);
  void operator()(M::PlayAnimation& m);
  void operator()(M::MonsterSays& m);

  // My character, items, social windows and staff lists.
  void operator()(M::CharacterSheet& m);
  void operator()(M::Inventory& m);
  void operator()(M::Spells& m);
  void operator()(M::Hotbar& m);
  void operator()(M::Cooldown& m);
  void operator()(M::RunningEffects& m);
  void operator()(M::Shop& m);
  void operator()(M::ShopClosed&);
  void operator()(M::BankOpened&);
  void operator()(M::BankClosed&);
  void operator()(M::TradeRequest& m);
  void operator()(M::Trade& m);
  void operator()(M::TradeClosed&);
  void operator()(M::PartyInvite& m);
  void operator()(M::GuildCharter&);
  void operator()(M::GuildInvite& m);
  void operator()(M::Guild& m);
  void operator()(M::Party& m);
  void operator()(M::SystemLine& m);
  void operator()(M::Chat& m);
  void operator()(M::StaffLists& m);
  void operator()(M::Bans& m);
  void operator()(M::AppearanceOrb& m);
  void operator()(M::Rankings& m);
  void operator()(M::Presence& m);
  void operator()(M::RankUp& m);
  void operator()(M::QuestGiver& m);
  void operator()(M::Quests& m);
  void operator()(M::Talk& m);
  void operator()(M::Sign& m);
  void operator()(M::Durability& m);

  // Maps, the editor and content.
  void operator()(M::MapGroups& m);
  void operator()(M::MapEdited& m);
  void operator()(M::EditsRefused& m);
  void operator()(M::EditorLists& m);
  void operator()(M::ContentSaved& m);
  void operator()(M::ContentRefused& m);
  void operator()(M::Records& m);
};

}  // namespace client::session::applying
