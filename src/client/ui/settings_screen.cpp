/*
 * Draws the settings window anew in each frame: a row of tabs, then the body of the selected one,
 * with a user's change written straight into the session's settings or the key bindings. Sound,
 * display and trade choices are saved here at once, while a click on a key button only marks the
 * action that waits for a key. The fullscreen checkbox changes just the setting; a separate system
 * compares it with the primary window and carries it over.
 */
#include "client/ui/settings_screen.hpp"

#include <array>
#include <string>
#include <utility>

#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/ui/ui.hpp"
#include "engine/window_plugin.hpp"

namespace client::settings_screen {

namespace gui = engine::gui;

namespace {

// The order must match the enumerators of Tab, because window() casts the index to a tab: index 1
// is both "Keys" and Tab::Keys.
constexpr std::array<const char*, 4> kTabs = {"Sound", "Keys", "Display", "Game"};

constexpr std::array<const char*, 8> kActionLabels = {
    "Attack",          "Interact (pick up, talk)",     "Inventory",   "Character panel",
    "Trade with the player in front", "Spell book", "Staff panel (mappers and up)", "Guild window",
};

// Positions past the named actions are hotbar slots counted from 1: position 8 gives "Hotbar slot
// 1" and position 19 gives "Hotbar slot 12".
std::string row_label(std::size_t position) {
  if (position < kActionLabels.size()) return kActionLabels[position];
  return "Hotbar slot " + std::to_string(position - kActionLabels.size() + 1);
}

// A volume slider; gives whether the change counts (the drag stopped, or a click or typed value).
bool volume(std::string_view label, std::string_view id, std::uint8_t& value) {
  ImGui::AlignTextToFramePadding();
  gui::text(label);
  ImGui::SameLine(80);
  int v = value;
  const gui::Slide slide = gui::slider(id, v, 0, 100, "%", 200);
  // Written back in every frame, so a drag takes effect while it is still going on and before
  // anything is saved.
  value = std::uint8_t(v);
  return slide.released || (slide.changed && !slide.dragging);
}

void sound(settings::Settings& settings) {
  // Both sliders are drawn before their results are joined; with the calls inside the || the
  // Effects row would vanish in a frame where Music counts.
  const bool music = volume("Music", "music", settings.music_volume);
  const bool effects = volume("Effects", "effects", settings.effects_volume);
  if (music || effects) settings.save();
}

void display(settings::Settings& settings, bool& reset_layout) {
  if (gui::checkbox("Fullscreen", settings.fullscreen)) settings.save();
  ui::weak("The map is always drawn at its true size; a bigger window shows more chat.");
  ImGui::Separator();
  if (gui::button("Reset window positions")) reset_layout = true;
  ui::weak("The client remembers where you put its windows and its own size.");
}

void game(settings::Settings& settings) {
  const bool changed = gui::checkbox("Decline trade requests", settings.decline_trades);
  gui::tip("Turn down every trade request without showing it.");
  if (changed) settings.save();
}

}  // namespace

void keys(keys::KeyBindings& bindings) {
  if (ui::Grid grid{"keys", 2, {12, 2}}) {
    for (std::size_t i = 0; i < keys::kActionCount; ++i) {
      const keys::Action action = keys::Action::at(i);
      grid.row();
      grid.cell();
      ImGui::AlignTextToFramePadding();
      gui::text(row_label(i));
      grid.cell();
      const bool waiting = bindings.waiting_for == action;
      gui::ButtonLook look;
      look.size = {110, 0};
      // The row index is the button's id, so it stays the same button while its text changes from
      // the key's name to the prompt.
      if (gui::button(int(i), waiting ? std::string_view("Press a key…") : bindings.key(action).name, look))
        bindings.waiting_for = action;
    }
  }
  ui::weak("Click a key, then press the new one (Escape cancels).");
  ui::weak("Fixed: WASD / arrows move, Shift runs, Enter chats.");
}

void window(session::Session& session, keys::KeyBindings& bindings, bool& reset_layout) {
  // A capture never outlives the window, however it was closed.
  if (!session.settings_open) {
    bindings.waiting_for.reset();
    return;
  }
  bool open = true;
  if (ui::Window w{"Settings", "settings", &open, ui::centre(true),
                   ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize}) {
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
      if (i > 0) ImGui::SameLine();
      if (ui::selected_button(kTabs[i], session.settings_tab == Tab(i))) session.settings_tab = Tab(i);
    }
    ImGui::Separator();
    switch (session.settings_tab) {
      case Tab::Sound: sound(session.settings); break;
      case Tab::Keys: keys(bindings); break;
      case Tab::Display: display(session.settings, reset_layout); break;
      case Tab::Game: game(session.settings); break;
    }
  }
  session.settings_open = open;
  // Tested after the drawing, so closing the window or picking another tab ends the capture in
  // that same frame.
  if (!open || session.settings_tab != Tab::Keys) bindings.waiting_for.reset();
}

bool has_primary_window(engine::OptRes<engine::PrimaryWindow> window) { return bool(window); }

void apply_display(engine::Res<session::Session> session, engine::ResMut<engine::PrimaryWindow> window) {
  const engine::WindowMode wanted =
      session->settings.fullscreen ? engine::WindowMode::BorderlessFullscreen : engine::WindowMode::Windowed;
  // Read through the shared view: only a write marks the window changed.
  if (std::as_const(window)->mode != wanted) window->mode = wanted;
}

}  // namespace client::settings_screen
