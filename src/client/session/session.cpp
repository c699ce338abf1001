/*
 * Builds the session value and answers small questions about it: whose health may be seen, whether
 * the player may leave, where a figure stands. Figures are stored as ids mapped to entities, so
 * the player's own tile is found by going from my_id through players to an entity and then to its
 * Character in the query; a miss at any step gives an empty result. Effects are judged by
 * comparing their end with the session's own clock. Lines for the chat go through push_line, which
 * keeps the log bounded.
 */
#include "client/session/session.hpp"

#include <fmt/format.h>

namespace client::session {

Session::Session() = default;
Session::Session(Session&&) = default;
Session& Session::operator=(Session&&) = default;
Session::~Session() = default;

Session Session::connecting(map_cache::MapCache cache, account::Account account,
                            settings::Settings settings) {
  Session s;
  s.map_cache = std::move(cache);
  s.account = std::move(account);
  s.settings = std::move(settings);
  return s;
}

Session Session::connecting(map_cache::MapCache cache, account::Account account) {
  return connecting(std::move(cache), std::move(account), settings::Settings::load_or_default());
}

bool Session::sees_health_of(const protocol::Who& who) const {
  if (auto* p = who.get_if<protocol::Who::Player>()) {
    if (my_id && *my_id == p->id) return true;
    for (const auto& member : party)
      if (member.id == p->id) return true;
  }
  // The list may still hold effects whose end has passed, so the end is tested here; one ending
  // exactly now counts as over.
  Instant at = now();
  for (const auto& [effect, end] : effects) {
    if (end <= at) continue;
    if (auto* reveal = effect.kind.get_if<protocol::RunningKind::Reveal>(); reveal && reveal->figure == who)
      return true;
  }
  return false;
}

// Stops at the first hostile effect still running, so a refusal adds one notice however many such
// effects there are.
std::optional<protocol::ClientMsg> Session::try_leave_game() {
  Instant at = now();
  for (const auto& [effect, end] : effects) {
    if (effect.hostile && end > at) {
      push_line(*this, {"You can't log out while under a hostile spell.", std::nullopt,
                        chat::LineKind::Notice});
      return std::nullopt;
    }
  }
  return protocol::ClientMsg(protocol::ClientMsg::LeaveGame{});
}

std::optional<engine::Entity> figure(const Session& session, const protocol::Who& who) {
  if (auto* p = who.get_if<protocol::Who::Player>()) {
    auto it = session.players.find(p->id);
    if (it != session.players.end()) return it->second;
  } else if (auto* m = who.get_if<protocol::Who::Monster>()) {
    auto it = session.monsters.find(m->id);
    if (it != session.monsters.end()) return it->second;
  }
  return std::nullopt;
}

namespace {
const characters::Character* my_character(const Session& session, const Figures& figures) {
  if (!session.my_id) return nullptr;
  auto it = session.players.find(*session.my_id);
  if (it == session.players.end()) return nullptr;
  return figures.get(it->second);
}
}  // namespace

std::optional<game_core::map::TilePos> my_tile(const Session& session, const Figures& figures) {
  const auto* c = my_character(session, figures);
  if (!c) return std::nullopt;
  return game_core::map::TilePos{c->x, c->y};
}

bool my_step_is_done(const Session& session, const Figures& figures) {
  const auto* c = my_character(session, figures);
  // A missing character counts as done, so a caller waiting for the step is not held up while
  // there is no figure.
  return !c || c->progress >= 1.0f;
}

void push_line(Session& session, chat::ChatLine line) {
  session.chat.push_back(std::move(line));
  while (session.chat.size() > Session::kChatLines) session.chat.pop_front();
}

std::string local_clock_at(std::int64_t unix_seconds, std::int32_t utc_offset) {
  if (unix_seconds < 0) unix_seconds = 0;
  std::int64_t second = (unix_seconds + utc_offset) % 86400;
  // The remainder of a negative number is negative in C++. Time 0 with offset -3600 gives -3600,
  // which becomes 82800 and prints as 11:00:00 PM.
  if (second < 0) second += 86400;
  std::int64_t minutes = (second / 60) % 60;
  std::int64_t seconds = second % 60;
  bool morning = second < 43200;
  std::int64_t hour = morning ? second / 3600 : second / 3600 - 12;
  // Midnight and noon both reach this as 0: second 0 gives 12 AM, and second 43200 gives 12 - 12 =
  // 0, so 12 PM.
  if (hour == 0) hour = 12;
  return fmt::format("{}:{:02}:{:02} {}", hour, minutes, seconds, morning ? "AM" : "PM");
}

std::string local_clock(std::int32_t utc_offset) {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return local_clock_at(std::chrono::duration_cast<std::chrono::seconds>(since).count(), utc_offset);
}

bool playing(engine::Res<Session> session) {
  return session->account.state == account::AccountState::Playing;
}

}  // namespace client::session
