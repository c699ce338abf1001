#pragma once
// The window layout keeper: the program window's size and place and the GUI's memory of its
// windows, kept in layout.ron in the settings folder.
//
// The engine's GUI-pass system runs `keep` once per frame when exactly one primary GUI context
// exists: it hands over the frame clock, whether a pointer button is down in the GUI's input,
// the primary window (when exactly one exists) and the GUI memory; afterwards it applies what
// the returned `Kept` says to the GUI and to the window.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "codec/result.hpp"
#include "engine/gui.hpp"
#include "engine/gui_memory.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/window_plugin.hpp"
#include "notation/notation.hpp"

template <>
struct notation::Record<engine::gui::WindowPlace> {
  static constexpr std::string_view name = "WindowPlace";
  static constexpr std::string_view fields = "name, x, y, width, height, collapsed";
  static auto tie(engine::gui::WindowPlace& w) {
    return std::tie(w.name, w.x, w.y, w.width, w.height, w.collapsed);
  }
  static auto tie(const engine::gui::WindowPlace& w) {
    return std::tie(w.name, w.x, w.y, w.width, w.height, w.collapsed);
  }
};

template <>
struct notation::Record<engine::gui::Memory> {
  static constexpr std::string_view name = "Memory";
  static constexpr std::string_view fields = "windows";
  static auto tie(engine::gui::Memory& m) { return std::tie(m.windows); }
  static auto tie(const engine::gui::Memory& m) { return std::tie(m.windows); }
};

namespace client::layout {

using ScreenPoint = std::pair<std::int32_t, std::int32_t>;

// The window entry, in logical pixels.
struct SavedWindow {
  float width = 0;
  float height = 0;
  std::optional<ScreenPoint> at;  // when the window had an explicit position
  NOTATION_RECORD(SavedWindow, width, height, at)
  bool operator==(const SavedWindow&) const = default;
};

// The record read from layout.ron.
struct Saved {
  std::optional<SavedWindow> window;
  std::optional<engine::gui::Memory> panels;
  NOTATION_RECORD(Saved, window, panels)
  bool operator==(const Saved&) const = default;
};

inline constexpr double kCheckEvery = 2.0;  // seconds of the frame clock between save checks
inline constexpr float kDefaultWidth = 1108;
inline constexpr float kDefaultHeight = 686;
inline constexpr float kMinWidth = 800;
inline constexpr float kMinHeight = 600;
inline constexpr float kMaxSide = 16384;       // a larger saved side is capped at this
inline constexpr float kAbsurdSide = 1000000;  // a saved side beyond this is no entry at all

struct Layout {
  std::optional<engine::gui::Memory> restore;  // handed to the GUI once, then empty
  std::string last_text;                       // last read from or produced for layout.ron
  std::optional<std::filesystem::path> path;   // none without a settings folder
  double checked_at = 0;                       // frame-clock seconds of the last save check
  std::optional<SavedWindow> window;
  bool reset = false;  // set by "Reset window positions"

  // Reads layout.ron from the settings folder; never fails (a broken file is a warning).
  static Layout load(const std::optional<std::filesystem::path>& settings_folder);
};

// The compact text of layout.ron: the window entry and the GUI memory (always present).
codec::Result<std::string, notation::Error> layout_text(const std::optional<SavedWindow>& window,
                                                        const engine::gui::Memory& panels);

// The primary window as the keeper sees it.
struct PrimaryWindow {
  std::uint32_t physical_width = 0;
  std::uint32_t physical_height = 0;
  float scale_factor = 1;                      // the window's own
  std::optional<float> scale_factor_override;  // wins over the window's own when set
  std::optional<ScreenPoint> position;         // none when placed by the system or centred
  bool fullscreen = false;
};

struct Frame {
  double elapsed = 0;         // the frame clock's elapsed seconds
  bool pointer_held = false;  // any pointer button down in the GUI's input this frame
};

struct Kept {
  bool memory_replaced = false;   // give `memory` to the GUI, keeping the GUI's own options
  bool places_forgotten = false;  // the GUI should also move its open windows to their defaults
  bool window_resized = false;   // the window's physical size was set
  bool written = false;          // layout.ron was written
};

// One frame of the keeper. `window` is null unless exactly one primary window exists.
Kept keep(Layout& layout, const Frame& frame, PrimaryWindow* window, engine::gui::Memory& memory);

// The size and place the primary window opens with.
struct OpeningWindow {
  std::uint32_t width = 1108;
  std::uint32_t height = 686;
  std::optional<ScreenPoint> at;  // none: the window system's automatic placement
  bool operator==(const OpeningWindow&) const = default;
};
OpeningWindow opening_window(const std::optional<SavedWindow>& saved);

// Where the window first showed; a window still there was placed by the window system.
struct KeepState {
  std::optional<engine::WindowPosition> opened_at;
};

// The keeper as a GUI-pass system over the primary GUI context and the primary window; a size it
// sets is asked of the window, which takes it after the frame.
void keep(engine::ResMut<Layout> layout, engine::OptRes<engine::Time> time,
          engine::OptResMut<engine::PrimaryWindow> primary, engine::Res<engine::gui::GuiContexts> contexts,
          engine::Local<KeepState> state);

}  // namespace client::layout
