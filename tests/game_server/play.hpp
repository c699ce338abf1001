#pragma once
// The scripted world as its message handlers see it: the state every connection shares, each
// connection's client and character, and the ways a handler answers (to the sender, to everyone
// on a map, later). Everything here is touched only under the server's one lock, on a
// connection's thread or on the ticker's.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game_core/guild.hpp"
#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/map.hpp"
#include "game_server.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/map_package.hpp"
#include "protocol/server_msg.hpp"

namespace game_server {

using protocol::ClientMsg;
using protocol::ServerMsg;
using Clock = std::chrono::steady_clock;
using game_core::ids::MapId;
using game_core::map::TilePos;
using game_core::movement::Direction;

// ---- Items, shop and bank (play_items.cpp) ----

struct Game;
struct Client;
struct Character;

// What one character carries, wears and keeps in the bank, and which of the two counters is
// open to it.
struct Belongings {
  bool given = false;  // the starting items were handed out
  std::vector<std::optional<protocol::ItemView>> bag;
  std::vector<std::pair<game_core::item::WornSlot, protocol::ItemView>> worn;
  std::vector<std::optional<protocol::ItemView>> bank;
  bool shop_open = false;
  bool bank_open = false;
};

// Puts an item on the ground of a map, telling everyone there; its live id is new on the map.
game_core::ground::GroundItemId drop_on_ground(Game& game, const MapId& map, TilePos pos, protocol::ItemView item);
// The client's whole inventory message.
ServerMsg::Inventory inventory_of(const Character& c);
// Puts items into the bag, onto a stack of the same name or into the first free slot; false
// (and nothing changed) when the bag is full.
bool into_bag(Belongings& b, const protocol::ItemView& item);
// Takes `count` items of this name out of the bag, from any stacks; false (and nothing
// changed) when there are fewer.
bool take_from_bag(Belongings& b, std::string_view name, std::uint32_t count);
// How many items of this name the bag holds.
std::uint64_t count_in_bag(const Belongings& b, std::string_view name);

// ---- Combat, spells and levels (play_combat.cpp) ----

// One hotbar slot: what it shows and the spell-book slot or inventory slot it uses.
struct HotbarEntry {
  protocol::HotbarView view;
  protocol::HotbarSource source;
};

// One character's target, spells, hotbar and cast.
struct Fighting {
  std::optional<protocol::Who> target;
  std::vector<std::optional<world::Spell>> spells;  // the spell book, by slot
  std::vector<std::optional<HotbarEntry>> hotbar = std::vector<std::optional<HotbarEntry>>(world::kHotbarSlots);
  std::optional<std::uint16_t> casting;             // the spell-book slot being cast
  std::uint32_t casts = 0;                          // counts casts, so that a cancelled one ends no later one
  std::map<std::uint16_t, Clock::time_point> ready; // spell number: when it may be cast again
};

// A monster standing on a map, and how it fights.
struct Monster {
  protocol::MonsterInfo info;
  world::Foe foe;
  std::size_t attacks = 0;  // taken so far: the next outcome is foe.takes[attacks % size]
  std::size_t blows = 0;    // struck back so far
  bool casting = false;     // its spell is on the way
};

// ---- Trade, party, guild and quests (play_social.cpp) ----

// An open trade with the scripted player: my offered stacks (bag slot, the items as offered).
struct Trade {
  std::vector<std::pair<std::uint16_t, protocol::ItemView>> mine;
  bool i_accept = false;
  bool they_accept = false;
  std::uint32_t version = 0;  // counts changes: the partner accepts the state it saw
};

// One quest a character has taken: the kills counted so far.
struct TakenQuest {
  game_core::ids::QuestId quest;
  std::uint16_t kills = 0;
};

// One character's open trade, invitations and quest log.
struct Social {
  std::optional<Trade> trade;
  std::optional<game_core::PlayerId> party_invite;  // from this player
  std::optional<std::pair<std::string, std::string>> guild_invite;  // (from, guild name)
  std::vector<TakenQuest> quests;
  std::set<game_core::ids::QuestId> done;
};

// A member of a guild or a party: a player's character or the scripted player.
struct Member {
  std::int64_t character = 0;  // 0: the scripted player
  std::string name;
  game_core::guild::GuildRank rank = game_core::guild::GuildRank::Member;  // in a guild
};

struct Guild {
  std::string name;
  std::string tag;
  std::vector<Member> members;
};

// The guilds and parties of the world, the scripted player's among them.
struct Society {
  std::vector<Guild> guilds;
  std::vector<std::vector<Member>> parties;  // each leader first
};

// Puts the quest giver on the field, after its monsters.
void populate_people(Game& game);
// Counts a kill for the quests of the character playing on `client`: combat calls it for each
// monster the character kills.
void count_kill(Game& game, Client& client, std::string_view monster);
// Tells the guild and the party of a character that has just left the world that it is gone.
void left_society(Game& game, std::int64_t character);

// ---- Staff and editing (play_staff.cpp) ----

// Bans, mutes, the content catalogue and the root warp; maps made while the server runs are
// places like the others.
struct Staffing {
  std::vector<protocol::StaffBan> bans = world::bans();
  std::map<std::string, Clock::time_point> muted;  // character name: until
  protocol::Records catalogue = world::catalogue();  // its rights stay false
  std::optional<std::pair<MapId, TilePos>> root;   // the admins' override of the root warp
  std::uint16_t next_record = 1;                   // the number of the next new record's id
  std::uint16_t next_map = 1;                      // the number of the next made map's id
};

// ---- The world ----

// One character of an account; kept while the server runs, so that it enters again as it left.
struct Character {
  protocol::CharacterSummary summary;
  protocol::CharacterSheet sheet;
  MapId map;
  TilePos pos;
  Direction facing = Direction::Down;
  Belongings belongings;
  Fighting fighting;
  Social social;
};

// One map with what lives on it.
struct Place {
  protocol::MapPackage package;
  std::uint64_t revision = 0;
  std::vector<Monster> monsters;
  std::vector<protocol::PlayerInfo> people;  // scripted figures: players that no client plays
  std::vector<protocol::GroundItemInfo> items;
  std::set<std::pair<std::uint16_t, std::uint16_t>> open_doors;  // (x, y)
};

// One connection.
struct Client {
  std::uint64_t id = 0;                // in connection order, from 1
  std::string account;                 // empty until logged in
  protocol::Role role = protocol::Role::Player;  // of the characters this login makes
  game_core::PlayerId player = 0;      // while playing
  Character* playing = nullptr;        // the character in the world, if any
  bool on_map = false;                 // others see the playing character's figure
  bool gone = false;                   // the connection ended
  std::vector<ServerMsg> outbox;       // sent as one frame once the handler returns
};

struct Game {
  Options options;
  std::map<std::string, std::vector<std::int64_t>> accounts;  // account name: its characters
  std::map<std::int64_t, Character> characters;
  std::map<std::vector<std::uint8_t>, std::string> tokens;  // remembered logins: account name
  std::vector<std::unique_ptr<Client>> clients;
  std::map<MapId, Place> places;
  Society society;
  Staffing staffing;
  std::int64_t next_character = 1;
  game_core::PlayerId next_player = 1;
  std::uint32_t next_token = 1;

  // Queues a message for the client's next frame.
  void send(Client& to, ServerMsg msg) { to.outbox.push_back(std::move(msg)); }
  // To every client playing on the map, but `except`.
  void to_map(const MapId& map, const ServerMsg& msg, const Client* except = nullptr);
  // To every client playing anywhere, but `except`.
  void to_playing(const ServerMsg& msg, const Client* except = nullptr);
  // The client playing as this player, if any.
  Client* playing_as(game_core::PlayerId player);
  Place& place_of(const Character& c) { return places.at(c.map); }
  // The tile in front of the playing character; nothing at the map's edge.
  std::optional<TilePos> front(const Character& c) const;

  // Runs `task` on the ticker thread once `delay` has passed (in order of their times).
  void after(std::chrono::milliseconds delay, std::function<void(Game&)> task);
  // Runs the tasks whose time has come.
  void run_due(Clock::time_point now);
  std::multimap<Clock::time_point, std::function<void(Game&)>> later;
};

// Whether two names are the same, letter case aside.
inline bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Tells the client a plain line of information.
inline void line(Game& game, Client& client, std::string text) {
  game.send(client, ServerMsg::SystemLine{protocol::SystemLineKind::Info, std::move(text)});
}

// One handler per message area, tried in this order; each returns whether the message was its
// own. Messages from a client that is not logged in, or not playing, reach only the account's.
bool play_account(Game& game, Client& client, const ClientMsg& msg);
bool play_items(Game& game, Client& client, const ClientMsg& msg);
bool play_combat(Game& game, Client& client, const ClientMsg& msg);
bool play_social(Game& game, Client& client, const ClientMsg& msg);
bool play_staff(Game& game, Client& client, const ClientMsg& msg);
bool play_map(Game& game, Client& client, const ClientMsg& msg);

// What each area adds to the batch of a character entering the world, after the map.
void entering_items(Game& game, Client& client);
void entering_combat(Game& game, Client& client);
void entering_social(Game& game, Client& client);
void entering_staff(Game& game, Client& client);

// Puts the playing character on `map` at `pos`: others there see it appear, those it left see
// it go, and it gets the map's EnterMap.
void enter_place(Game& game, Client& client, const MapId& map, TilePos pos);
// The player's figure as others see it.
protocol::PlayerInfo player_info(const Client& client);
// Every figure and item on the map, the entering character among them.
ServerMsg::EnterMap enter_map(Game& game, const MapId& map);
// The connection ended, or the character left the world: the others see it go.
void left(Game& game, Client& client);
// The character leaves the world, and the client gets its account's characters to choose from.
void to_character_list(Game& game, Client& client);
// The announcement of a character entering or leaving the world.
ServerMsg::Presence presence(const Character& c, bool entered);
// An id for a new item on the place's ground.
game_core::ground::GroundItemId next_ground_item(const Place& place);

// Combat's part in moving about: the playing character's cast and target end on leaving a map;
// hit points or mana restored and hit points lost (which may fell it) show to everyone there.
void stop_fighting(Game& game, Client& client);
void restore(Game& game, Client& client, game_core::effect::Vital vital, std::uint32_t amount);
void harm(Game& game, Client& client, std::uint32_t damage);

// Makes the scripted world: its maps, monsters, people and items.
void populate(Game& game);
// Ticks the world: monsters speak now and then.
void start_world_clock(Game& game);

}  // namespace game_server
