// The game's GUI chain, compiled apart from the rest of the assembly: its systems' parameter
// lists are long, and building them is a good part of a unit's compile time.

#include "client/assembly.hpp"

#include "client/session/network.hpp"
#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/layout.hpp"
#include "client/shell/updater.hpp"
#include "client/ui/skin.hpp"
#include "client/ui/ui.hpp"
#include "client/world/characters.hpp"
#include "editor_plugin/tools.hpp"
#include "editor_plugin/view.hpp"
#include "engine/system.hpp"
#include "engine/window_plugin.hpp"

namespace client::assembly {

engine::SystemConfigs gui_chain() {
  using KeepSystem = void (*)(engine::ResMut<layout::Layout>, engine::OptRes<engine::Time>,
                              engine::OptResMut<engine::PrimaryWindow>, engine::Res<engine::gui::GuiContexts>,
                              engine::Local<layout::KeepState>);
  return engine::chain(skin::apply, static_cast<KeepSystem>(layout::keep), ui::toggle_panels, ui::panels);
}

}  // namespace client::assembly
