/*
 * Restores the window layout at start and writes it back as it changes. Layout::load parses the
 * saved text and opening_window turns its window entry into the size to open with. The per-frame
 * keep hands the saved GUI memory over once, applies a reset, and at intervals compares fresh
 * layout text with the last one, writing on a difference. The engine-facing keep gathers ImGui and
 * engine state into plain structs, calls the plain keep and applies what its Kept result reports.
 */
#include "client/shell/layout.hpp"

#include <imgui.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/shell/log_file.hpp"
#include "client/shell/player_file.hpp"
#include "codec/codec.hpp"

namespace client::layout {

namespace {
spdlog::logger& log() { return log_file::logger("client::layout"); }
}  // namespace


namespace fs = std::filesystem;

namespace {

// A saved size that is not finite or absurdly large is not a window entry: it cannot be turned
// into a window size.
bool usable(const SavedWindow& w) {
  return std::isfinite(w.width) && std::isfinite(w.height) && std::fabs(w.width) <= kAbsurdSide &&
         std::fabs(w.height) <= kAbsurdSide;
}

// The override wins; a zero, negative or non-finite factor becomes 1, because callers divide by
// the result.
float effective_scale(const PrimaryWindow& w) {
  const float factor = w.scale_factor_override.value_or(w.scale_factor);
  return std::isfinite(factor) && factor > 0 ? factor : 1.0f;
}

// Clamping comes before the cast because converting a negative or too large float to an unsigned
// integer is undefined. The cap is 16384 * 16 = 262144 pixels.
std::uint32_t whole_pixels(float value) {
  return static_cast<std::uint32_t>(std::clamp(value, 0.0f, kMaxSide * 16));
}

}  // namespace

Layout Layout::load(const std::optional<fs::path>& settings_folder) {
  Layout layout;
  if (!settings_folder) return layout;
  // The path is set before reading, so a missing or empty file still leaves keep a place to write
  // to.
  layout.path = *settings_folder / "layout.ron";
  auto text = player_file::read_text(*layout.path);
  if (!text || text->empty()) return layout;
  auto saved = notation::read<Saved>(*text);
  if (!saved) {
    log().warn("couldn't read the saved window layout ({}); using the default one",
                 saved.error().text());
  } else {
    layout.restore = std::move(saved->panels);
    if (saved->window && usable(*saved->window)) layout.window = saved->window;
  }
  // Kept even when parsing failed: keep writes only once its own text differs from this.
  layout.last_text = std::move(*text);
  return layout;
}

codec::Result<std::string, notation::Error> layout_text(const std::optional<SavedWindow>& window,
                                                        const engine::gui::Memory& panels) {
  // The record and the option around the memory are two levels of nesting.
  auto window_text = notation::write(window, notation::kNestingLimit - 1);
  if (!window_text) return codec::fail(std::move(window_text).error());
  auto panels_text = notation::write(panels, notation::kNestingLimit - 2);
  if (!panels_text) return codec::fail(std::move(panels_text).error());
  return "(window:" + *window_text + ",panels:Some(" + *panels_text + "))";
}

Kept keep(Layout& layout, const Frame& frame, PrimaryWindow* window, engine::gui::Memory& memory) {
  Kept kept;
  if (layout.restore) {
    memory = std::move(*layout.restore);
    layout.restore.reset();
    kept.memory_replaced = true;
  }
  // Runs after the restore, so a reset in the same frame also clears the memory just restored.
  if (layout.reset) {
    layout.reset = false;
    memory.windows.clear();
    kept.memory_replaced = true;
    kept.places_forgotten = true;
    layout.window.reset();
    if (window) {
      const float factor = effective_scale(*window);
      window->physical_width = whole_pixels(kDefaultWidth * factor);
      window->physical_height = whole_pixels(kDefaultHeight * factor);
      kept.window_resized = true;
    }
  }
  if (frame.elapsed - layout.checked_at < kCheckEvery) return kept;
  if (frame.pointer_held) return kept;  // never save a window midway through a drag
  // Reached only with no button held, so a check put off by a drag happens on the first frame
  // after release.
  layout.checked_at = frame.elapsed;

  // In fullscreen the last windowed entry stays as it was, so that size is what gets saved.
  if (window && !window->fullscreen) {
    const float factor = effective_scale(*window);
    std::optional<ScreenPoint> at = window->position;
    // A window without an explicit position keeps the saved one instead of erasing it.
    if (!at && layout.window) at = layout.window->at;
    layout.window = SavedWindow{static_cast<float>(window->physical_width) / factor,
                                static_cast<float>(window->physical_height) / factor, at};
  }

  auto text = layout_text(layout.window, memory);
  if (!text) {
    log().warn("couldn't save the window layout: {}", text.error().text());
    return kept;
  }
  if (*text == layout.last_text) return kept;
  if (layout.path) {
    if (const auto error = player_file::write_whole(*layout.path, *text)) {
      log().warn("couldn't save the window layout in {}: {}", layout.path->string(), error.message());
    } else {
      kept.written = true;
    }
  }
  // A failed write gets here as well, so the same text is not tried again until the layout
  // changes.
  layout.last_text = std::move(*text);
  return kept;
}

OpeningWindow opening_window(const std::optional<SavedWindow>& saved) {
  OpeningWindow opening;
  if (!saved || !usable(*saved)) return opening;
  auto side = [](float value, float minimum) {
    return static_cast<std::uint32_t>(std::round(std::clamp(value, minimum, kMaxSide)));
  };
  // 800 is the floor and 16384 the cap: a saved width of -50 opens at 800 and one of 20000 at
  // 16384.
  opening.width = side(saved->width, kMinWidth);
  opening.height = side(saved->height, kMinHeight);
  opening.at = saved->at;
  return opening;
}

void keep(engine::ResMut<Layout> layout, engine::OptRes<engine::Time> time,
          engine::OptResMut<engine::PrimaryWindow> primary, engine::Res<engine::gui::GuiContexts> contexts,
          engine::Local<KeepState> state) {
  ImGuiContext* context = contexts->primary();
  if (!context) return;
  ImGui::SetCurrentContext(context);
  const ImGuiIO& io = ImGui::GetIO();
  Frame frame;
  // Without a clock elapsed stays 0, the interval test never passes and nothing is saved.
  frame.elapsed = time ? time->elapsed() : 0;
  frame.pointer_held = std::any_of(std::begin(io.MouseDown), std::end(io.MouseDown), [](bool down) { return down; });

  // Read without marking the window changed; only a reset writes to it.
  const engine::PrimaryWindow* seen = primary ? &*std::as_const(primary) : nullptr;
  std::optional<PrimaryWindow> window;
  if (seen && !seen->headless) {
    if (!state->opened_at) state->opened_at = seen->position;
    PrimaryWindow& w = window.emplace();
    w.scale_factor = seen->scale_factor;
    w.physical_width = static_cast<std::uint32_t>(std::lround(seen->logical_size.x * seen->scale_factor));
    w.physical_height = static_cast<std::uint32_t>(std::lround(seen->logical_size.y * seen->scale_factor));
    const bool saved_at = layout->window && layout->window->at;
    // A position counts as explicit if one was saved or the window has moved from where it first
    // showed; otherwise the system's own placement is not saved.
    if (saved_at || seen->position != *state->opened_at) {
      w.position = ScreenPoint{seen->position.x, seen->position.y};
    }
    w.fullscreen = seen->mode == engine::WindowMode::BorderlessFullscreen;
  }

  engine::gui::Memory memory = engine::gui::memory();
  const Kept kept = keep(*layout, frame, window ? &*window : nullptr, memory);
  if (kept.places_forgotten) engine::gui::forget_window_places();
  if (kept.memory_replaced) engine::gui::set_memory(memory);
  if (kept.window_resized) {
    // The engine sizes its window in logical units; its position stays.
    const float factor = effective_scale(*window);
    primary->resize_to = engine::Vec2{float(window->physical_width) / factor, float(window->physical_height) / factor};
  }
}

}  // namespace client::layout
