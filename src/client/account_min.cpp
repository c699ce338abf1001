// STAND-IN for the account module's message handling; replaced with the real module.
#include "client/account_min.hpp"

namespace client::account {

// Tries the handled message types in turn and copies what it needs, since the message is const. A
// message of a type not listed here still clears `busy` but changes nothing else.
void Account::apply(const protocol::ServerMsg& msg) {
  using M = protocol::ServerMsg;
  busy = false;
  if (auto* m = msg.get_if<M::LoggedIn>()) {
    role = protocol::Role::Player;
    characters = m->characters;
    classes = m->classes;
    state = characters.empty() ? AccountState::NewCharacter : AccountState::ChooseCharacter;
  } else if (auto* m = msg.get_if<M::LoginRefused>()) {
    // Only a refused saved login moves to the form. A refusal in another state leaves the state as
    // it is and just sets the error.
    if (state == AccountState::SavedLogIn) state = AccountState::LogIn;
    error = m->reason;
  } else if (auto* m = msg.get_if<M::CharacterCreated>()) {
    characters.push_back(m->character);
    state = AccountState::ChooseCharacter;
  } else if (auto* m = msg.get_if<M::AccountError>()) {
    error = m->text;
  } else if (auto* m = msg.get_if<M::Characters>()) {
    role = protocol::Role::Player;
    characters = m->characters;
    error.reset();
    state = characters.empty() ? AccountState::NewCharacter : AccountState::ChooseCharacter;
    back_to_characters = true;
  } else if (auto* m = msg.get_if<M::CharacterChanged>()) {
    // Matches by id; an id that is not in the list changes nothing.
    for (auto& c : characters)
      if (c.id == m->character.id) c = m->character;
  }
}

}  // namespace client::account
