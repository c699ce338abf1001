// Staff and editing: the staff lists and bans, the staff commands, map edits, new maps and the
// content catalogue.

#include "play.hpp"

namespace game_server {

void entering_staff(Game& game, Client& client) {
  if (client.playing->summary.role >= protocol::Role::Mapper)
    game.send(client, ServerMsg::EditorLists{codec::Box<protocol::EditorLists>(world::editor_lists())});
}

bool play_staff(Game& game, Client& client, const ClientMsg& msg) {
  (void)game;
  (void)client;
  (void)msg;
  return false;
}

}  // namespace game_server
