#pragma once
// The session's two requests raised by the account: back to the character list on the same
// connection, and connecting again; and the start-up note on the remembered login.

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "editor_plugin/view.hpp"
#include "engine/system.hpp"

namespace client::session {

// Each frame, after the network batch: at most one of the two requests per frame, the return
// to the character list first.
void reconnect(engine::Commands& commands, engine::Res<network::ServerAddress> address,
               engine::ResMut<Session> session, engine::ResMut<editor_plugin::view::ShownMap> shown);

// Once at start: whether the client logs in with a remembered login.
void log_saved_login(engine::Res<Session> session);

}  // namespace client::session
