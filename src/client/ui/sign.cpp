/*
 * Shows the session's open sign in a window until the player closes it or leaves the position
 * where it was first shown.
 */
#include "client/ui/sign.hpp"

#include "client/session/session.hpp"
#include "client/ui/ui.hpp"
#include "engine/gui_widgets.hpp"

namespace client::sign {

void window(session::Session& session, const std::optional<Position>& position) {
  if (!session.sign) return;
  OpenSign& sign = *session.sign;
  if (!sign.read_at) sign.read_at = position;
  // While no position is known the sign stays open; the first known one becomes the place to
  // compare with.
  if (sign.read_at && position && *sign.read_at != *position) {
    session.sign.reset();
    return;
  }
  bool open = true;
  ImGui::SetNextWindowSizeConstraints({280, 0}, {280, FLT_MAX});
  if (ui::Window w{sign.title, "sign", &open, ui::first_at(116, 80),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse}) {
    engine::gui::TextLook look;
    look.wrap = true;
    engine::gui::text(sign.text, look);
  }
  if (!open) session.sign.reset();
}

}  // namespace client::sign
