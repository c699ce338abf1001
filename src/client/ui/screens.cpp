#include "client/ui/screens.hpp"

namespace client::screens {

// The title area, the account screens and the update prompt are not drawn yet.
void title_screen() {}
void draw(session::Session&, const network::Net&, const updater::Updater&) {}
void updating(updater::Updater&) {}

}  // namespace client::screens
