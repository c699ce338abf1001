#pragma once
// The online session: the client's whole view of the game while connected, the per-frame
// systems that apply the server's batches to it, and the link between the session and the
// editors.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/session/account.hpp"
#include "client/world/audio.hpp"
#include "client/world/characters.hpp"
#include "client/ui/chat.hpp"
#include "client/shell/map_cache.hpp"
#include "client/session/network.hpp"
#include "client/ui/rankings.hpp"
#include "client/shell/settings.hpp"
#include "client/ui/settings_screen.hpp"
#include "client/world/sheets.hpp"
#include "client/ui/sign.hpp"
#include "client/ui/staff.hpp"
#include "client/ui/ui.hpp"
#include "engine/assets.hpp"
#include "editor_plugin/draft.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/settings.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/view.hpp"
#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"

namespace client::session {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Figures = engine::Query<characters::Character>;

struct Inventory {
  std::vector<std::optional<protocol::ItemView>> items;                      // bag slots
  std::vector<std::pair<game_core::item::WornSlot, protocol::ItemView>> worn;
  std::vector<std::optional<protocol::ItemView>> bank;                       // bank slots
};

class Session {
 public:
  static constexpr std::size_t kChatLines = 50;

  // Compiled once in session.cpp: the session has many members, and every unit that stores or
  // moves one would compile these again.
  Session();
  Session(Session&&);
  Session& operator=(Session&&);
  ~Session();

  // Every field empty except the two moved in; the settings are a copy of `settings`.
  static Session connecting(map_cache::MapCache cache, account::Account account,
                            settings::Settings settings);
  // As above with the settings read from the settings file, for the first session of a run.
  static Session connecting(map_cache::MapCache cache, account::Account account);

  Instant now() const { return clock(); }

  bool sees_health_of(const protocol::Who& who) const;
  // ClientMsg::LeaveGame, or nothing after a refusal line in the chat.
  std::optional<protocol::ClientMsg> try_leave_game();

  // Connection, account and settings.
  account::Account account;
  map_cache::MapCache map_cache;
  settings::Settings settings;
  std::int32_t utc_offset = 0;
  // The monotonic clock the session reads (tests set their own).
  std::function<Instant()> clock = [] { return Clock::now(); };

  // Message flow.
  std::deque<protocol::ServerMsg> held_messages;
  std::deque<game_core::map::TilePos> predicted_steps;
  std::optional<std::pair<game_core::movement::Direction, bool>> edge_crossing;
  bool my_attack = false;
  bool entered_map = false;

  // Me, my map and my target.
  std::optional<game_core::PlayerId> my_id;
  std::optional<std::pair<game_core::ids::MapId, std::uint64_t>> current_map;
  std::optional<protocol::Who> target;
  bool casting = false;
  std::vector<game_core::map::TilePos> open_doors;
  std::optional<std::string> map_music;

  // Figures on my map.
  std::unordered_map<game_core::PlayerId, engine::Entity> players;
  std::unordered_map<protocol::MonsterId, engine::Entity> monsters;
  std::unordered_map<game_core::ground::GroundItemId,
                     std::pair<engine::Entity, game_core::map::TilePos>> ground_items;

  // My character.
  std::optional<protocol::CharacterSheet> sheet;
  std::optional<Inventory> inventory;
  std::vector<std::optional<protocol::SpellView>> spells;
  std::vector<std::optional<protocol::HotbarView>> hotbar;
  std::vector<std::pair<protocol::RunningView, Instant>> effects;
  std::unordered_map<std::uint16_t, std::pair<Instant, Clock::duration>> cooldowns;
  std::vector<protocol::QuestView> quests;

  // Windows and offers opened by the server.
  std::optional<protocol::ShopView> shop;
  bool bank_open = false;
  std::optional<std::string> trade_request;
  std::optional<protocol::TradeView> trade;
  std::vector<protocol::PartyMember> party;
  std::optional<std::string> party_invite;
  std::optional<protocol::GuildView> guild;
  std::optional<std::pair<std::string, std::string>> guild_invite;  // inviter, guild name
  std::optional<std::pair<std::string, std::string>> guild_form;    // name, tag
  std::optional<std::pair<std::string, std::vector<protocol::QuestView>>> quest_giver;
  std::optional<sign::OpenSign> sign;
  std::optional<std::pair<std::vector<std::uint16_t>, std::size_t>> look_offer;
  rankings::RankingsWindow rankings;
  staff::StaffPanel staff;

  // Editor support.
  std::vector<game_core::ids::GroupId> map_groups;
  std::optional<protocol::EditorLists> editor_lists;

  // Queues drained by other systems.
  std::deque<chat::ChatLine> chat;
  std::vector<audio::Sound> sounds;
  std::vector<std::pair<protocol::MonsterId, std::string>> bubbles;

  // Window state of the game UI.
  std::string chat_input;
  std::optional<ui::AmountPrompt> amount_prompt;
  bool character_open = false;
  bool inventory_open = false;
  bool spell_book_open = false;
  bool show_location = false;
  bool settings_open = false;
  bool guild_open = false;
  bool equipment_open = false;
  settings_screen::Tab settings_tab = settings_screen::Tab::Sound;
  chat::ChatFilter chat_filter = chat::ChatFilter::All;
};

std::optional<engine::Entity> figure(const Session& session, const protocol::Who& who);
std::optional<game_core::map::TilePos> my_tile(const Session& session, const Figures& figures);
bool my_step_is_done(const Session& session, const Figures& figures);
void push_line(Session& session, chat::ChatLine line);
// "h:mm:ss AM" local wall-clock time for an offset in seconds east of UTC.
std::string local_clock(std::int32_t utc_offset);
// The same at a given count of seconds since 1970.
std::string local_clock_at(std::int64_t unix_seconds, std::int32_t utc_offset);

// Run condition of the in-game input systems.
bool playing(engine::Res<Session> session);

// Applies one server message to the session, the figures and the shown map.
void apply(engine::Commands& commands, const network::Net& net, const sheets::Sheets& sheets,
           engine::Assets& assets, Session& session,
           editor_plugin::view::ShownMap& shown, editor_plugin::draft::Draft& draft,
           Figures& figures, protocol::ServerMsg msg);

void forget_everyone(engine::Commands& commands, Session& session);
void spawn_players(engine::Commands& commands, const sheets::Sheets& sheets, Session& session,
                   const std::vector<protocol::PlayerInfo>& players,
                   std::optional<std::pair<game_core::movement::Direction, bool>> crossing);
void show_map(engine::Commands& commands, engine::Assets& assets,
              Session& session, editor_plugin::view::ShownMap& shown,
              protocol::MapPackage package);
// Queues the editors' choice resources made from the session's editor lists, when present.
void give_editor_lists(engine::Commands& commands, const Session& session);

// Systems.
void receive_network(engine::Commands& commands, engine::Res<network::Net> net,
                     engine::Res<sheets::Sheets> sheets,
                     engine::ResMut<engine::Assets> assets,
                     engine::ResMut<Session> session,
                     engine::ResMut<editor_plugin::view::ShownMap> shown,
                     engine::ResMut<editor_plugin::draft::Draft> draft, Figures figures);
void allow_editor(engine::Res<Session> session, engine::Res<editor_plugin::view::ShownMap> shown,
                  engine::ResMut<editor_plugin::tools::Editor> editor);
void send_edits(engine::MessageReader<editor_plugin::tools::SendEdits> edits,
                engine::MessageReader<editor_plugin::settings::MakeMap> new_maps,
                engine::MessageReader<editor_plugin::item_editor::SaveContent> saves,
                engine::Res<network::Net> net);
void show_doors(engine::Commands& commands, engine::Res<Session> session,
                engine::ResMut<editor_plugin::view::ShownMap> shown);

}  // namespace client::session
