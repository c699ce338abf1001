// Accounts and characters: logging in (by name and password, any of which is accepted, or by a
// remembered token) and out, making and renaming characters, their looks, entering and leaving
// the world.

#include <algorithm>

#include "play.hpp"

namespace game_server {

namespace {

using Token = std::vector<std::uint8_t>;

// Gives the characters in the order they were made, since make_character appends each new id. An
// unknown account gives an empty list. The lookup with at relies on each listed id having its
// entry in game.characters.
std::vector<protocol::CharacterSummary> summaries(const Game& game, const std::string& account) {
  std::vector<protocol::CharacterSummary> list;
  auto it = game.accounts.find(account);
  if (it == game.accounts.end()) return list;
  for (auto id : it->second) list.push_back(game.characters.at(id).summary);
  return list;
}

bool banned(const Game& game, const std::string& account) {
  const auto& bans = game.staffing.bans;
  return std::any_of(bans.begin(), bans.end(), [&](const protocol::StaffBan& b) { return b.account == account; });
}

// The common end of all three ways of logging in. The ban check comes before the client is
// touched, so a refused login leaves its account and role as they were. The saved login passes
// remember as false, so it makes no second token.
void logged_in(Game& game, Client& client, const std::string& account, bool remember) {
  if (banned(game, account)) return game.send(client, ServerMsg::LoginRefused{"This account is banned."});
  client.account = account;
  client.role = role_for_login(account, game.options.role);
  // Indexing makes an empty character list for a name seen for the first time, which is all it
  // takes to create an account; an existing list stays as it is.
  game.accounts[account];
  ServerMsg::LoggedIn answer;
  answer.characters = summaries(game, account);
  answer.classes = {world::only_class()};
  if (remember) {
    Token token(16, 0);
    // The counter fills the first four bytes, lowest byte first, and up to twelve characters of
    // the account name follow; the rest stays zero. Counter 258, for example, gives 2, 1, 0, 0.
    // The counter keeps tokens apart when the names start alike.
    const std::uint32_t n = game.next_token++;
    for (std::size_t i = 0; i < 4; ++i) token[i] = static_cast<std::uint8_t>(n >> (8 * i));
    for (std::size_t i = 0; i < account.size() && i < 12; ++i) token[4 + i] = static_cast<std::uint8_t>(account[i]);
    game.tokens[token] = account;
    answer.token = token;
  }
  game.send(client, answer);
}

// An id of another account gives null just like an unknown one, so callers answer both the same
// way. The pointer may be kept in client.playing because adding to a std::map does not move its
// other entries.
Character* own_character(Game& game, const Client& client, std::int64_t id) {
  const auto& list = game.accounts[client.account];
  if (std::find(list.begin(), list.end(), id) == list.end()) return nullptr;
  return &game.characters.at(id);
}

// Ids start at 1, so the default of 0 excludes nobody. A rename passes the character's own id, so
// that its present name does not count as taken by another. The comparison minds letter case.
bool name_taken(const Game& game, const std::string& name, std::int64_t except = 0) {
  if (name == world::kScriptedPlayerName) return true;
  return std::any_of(game.characters.begin(), game.characters.end(),
                     [&](const auto& c) { return c.first != except && c.second.summary.name == name; });
}

// Every refusal comes before next_character is raised, so a refused request uses up no id and
// leaves no trace in the account.
void make_character(Game& game, Client& client, const ClientMsg::MakeCharacter& m) {
  const auto only = world::only_class();
  if (m.class_id != only.id) return game.send(client, ServerMsg::AccountError{"no such class"});
  if (std::find(only.looks.begin(), only.looks.end(), m.look) == only.looks.end())
    return game.send(client, ServerMsg::AccountError{"no such look"});
  if (m.name.empty()) return game.send(client, ServerMsg::AccountError{"A character needs a name."});
  if (name_taken(game, m.name)) return game.send(client, ServerMsg::AccountError{"That name is taken."});
  Character c;
  c.summary.id = game.next_character++;
  c.summary.name = m.name;
  c.summary.look = m.look;
  c.summary.class_name = only.name;
  c.summary.level = 1;
  c.summary.role = client.role;
  c.sheet.name = m.name;
  c.sheet.level = 1;
  c.sheet.hp = c.sheet.max_hp = 30;
  c.sheet.mp = c.sheet.max_mp = 10;
  c.sheet.next_level = world::experience_for(1);
  c.sheet.base_stats = only.start_stats;
  c.map = world::field_id();
  c.pos = world::kStart;
  for (const auto& spell : world::first_spells()) c.fighting.spells.emplace_back(spell);
  game.accounts[client.account].push_back(c.summary.id);
  // The answer is built from the summary before the next statement moves c into the map.
  game.send(client, ServerMsg::CharacterCreated{c.summary});
  game.characters.emplace(c.summary.id, std::move(c));
}

// Works only while the name is flagged, and success clears the flag, so one flag allows one
// rename. The name is kept in both the summary and the sheet, and the two must change together.
void choose_name(Game& game, Client& client, const ClientMsg::ChooseName& m) {
  Character* c = own_character(game, client, m.character);
  if (!c) return game.send(client, ServerMsg::AccountError{"no such character"});
  if (!c->summary.name_flagged) return game.send(client, ServerMsg::AccountError{"That character's name needs no change."});
  if (m.name.empty() || name_taken(game, m.name, m.character)) return game.send(client, ServerMsg::AccountError{"That name is taken."});
  c->summary.name = c->sheet.name = m.name;
  c->summary.name_flagged = false;
  game.send(client, ServerMsg::CharacterChanged{c->summary});
}

void choose_look(Game& game, Client& client, std::uint16_t look) {
  const auto looks = world::only_class().looks;
  if (std::find(looks.begin(), looks.end(), look) == looks.end()) {
    return game.send(client, ServerMsg::SystemLine{protocol::SystemLineKind::Info, "That look is not yours to take."});
  }
  Character& c = *client.playing;
  c.summary.look = look;
  game.to_map(c.map, ServerMsg::LookChanged{client.player, look});
}

void play_character(Game& game, Client& client, std::int64_t id) {
  Character* c = own_character(game, client, id);
  if (!c) return game.send(client, ServerMsg::AccountError{"no such character"});
  // A ban sends the account's clients back here, still logged in.
  if (banned(game, client.account)) return game.send(client, ServerMsg::AccountError{"This account is banned."});
  if (c->summary.name_flagged) return game.send(client, ServerMsg::AccountError{"Choose a new name first."});
  // Compares characters, not accounts: two connections may play different characters of one
  // account at once, but never the same one.
  for (const auto& other : game.clients) {
    if (other.get() != &client && other->playing == c)
      return game.send(client, ServerMsg::AccountError{"That character is already playing."});
  }
  // Must be set before enter_place, which is handed the client and no character. The player number
  // is new on each entry, so a combat timer left from an earlier stay no longer finds anyone under
  // its old number.
  client.playing = c;
  client.player = game.next_player++;
  game.send(client, ServerMsg::EnteredGame{client.player});
  enter_place(game, client, c->map, c->pos);
  game.send(client, ServerMsg::CharacterSheet{c->sheet});
  entering_items(game, client);
  entering_combat(game, client);
  entering_social(game, client);
  entering_staff(game, client);
  game.to_playing(presence(*c, true), &client);
}

}  // namespace

void to_character_list(Game& game, Client& client) {
  left(game, client);
  game.send(client, ServerMsg::Characters{summaries(game, client.account)});
}

bool play_account(Game& game, Client& client, const ClientMsg& msg) {
  if (auto* m = msg.get_if<ClientMsg::LogIn>()) {
    logged_in(game, client, m->login_name, m->remember);
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::MakeAccount>()) {
    logged_in(game, client, m->login_name, m->remember);
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::SavedLogIn>()) {
    auto it = game.tokens.find(m->token);
    if (it == game.tokens.end()) {
      game.send(client, ServerMsg::LoginRefused{"that saved login has expired"});
    } else {
      logged_in(game, client, it->second, false);
    }
    return true;
  }
  // Returning true swallows the message, so that no later handler sees one from a client without
  // an account.
  if (client.account.empty()) return true;  // nothing else before logging in
  if (auto* m = msg.get_if<ClientMsg::LogOut>()) {
    left(game, client);
    // Forgets the token only if it belongs to this account. Logging out without a token leaves
    // remembered logins usable.
    if (auto it = m->token ? game.tokens.find(*m->token) : game.tokens.end();
        it != game.tokens.end() && it->second == client.account)
      game.tokens.erase(it);
    client.account.clear();
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::ChooseName>()) {
    if (!client.playing) choose_name(game, client, *m);
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::ChooseLook>()) {
    if (client.playing) choose_look(game, client, m->look);
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::MakeCharacter>()) {
    if (!client.playing) make_character(game, client, *m);
    return true;
  }
  if (auto* m = msg.get_if<ClientMsg::PlayCharacter>()) {
    if (!client.playing) play_character(game, client, m->character);
    return true;
  }
  if (msg.is<ClientMsg::LeaveGame>()) {
    if (client.playing) to_character_list(game, client);
    return true;
  }
  return false;
}

}  // namespace game_server
