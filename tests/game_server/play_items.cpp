// Items, the shop and the bank: the inventory, wearing and taking off, using, dropping and picking
// up, buying, selling and repairing, depositing and withdrawing.

#include "play.hpp"

namespace game_server {

void entering_items(Game& game, Client& client) {
  (void)game;
  (void)client;
}

bool play_items(Game& game, Client& client, const ClientMsg& msg) {
  (void)game;
  (void)client;
  (void)msg;
  return false;
}

}  // namespace game_server
