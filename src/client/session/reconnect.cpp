/*
 * Serves the account's two requests by building a new Session from parts of the old one and moving
 * it into place. Both paths first forget the old session's entities and clear the shown map, then
 * carry over the map cache, the settings and the UTC offset. Going back keeps the account and the
 * connection, while reconnecting starts a new account and a new network.
 */
#include "client/session/reconnect.hpp"

#include <spdlog/logger.h>

#include "client/shell/log_file.hpp"

namespace client::session {

void reconnect(engine::Commands& commands, engine::Res<network::ServerAddress> address,
               engine::ResMut<Session> session, engine::ResMut<editor_plugin::view::ShownMap> shown,
               engine::OptResMut<editor_plugin::item_editor::ItemEditorWindow> items,
               engine::OptResMut<editor_plugin::monster_editor::MonsterEditorWindow> monsters,
               engine::OptResMut<editor_plugin::shop_editor::ShopEditorWindow> shops,
               engine::OptResMut<editor_plugin::item_editor::ContentReply> reply) {
  Session& old = *session;
  if (old.account.back_to_characters) {
    // Lowered before the account moves into the next session, or every following frame would go
    // back again.
    old.account.back_to_characters = false;
    forget_everyone(commands, old);
    shown->clear(commands);
    // Read before the old session is replaced, because connecting() does not take the offset.
    const auto offset = old.utc_offset;
    Session next = Session::connecting(std::move(old.map_cache), std::move(old.account), std::move(old.settings));
    next.utc_offset = offset;
    old = std::move(next);
    return;
  }
  if (!old.account.reconnect_requested) return;
  forget_everyone(commands, old);
  shown->clear(commands);
  auto [account, saved_login] = account::Account::start(address->login_file);
  // A name read from the login file wins; otherwise the typed one survives.
  if (account.name.empty()) account.name = std::move(old.account.name);
  if (items) items->forget_request();
  if (monsters) monsters->forget_request();
  if (shops) shops->forget_request();
  if (reply) reply->value = editor_plugin::item_editor::ContentReply::Nothing{};
  network::Net net = network::Net::start(address->addr, address->cert);
  // Sent before the new Net becomes a resource, so no other system's message can precede it.
  if (saved_login) net.send(std::move(*saved_login));
  const auto offset = old.utc_offset;
  Session next = Session::connecting(std::move(old.map_cache), std::move(account), std::move(old.settings));
  next.utc_offset = offset;
  old = std::move(next);
  commands.insert_resource(std::move(net));
}

void log_saved_login(engine::Res<Session> session) {
  auto& log = log_file::logger("client::session");
  if (session->account.state == account::AccountState::SavedLogIn) {
    log.info("logging in with the saved login");
  } else {
    log.info("no saved login");
  }
}

}  // namespace client::session
