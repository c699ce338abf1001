// The session's per-frame systems: the network batch, the editor gate, the editors' outgoing
// messages and the open doors.
#include <fmt/format.h>

#include "client/session/session.hpp"

namespace client::session {

namespace {

// Tells whether a message would disturb the step my figure is showing. With (2, 1) as the oldest
// predicted step, a move of mine to (2, 1) merely confirms it and gives false, while one to (1, 2)
// is a correction and gives true. Without predictions, any move of mine gives true.
bool about_my_pending_step(const Session& s, const protocol::ServerMsg& msg) {
  if (msg.is<protocol::ServerMsg::EnterMap>()) return true;
  auto* moved = msg.get_if<protocol::ServerMsg::PlayerMoved>();
  if (!moved || !s.my_id || moved->player != *s.my_id) return false;
  return s.predicted_steps.empty() || s.predicted_steps.front() != moved->pos;
}

}  // namespace

// Applies what the network brought since the last frame. Messages that would disturb my running
// step go to held_messages, and a later frame releases them once the step is done.
void receive_network(engine::Commands& commands, engine::Res<network::Net> net,
                     engine::Res<sheets::Sheets> sheets,
                     engine::ResMut<engine::Assets> assets,
                     engine::ResMut<Session> session_res,
                     engine::ResMut<editor_plugin::view::ShownMap> shown_res,
                     engine::ResMut<editor_plugin::draft::Draft> draft_res, Figures figures) {
  Session& s = *session_res;
  auto& shown = *shown_res;
  auto& draft = *draft_res;
  auto run = [&](protocol::ServerMsg msg) {
    apply(commands, *net, *sheets, *assets, s, shown, draft, figures, std::move(msg));
  };

  // Held messages are older than anything still in the channel, so they must run before it is
  // drained.
  if (!s.held_messages.empty() && my_step_is_done(s, figures)) {
    // The list is emptied before the loop, so apply sees no held messages and the loop walks a
    // list that nothing else changes.
    auto held = std::exchange(s.held_messages, {});
    for (auto& msg : held) run(std::move(msg));
  }

  for (auto& event : net->drain()) {
    if (auto* closed = std::get_if<network::NetEvent::Closed>(&event.value)) {
      auto& account = s.account;
      // The first end of a connection sets the error, and a second one must not overwrite it.
      if (account.state == account::AccountState::Disconnected) continue;
      // A message stored earlier, such as a rejection, says more than the closing reason. Taking
      // it out here keeps it from showing up again at a later disconnect.
      if (account.pending_message) {
        account.error = std::exchange(account.pending_message, std::nullopt);
      } else {
        account.error = fmt::format("Disconnected: {}", closed->reason);
      }
      account.busy = false;
      account.state = account::AccountState::Disconnected;
      continue;
    }
    auto& batch = std::get<network::NetEvent::Messages>(event.value);
    // Both flags describe a single batch, such as whether my swing came with these hits, so they
    // start afresh for each one.
    s.my_attack = false;
    s.entered_map = false;
    for (auto& msg : batch.messages) {
      // Once one message is held, everything after it is held too, in this batch and in later
      // ones, whatever it is about. Otherwise a later message could overtake an earlier one.
      if (!s.held_messages.empty() ||
          (about_my_pending_step(s, msg) && !my_step_is_done(s, figures))) {
        s.held_messages.push_back(std::move(msg));
      } else {
        run(std::move(msg));
      }
    }
  }
}

void allow_editor(engine::Res<Session> session, engine::Res<editor_plugin::view::ShownMap> shown,
                  engine::ResMut<editor_plugin::tools::Editor> editor_res) {
  const Session& s = *session;
  auto& editor = *editor_res;
  protocol::Role role = s.account.role;
  bool allowed = s.account.state == account::AccountState::Playing && role >= protocol::Role::Mapper;
  // Acts on a change of permission alone, so an editor that the user opened or closed stays that
  // way from frame to frame. A standalone editor is left out.
  if (editor.allowed != allowed && !editor.standalone) {
    editor.allowed = allowed;
    editor.open = allowed ? editor.auto_open : false;
  }
  // Stays empty both when no map is shown and when the shown map has no group.
  std::optional<game_core::ids::GroupId> group;
  if (shown->map) group = shown->map->group;
  std::optional<std::string> reason;
  if (role >= protocol::Role::Mapper && !role.may_edit_map(s.map_groups, group)) {
    reason = group ? "You may not edit this map: its group isn't one of yours. Ask a developer."
                   : "Only developers and admins may edit maps in no group.";
  }
  // Runs every frame, also with no reason, so the editor hears when the map or the role has
  // changed.
  editor.lock(std::move(reason));
}

// The order of sending is fixed as content saves, map edits and then new maps, whatever order they
// were written in within the frame.
void send_edits(engine::MessageReader<editor_plugin::tools::SendEdits> edits,
                engine::MessageReader<editor_plugin::settings::MakeMap> new_maps,
                engine::MessageReader<editor_plugin::item_editor::SaveContent> saves,
                engine::Res<network::Net> net) {
  for (const auto& save : saves.read()) {
    game_core::content_edit::ContentEdit edit;
    // Each alternative converts to a ContentEdit in its own way, so the generic lambda lets the
    // compiler choose the conversion.
    std::visit([&](const auto& v) { edit = game_core::content_edit::ContentEdit(v); }, save.value);
    net->send(protocol::ClientMsg::ContentEdit{std::move(edit)});
  }
  for (const auto& draft : edits.read()) net->send(protocol::ClientMsg::EditMap{draft.edits});
  for (const auto& m : new_maps.read())
    net->send(protocol::ClientMsg::MakeMap{m.name, m.width, m.height});
}

void show_doors(engine::Commands& commands, engine::Res<Session> session,
                engine::ResMut<editor_plugin::view::ShownMap> shown) {
  shown->show_open_doors(commands, session->open_doors);
}

}  // namespace client::session
