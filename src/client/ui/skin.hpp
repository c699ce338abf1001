#pragma once
// The game's GUI theme, "torchlit": warm dark fills, amber strokes, square corners.

#include <imgui.h>

#include "engine/gui.hpp"
#include "engine/system.hpp"

namespace client::skin {

// Writes the theme into ImGui's style and into the helpers' look (what the style has no
// place for: stroke and text colours per widget state, selection, links, the shadow).
void torchlit(ImGuiStyle& style, engine::gui::Look& look);

// Applies the theme once, in the first frame that has a primary GUI context; fails without one.
engine::Outcome apply(engine::OptRes<engine::gui::GuiContexts> contexts, engine::Local<bool> applied);

}  // namespace client::skin
