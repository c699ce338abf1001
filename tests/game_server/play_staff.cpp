// Staff and editing: the staff lists and bans, the staff commands, map edits, new maps and the
// content catalogue.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "game_core/npc.hpp"
#include "play.hpp"

namespace game_server {

namespace {

using protocol::Role;
using Line = protocol::SystemLineKind;

// Dereferences `playing` unchecked, so it may be called only for a client that has a character in
// the world. Loops over `game.clients` test `playing` first for that reason.
Role role_of(const Client& c) { return c.playing->summary.role; }

// Command results use the default Admin kind. Refusals and usage lines pass Notice instead, so the
// two kinds stay apart.
void say(Game& game, Client& to, std::string text, Line kind = Line::Admin) {
  game.send(to, ServerMsg::SystemLine{kind, std::move(text)});
}

// Returns a view into the caller's text, so that text must outlive the result. The casts to
// unsigned char are needed because `isspace` is undefined for negative char values, which bytes
// beyond ASCII can have.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Parses the whole of `text` or gives nothing: "12" yields 12, while "12a", "" and a value too
// large for Number yield nullopt. With a 16-bit Number, "70000" is therefore no number rather than
// a wrapped one.
template <class Number>
std::optional<Number> number(std::string_view text) {
  // `from_chars` does not accept a leading plus sign, so "+5" has to lose it here to be read as 5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  Number n{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // `from_chars` stops quietly at the first character it cannot use, so `end` must be compared
  // with the end of the text to reject trailing characters.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

std::string tile_text(TilePos p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// ---- People and maps as staff name them ----

// A character that staff commands may name: a playing one, an offline one, or the scripted player.
struct Person {
  // `client` and `at` together tell the three cases apart: `client` set means playing, `at` set
  // means scripted, and neither means an offline character. Commands test them in that sense, and
  // no entry has both.
  std::string name;
  std::string account;
  Client* client = nullptr;                     // while playing
  // Holds the map and the tile, since a scripted figure has no Client or Character to read them
  // from.
  std::optional<std::pair<MapId, TilePos>> at;  // a scripted figure's place
};

// The account name of a scripted figure.
std::string account_of_figure(std::string_view name) {
  std::string account(name);
  for (auto& ch : account) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return account;
}

// Builds a fresh snapshot on every call, with the accounts' characters first and the scripted
// figures after them. The strings are copies, but `client` points into the live client list and is
// not owned.
std::vector<Person> people(Game& game) {
  std::vector<Person> out;
  for (auto& [account, ids] : game.accounts) {
    for (auto id : ids) {
      Person p{game.characters.at(id).summary.name, account, nullptr, std::nullopt};
      // A playing client points at the very element stored in `game.characters`, so comparing
      // addresses finds it without comparing names. Clients marked `gone` are passed over, which
      // makes their characters count as offline.
      for (auto& c : game.clients)
        if (!c->gone && c->playing == &game.characters.at(id)) p.client = c.get();
      out.push_back(std::move(p));
    }
  }
  for (const auto& [id, place] : game.places)
    for (const auto& figure : place.people)
      out.push_back({figure.name, account_of_figure(figure.name), nullptr, std::pair{id, figure.pos}});
  return out;
}

// The person whose name `rest` starts with (the longest such name, letter case aside), and what
// follows the name.
std::optional<std::pair<Person, std::string_view>> take_person(Game& game, std::string_view rest) {
  // The view in the result points into `rest`, so the command text must outlive it. The Person is
  // a copy and stays usable after the character has been moved or sent away.
  std::optional<std::pair<Person, std::string_view>> best;
  // A name with spaces in it may come in double quotes.
  if (rest.size() > 1 && rest.front() == '"') {
    // The quoted form matches the whole name, so `"Ann" Lee is rude` picks Ann even if an Ann Lee
    // exists. For that text `close` is 4 and the name is the 3 characters from position 1. A
    // missing closing quote finds nobody.
    const auto close = rest.find('"', 1);
    if (close == std::string_view::npos) return best;
    const std::string_view name = rest.substr(1, close - 1);
    for (auto& p : people(game)) {
      if (same_name(p.name, name)) {
        best.emplace(std::move(p), trim(rest.substr(close + 1)));
        break;
      }
    }
    return best;
  }
  for (auto& p : people(game)) {
    const std::size_t n = p.name.size();
    // Compares just the first `n` characters, because a reason or a number may follow the name.
    if (rest.size() < n || !same_name(rest.substr(0, n), p.name)) continue;
    // The name must end at a space or at the end of the text, otherwise "Annabel" would match a
    // character called Ann.
    if (rest.size() > n && rest[n] != ' ') continue;
    // Keeps the longest match: with both Ann and Ann Lee known, "Ann Lee spam" gives Ann Lee and
    // "spam". On equal length the earlier entry stays, so an account's character goes before a
    // scripted figure.
    if (best && best->first.name.size() >= n) continue;
    best.emplace(std::move(p), trim(rest.substr(n)));
  }
  return best;
}

// A map by its label (the warp name) or the short form of its id.
Place* find_place(Game& game, std::string_view name) {
  // The first match in the order of `game.places` wins if two maps share a label. The result
  // points at the live place and is null when nothing matches. Labels go through `same_name`,
  // while the short id must match exactly.
  for (auto& [id, place] : game.places) {
    const auto& map = place.package.map;
    if (same_name(map.label, name) || id.short_form() == name) return &place;
  }
  return nullptr;
}

std::string detail_of(Game& game, const Character& c) {
  std::string text = game.places.at(c.map).package.map.name + " " + tile_text(c.pos);
  auto muted = game.staffing.muted.find(c.summary.name);
  // An entry in `muted` can outlast its mute, because `staff_chat` removes it only when that
  // character next speaks. The time has to be compared here as well.
  if (muted != game.staffing.muted.end() && muted->second > Clock::now()) text += ", muted";
  return text;
}

// Collects playing characters, then scripted figures, then maps. Offline characters are left out,
// unlike in `people`, so a name can be valid for a command without being listed.
ServerMsg::StaffLists staff_lists(Game& game) {
  ServerMsg::StaffLists lists;
  for (auto& c : game.clients) {
    // A client can be connected without having a character in play, and then there is no role or
    // place to show.
    if (c->gone || !c->playing) continue;
    const Character& ch = *c->playing;
    lists.players.push_back({ch.summary.name, ch.summary.role, ch.sheet.level, detail_of(game, ch)});
  }
  for (const auto& [id, place] : game.places) {
    for (const auto& figure : place.people)
      lists.players.push_back({figure.name, figure.role, world::kScriptedLevel, place.package.map.name + " " + tile_text(figure.pos) + ", scripted"});
  }
  for (const auto& [id, place] : game.places) {
    const auto& map = place.package.map;
    lists.maps.push_back({map.label, map.name + ": " + map.describe()});
  }
  return lists;
}

// The tile next to `pos` that a step reaches first (down, right, left, up), else `pos`.
TilePos beside(const Game& game, const MapId& map, TilePos pos) {
  // `at` throws for an unknown map, so the id must come from a live character or place.
  const auto& m = game.places.at(map).package.map;
  // The order of the directions decides the result: the first step that moves wins, so down is
  // preferred when several are open. A character boxed in on all four sides gets its own tile
  // back.
  for (auto d : {Direction::Down, Direction::Right, Direction::Left, Direction::Up}) {
    if (auto to = m.try_step(pos.x, pos.y, d).moved()) return *to;
  }
  return pos;
}

// ---- Staff commands ----

struct Command {
  // One row of the command table. `word` includes the slash. `usage` is also read by `staff_chat`:
  // a space in it means that the command needs an argument. `run` receives the trimmed text after
  // the word.
  std::string_view word;
  Role least;
  std::string_view usage;
  void (*run)(Game&, Client&, std::string_view rest);
};

// Words the refusal for a required role. The checks themselves compare roles with `<`, so these
// phrases hold only as long as the order of the Role values agrees with them.
std::string_view who_may(Role least) {
  switch (least) {
    case Role::Moderator: return "moderators and up";
    case Role::Mapper: return "mappers and up";
    case Role::Developer: return "developers and admins";
    default: return "admins";
  }
}

// The named person, or a line saying why there is none.
std::optional<std::pair<Person, std::string_view>> named(Game& game, Client& me, std::string_view rest) {
  // A failed search quotes the whole of `rest`, since without a match there is no telling where
  // the name ends. Callers just return on nullopt, because the answer has been sent already.
  auto found = take_person(game, rest);
  if (!found) say(game, me, "Nobody is called " + std::string(rest) + ".", Line::Notice);
  return found;
}

// Works for playing characters and scripted figures. Text after the name is ignored.
void go_to(Game& game, Client& me, std::string_view rest) {
  auto found = named(game, me, rest);
  if (!found) return;
  const Person& p = found->first;
  if (p.client == &me) return say(game, me, "You are already where you are.", Line::Notice);
  // Past this line at least one of `client` and `at` is set, which the two conditional expressions
  // below rely on when they dereference one or the other.
  if (!p.client && !p.at) return say(game, me, p.name + " is not in the world.", Line::Notice);
  const MapId map = p.client ? p.client->playing->map : p.at->first;
  // Aims for a neighbouring tile, so staff do not land on the person when a step to one side is
  // possible.
  const TilePos pos = beside(game, map, p.client ? p.client->playing->pos : p.at->second);
  say(game, me, "You went to " + found->first.name + ".");
  enter_place(game, me, map, pos);
}

void summon(Game& game, Client& me, std::string_view rest) {
  auto found = named(game, me, rest);
  if (!found) return;
  Client* them = found->first.client;
  // Scripted figures have no client either, so this test must come before the one for offline
  // characters to give the right answer.
  if (found->first.at) return say(game, me, found->first.name + " is scripted and stays where it stands.", Line::Notice);
  if (!them) return say(game, me, found->first.name + " is not in the world.", Line::Notice);
  if (them == &me) return say(game, me, "You cannot summon yourself.", Line::Notice);
  const MapId map = me.playing->map;
  const TilePos pos = beside(game, map, me.playing->pos);
  // `found` holds a copy of the name, so the closing line to the caller does not depend on what
  // the move does to the other client.
  say(game, *them, me.playing->summary.name + " summoned you.");
  enter_place(game, *them, map, pos);
  say(game, me, found->first.name + " was summoned to you.");
}

void kick(Game& game, Client& me, std::string_view rest) {
  auto found = named(game, me, rest);
  if (!found) return;
  Client* them = found->first.client;
  if (found->first.at) return say(game, me, found->first.name + " is scripted and cannot be kicked.", Line::Notice);
  if (!them) return say(game, me, found->first.name + " is not in the world.", Line::Notice);
  if (them == &me) return say(game, me, "You cannot kick yourself.", Line::Notice);
  // The reason is optional. With "spam" the lines end in ": spam", and without one nothing is
  // added, so the same string serves both messages.
  const std::string reason = found->second.empty() ? "" : ": " + std::string(found->second);
  say(game, *them, "You were kicked by " + me.playing->summary.name + reason);
  // Ends the character's play but removes no account or character and records nothing, so a kick
  // by itself does not bar a return. The line with the reason is sent before this.
  to_character_list(game, *them);
  say(game, me, found->first.name + " was kicked" + reason + ".");
}

// Needs no client, so an offline character can be muted too. The mute is stored by character name
// and takes effect when that character chats.
void mute(Game& game, Client& me, std::string_view rest) {
  auto found = named(game, me, rest);
  if (!found) return;
  std::string_view tail = found->second;
  const auto space = tail.find(' ');
  // With the tail "30 spam" the space is at 2 and "30" is parsed. Without a space `find` gives
  // npos, and `substr` then takes the whole tail. Zero and unreadable text both lead to the usage
  // line.
  const auto minutes = number<std::uint32_t>(tail.substr(0, space));
  if (!minutes || *minutes == 0) return say(game, me, "Usage: /mute name minutes [reason]", Line::Notice);
  // A year at most: the clock's time point overflows some centuries ahead.
  constexpr std::uint32_t kLongestMute = 365 * 24 * 60;
  // The limit is 365 * 24 * 60 = 525600 minutes, and exactly that many are still accepted.
  if (*minutes > kLongestMute)
    return say(game, me, "A mute lasts at most " + std::to_string(kLongestMute) + " minutes.", Line::Notice);
  const std::string_view reason = space == std::string_view::npos ? "" : trim(tail.substr(space));
  // Assignment replaces an earlier mute, so a second command can shorten one as well as lengthen
  // it. The times do not add up.
  game.staffing.muted[found->first.name] = Clock::now() + std::chrono::minutes(*minutes);
  const std::string span = std::to_string(*minutes) + (*minutes == 1 ? " minute" : " minutes");
  const std::string why = reason.empty() ? "" : ": " + std::string(reason);
  // Staff who mute themselves get only the confirmation below, not both lines.
  if (Client* them = found->first.client; them && them != &me)
    say(game, *them, me.playing->summary.name + " muted you for " + span + why);
  say(game, me, found->first.name + " is muted for " + span + why + ".");
}

// Acts on the account behind the named character: the entry lists all of that account's
// characters, and whichever of them is playing is sent back to the character list.
void ban(Game& game, Client& me, std::string_view rest) {
  auto found = named(game, me, rest);
  if (!found) return;
  const Person& p = found->first;
  if (p.client == &me) return say(game, me, "You cannot ban yourself.", Line::Notice);
  auto& bans = game.staffing.bans;
  // Keeps at most one entry for an account, which lets `unban` lift a ban by erasing a single one.
  if (std::any_of(bans.begin(), bans.end(), [&](const auto& b) { return b.account == p.account; }))
    return say(game, me, "The account " + p.account + " is already banned.", Line::Notice);
  std::string_view tail = found->second;
  const auto space = tail.find(' ');
  const auto days = number<std::uint32_t>(tail.substr(0, space));
  // The days are optional, so the first word is taken off only if it is a number. "7 spam" means 7
  // days for "spam", while "spam" alone leaves the tail whole and bans for good. A number too
  // large for 32 bits also stays in the reason.
  if (days) tail = space == std::string_view::npos ? "" : trim(tail.substr(space));
  protocol::StaffBan entry;
  // A scripted figure's characters are not under `game.accounts`, so its own name is entered here.
  // Without it `unban`, which searches by character name, could not find the entry.
  if (p.at) entry.characters.push_back(p.name);
  if (auto account = game.accounts.find(p.account); account != game.accounts.end())
    for (auto id : account->second) entry.characters.push_back(game.characters.at(id).summary.name);
  entry.account = p.account;
  entry.detail = tail.empty() ? "no reason given" : std::string(tail);
  // Both a missing number and an explicit 0 mean a ban without end.
  const bool for_good = !days || *days == 0;
  entry.detail2 = for_good ? "for good" : "for " + std::to_string(*days) + (*days == 1 ? " day" : " days");
  entry.banned_by = me.playing->summary.name;
  bans.push_back(entry);
  for (auto& c : game.clients) {
    // Goes by account rather than by `p.client`, so it also reaches a different character of the
    // same account than the one named.
    if (c->gone || !c->playing || c->account != p.account) continue;
    say(game, *c, "You were banned by " + entry.banned_by + ": " + entry.detail);
    to_character_list(game, *c);
  }
  say(game, me, "The account " + p.account + " is banned " + entry.detail2 + ".");
}

void unban(Game& game, Client& me, std::string_view rest) {
  // Here the whole of `rest` is the name, so quotes are simply stripped from both ends. The size
  // test leaves a lone quote mark alone, as it would count as both the first and the last
  // character.
  if (rest.size() > 1 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
  auto& bans = game.staffing.bans;
  // Searches the names stored in the ban entries and not the live characters, so it depends on
  // what `ban` recorded at the time.
  const auto it = std::find_if(bans.begin(), bans.end(), [&](const protocol::StaffBan& b) {
    return std::any_of(b.characters.begin(), b.characters.end(), [&](const auto& n) { return same_name(n, rest); });
  });
  if (it == bans.end()) return say(game, me, "No banned account has a character called " + std::string(rest) + ".", Line::Notice);
  // Copied first, because erasing the entry destroys the string that the message needs.
  const std::string account = it->account;
  bans.erase(it);
  say(game, me, "The ban on the account " + account + " is lifted.");
}

// "name x y" of a warp or root command: the map and the tile on it, or a line saying what is wrong.
std::optional<std::pair<Place*, TilePos>> map_tile(Game& game, Client& me, std::string_view rest, std::string_view usage) {
  // Splits from the right so that a map name may contain spaces: in "Old Mill 3 4" the last space
  // is at 10 and the one before at 8, giving x "3", y "4" and the name "Old Mill". Fewer than two
  // spaces cannot hold all three parts.
  const auto last = rest.rfind(' ');
  const auto second = last == std::string_view::npos ? last : rest.substr(0, last).rfind(' ');
  if (second == std::string_view::npos) {
    say(game, me, "Usage: " + std::string(usage), Line::Notice);
    return std::nullopt;
  }
  const auto x = number<std::uint16_t>(rest.substr(second + 1, last - second - 1));
  const auto y = number<std::uint16_t>(rest.substr(last + 1));
  const std::string_view name = trim(rest.substr(0, second));
  Place* place = find_place(game, name);
  // The numbers are judged before the map, so a malformed command gets the usage line even when
  // its map is unknown too. The last test needs both numbers and the place, and therefore comes
  // after them.
  if (!x || !y) {
    say(game, me, "Usage: " + std::string(usage), Line::Notice);
  } else if (!place) {
    say(game, me, "No map is called " + std::string(name) + ".", Line::Notice);
  } else if (!place->package.map.contains(*x, *y)) {
    say(game, me, "There is no tile " + tile_text({*x, *y}) + " on " + place->package.map.label + ".", Line::Notice);
  } else {
    return std::pair{place, TilePos{*x, *y}};
  }
  return std::nullopt;
}

// Goes to exactly the named tile. Unlike `go_to` it does not look for a neighbouring one, and
// `map_tile` has checked only that the tile lies on the map.
void warp(Game& game, Client& me, std::string_view rest) {
  auto to = map_tile(game, me, rest, "/warp map x y");
  if (!to) return;
  say(game, me, "Warped to " + to->first->package.map.label + " " + tile_text(to->second) + ".");
  enter_place(game, me, to->first->package.map.id, to->second);
}

// Changes nothing in the world; it only reports how respawning works on the caller's map. The
// division is a whole-number one, so a fraction of a second would be dropped.
void respawn(Game& game, Client& me, std::string_view) {
  say(game, me, game.place_of(*me.playing).package.map.label + ": its monsters come back by themselves " +
                    std::to_string(world::kRespawn.count() / 1000) + " s after they die, and what grows here grows again.");
}

void set_root(Game& game, Client& me, std::string_view rest) {
  auto to = map_tile(game, me, rest, "/setroot map x y");
  if (!to) return;
  // Replaces any earlier override. While one is set, `edit_problem` refuses to resize its map so
  // far that this tile would be lost.
  game.staffing.root.emplace(to->first->package.map.id, to->second);
  say(game, me, "The root warp is now " + to->first->package.map.label + " " + tile_text(to->second) + ".");
}

void clear_root(Game& game, Client& me, std::string_view) {
  // An empty `root` means that no override is in force, which also lifts the limit it put on
  // resizing.
  game.staffing.root.reset();
  say(game, me, "The root warp is back to world.ron's.");
}

constexpr Command kCommands[] = {
    {"/goto", Role::Moderator, "/goto name", go_to},
    {"/summon", Role::Moderator, "/summon name", summon},
    {"/kick", Role::Moderator, "/kick name [reason]", kick},
    {"/mute", Role::Moderator, "/mute name minutes [reason]", mute},
    {"/warp", Role::Moderator, "/warp map x y", warp},
    {"/respawn", Role::Mapper, "/respawn", respawn},
    {"/ban", Role::Developer, "/ban name [days] [reason]", ban},
    {"/unban", Role::Developer, "/unban name", unban},
    {"/setroot", Role::Admin, "/setroot map x y", set_root},
    {"/clearroot", Role::Admin, "/clearroot", clear_root},
};

// Whether the line was a staff command (answered) or plain chat of a muted character (refused).
bool staff_chat(Game& game, Client& me, std::string_view text) {
  // True means the line has been dealt with here and must not go out as chat. False hands it back
  // to the caller, as for plain text from someone who is not muted.
  text = trim(text);
  if (text.empty() || text.front() != '/') {
    auto muted = game.staffing.muted.find(me.playing->summary.name);
    if (muted == game.staffing.muted.end()) return false;
    const auto left = muted->second - Clock::now();
    // Expired mutes are cleared at this point, on the first plain line after their end, so no
    // timer is needed.
    if (left <= Clock::duration::zero()) {
      game.staffing.muted.erase(muted);
      return false;
    }
    // Rounds up, so 61 seconds left reads as 2 minutes and the last seconds as 1, never 0.
    const auto minutes = std::chrono::ceil<std::chrono::minutes>(left).count();
    say(game, me, "You are muted for " + std::to_string(minutes) + (minutes == 1 ? " more minute." : " more minutes."),
        Line::Notice);
    return true;
  }
  const auto space = text.find(' ');
  const std::string_view word = text.substr(0, space);
  // Trimming allows extra spaces after the word: "/kick  Ann spam" still passes on "Ann spam".
  const std::string_view rest = space == std::string_view::npos ? "" : trim(text.substr(space));
  for (const auto& command : kCommands) {
    if (!same_name(word, command.word)) continue;
    // The role is checked before the arguments, so someone without the rank learns who may use the
    // command and not how to use it.
    if (role_of(me) < command.least) {
      say(game, me, "Only " + std::string(who_may(command.least)) + " may use " + std::string(command.word) + ".",
          Line::Notice);
    } else if (rest.empty() && command.usage.find(' ') != std::string_view::npos) {
      say(game, me, "Usage: " + std::string(command.usage), Line::Notice);
    } else {
      command.run(game, me, rest);
    }
    return true;
  }
  return false;
}

// ---- The editors' lists ----

std::vector<game_core::ids::GroupId> groups_of(const Client& c) { return world::map_groups(role_of(c)); }

// Combines the role with the groups that the role covers. Both the edited map and a map that a new
// edge leads to are tested with it.
bool may_edit(const Client& c, const game_core::map::Map& map) {
  const auto groups = groups_of(c);
  return role_of(c).may_edit_map(groups, map.group);
}

protocol::EditorLists editor_lists(const Game& game) {
  // The limits and the palette stay as the world made them; the rest follows the live world.
  static const protocol::EditorLists fresh = world::editor_lists();
  // The static value is built once, on the first call. Each call works on a copy, so filling in
  // the live maps and records never touches it.
  auto lists = fresh;
  lists.maps.clear();
  for (const auto& [id, place] : game.places) lists.maps.emplace_back(id, place.package.map.name, place.package.map.group);
  const auto& records = game.staffing.catalogue;
  lists.npcs.clear();
  lists.items.clear();
  lists.shops.clear();
  // The lists carry only ids and names, plus whether an item stacks. The full records with their
  // revisions travel in the Records message.
  for (const auto& [id, npc, revision] : records.npcs) lists.npcs.emplace_back(id, npc.name);
  for (const auto& [id, item, revision] : records.items) lists.items.emplace_back(id, item.name, item.stacks());
  for (const auto& [id, shop, revision] : records.shops) lists.shops.emplace_back(id, shop.name);
  return lists;
}

ServerMsg lists_message(const Game& game) {
  return ServerMsg::EditorLists{codec::Box<protocol::EditorLists>(editor_lists(game))};
}

// The editor lists again to every editing character, after maps or records changed.
void lists_to_editors(Game& game) {
  // Built once before the loop, as the content is the same for every recipient.
  const ServerMsg lists = lists_message(game);
  for (auto& c : game.clients)
    if (!c->gone && c->playing && role_of(*c) >= Role::Mapper) game.send(*c, lists);
}

// ---- Map edits ----

std::string map_name(const Game& game, const MapId& id) {
  // Falls back to the short id, so a message can still name a map that is not among the live
  // places.
  auto it = game.places.find(id);
  return it == game.places.end() ? id.short_form() : it->second.package.map.label;
}

// Why the server refuses this edit of `place` by `c`, or nothing.
std::optional<std::string> edit_problem(const Game& game, const Client& c, const Place& place,
                                        const game_core::map_edit::MapEdit& edit) {
  using game_core::map_edit::MapEdit;
  const auto& map = place.package.map;
  const auto& sheet = place.package.sheet;
  // Widened to 32 bits before multiplying, so large sheets do not wrap. A sheet with 0 rows counts
  // as one row: 8 columns and 0 rows give 8 pictures, numbered 0 to 7.
  const std::uint32_t pictures = std::uint32_t{sheet.columns} * std::max<std::uint16_t>(sheet.rows, 1);
  const auto picture_problem = [&](const std::optional<std::uint16_t>& tile) -> std::optional<std::string> {
    // An edit without a picture number passes, as there is nothing to look up on the sheet.
    if (tile && *tile >= pictures)
      return "the sheet has no picture " + std::to_string(*tile) + " (it has " + std::to_string(pictures) + ")";
    return std::nullopt;
  };
  if (auto* e = edit.get_if<MapEdit::SetTile>()) return picture_problem(e->tile);
  if (auto* e = edit.get_if<MapEdit::SetSecondFrame>()) return picture_problem(e->tile);
  if (auto* e = edit.get_if<MapEdit::AddMonsterSlot>()) {
    const auto& npcs = game.staffing.catalogue.npcs;
    // A slot refers to a monster by id, so an id unknown to the catalogue is refused before it can
    // enter the map.
    if (std::none_of(npcs.begin(), npcs.end(), [&](const auto& n) { return std::get<0>(n) == e->npc; }))
      return "no monster has the id " + e->npc.short_form();
    return std::nullopt;
  }
  if (auto* e = edit.get_if<MapEdit::Resize>()) {
    if (e->width < 1 || e->height < 1 || e->width > world::kMaxWidth || e->height > world::kMaxHeight)
      return "maps are 1 × 1 to " + std::to_string(world::kMaxWidth) + " × " + std::to_string(world::kMaxHeight) + " tiles";
    for (const auto& other : game.clients) {
      // Each of the checks from here on protects something that refers to a tile by position. A
      // width of 20 keeps columns 0 to 19, so a player at x = 20 blocks the resize.
      if (other->gone || !other->playing || other->playing->map != map.id) continue;
      const TilePos p = other->playing->pos;
      if (p.x >= e->width || p.y >= e->height) return "that size would cut off " + other->playing->summary.name;
    }
    for (const auto& figure : place.people)
      if (figure.pos.x >= e->width || figure.pos.y >= e->height) return "that size would cut off " + figure.name;
    const auto outside = [&](TilePos p) { return p.x >= e->width || p.y >= e->height; };
    // Goes through all places, because a warp is stored on the map it leaves from, and shrinking
    // this map could strand landings of warps on any other one.
    for (const auto& [id, other] : game.places) {
      for (const auto& special : other.package.map.attributes) {
        const auto* warp = special.kind.get_if<game_core::attribute::AttributeKind::Warp>();
        if (warp && warp->map == map.id && outside(warp->arrival))
          return "that size would cut off the landing of the warp on " + other.package.map.label + " " + tile_text(special.pos);
      }
    }
    if (game.staffing.root && game.staffing.root->first == map.id && outside(game.staffing.root->second))
      return "that size would cut off the root warp";
    return std::nullopt;
  }
  if (auto* e = edit.get_if<MapEdit::Settings>()) {
    const auto& s = *e->settings;
    if (s.max_players < 1 || s.max_players > world::kMaxPlayers)
      return "a map takes 1 to " + std::to_string(world::kMaxPlayers) + " players";
    for (auto side : {Direction::Up, Direction::Down, Direction::Left, Direction::Right}) {
      const auto& to = s.edges.beyond(side);
      // Edges that stay as they are pass untested. A mapper can therefore change other settings of
      // a map that already leads to one they may not edit.
      if (!to || to == map.edges.beyond(side)) continue;
      auto it = game.places.find(*to);
      if (it == game.places.end()) return "no map has the id " + to->short_form();
      if (*to == map.id) return "an edge cannot lead to the map itself";
      if (!may_edit(c, it->second.package.map)) return "an edge may lead only to a map you may edit, not " + map_name(game, *to);
    }
  }
  // Edits of a kind not named above are accepted without a check of their own.
  return std::nullopt;
}

void edit_map(Game& game, Client& c, const ClientMsg::EditMap& m) {
  using game_core::map_edit::MapEdit;
  // A reference to the live place, so the edits below change the world directly. The client does
  // not name a map: it is always the one the character stands on.
  Place& place = game.place_of(*c.playing);
  const auto& map = place.package.map;
  if (role_of(c) < Role::Mapper) return game.send(c, ServerMsg::EditsRefused{"only staff may edit maps"});
  if (!may_edit(c, map)) {
    return game.send(c, ServerMsg::EditsRefused{map.group ? "this map's group isn't one of yours"
                                                          : "only developers and admins may edit maps in no group"});
  }
  if (m.edits.empty()) return game.send(c, ServerMsg::EditsRefused{"there are no edits"});
  // All edits are checked before the first is applied, so one bad edit refuses the whole batch and
  // leaves the map as it was.
  for (const auto& edit : m.edits) {
    if (auto problem = edit_problem(game, c, place, edit)) return game.send(c, ServerMsg::EditsRefused{*problem});
  }
  bool settings = false;
  for (const auto& edit : m.edits) {
    edit.apply(place.package.map);
    settings = settings || edit.is<MapEdit::Settings>();
  }
  // Taken after the last edit, so that the revision sent along describes the map with the entire
  // batch applied.
  place.revision = place.package.revision();
  game.to_map(place.package.map.id, ServerMsg::MapEdited{c.player, m.edits, place.revision});
  if (settings) lists_to_editors(game);  // the map's name may have changed
}

void make_map(Game& game, Client& c, const ClientMsg::MakeMap& m) {
  // Mappers are excluded here although they may edit maps, hence `<=` where `edit_map` uses `<`.
  if (role_of(c) <= Role::Mapper) return say(game, c, "Only developers and admins may make maps.", Line::Notice);
  const std::string name(trim(m.name));
  if (name.empty()) return say(game, c, "A new map needs a label.", Line::Notice);
  if (m.width < 1 || m.height < 1 || m.width > world::kMaxWidth || m.height > world::kMaxHeight) {
    return say(game, c, "Maps are 1 × 1 to " + std::to_string(world::kMaxWidth) + " × " +
                            std::to_string(world::kMaxHeight) + " tiles.", Line::Notice);
  }
  // The map the maker stands on serves as the template: the new one takes over its group, its tile
  // sheet id and the sheet itself, which must stay together for picture numbers to be right.
  const Place& from = game.place_of(*c.playing);
  // The counter advances only after the checks above, so a refused request uses up no number.
  const std::uint16_t n = game.staffing.next_map++;
  // Splits the number into two bytes for the id: 300 becomes `hi` 1 and `lo` 44. The id is
  // distinct from that of other maps made here until the 16-bit counter wraps.
  const auto hi = static_cast<std::uint8_t>(n >> 8), lo = static_cast<std::uint8_t>(n);
  Place place;
  auto& map = place.package.map;
  map = game_core::map::Map::blank(m.width, m.height);
  map.id.bytes = {0x4e, 0x77, hi, lo, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, hi, lo};
  map.label = name;
  map.name = name;
  map.group = from.package.map.group;
  map.tile_sheet = from.package.map.tile_sheet;
  map.max_players = std::min<std::uint16_t>(50, world::kMaxPlayers);
  std::fill(map.ground.begin(), map.ground.end(), std::uint16_t{0});
  place.package.sheet = from.package.sheet;
  // Must follow the assignments above, so that the revision is taken from the finished package.
  place.revision = place.package.revision();
  // Copied out because `place` is moved from below, while the id is still needed for entering the
  // map.
  const MapId id = map.id;
  // Halving rounds down and so always gives a tile on the map: 5 × 4 gives (2, 2) and 1 × 1 gives
  // (0, 0).
  const TilePos centre{static_cast<std::uint16_t>(m.width / 2), static_cast<std::uint16_t>(m.height / 2)};
  say(game, c, "Made the map " + name + " (" + id.short_form() + "), " + std::to_string(m.width) + " × " +
                   std::to_string(m.height) + " tiles.");
  // The place has to be registered before `enter_place` is asked to put the character there.
  game.places.emplace(id, std::move(place));
  enter_place(game, c, id, centre);
  lists_to_editors(game);
}

// ---- The content catalogue ----

protocol::Records records_for(const Game& game, const Client& c) {
  // Works on a copy, so the permission flags for this one client never end up in the shared
  // catalogue. They only inform the client: `content_edit` checks the role again for each edit.
  auto records = game.staffing.catalogue;
  const bool may = role_of(c) >= Role::Developer;
  records.may_edit_items = records.may_edit_npcs = records.may_edit_shops = may;
  return records;
}

template <class List, class Id>
bool known(const List& list, const Id& id) {
  // Expects a list of tuples with the id first, which is how the catalogue's lists are laid out.
  return std::any_of(list.begin(), list.end(), [&](const auto& entry) { return std::get<0>(entry) == id; });
}

bool blank(std::string_view name) { return trim(name).empty(); }

// The `problem` overloads return the first fault found, or nothing for a valid record. `save`
// picks the right one by record type, so a new kind of record needs its own overload.
std::optional<std::string> problem(const Game& game, const game_core::item::Item& item) {
  const auto& records = game.staffing.catalogue;
  if (blank(item.name)) return "an item needs a name";
  // An item without a class requirement skips the lookup. The same holds for a monster that keeps
  // no shop.
  if (item.needs.class_id && !known(records.classes, *item.needs.class_id)) return "no class has that id";
  if (auto* scroll = item.kind.get_if<game_core::item::ItemKind::SpellScroll>(); scroll && !known(records.spells, scroll->spell))
    return "no spell has that id";
  return std::nullopt;
}

std::optional<std::string> problem(const Game& game, const game_core::npc::Npc& npc) {
  const auto& records = game.staffing.catalogue;
  if (blank(npc.name)) return "a monster needs a name";
  if (auto p = game_core::npc::say_problem(npc.says)) return *p;
  // Drops are checked one by one against the current item list, so an item must be saved before a
  // monster can drop it.
  for (const auto& drop : npc.drops)
    if (!known(records.items, drop.item)) return "a drop names no item of the catalogue";
  if (npc.keeps_shop && !known(records.shops, *npc.keeps_shop)) return "no shop has that id";
  return std::nullopt;
}

std::optional<std::string> problem(const Game& game, const game_core::shop::Shop& shop) {
  const auto& items = game.staffing.catalogue.items;
  if (blank(shop.name)) return "a shop needs a name";
  if (!known(items, shop.pays_in)) return "the shop pays in no item of the catalogue";
  for (const auto& entry : shop.entries) {
    // Every offer has its own currency besides the shop's `pays_in`, and each of them must be an
    // item of the catalogue.
    if (!known(items, entry.item) || !known(items, entry.currency)) return "an offer names no item of the catalogue";
    if (entry.count == 0) return "an offer sells at least one item";
  }
  return std::nullopt;
}

template <class Id>
Id new_record_id(Game& game, std::uint8_t kind) {
  // All kinds share one counter. The number is stored as two bytes, so 258 becomes 1 and 2, and
  // `kind` is written in as well to keep ids of different kinds apart.
  const std::uint16_t n = game.staffing.next_record++;
  Id id;
  id.bytes = {0xca, 0x7b, kind, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0x00, 0x40, 0x00,
              0x80, 0x00, 0, 0, 0, 0, 0, kind};
  return id;
}

template <class Id>
protocol::ContentId content(const Id& id) {
  // Carries the same bytes over into the one id type that ContentSaved uses for items, monsters
  // and shops alike.
  return protocol::ContentId{id.bytes};
}

// Saves a record into its list: a change of a stored one at its revision, or a new one.
template <class Id, class Record>
void save(Game& game, Client& c, std::vector<std::tuple<Id, Record, std::uint32_t>>& list, protocol::ContentKind kind,
          std::uint8_t id_kind, const std::optional<Id>& id, std::uint32_t base, Record record) {
  // Runs before the list is searched or changed, so a refused record leaves no trace and uses up
  // no id.
  if (auto p = problem(game, record)) return game.send(c, ServerMsg::ContentRefused{*p});
  if (id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return std::get<0>(e) == *id; });
    if (it == list.end()) return game.send(c, ServerMsg::ContentRefused{"no record has the id " + id->short_form()});
    auto& [stored_id, stored, revision] = *it;
    // Guards against overwriting someone else's work. If two editors load revision 3, the first
    // save makes it 4, and the second, still based on 3, is refused.
    if (revision != base) {
      return game.send(c, ServerMsg::ContentRefused{stored.name + " changed since you loaded it (revision " +
                                                    std::to_string(revision) + " now); load it again"});
    }
    record.retired = stored.retired;  // only retiring changes it
    // `stored` and `revision` are references into the list, so these lines update the catalogue in
    // place and the record keeps its id and position.
    stored = std::move(record);
    ++revision;
    game.send(c, ServerMsg::ContentSaved{kind, content(stored_id), revision});
  } else {
    record.retired = false;
    const Id made = new_record_id<Id>(game, id_kind);
    // New records start at revision 1, which is the base that the next change must name. The
    // `base` sent with a new record is not used.
    list.emplace_back(made, std::move(record), 1);
    game.send(c, ServerMsg::ContentSaved{kind, content(made), 1});
  }
  // Reached only after a successful save, since each refusal returns earlier. A new name has to
  // show up in the editors' pick lists.
  lists_to_editors(game);
}

template <class Id, class Record>
void retire(Game& game, Client& c, std::vector<std::tuple<Id, Record, std::uint32_t>>& list,
            const game_core::content_edit::ContentEdit::Retire& r, protocol::ContentKind kind) {
  // The request carries an untyped id, so the raw bytes are compared instead of the ids
  // themselves.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return std::get<0>(e).bytes == r.id.bytes; });
  if (it == list.end()) return game.send(c, ServerMsg::ContentRefused{"no record has the id " + r.id.short_form()});
  auto& [id, record, revision] = *it;
  if (revision != r.base_revision) {
    return game.send(c, ServerMsg::ContentRefused{record.name + " changed since you loaded it (revision " +
                                                  std::to_string(revision) + " now); load it again"});
  }
  // Works in both directions, retiring and bringing back. A request for the state the record
  // already has is refused, so the revision does not move without a change.
  if (record.retired == r.retired) {
    return game.send(c, ServerMsg::ContentRefused{record.name + (r.retired ? " is retired already" : " is not retired")});
  }
  // Only the flag changes. The record stays in the list, so ids that refer to it from drops,
  // offers or shops still resolve.
  record.retired = r.retired;
  ++revision;
  game.send(c, ServerMsg::ContentSaved{kind, content(id), revision});
  lists_to_editors(game);
}

void content_edit(Game& game, Client& c, const game_core::content_edit::ContentEdit& edit) {
  using game_core::content_edit::ContentEdit;
  using protocol::ContentKind;
  // The one role check for all catalogue changes; `save` and `retire` rely on it and do not test
  // the role themselves.
  if (role_of(c) < Role::Developer)
    return game.send(c, ServerMsg::ContentRefused{"only developers and admins may edit the catalogue"});
  auto& records = game.staffing.catalogue;
  // The bare number passed along is the id kind for new records: 1 for items, 2 for monsters, 3
  // for shops. It must stay different for each list.
  if (auto* e = edit.get_if<ContentEdit::Item>()) return save(game, c, records.items, ContentKind::Item, 1, e->id, e->base_revision, e->item);
  if (auto* e = edit.get_if<ContentEdit::Npc>()) return save(game, c, records.npcs, ContentKind::Npc, 2, e->id, e->base_revision, e->npc);
  if (auto* e = edit.get_if<ContentEdit::Shop>()) return save(game, c, records.shops, ContentKind::Shop, 3, e->id, e->base_revision, e->shop);
  if (auto* e = edit.get_if<ContentEdit::Retire>()) {
    switch (e->kind) {
      case game_core::content_edit::ContentKind::Item: return retire(game, c, records.items, *e, ContentKind::Item);
      case game_core::content_edit::ContentKind::Npc: return retire(game, c, records.npcs, *e, ContentKind::Npc);
      case game_core::content_edit::ContentKind::Shop: return retire(game, c, records.shops, *e, ContentKind::Shop);
    }
  }
}

}  // namespace

void entering_staff(Game& game, Client& client) {
  // Sends the editing data up front, for mappers and higher. Later changes reach the same roles
  // through `lists_to_editors`.
  if (role_of(client) < Role::Mapper) return;
  game.send(client, ServerMsg::MapGroups{groups_of(client)});
  game.send(client, lists_message(game));
}

// Returns true once a message has been answered, refusals included, and false to leave it to the
// caller. The client must have a character in play, because the handlers read its role and place.
bool play_staff(Game& game, Client& client, const ClientMsg& msg) {
  if (auto* m = msg.get_if<ClientMsg::Chat>()) return staff_chat(game, client, m->text);
  if (msg.is<ClientMsg::RequestStaffLists>()) {
    if (role_of(client) < Role::Moderator) {
      say(game, client, "Only staff may see the staff lists.", Line::Notice);
    } else {
      game.send(client, staff_lists(game));
      // The ban list needs a higher role than the staff lists, the same one as the commands that
      // ban and unban. Moderators and mappers simply do not get this second message.
      if (role_of(client) >= Role::Developer) game.send(client, ServerMsg::Bans{game.staffing.bans});
    }
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::EditMap>()) {
    edit_map(game, client, *m);
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::MakeMap>()) {
    make_map(game, client, *m);
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::ContentEdit>()) {
    content_edit(game, client, m->edit);
    return true;
  }
  if (msg.is<ClientMsg::RequestRecords>()) {
    // Open to any playing client. The role affects only the edit flags that `records_for` sets.
    game.send(client, ServerMsg::Records{records_for(game, client)});
    return true;
  }
  return false;
}

}  // namespace game_server
