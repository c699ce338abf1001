/*
 * Builds an app around a session with an offline network channel and runs it frame by frame for
 * the tests. Batches and closings are queued on the channel, and an app update lets
 * receive_network apply them.
 */
#include "client/session/session_testing.hpp"

namespace client::session::testing {

Harness::Harness(protocol::Role role) {
  account::Account account;
  account.role = role;
  Session s = Session::connecting(map_cache::MapCache{}, std::move(account), settings::Settings{});
  // The lambda shares ownership of the instant, so a test that changes it moves the session's time
  // as well.
  s.clock = [t = now] { return *t; };
  app.insert_resource(sheets::Sheets{})
      .insert_resource(engine::Assets{"/assets"})
      .insert_resource(std::move(s))
      .add_plugins(editor_plugin::tools::EditorPlugin{false});
  app.add_systems(engine::Update, receive_network, allow_editor, send_edits,
                  engine::system(show_doors).after(receive_network));
}

Harness::~Harness() = default;

void Harness::frame(std::vector<std::vector<protocol::ServerMsg>> batches) {
  // Each batch becomes its own event, so the per-batch flags are reset between them even within
  // one frame.
  for (auto& b : batches) net.deliver({network::NetEvent::Messages{std::move(b)}});
  app.update();
}

void Harness::batch(std::vector<protocol::ServerMsg> messages) { frame({std::move(messages)}); }

// Only queues the end; it takes effect in the next frame.
void Harness::close(std::string reason) { net.deliver({network::NetEvent::Closed{std::move(reason)}}); }

void Harness::enter(game_core::PlayerId me, std::vector<protocol::PlayerInfo> others,
                    std::vector<protocol::MonsterInfo> monsters) {
  auto package = package_of(1);
  // With the package cached at the announced revision, entering needs no map request.
  session().map_cache.remember(package);
  others.insert(others.begin(), player_at(me, 1, 1));
  batch({protocol::ServerMsg::EnteredGame{me},
         protocol::ServerMsg::EnterMap{package.map.id, package.revision(), others, monsters, {}}});
  // Drops whatever entering sent, so a test sees just its own messages.
  net.take_sent();
}

}  // namespace client::session::testing
