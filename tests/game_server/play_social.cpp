// Trade, party, guild, quests and rankings, with the scripted player who accepts what is asked.

#include <algorithm>
#include <cctype>
#include <utility>

#include "play.hpp"

namespace game_server {

namespace {

using game_core::guild::GuildRank;
using game_core::ids::QuestId;
using game_core::quest::QuestStatus;

constexpr auto kPartnerThinks = std::chrono::milliseconds(400);

// Both invite functions ask this before they search the clients, because the scripted player is
// entered as character 0 and joins at once instead of receiving an invitation.
bool is_scripted(std::string_view name) { return same_name(name, world::kScriptedPlayerName); }

// The client playing the character of this name, if any.
Client* playing_named(Game& game, std::string_view name) {
  // A client marked gone is skipped even while it still holds a character, so that character
  // counts as offline here and in playing_character.
  for (auto& c : game.clients) {
    if (!c->gone && c->playing && same_name(c->playing->summary.name, name)) return c.get();
  }
  return nullptr;
}

Client* playing_character(Game& game, std::int64_t character) {
  for (auto& c : game.clients) {
    if (!c->gone && c->playing && c->playing->summary.id == character) return c.get();
  }
  return nullptr;
}

// Needs a client with a character. The rank is not set here; found_guild raises the founder's
// afterwards.
Member member_of(const Client& client) { return Member{client.playing->summary.id, client.playing->summary.name}; }

// ---- quests

protocol::QuestView quest_view(const Character& c, const world::Quest& quest) {
  // Starts from the shared definition and fills in this character's progress. The order of the
  // tests matters: a quest in the log is judged by its kills alone, even if it was done before,
  // and only a quest outside the log can be done, locked by level or available.
  protocol::QuestView view = quest.view;
  const auto& log = c.social.quests;
  auto taken = std::find_if(log.begin(), log.end(), [&](const TakenQuest& t) { return t.quest == view.id; });
  if (taken != log.end()) {
    view.kills = taken->kills;
    // Readiness is derived from the counter and not stored: with 5 needed, 4 kills give
    // InProgress{4} and 5 give ReadyToHandIn.
    view.status = taken->kills >= view.needed ? QuestStatus{QuestStatus::ReadyToHandIn{}}
                                              : QuestStatus{QuestStatus::InProgress{taken->kills}};
  } else if (c.social.done.count(view.id) && !view.repeatable) {
    // A repeatable quest skips this branch although it is in the done set, so after being handed
    // in it is offered again, subject to the level test below.
    view.status = QuestStatus::Done{};
  } else if (c.sheet.level < quest.level) {
    view.status = QuestStatus::NeedsLevel{quest.level};
  } else {
    view.status = QuestStatus::Available{};
  }
  return view;
}

std::vector<protocol::QuestView> quest_log(const Character& c) {
  std::vector<protocol::QuestView> out;
  for (const auto& quest : world::quests()) {
    // The status decides what belongs in the log. Walking the world's quests instead of the
    // character's own entries gives the log the world's order, and an entry whose quest the world
    // no longer lists is left out.
    const auto view = quest_view(c, quest);
    if (view.status.is<QuestStatus::InProgress>() || view.status.is<QuestStatus::ReadyToHandIn>()) out.push_back(view);
  }
  return out;
}

ServerMsg::QuestGiver giver_view(const Character& c) {
  ServerMsg::QuestGiver giver{std::string(world::kQuestGiver), {}};
  for (const auto& quest : world::quests()) giver.quests.push_back(quest_view(c, quest));
  return giver;
}

// The tile alone is not enough, since the same coordinates exist on other maps: both people this
// is used for stand on the field map. A character with no tile in front faces nobody.
bool facing(Game& game, const Character& c, TilePos tile) {
  const auto front = game.front(c);
  return front && *front == tile && c.map == world::field_id();
}

// After a change of the quest log: the log, and the giver's window while she is in front of me
// (her window holds the button that made the change).
void quests_changed(Game& game, Client& client, bool from_giver) {
  Character& c = *client.playing;
  // The log goes out on each change, but the giver's window is sent only if asked for or if she is
  // in front, so a kill or an abandoned quest elsewhere does not open it.
  game.send(client, ServerMsg::Quests{quest_log(c)});
  if (from_giver || facing(game, c, world::kQuestGiverTile)) game.send(client, giver_view(c));
}

// The result points into the vector passed in, so callers keep that vector in a local for as long
// as they use the quest. An unknown id gives null.
const world::Quest* find_quest(const std::vector<world::Quest>& quests, const QuestId& id) {
  auto it = std::find_if(quests.begin(), quests.end(), [&](const world::Quest& q) { return q.view.id == id; });
  return it == quests.end() ? nullptr : &*it;
}

void accept_quest(Game& game, Client& client, const QuestId& id) {
  Character& c = *client.playing;
  const auto quests = world::quests();
  const world::Quest* quest = find_quest(quests, id);
  if (!quest) return;
  // Being available covers several refusals at once: already in the log, done and not repeatable,
  // or above the character's level. This is also what keeps a quest from entering the log twice.
  if (!quest_view(c, *quest).status.is<QuestStatus::Available>()) return line(game, client, "You can't take that quest now.");
  c.social.quests.push_back({id, 0});
  line(game, client, "Quest taken: " + quest->view.name + ".");
  quests_changed(game, client, true);
}

void hand_in_quest(Game& game, Client& client, const QuestId& id) {
  Character& c = *client.playing;
  const auto quests = world::quests();
  const world::Quest* quest = find_quest(quests, id);
  if (!quest || !quest_view(c, *quest).status.is<QuestStatus::ReadyToHandIn>()) {
    return line(game, client, "That quest isn't done yet.");
  }
  // Rewards are first put into a copy of the belongings. If the second of two rewards does not
  // fit, the return below drops the copy, and the real bag, the log and the experience are all as
  // they were.
  Belongings after = c.belongings;
  for (const auto& reward : quest->view.rewards) {
    if (!into_bag(after, reward)) return line(game, client, "Make room in your bag first.");
  }
  // From here on nothing can be refused, so the rewards, the log entry, the done mark and the
  // experience change together.
  c.belongings = std::move(after);
  auto& log = c.social.quests;
  log.erase(std::remove_if(log.begin(), log.end(), [&](const TakenQuest& t) { return t.quest == id; }), log.end());
  // For a repeatable quest the id may already be in the set; inserting it again changes nothing,
  // and quest_view ignores the mark for such quests.
  c.social.done.insert(id);
  c.sheet.experience += quest->view.experience;
  game.send(client, ServerMsg::CharacterSheet{c.sheet});
  game.send(client, inventory_of(c));
  line(game, client, "Quest done: " + quest->view.name + ".");
  quests_changed(game, client, true);
}

void abandon_quest(Game& game, Client& client, const QuestId& id) {
  auto& log = client.playing->social.quests;
  const auto before = log.size();
  log.erase(std::remove_if(log.begin(), log.end(), [&](const TakenQuest& t) { return t.quest == id; }), log.end());
  // Comparing sizes tells whether the quest was in the log at all; abandoning one that was not
  // taken sends nothing.
  if (log.size() != before) quests_changed(game, client, false);
}

// ---- rankings

ServerMsg::Rankings rankings(const Game& game, const std::optional<std::string>& class_name) {
  // The famous names go in first and the sort is stable, so at equal level they stay ahead of the
  // game's characters.
  std::vector<protocol::Ranking> all = world::famous();
  for (const auto& [id, c] : game.characters) all.push_back({c.summary.name, c.summary.class_name, c.sheet.level});
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.level > b.level; });
  protocol::Rankings out;
  out.class_name = class_name;
  for (const auto& r : all) {
    // Classes are gathered before the filter applies, so a list narrowed to one class still
    // carries the names of all the classes to choose from.
    if (std::find(out.classes.begin(), out.classes.end(), r.class_name) == out.classes.end()) out.classes.push_back(r.class_name);
    if (!class_name || *class_name == r.class_name) out.rankings.push_back(r);
  }
  std::sort(out.classes.begin(), out.classes.end());
  return ServerMsg::Rankings{std::move(out)};
}

// ---- trade with the scripted player

std::uint64_t worth(const protocol::ItemView& item) {
  const world::ItemKind* kind = world::item_kind(item.name);
  // The price is widened to 64 bits before the multiplication, so a large stack does not overflow
  // a narrower type. An item without a known kind counts as worth 0.
  return kind ? std::uint64_t{kind->price} * item.count : 0;
}

ServerMsg::Trade trade_view(const Trade& t) {
  protocol::TradeView view;
  view.partner = std::string(world::kScriptedPlayerName);
  view.my_offer = t.mine;
  // The partner's side is not stored in the trade; it is read from the world here and again in
  // complete_trade, and both must use the same source for the player to get what was shown.
  view.their_offer = world::scripted_offer();
  for (const auto& [slot, item] : t.mine) view.my_worth += worth(item);
  for (const auto& item : view.their_offer) view.their_worth += worth(item);
  view.i_accept = t.i_accept;
  view.they_accept = t.they_accept;
  return ServerMsg::Trade{std::move(view)};
}

void close_trade(Game& game, Client& client, std::string why) {
  // Resetting the trade destroys the offer, so references into it are dead after this call.
  // Callers return straight away, and complete_trade has moved the new bag into place before it
  // gets here.
  client.playing->social.trade.reset();
  game.send(client, ServerMsg::TradeClosed{});
  line(game, client, std::move(why));
}

// The trade changed: both acceptances are cleared, and the scripted player accepts the new
// state once it has had a look at it.
void trade_changed(Game& game, Client& client) {
  Trade& t = *client.playing->social.trade;
  // An acceptance holds only for the offers it was given for. Clearing both sides here keeps a
  // changed offer from passing on an earlier agreement.
  t.i_accept = t.they_accept = false;
  // The version ties the delayed acceptance to this state. If two offers are made within 400 ms,
  // the first callback finds a number that has moved on and does nothing, and only the second one
  // accepts.
  const auto version = ++t.version;
  game.send(client, trade_view(t));
  // The callback captures the player id and looks the client up again, because the client may have
  // stopped playing or closed the trade before the delay has passed.
  const auto player = client.player;
  game.after(kPartnerThinks, [player, version](Game& g) {
    Client* c = g.playing_as(player);
    if (!c || !c->playing->social.trade || c->playing->social.trade->version != version) return;
    c->playing->social.trade->they_accept = true;
    g.send(*c, trade_view(*c->playing->social.trade));
  });
}

// The other player standing on this tile of my map, if any.
Client* player_on(Game& game, const Client& me, TilePos tile) {
  for (auto& c : game.clients) {
    // Position is compared only together with the map, and the asking client is excluded so that
    // it cannot find itself.
    if (c.get() != &me && !c->gone && c->playing && c->playing->map == me.playing->map && c->playing->pos == tile) {
      return c.get();
    }
  }
  return nullptr;
}

void request_trade(Game& game, Client& client) {
  Character& c = *client.playing;
  // Only the scripted player trades. The inner test merely picks the clearer refusal when a real
  // player stands in front.
  if (!facing(game, c, world::kScriptedPlayerPos)) {
    const auto front = game.front(c);
    if (front && player_on(game, client, *front)) {
      return line(game, client, "Players don't trade with each other here; " + std::string(world::kScriptedPlayerName) +
                                    " does.");
    }
    return line(game, client, "There is nobody in front of you to trade with.");
  }
  // Asking again during an open trade is ignored; creating a new one here would throw away the
  // current offer.
  if (c.social.trade) return;
  c.social.trade.emplace();
  line(game, client, std::string(world::kScriptedPlayerName) + " accepts your trade request.");
  // Opening counts as a change: this sends the first view and starts the partner's delay, so the
  // scripted player can accept before anything is offered.
  trade_changed(game, client);
}

void offer(Game& game, Client& client, std::uint16_t slot, std::uint32_t count) {
  Character& c = *client.playing;
  // Needs an open trade, which play_trade checks before calling this, take_back and accept_trade.
  Trade& t = *c.social.trade;
  if (slot >= c.belongings.bag.size() || !c.belongings.bag[slot] || count == 0) return;
  const auto& stack = *c.belongings.bag[slot];
  auto mine = std::find_if(t.mine.begin(), t.mine.end(), [&](const auto& o) { return o.first == slot; });
  const std::uint32_t offered = mine == t.mine.end() ? 0 : mine->second.count;
  // Limits the addition to what is left of the stack. With 10 in the slot, 7 already offered and 5
  // asked for, only 3 are added. The inner min keeps the unsigned subtraction from wrapping if the
  // stack has shrunk below what was offered.
  const std::uint32_t more = std::min(count, stack.count - std::min(stack.count, offered));
  if (more == 0) return;
  if (mine == t.mine.end()) {
    // The offer is a description with its own count; the items themselves stay in the bag until
    // complete_trade takes them out.
    protocol::ItemView part = stack;
    part.count = more;
    t.mine.emplace_back(slot, std::move(part));
  } else {
    // A slot has at most one entry in the offer, so further amounts are added to it.
    // complete_trade can therefore check each slot once against its full offered count.
    mine->second.count += more;
  }
  trade_changed(game, client);
}

void take_back(Game& game, Client& client, std::uint16_t entry) {
  Trade& t = *client.playing->social.trade;
  // The entry is a position in the offer, not a bag slot, and the whole entry goes at once. Later
  // entries move down by one, which the client learns from the view sent afterwards.
  if (entry >= t.mine.size()) return;
  t.mine.erase(t.mine.begin() + entry);
  trade_changed(game, client);
}

// Both sides accepted: my offered stacks go, the scripted player's items come.
void complete_trade(Game& game, Client& client) {
  Character& c = *client.playing;
  // All removals and additions are tried on a copy, so a trade that fails halfway leaves the bag
  // untouched.
  Belongings after = c.belongings;
  for (const auto& [slot, item] : c.social.trade->mine) {
    auto& stack = after.bag[slot];
    // The bag may have changed since the offer was made, as only a slot and a description were
    // kept. An emptied slot, another item or too small a stack ends the trade.
    if (!stack || stack->name != item.name || stack->count < item.count) {
      return close_trade(game, client, "The trade is off: your offer is no longer in your bag.");
    }
    stack->count -= item.count;
    // Emptied slots are freed before the partner's items come in, so a full bag can still trade
    // when a whole stack is given away.
    if (stack->count == 0) stack.reset();
  }
  for (const auto& item : world::scripted_offer()) {
    if (!into_bag(after, item)) return close_trade(game, client, "The trade is off: your bag is full.");
  }
  c.belongings = std::move(after);
  game.send(client, inventory_of(c));
  close_trade(game, client, "The trade with " + std::string(world::kScriptedPlayerName) + " is done.");
}

void accept_trade(Game& game, Client& client) {
  Trade& t = *client.playing->social.trade;
  t.i_accept = true;
  if (!t.they_accept) {
    // The scripted player accepts whatever I accept.
    t.they_accept = true;
    // The new version makes a still pending delayed acceptance for the former state stale.
    ++t.version;
  }
  complete_trade(game, client);
}

bool play_trade(Game& game, Client& client, const ClientMsg& msg) {
  Character& c = *client.playing;
  if (msg.is<ClientMsg::RequestTrade>()) {
    request_trade(game, client);
    return true;
  }
  if (msg.is<ClientMsg::AnswerTrade>()) return true;  // nobody asks me to trade here
  // The branches below consume their message even without an open trade, so a late click after the
  // window closed is dropped here and not passed on to other handlers.
  const bool trading = c.social.trade.has_value();
  if (auto* m = msg.get_if<ClientMsg::Offer>()) {
    if (trading) offer(game, client, m->slot, m->count);
  } else if (auto* m = msg.get_if<ClientMsg::TakeBack>()) {
    if (trading) take_back(game, client, m->entry);
  } else if (msg.is<ClientMsg::AcceptTrade>()) {
    if (trading) accept_trade(game, client);
  } else if (msg.is<ClientMsg::CancelTrade>()) {
    if (trading) close_trade(game, client, "The trade was cancelled.");
  } else {
    return false;
  }
  return true;
}

// ---- parties

using Party = std::vector<Member>;

// Id 0 is a valid argument and finds the party the scripted player is in. The pointer refers into
// the shared list, so it must not be kept across changes to that list.
Party* party_of(Game& game, std::int64_t character) {
  for (auto& p : game.society.parties) {
    if (std::any_of(p.begin(), p.end(), [&](const Member& m) { return m.character == character; })) return &p;
  }
  return nullptr;
}

void send_party(Game& game, const Party& party) {
  for (const auto& m : party) {
    Client* to = m.character ? playing_character(game, m.character) : nullptr;
    if (!to) continue;
    // The view is built anew for each recipient, because same_map is relative to the one who
    // receives it: two members may see different values for the same third member.
    std::vector<protocol::PartyMember> view;
    for (const auto& other : party) {
      protocol::PartyMember pm;
      pm.name = other.name;
      // The scripted player has no character to read from, so its entry is made of fixed values,
      // and its map is the field.
      if (other.character == 0) {
        pm.id = world::kScriptedPlayer;
        pm.level = world::kScriptedLevel;
        pm.hp = world::kScriptedHp;
        pm.mp = world::kScriptedMp;
        pm.same_map = to->playing->map == world::field_id();
      } else if (Client* them = playing_character(game, other.character)) {
        const Character& oc = *them->playing;
        pm.id = them->player;
        pm.level = oc.sheet.level;
        pm.hp = {oc.sheet.hp, oc.sheet.max_hp};
        pm.mp = {oc.sheet.mp, oc.sheet.max_mp};
        pm.same_map = oc.map == to->playing->map;
      } else {
        continue;  // offline members are not shown
      }
      view.push_back(std::move(pm));
    }
    game.send(*to, ServerMsg::Party{std::move(view)});
  }
}

// Puts `joining` into the party that `leader` leads or is in, making one if there is none.
void join_party(Game& game, Client& leader, Member joining) {
  Party* party = party_of(game, leader.playing->summary.id);
  // A new party starts with the inviter alone and reaches two members below, so a party of one
  // does not outlast this call.
  if (!party) party = &game.society.parties.emplace_back(Party{member_of(leader)});
  // The news goes out before the newcomer is added, so only the earlier members read it; the view
  // sent at the end reaches everyone.
  for (const auto& m : *party) {
    if (Client* to = m.character ? playing_character(game, m.character) : nullptr) line(game, *to, joining.name + " joins the party.");
  }
  party->push_back(std::move(joining));
  send_party(game, *party);
}

void invite_to_party(Game& game, Client& client, const std::string& name) {
  const Member me = member_of(client);
  if (is_scripted(name)) {
    // The scripted player can be in one party at a time across the whole game, so one group can
    // keep it from the others.
    if (party_of(game, 0)) return line(game, client, std::string(world::kScriptedPlayerName) + " is in a party already.");
    return join_party(game, client, Member{0, std::string(world::kScriptedPlayerName)});
  }
  Client* them = playing_named(game, name);
  if (!them || them == &client) return line(game, client, "Nobody called " + name + " is playing.");
  if (party_of(game, them->playing->summary.id)) return line(game, client, them->playing->summary.name + " is in a party already.");
  // Only one invitation is held: a later one replaces it. What is kept is the inviter's player id,
  // and the party itself is looked up when the answer comes.
  them->playing->social.party_invite = client.player;
  game.send(*them, ServerMsg::PartyInvite{me.name});
  line(game, client, "You invite " + them->playing->summary.name + " to your party.");
}

void answer_party(Game& game, Client& client, bool join) {
  auto& invite = client.playing->social.party_invite;
  if (!invite) return;
  Client* from = game.playing_as(*invite);
  // The invitation is used up whatever the answer is, so a repeated answer finds nothing. The
  // inviter has to be looked up first, since the reset clears the id.
  invite.reset();
  if (!from) return line(game, client, "The party is gone.");
  if (!join) return line(game, *from, client.playing->summary.name + " declines your invitation.");
  // Checked again although the invitation checked it too, because the player may have joined
  // another party in the meantime.
  if (party_of(game, client.playing->summary.id)) return line(game, client, "You are in a party already.");
  join_party(game, *from, member_of(client));
}

void leave_party(Game& game, std::int64_t character) {
  auto& parties = game.society.parties;
  for (auto p = parties.begin(); p != parties.end(); ++p) {
    auto me = std::find_if(p->begin(), p->end(), [&](const Member& m) { return m.character == character; });
    if (me == p->end()) continue;
    p->erase(me);
    // The one who left is no longer in the list, so send_party would miss them; the empty view
    // clears their party display.
    if (Client* c = playing_character(game, character)) game.send(*c, ServerMsg::Party{});
    // A party of one, or of the scripted player alone, is no party.
    const bool players_left = std::count_if(p->begin(), p->end(), [](const Member& m) { return m.character != 0; }) > 0;
    // If one of two players leaves, the other is told that the party is over. If one of three
    // members leaves and a player and the scripted player remain, the party goes on.
    if (p->size() < 2 || !players_left) {
      for (const auto& m : *p) {
        if (Client* c = m.character ? playing_character(game, m.character) : nullptr) game.send(*c, ServerMsg::Party{});
      }
      parties.erase(p);
    } else {
      send_party(game, *p);
    }
    // The loop has to end here: erasing the party invalidates the iterator, and a character is in
    // one party at most.
    return;
  }
}

// ---- guilds

Guild* guild_of(Game& game, std::int64_t character) {
  for (auto& g : game.society.guilds) {
    if (std::any_of(g.members.begin(), g.members.end(), [&](const Member& m) { return m.character == character; })) return &g;
  }
  return nullptr;
}

// The pointer refers into the member list and holds only until a member is added or removed.
// Callers that took the guild from guild_of with the same id may use the result without a null
// test.
Member* member_by_id(Guild& g, std::int64_t character) {
  auto it = std::find_if(g.members.begin(), g.members.end(), [&](const Member& m) { return m.character == character; });
  return it == g.members.end() ? nullptr : &*it;
}

Member* member_named(Guild& g, std::string_view name) {
  auto it = std::find_if(g.members.begin(), g.members.end(), [&](const Member& m) { return same_name(m.name, name); });
  return it == g.members.end() ? nullptr : &*it;
}

std::optional<protocol::GuildView> guild_view(Game& game, const Guild* g, std::int64_t character) {
  if (!g) return std::nullopt;
  protocol::GuildView view{g->name, g->tag, GuildRank::Member, {}, world::kGuildMembers};
  for (const auto& m : g->members) {
    // The rank starts as Member and is replaced once the viewer's own entry is met.
    if (m.character == character) view.my_rank = m.rank;
    // The last value is the online mark. The scripted player has no client to look for, so it is
    // shown as present by its id alone.
    view.members.push_back({m.name, m.rank, m.character == 0 || playing_character(game, m.character)});
  }
  return view;
}

std::optional<protocol::GuildBadge> badge(const Guild* g, std::int64_t character) {
  if (!g) return std::nullopt;
  for (const auto& m : g->members) {
    // No badge comes back both for a missing guild and for a character who is not among its
    // members; sending that empty value is how a badge is removed.
    if (m.character == character) return protocol::GuildBadge{g->tag, m.rank};
  }
  return std::nullopt;
}

// Tells every online member its guild's view, and everyone on their maps their badges; `gone`
// (a character that left the guild) gets the empty view and loses its badge.
void guild_changed(Game& game, const Guild* g, std::optional<std::int64_t> gone = std::nullopt) {
  const auto tell = [&](std::int64_t character) {
    if (character == 0) {
      // This uses the guild as it is now. The member list has already been changed when this runs,
      // so a scripted player who was removed is not found in it and loses the badge.
      game.to_map(world::field_id(), ServerMsg::GuildTagChanged{world::kScriptedPlayer, badge(g, 0)});
      return;
    }
    Client* c = playing_character(game, character);
    // An offline member gets nothing now; entering_social sends the current state when the
    // character comes back.
    if (!c) return;
    const Guild* mine = gone && *gone == character ? nullptr : g;
    game.send(*c, ServerMsg::Guild{guild_view(game, mine, character)});
    game.to_map(c->playing->map, ServerMsg::GuildTagChanged{c->player, badge(mine, character)});
  };
  if (g) {
    for (const auto& m : g->members) tell(m.character);
  }
  // The departed character is not in the member list any more and needs its own call. With a null
  // guild this is the only one made, which is how a dissolved guild is announced.
  if (gone) tell(*gone);
}

bool letters_only(std::string_view s, bool spaces) {
  return std::all_of(s.begin(), s.end(), [&](char ch) {
    // The cast is needed because isalpha is undefined for negative values, which a plain char may
    // hold for bytes outside ASCII. An empty text passes, so the caller checks the length itself.
    const auto u = static_cast<unsigned char>(ch);
    return std::isalpha(u) || (spaces && ch == ' ');
  });
}

void found_guild(Game& game, Client& client, const std::string& name, const std::string& tag) {
  Character& c = *client.playing;
  if (guild_of(game, c.summary.id)) return line(game, client, "You are in a guild already.");
  if (count_in_bag(c.belongings, "Guild charter") == 0) return line(game, client, "You need a guild charter.");
  const bool tag_ok = !tag.empty() && tag.size() <= 4 && std::all_of(tag.begin(), tag.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0;
  });
  // The length test comes first, so front and back are only read on a name that has characters.
  // "Red Foxes" passes; a leading or trailing space or a digit in the name does not.
  if (name.size() < 3 || name.size() > 20 || !letters_only(name, true) || name.front() == ' ' || name.back() == ' ' || !tag_ok) {
    return line(game, client, "Names are 3–20 letters; tags 1–4 letters or digits.");
  }
  for (const auto& g : game.society.guilds) {
    if (same_name(g.name, name) || same_name(g.tag, tag)) return line(game, client, "That name or tag is taken.");
  }
  // The charter is taken only after every check has passed, so a refused name or tag does not cost
  // it.
  take_from_bag(c.belongings, "Guild charter", 1);
  Guild& g = game.society.guilds.emplace_back(Guild{name, tag, {member_of(client)}});
  // The founder is the only member at this point, so index 0 is theirs.
  g.members[0].rank = GuildRank::Leader;
  game.send(client, inventory_of(c));
  line(game, client, "You found " + name + " <" + tag + ">.");
  guild_changed(game, &g);
}

void invite_to_guild(Game& game, Client& client, const std::string& name) {
  Guild* g = guild_of(game, client.playing->summary.id);
  if (!g) return line(game, client, "You're not in a guild.");
  // The lookup needs no null test, since the guild was found through this same character.
  if (member_by_id(*g, client.playing->summary.id)->rank == GuildRank::Member) {
    return line(game, client, "Only officers and above invite.");
  }
  if (g->members.size() >= world::kGuildMembers) return line(game, client, "The guild is full.");
  if (is_scripted(name)) {
    if (guild_of(game, 0)) return line(game, client, std::string(world::kScriptedPlayerName) + " is in a guild already.");
    g->members.push_back(Member{0, std::string(world::kScriptedPlayerName)});
    line(game, client, std::string(world::kScriptedPlayerName) + " joins " + g->name + ".");
    return guild_changed(game, g);
  }
  Client* them = playing_named(game, name);
  if (!them || them == &client) return line(game, client, "Nobody called " + name + " is playing.");
  if (guild_of(game, them->playing->summary.id)) return line(game, client, them->playing->summary.name + " is in a guild already.");
  // The guild is remembered by name and not by pointer, because guilds may be founded or disbanded
  // before the answer arrives.
  them->playing->social.guild_invite = std::pair{client.playing->summary.name, g->name};
  game.send(*them, ServerMsg::GuildInvite{client.playing->summary.name, g->name});
  line(game, client, "You invite " + them->playing->summary.name + " to " + g->name + ".");
}

void answer_guild(Game& game, Client& client, bool join) {
  auto& invite = client.playing->social.guild_invite;
  if (!invite) return;
  const auto [from, guild_name] = *invite;
  invite.reset();
  auto g = std::find_if(game.society.guilds.begin(), game.society.guilds.end(),
                        [&](const Guild& x) { return x.name == guild_name; });
  // A refusal and a guild that has been disbanded since both end quietly; the invitation is
  // already cleared.
  if (!join || g == game.society.guilds.end()) return;
  if (guild_of(game, client.playing->summary.id)) return line(game, client, "You are in a guild already.");
  // Invitations do not reserve a place. Several may be open for the last one, so the limit is
  // tested again when a player accepts.
  if (g->members.size() >= world::kGuildMembers) return line(game, client, "The guild is full.");
  g->members.push_back(member_of(client));
  guild_changed(game, &*g);
}

void drop_from_guild(Game& game, Guild& g, Member* member) {
  // The id is copied first: after the erase the pointer refers to whoever moved into the gap, or
  // past the end.
  const std::int64_t character = member->character;
  // The pointer must come from this guild's own member list, as the position is worked out from
  // the start of its storage.
  g.members.erase(g.members.begin() + (member - g.members.data()));
  if (g.members.empty()) {
    auto& all = game.society.guilds;
    // The guild is found by address, since a reference is all that was passed. Once erased, the
    // reference is dead, so the announcement uses only the copied id.
    all.erase(std::find_if(all.begin(), all.end(), [&](const Guild& x) { return &x == &g; }));
    return guild_changed(game, nullptr, character);
  }
  guild_changed(game, &g, character);
}

// A guild command on a named member: promote, demote, make leader or remove.
void rank_command(Game& game, Client& client, std::string_view command, const std::string& name) {
  Guild* g = guild_of(game, client.playing->summary.id);
  if (!g) return line(game, client, "You're not in a guild.");
  Member* me = member_by_id(*g, client.playing->summary.id);
  Member* them = member_named(*g, name);
  if (!them || them == me) return line(game, client, "Nobody called " + name + " is in your guild.");
  // Relies on the ranks being consecutive numbers that rise with authority, so one step is plus or
  // minus 1.
  const auto step = [](GuildRank r, int by) { return static_cast<GuildRank>(static_cast<int>(r) + by); };
  if (command == "gpromote" || command == "gdemote") {
    const int by = command == "gpromote" ? 1 : -1;
    // Promotion stops at General, so a second leader cannot arise this way; gleader is the path to
    // that rank. Testing the ends first also keeps step from producing a value below Member or
    // above Leader.
    const bool at_end = by > 0 ? them->rank >= GuildRank::General : them->rank == GuildRank::Member;
    if (at_end || !game_core::guild::may_change_rank(me->rank, them->rank, step(them->rank, by))) {
      return line(game, client, "You may not do that.");
    }
    them->rank = step(them->rank, by);
  } else if (command == "gleader") {
    if (me->rank != GuildRank::Leader) return line(game, client, "Only the leader may do that.");
    them->rank = GuildRank::Leader;
    // Leadership moves rather than being shared: the former leader becomes a General in the same
    // command, so the guild keeps exactly one.
    me->rank = GuildRank::General;
  } else {
    // Removal needs a strictly higher rank, so two members of equal rank cannot remove each other,
    // and nobody can remove the leader.
    if (them->rank >= me->rank || me->rank == GuildRank::Member) return line(game, client, "You may not do that.");
    // The message has to be written before the removal, because the pointer to the member does not
    // survive it.
    line(game, client, them->name + " is no longer in " + g->name + ".");
    return drop_from_guild(game, *g, them);
  }
  const char* a = them->rank == GuildRank::Officer ? "an " : them->rank == GuildRank::Leader ? "the " : "a ";
  line(game, client, them->name + " is now " + a + std::string(game_core::guild::word(them->rank)) + " of " + g->name + ".");
  guild_changed(game, g);
}

void leave_guild(Game& game, Client& client) {
  Guild* g = guild_of(game, client.playing->summary.id);
  if (!g) return line(game, client, "You're not in a guild.");
  Member* me = member_by_id(*g, client.playing->summary.id);
  // A guild with others in it may not lose its leader. A leader who is alone may go, and
  // drop_from_guild then removes the empty guild.
  if (me->rank == GuildRank::Leader && g->members.size() > 1) return line(game, client, "Make someone else the leader first.");
  line(game, client, "You leave " + g->name + ".");
  drop_from_guild(game, *g, me);
}

void disband_guild(Game& game, Client& client, const std::string& name) {
  Guild* g = guild_of(game, client.playing->summary.id);
  // The leader must type the guild's name as confirmation; the same refusal covers a missing
  // guild, a lower rank and a wrong name.
  if (!g || member_by_id(*g, client.playing->summary.id)->rank != GuildRank::Leader || !same_name(g->name, name)) {
    return line(game, client, "Only the leader may disband the guild, naming it.");
  }
  // The ids are saved because the member list goes away with the guild, and each former member
  // must still be told and lose the badge.
  std::vector<std::int64_t> members;
  for (const auto& m : g->members) members.push_back(m.character);
  line(game, client, g->name + " is disbanded.");
  auto& all = game.society.guilds;
  all.erase(all.begin() + (g - all.data()));
  for (auto character : members) guild_changed(game, nullptr, character);
}

// ---- chat commands

// The text after the command word, trimmed; a name in double quotation marks loses them.
std::string argument(std::string_view rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  // The length test keeps a single quotation mark from being taken for both ends. Quotes are
  // removed after the outer spaces, so spaces inside them are kept.
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  return std::string(rest);
}

void to_members(Game& game, const std::vector<Member>& members, const ServerMsg& msg) {
  for (const auto& m : members) {
    // The scripted player and offline members are passed over. A sender who is a member receives
    // the message too, and so sees their own chat line.
    if (Client* c = m.character ? playing_character(game, m.character) : nullptr) game.send(*c, msg);
  }
}

bool command(Game& game, Client& client, std::string_view text) {
  if (text.empty() || text.front() != '/') return false;
  const auto space = text.find(' ');
  // The slash is left out and the word ends before the space: in "/invite Bob" the space is at 7,
  // so 6 characters from position 1 give "invite". Without a space the rest of the text is the
  // word.
  const std::string_view word = text.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1);
  const std::string arg = space == std::string_view::npos ? std::string() : argument(text.substr(space + 1));
  const std::int64_t me = client.playing->summary.id;
  const std::string& my_name = client.playing->summary.name;
  if (word == "invite") {
    invite_to_party(game, client, arg);
  } else if (word == "leave" || word == "p") {
    Party* party = party_of(game, me);
    if (!party) {
      line(game, client, "You're not in a party.");
    } else if (word == "p") {
      to_members(game, *party, ServerMsg::Chat{protocol::ChatKind::Party, my_name, arg});
    } else {
      line(game, client, "You leave the party.");
      leave_party(game, me);
    }
  } else if (word == "ginvite") {
    invite_to_guild(game, client, arg);
  } else if (word == "gpromote" || word == "gdemote" || word == "gleader" || word == "gremove") {
    rank_command(game, client, word, arg);
  } else if (word == "gleave") {
    leave_guild(game, client);
  } else if (word == "gdisband") {
    disband_guild(game, client, arg);
  } else if (word == "g") {
    if (Guild* g = guild_of(game, me)) {
      to_members(game, g->members, ServerMsg::Chat{protocol::ChatKind::Guild, my_name, arg});
    } else {
      line(game, client, "You're not in a guild.");
    }
  } else {
    // An unknown command is reported as not handled, just like ordinary chat, and the caller
    // decides what becomes of the text.
    return false;
  }
  return true;
}

bool interact(Game& game, Client& client) {
  Character& c = *client.playing;
  if (facing(game, c, world::kQuestGiverTile)) {
    game.send(client, giver_view(c));
    return true;
  }
  if (facing(game, c, world::kScriptedPlayerPos)) {
    const std::string name(world::kScriptedPlayerName);
    game.send(client, ServerMsg::Talk{name, "Hello! Press T to trade with me, or ask me along: /invite " + name +
                                                " for your party, /ginvite " + name + " for your guild."});
    return true;
  }
  // With neither person in front the message is left unhandled, so play_social passes the refusal
  // on to its caller.
  return false;
}

}  // namespace

void populate_people(Game& game) {
  Monster giver;
  giver.info = world::quest_giver();
  // The quest giver is placed among the field's monsters, so code that walks that list meets her
  // too. The field must already exist in places.
  game.places.at(world::field_id()).monsters.push_back(std::move(giver));
}

void count_kill(Game& game, Client& client, std::string_view monster) {
  Character& c = *client.playing;
  bool counted = false;
  const auto quests = world::quests();
  for (auto& taken : c.social.quests) {
    const world::Quest* quest = find_quest(quests, taken.quest);
    // A counter stops at the needed number: with 5 needed, the fifth kill makes the quest ready
    // and a sixth is ignored. The loop goes on after a match, so one kill can advance several
    // quests.
    if (!quest || quest->view.monster != monster || taken.kills >= quest->view.needed) continue;
    ++taken.kills;
    counted = true;
    line(game, client, quest->view.name + ": " + std::to_string(taken.kills) + " / " +
                           std::to_string(quest->view.needed) + " " + quest->view.monster + ".");
  }
  // Sent once after the loop, so a kill that advances several quests causes a single refresh, and
  // one that advances none causes no message.
  if (counted) quests_changed(game, client, false);
}

void left_society(Game& game, std::int64_t character) {
  // Membership is not touched; the others only get new views. These are built from who is playing
  // at that moment, so the character must have stopped playing by then to be shown as offline.
  if (const Guild* g = guild_of(game, character)) guild_changed(game, g);
  if (const Party* party = party_of(game, character)) send_party(game, *party);
}

void entering_social(Game& game, Client& client) {
  Character& c = *client.playing;
  // A trade open when the character left is over; the client keeps its window until told.
  if (std::exchange(c.social.trade, std::nullopt)) game.send(client, ServerMsg::TradeClosed{});
  game.send(client, ServerMsg::Quests{quest_log(c)});
  const Guild* mine = guild_of(game, c.summary.id);
  // My guild knows that I am online; I see the badges of everyone on the map.
  if (mine) {
    guild_changed(game, mine);
  } else {
    // Without a guild the empty view is sent explicitly, so the client does not go on showing one
    // from before.
    game.send(client, ServerMsg::Guild{});
  }
  for (auto& other : game.clients) {
    if (other.get() == &client || other->gone || !other->playing || other->playing->map != c.map) continue;
    // Only badges that exist are sent. The character's own badge is not handled here, since
    // guild_changed above has already sent it to the map.
    if (auto b = badge(guild_of(game, other->playing->summary.id), other->playing->summary.id)) {
      game.send(client, ServerMsg::GuildTagChanged{other->player, b});
    }
  }
  // The scripted player is not among the clients, so the loop misses it, and its badge matters
  // only on the field map.
  if (c.map == world::field_id()) {
    if (auto b = badge(guild_of(game, 0), 0)) game.send(client, ServerMsg::GuildTagChanged{world::kScriptedPlayer, b});
  }
  // The whole party gets a new view, not just the newcomer, because the others left this member
  // out while it was offline.
  if (const Party* party = party_of(game, c.summary.id)) send_party(game, *party);
}

bool play_social(Game& game, Client& client, const ClientMsg& msg) {
  if (play_trade(game, client, msg)) return true;
  // The result is returned as it is: text that is not a known command comes back as false, so it
  // can still be treated as ordinary chat.
  if (auto* m = msg.get_if<ClientMsg::Chat>()) return command(game, client, m->text);
  if (msg.is<ClientMsg::Interact>()) return interact(game, client);
  if (auto* m = msg.get_if<ClientMsg::AnswerParty>()) {
    answer_party(game, client, m->join);
  } else if (auto* m = msg.get_if<ClientMsg::AnswerGuild>()) {
    answer_guild(game, client, m->join);
  } else if (auto* m = msg.get_if<ClientMsg::FoundGuild>()) {
    found_guild(game, client, m->name, m->tag);
  } else if (auto* m = msg.get_if<ClientMsg::AcceptQuest>()) {
    accept_quest(game, client, m->quest);
  } else if (auto* m = msg.get_if<ClientMsg::HandInQuest>()) {
    hand_in_quest(game, client, m->quest);
  } else if (auto* m = msg.get_if<ClientMsg::AbandonQuest>()) {
    abandon_quest(game, client, m->quest);
  } else if (auto* m = msg.get_if<ClientMsg::RequestRankings>()) {
    game.send(client, rankings(game, m->class_name));
  } else {
    return false;
  }
  return true;
}

}  // namespace game_server
