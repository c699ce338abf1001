#pragma once
// The game UI's shared helpers (windows, areas, buttons, texts, bars, scroll areas, grids) and
// the GUI pass of the game: the panel toggles and the panels, drawn in a fixed order.
//
// Every window draws through these helpers and the engine's safe widgets, so server texts are
// never formats or ids and every window is recorded for the tests.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/commands.hpp"
#include "engine/gui.hpp"
#include "engine/input.hpp"
#include "engine/query.hpp"
#include "engine/system.hpp"

namespace engine {
struct PrimaryWindow;
}
namespace protocol {
struct ClientMsg;
}
namespace game_core::map {
struct Map;
}
namespace editor_plugin::view {
struct ShownMap;
}
namespace editor_plugin::tools {
struct Editor;
}
namespace client::network {
class Net;
}
namespace client::session {
class Session;
}
namespace client::sheets {
struct Sheets;
}
namespace client::keys {
struct KeyBindings;
}
namespace client::layout {
struct Layout;
}
namespace client::updater {
struct Updater;
}
namespace client::characters {
struct Character;
struct Me;
}  // namespace client::characters

namespace client::dragging {
// What the "How many?" window does with the amount: "Drop", "Deposit", "Withdraw", "Offer".
enum class AmountVerb : std::uint8_t { Drop, Deposit, Withdraw, Offer };
}  // namespace client::dragging

namespace client::ui {

using dragging::AmountVerb;

// The open "How many?" window.
struct AmountPrompt {
  std::string text;  // as typed; starts as `max` in decimal
  AmountVerb verb = AmountVerb::Drop;
  std::uint16_t slot = 0;  // the bag slot (the bank slot for Withdraw)
  std::uint32_t max = 0;
  bool focused = false;  // the field took focus and selected its text
  // The item asked about: when another item (or none) shows in the slot, the prompt closes.
  std::string name;
  std::uint16_t picture = 0;
};

// The amber of window titles.
inline constexpr ImU32 kTitle = IM_COL32(232, 163, 61, 255);

inline ImU32 colour(const std::array<std::uint8_t, 3>& rgb) { return IM_COL32(rgb[0], rgb[1], rgb[2], 255); }

// Where a window shows first: the window's point at `pivot` ((0, 0) its top left, (0.5, 0.5)
// its centre) lies at `at`. An anchored window stays there.
struct Place {
  ImVec2 at{0, 0};
  ImVec2 pivot{0, 0};
  bool anchored = false;
};
Place first_at(float x, float y);
// The screen's centre, or its top centre `y` points down.
Place centre(bool anchored = false);
Place top_centre(float y, bool anchored = false);

// A game window with the amber title under a fixed id, ended when it goes out of scope; its
// content is drawn while it is shown (`if (ui::Window w{...})`).
class Window {
 public:
  Window(std::string_view title, std::string_view id, bool* open, Place first, ImGuiWindowFlags flags = 0);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  explicit operator bool() const { return shown_; }

 private:
  bool shown_ = false;
};

// A fixed area: no title, stroke or movement, never brought in front of the windows; its point
// at `pivot` lies at `at`; filled when `fill` is given, its content `margin` points inside; as
// large as its content without a size. Ended when it goes out of scope.
class Area {
 public:
  Area(std::string_view id, ImVec2 at, std::optional<ImVec2> size, std::optional<ImU32> fill, float margin = 0,
       ImVec2 pivot = {0, 0});
  ~Area();
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;
};

// Texts: weak (faded), strong (bold), heading (large bold), monospace.
void weak(std::string_view s);
void strong(std::string_view s);
void heading(std::string_view s);
void mono(std::string_view s);
// `s` in `font` at `size`, painted in `outline` once offset by one point in each of the eight
// directions, then in `colour` at `origin`.
void outlined(ImDrawList* list, ImFont* font, float size, ImVec2 origin, std::string_view s, ImU32 colour,
              ImU32 outline);

// A button drawn selected while `selected`.
bool selected_button(std::string_view label, bool selected, std::string_view tip = {}, ImVec2 size = {0, 0});
// A button drawn as a link.
bool link(std::string_view label);

// Lays items out left to right, starting a new line when the next one would pass the right edge.
class WrapRow {
 public:
  // Up to the window's right edge, or up to `width` from where the row starts.
  explicit WrapRow(std::optional<float> width = std::nullopt);
  // Call before each item of the given width.
  void next(float width);

 private:
  float right_ = 0;
  bool first_ = true;
};

// A vertical scroll area `height` high, or, when shrinking, as high as its content up to that.
class ScrollArea {
 public:
  ScrollArea(std::string_view id, float height, bool shrink = false);
  ~ScrollArea();
  ScrollArea(const ScrollArea&) = delete;
  ScrollArea& operator=(const ScrollArea&) = delete;

 private:
  ImGuiID key_ = 0;
  bool shrink_ = false;
};

// A grid of `columns` under a fixed id with `spacing` between cells, rows striped with the
// faint background. Cells are filled with row() and cell().
class Grid {
 public:
  Grid(std::string_view id, int columns, ImVec2 spacing, bool striped = true);
  ~Grid();
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;
  explicit operator bool() const { return open_; }
  void row();
  void cell();

 private:
  bool open_ = false;
};

// A labelled bar: "{label} {value} / {max}", filled to value / max (a max of 0 counts as 1).
void bar(std::string_view label, std::uint32_t value, std::uint32_t max, const std::array<std::uint8_t, 3>& fill);

// Sends a message that fits one frame; one that does not is dropped with a warning. Gives
// whether it was sent.
bool send(const network::Net& net, protocol::ClientMsg msg);

// Takes the shop out of the session; when one was open, tells the server.
void close_shop(session::Session& session, const network::Net& net);

// The guild and party windows. Rank and party commands travel as chat commands; names go
// between double quotation marks as one argument.
void guild_panel(session::Session& session, const network::Net& net);
void name_guild_panel(session::Session& session, const network::Net& net);
void guild_invite_panel(session::Session& session, const network::Net& net);
void party_panel(const session::Session& session, const network::Net& net);
void party_invite_panel(session::Session& session, const network::Net& net);

// The GUI pass of the game, chained in this order after the theme and the layout keeper.
using MeFigures = engine::Query<const characters::Character, engine::With<characters::Me>>;

// Keyboard shortcuts: Escape, the hotbar keys and the window keys, on their press.
engine::Outcome toggle_panels(engine::OptRes<engine::gui::GuiContexts> contexts, engine::Res<network::Net> net,
                              engine::Res<engine::Keyboard> keyboard, engine::Res<keys::KeyBindings> bindings,
                              engine::Res<editor_plugin::tools::Editor> editor,
                              engine::ResMut<session::Session> session);

// The textures of the figure and item sheets, registered with the GUI on the first run.
struct Textures {
  std::optional<std::pair<ImTextureID, ImTextureID>> figures_and_items;
};

// Every game window and screen, in a fixed order that follows the session's state.
engine::Outcome panels(engine::OptRes<engine::gui::GuiContexts> contexts, engine::Res<network::Net> net,
                       engine::ResMut<session::Session> session,
                       engine::Res<editor_plugin::view::ShownMap> shown, engine::Res<sheets::Sheets> sheets,
                       engine::ResMut<keys::KeyBindings> bindings, engine::ResMut<layout::Layout> layout,
                       engine::ResMut<updater::Updater> updater, engine::ResMut<engine::gui::GuiImages> images,
                       engine::OptRes<engine::PrimaryWindow> window, engine::Res<engine::Keyboard> keyboard,
                       engine::Local<Textures> textures, MeFigures me, engine::Commands& commands);

}  // namespace client::ui
