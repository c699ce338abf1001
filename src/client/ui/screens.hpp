#pragma once
// The out-of-game screens: the title area, the account window's content (log-in, account,
// character list, new character, disconnected) and the update prompt. Drawn by the panels
// while the player is not in the game.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace client::network {
class Net;
}
namespace client::session {
class Session;
}
namespace client::account {
struct Account;
}
namespace client::updater {
struct Status;
struct Updater;
}  // namespace client::updater
namespace engine::gui {
struct UvRect;
}

namespace client::screens {

// Byte caps of the account fields: far above any real name or password, and low enough that
// every message built from full fields fits one frame.
inline constexpr std::size_t kNameCap = 4096;
inline constexpr std::size_t kPasswordCap = 65536;

// The texture rectangle of a look's figure picture (facing down, standing) in the figure sheet;
// none for a look beyond the sheet.
std::optional<engine::gui::UvRect> figure_cell(std::uint16_t look);

// The game's title over the account window.
void title_screen();
// The content of the account window, which follows the account's state. `figures` is the
// figure sheet's GUI texture once registered; `enter` tells that Enter was pressed this frame.
void draw(session::Session& session, const network::Net& net, std::optional<ImTextureID> figures,
          const updater::Status& status, bool enter);
// The "Updating" window's content while a release downloads or waits to be installed.
void updating(updater::Updater& updater);

// The parts of draw.
void log_in(account::Account& account, const network::Net& net, bool enter);
void characters(account::Account& account, const network::Net& net, std::optional<ImTextureID> figures);
void new_character(account::Account& account, const network::Net& net, std::optional<ImTextureID> figures);

}  // namespace client::screens
