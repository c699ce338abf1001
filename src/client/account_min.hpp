#pragma once
// STAND-IN for client::account (the login flow), to be replaced by the real module: the fields
// and states the session reads and writes, and Account::apply.

#include <optional>
#include <string>
#include <vector>

#include "protocol/character.hpp"
#include "protocol/role.hpp"
#include "protocol/server_msg.hpp"

namespace client::account {

enum class AccountState { LogIn, SavedLogIn, ChooseCharacter, NewCharacter, Playing, Disconnected };

struct Account {
  std::vector<protocol::CharacterSummary> characters;
  std::vector<protocol::ClassInfo> classes;
  std::optional<std::string> error;
  std::optional<std::string> pending_message;
  bool busy = false;
  bool back_to_characters = false;
  protocol::Role role;
  AccountState state = AccountState::LogIn;

  // The account and character-list messages.
  void apply(const protocol::ServerMsg& msg);
};

}  // namespace client::account
