#pragma once
// The out-of-game screens: the title area, the account window's content (log-in, account,
// character list, new character, disconnected) and the update prompt. Drawn by the panels
// while the player is not in the game.

namespace client::network {
class Net;
}
namespace client::session {
class Session;
}
namespace client::updater {
struct Updater;
}

namespace client::screens {

// The game's title over the account window.
void title_screen();
// The content of the account window, which follows the account's state.
void draw(session::Session& session, const network::Net& net, const updater::Updater& updater);
// The "Updating" window while a release downloads or waits to be installed.
void updating(updater::Updater& updater);

}  // namespace client::screens
