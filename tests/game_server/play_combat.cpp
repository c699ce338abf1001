// Combat, spells and levels: targets, attacks and their outcomes, the monsters' deaths and drops,
// experience and level ups with their stat points, the spell book, casts and the hotbar.

#include "play.hpp"

namespace game_server {

void entering_combat(Game& game, Client& client) {
  (void)game;
  (void)client;
}

bool play_combat(Game& game, Client& client, const ClientMsg& msg) {
  (void)game;
  (void)client;
  (void)msg;
  return false;
}

}  // namespace game_server
