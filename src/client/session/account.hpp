#pragma once
// The account flow between connecting and playing: the log-in form, the remembered login, the
// character list and the new-character form, the messages they send and the server's answers.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/result.hpp"
#include "protocol/character.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/role.hpp"
#include "protocol/server_msg.hpp"

namespace client::account {

enum class AccountState : std::uint8_t {
  LogIn,            // the log-in or make-account form
  SavedLogIn,       // logging in with the remembered login, waiting for the answer
  ChooseCharacter,  // the character list
  NewCharacter,     // the new-character form
  Playing,          // in the world
  Disconnected,     // the connection has ended
};

inline constexpr const char* kPasswordsDiffer = "The two passwords are different.";
inline constexpr const char* kNoClasses = "The server offers no classes.";

struct Account {
  std::string name;            // "Login name"
  std::string password;        // never logged or shown
  std::string password_again;  // when making an account
  bool remember = false;       // "Remember me on this computer"
  bool making_account = false;
  std::vector<protocol::CharacterSummary> characters;
  std::vector<protocol::ClassInfo> classes;
  std::string new_name;
  std::string rename;
  std::optional<std::string> error;
  std::optional<std::vector<std::uint8_t>> token;  // the remembered-login token held; never logged
  std::optional<std::string> pending_message;
  std::optional<std::filesystem::path> login_file;
  std::size_t class_index = 0;
  std::uint16_t look = 0;
  bool busy = false;
  bool reconnect_requested = false;
  bool back_to_characters = false;
  protocol::Role role = protocol::Role::Player;
  AccountState state = AccountState::LogIn;

  // A new account; with a remembered login in `login_file`, also the saved log-in to send.
  static std::pair<Account, std::optional<protocol::ClientMsg>> start(
      std::optional<std::filesystem::path> login_file);

  // MakeAccount or LogIn with the trimmed name, the password as typed and the remember flag;
  // or the text for `error`, with nothing changed.
  codec::Result<protocol::ClientMsg, std::string> submit_login();
  // MakeCharacter with the trimmed name, the chosen class and look; or the text for `error`.
  codec::Result<protocol::ClientMsg, std::string> submit_new_character();
  // Selects an offered class and a look of it; an index beyond the classes does nothing.
  void choose_class(std::size_t index);
  // Forgets the remembered login, asks for a reconnect and gives up the held token.
  protocol::ClientMsg log_out();
  // Takes one of the server's account messages; others are dropped.
  void apply(protocol::ServerMsg msg);
};

// The text with white space removed at both ends.
std::string trimmed(std::string_view text);

}  // namespace client::account
