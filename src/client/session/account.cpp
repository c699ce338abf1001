/*
 * Keeps the account's state in step with the server between connecting and playing. `start` and
 * the submit methods produce messages but send nothing themselves; the caller sends them and hands
 * the answers to `apply`, which moves `state` on. `busy` is set when a login or new-character
 * request is made and cleared by whatever message `apply` gets next. The held token and the login
 * file are kept together: a new token replaces both, and a refused saved login or a log-out drops
 * both.
 */
#include "client/session/account.hpp"

#include <spdlog/logger.h>

#include <algorithm>

#include "client/shell/log_file.hpp"
#include "client/session/remember.hpp"

namespace client::account {

namespace {

spdlog::logger& log() { return log_file::logger("client::account"); }

// Compares plain characters, so the locale plays no part and negative `char` values are no
// problem, as they would be for `std::isspace`.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

AccountState list_state(const std::vector<protocol::CharacterSummary>& characters) {
  return characters.empty() ? AccountState::NewCharacter : AccountState::ChooseCharacter;
}

}  // namespace

// Inner spaces stay: " Ann Lee " becomes "Ann Lee". Text of white space alone becomes empty.
std::string trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::pair<Account, std::optional<protocol::ClientMsg>> Account::start(
    std::optional<std::filesystem::path> login_file) {
  std::optional<remember::Remembered> saved;
  if (login_file) saved = remember::load(*login_file);
  Account account;
  account.login_file = std::move(login_file);
  if (!saved) return {std::move(account), std::nullopt};
  account.name = saved->name;
  account.remember = true;
  account.busy = true;
  account.state = AccountState::SavedLogIn;
  // The token is copied here because the message below takes the original by move.
  account.token = saved->token;
  return {std::move(account),
          protocol::ClientMsg{protocol::ClientMsg::SavedLogIn{std::move(saved->token)}}};
}

codec::Result<protocol::ClientMsg, std::string> Account::submit_login() {
  // Checked before `busy` and `error` are touched, so a mismatch leaves the account as it was.
  if (making_account && password != password_again) return codec::fail(std::string(kPasswordsDiffer));
  busy = true;
  error.reset();
  if (making_account)
    return protocol::ClientMsg{protocol::ClientMsg::MakeAccount{trimmed(name), password, remember}};
  return protocol::ClientMsg{protocol::ClientMsg::LogIn{trimmed(name), password, remember}};
}

codec::Result<protocol::ClientMsg, std::string> Account::submit_new_character() {
  // Also catches an empty class list, where index 0 is already out of range, and so guards the
  // indexing below.
  if (class_index >= classes.size()) return codec::fail(std::string(kNoClasses));
  busy = true;
  error.reset();
  return protocol::ClientMsg{
      protocol::ClientMsg::MakeCharacter{trimmed(new_name), classes[class_index].id, look}};
}

void Account::choose_class(std::size_t index) {
  if (index >= classes.size()) return;
  class_index = index;
  const auto& looks = classes[index].looks;
  // A look that the new class also offers is kept. With looks 3 and 5, look 5 stays while look 0
  // becomes 3; a class without looks gives 0.
  if (std::find(looks.begin(), looks.end(), look) == looks.end())
    look = looks.empty() ? 0 : looks.front();
}

protocol::ClientMsg Account::log_out() {
  log().info("logging out; forgetting the saved login");
  if (login_file) remember::forget(*login_file);
  reconnect_requested = true;
  // The exchange moves the token into the message and leaves none held. `state` is not changed
  // here; only `reconnect_requested` signals what comes next.
  return protocol::ClientMsg{protocol::ClientMsg::LogOut{std::exchange(token, std::nullopt)}};
}

void Account::apply(protocol::ServerMsg msg) {
  busy = false;
  // After the end of the connection, late answers change what they carry but never lead away
  // from the disconnected screen.
  const bool disconnected = state == AccountState::Disconnected;
  using M = protocol::ServerMsg;
  if (auto* in = msg.get_if<M::LoggedIn>()) {
    role = protocol::Role::Player;
    characters = std::move(in->characters);
    classes = std::move(in->classes);
    // The class list was just replaced, so an older index or look may not fit it; this selects the
    // first class, if there is one.
    choose_class(0);
    password.clear();
    password_again.clear();
    if (!in->token) {
      // No new token after a saved login means the present one stays in use, so neither it nor the
      // file is touched.
      if (state == AccountState::SavedLogIn) {
        log().info("logged in with the saved login");
      } else {
        log().info("logged in without Remember me; forgetting any saved login");
        token.reset();
        if (login_file) remember::forget(*login_file);
      }
    } else {
      log().info("logged in; saving the new saved login");
      // Saves the name trimmed, as `submit_login` sent it, and must run before the token is moved
      // out on the next line.
      if (login_file) remember::save(*login_file, {trimmed(name), *in->token});
      token = std::move(in->token);
    }
    state = list_state(characters);
  } else if (auto* refused = msg.get_if<M::LoginRefused>()) {
    // Tells a refused saved login from a refused form entry: the latter keeps the state and any
    // stored login.
    if (state == AccountState::SavedLogIn) {
      log().info("the server refused the saved login ({}); forgetting it", refused->reason);
      token.reset();
      if (login_file) remember::forget(*login_file);
      state = AccountState::LogIn;
    }
    error = std::move(refused->reason);
  } else if (auto* created = msg.get_if<M::CharacterCreated>()) {
    characters.push_back(std::move(created->character));
    new_name.clear();
    state = AccountState::ChooseCharacter;
  } else if (auto* account_error = msg.get_if<M::AccountError>()) {
    error = std::move(account_error->text);
  } else if (auto* list = msg.get_if<M::Characters>()) {
    role = protocol::Role::Player;
    characters = std::move(list->characters);
    error.reset();
    state = list_state(characters);
    back_to_characters = true;
  } else if (auto* changed = msg.get_if<M::CharacterChanged>()) {
    for (auto& c : characters) {
      if (c.id == changed->character.id) {
        c = std::move(changed->character);
        // Stops at the first match, since the message's character has been moved from and its id
        // must not be compared again.
        break;
      }
    }
    rename.clear();
  }
  if (disconnected) state = AccountState::Disconnected;
}

}  // namespace client::account
