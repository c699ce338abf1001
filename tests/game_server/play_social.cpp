// Trade, party, guild, quests and rankings, with the scripted player who accepts what is asked.

#include "play.hpp"

namespace game_server {

void entering_social(Game& game, Client& client) {
  (void)game;
  (void)client;
}

bool play_social(Game& game, Client& client, const ClientMsg& msg) {
  (void)game;
  (void)client;
  (void)msg;
  return false;
}

}  // namespace game_server
