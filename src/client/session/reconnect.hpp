#pragma once
// The session's two requests raised by the account: back to the character list on the same
// connection, and connecting again; and the start-up note on the remembered login.

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "editor_plugin/item_editor.hpp"
#include "editor_plugin/monster_editor.hpp"
#include "editor_plugin/shop_editor.hpp"
#include "editor_plugin/view.hpp"
#include "engine/system.hpp"

namespace client::session {

// Each frame, after the network batch: at most one of the two requests per frame, the return
// to the character list first. A new connection forgets the content editors' requests: no
// answer to them can come.
void reconnect(engine::Commands& commands, engine::Res<network::ServerAddress> address,
               engine::ResMut<Session> session, engine::ResMut<editor_plugin::view::ShownMap> shown,
               engine::OptResMut<editor_plugin::item_editor::ItemEditorWindow> items,
               engine::OptResMut<editor_plugin::monster_editor::MonsterEditorWindow> monsters,
               engine::OptResMut<editor_plugin::shop_editor::ShopEditorWindow> shops,
               engine::OptResMut<editor_plugin::item_editor::ContentReply> reply);

// Once at start: whether the client logs in with a remembered login.
void log_saved_login(engine::Res<Session> session);

}  // namespace client::session
