#pragma once
// The immediate-mode GUI (Dear ImGui 1.86) attached to the engine.
//
// One GUI context serves the primary window. GuiSettings.auto_create_primary_context (on by
// default) makes it at start-up; when it is off, the context is made for the first entity that
// carries PrimaryGuiContext (the GUI camera of the game). Each frame PreUpdate starts a GUI
// frame (after the window's input was collected; typed text and the wheel come from
// InputEvents), systems in the GuiPass schedule draw through the safe widgets (gui_widgets.hpp)
// and ImGui, and Render finishes the frame and, once a renderer backend is attached, draws it
// over the world. ImGui's own ini file is off; its memory of window places is read and written
// as engine::gui::Memory.

#include <imgui.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/assets.hpp"
#include "engine/gui_memory.hpp"
#include "engine/gui_widgets.hpp"
#include "engine/math.hpp"
#include "engine/system.hpp"
#include "engine/world.hpp"

namespace engine {
class App;
}

namespace engine::gui {

// Text sizes in pixels of the fonts the GUI loads.
struct FontSizes {
  float body = 14;
  float small = 12;
  float heading = 20;
  float title = 48;
  float mono = 20;      // the map name
  float cooldown = 20;  // hotbar cooldowns
  float count = 11;     // stack counts
  float key = 10;       // key labels
  bool operator==(const FontSizes&) const = default;
};

// The four DejaVu faces the GUI loads: the first folder that holds a face's file gives it.
struct FontFiles {
  const char* regular = "DejaVuSans.ttf";
  const char* bold = "DejaVuSans-Bold.ttf";
  const char* mono = "DejaVuSansMono.ttf";
  const char* oblique = "DejaVuSans-Oblique.ttf";
};

// The system's folder of the DejaVu faces.
std::filesystem::path system_font_folder();

// The GUI's global settings, a resource read when the plugin starts.
struct GuiSettings {
  bool auto_create_primary_context = true;
  FontSizes fonts;
  // Searched for the font files in order before the system's folder; empty: the asset
  // folder's "fonts".
  std::vector<std::filesystem::path> font_folders;
  // Used while no window tells the GUI its size.
  Vec2 fallback_screen{1280, 720};
  // Turns the recording layer on in the primary context (for tests).
  bool record = false;
};

// Marker: the entity (a camera) that carries the primary GUI context.
struct PrimaryGuiContext {};

// The loaded fonts; a face whose file is missing is stood in for by the regular face (and that
// by ImGui's default font), so none is null once a context exists.
struct Fonts {
  ImFont* body = nullptr;      // regular
  ImFont* bold = nullptr;      // bold, body size: strong text
  ImFont* small = nullptr;     // regular
  ImFont* heading = nullptr;   // bold
  ImFont* title = nullptr;     // regular
  ImFont* mono = nullptr;      // monospace, the map name's size
  ImFont* mono_body = nullptr; // monospace, body size
  ImFont* oblique = nullptr;   // oblique, body size
  ImFont* cooldown = nullptr;  // bold
  ImFont* count = nullptr;     // bold
  ImFont* key = nullptr;       // regular
};

// The characters the fonts cover: Basic Latin, Latin-1 (· ×), General Punctuation (– …),
// "▾" and the replacement character.
const ImWchar* glyph_ranges();

// What each context keeps beside ImGui's own state (ImGuiIO::UserData points at it).
struct ContextData {
  Fonts fonts;
  Look look;
  Recording recording;
};

// What the GUI wants of this frame's input, taken when the frame started.
struct GuiWants {
  bool pointer = false;
  bool keyboard = false;
};

// The contexts of the GUI, by window; a resource.
class GuiContexts {
 public:
  GuiContexts();
  GuiContexts(GuiContexts&&) noexcept;
  GuiContexts& operator=(GuiContexts&&) noexcept;
  ~GuiContexts();

  // Creates the primary context (fonts loaded from the first of `font_folders` that has each
  // face, else the system's folder; the atlas built; no ini file). Returns the existing one
  // when there is one.
  ImGuiContext* create_primary(const FontSizes& sizes, Entity owner = Entity::null(),
                               const std::vector<std::filesystem::path>& font_folders = {});
  // Null while there is none; the primary context is also made current.
  ImGuiContext* primary() const;
  Entity primary_owner() const;
  void destroy_primary();
  const Fonts& fonts() const;
  // The primary context's look and recording; null without a primary context.
  Look* look() const;
  Recording* recording() const;

  // Draws finished frames with ImGui's OpenGL 3 backend from now on (needs the window's GL
  // context current); false when the backend could not start.
  bool attach_opengl();
  bool has_opengl() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// --- window memory (the context must be current)

// The places, sizes and collapsed states ImGui remembers, live windows included.
Memory memory();
// Replaces ImGui's memory of window places (other options, such as the style, stay). Windows
// that exist already move to their remembered places.
void set_memory(const Memory& memory);
// Forgets every window place: each window takes its first-use place and size again.
void forget_window_places();

// --- engine images in GUI windows

// The part of a texture to show, in UV coordinates.
struct UvRect {
  ImVec2 min{0, 0};
  ImVec2 max{1, 1};
  bool operator==(const UvRect& o) const {
    return min.x == o.min.x && min.y == o.min.y && max.x == o.max.x && max.y == o.max.y;
  }
};

// Cell `index` of an atlas of `columns` × `rows` equal cells, counted row by row from the top
// left. Absent when the grid is empty or the index lies outside it.
std::optional<UvRect> atlas_cell(std::uint32_t columns, std::uint32_t rows, std::uint32_t index);

// A GUI texture id for an engine image; the renderer backend turns it into the image's texture
// when the frame is drawn. A resource.
class GuiImages {
 public:
  ImTextureID add(ImageHandle image);
  // The engine image behind a GUI texture id made by add(); absent for other ids.
  std::optional<ImageHandle> image_of(ImTextureID id) const;

 private:
  std::vector<ImageHandle> images_;
};

// An image of `size` pixels.
void image(ImTextureID texture, ImVec2 size, UvRect uv = {}, ImVec4 tint = {1, 1, 1, 1});
// A framed image button for list slot `slot` (its id comes from the slot, not the texture).
bool image_button(int slot, ImTextureID texture, ImVec2 size, UvRect uv = {});

// --- drag and drop of plain values

template <class T>
bool set_payload(const char* type, const T& value) {
  static_assert(std::is_trivially_copyable_v<T>);
  return ImGui::SetDragDropPayload(type, &value, sizeof value);
}
// The value dropped on the last item this frame, when its type matches.
template <class T>
std::optional<T> accept_payload(const char* type) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::optional<T> out;
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(type); p && p->DataSize == sizeof(T)) {
      T value;
      std::memcpy(&value, p->Data, sizeof value);
      out = value;
    }
    ImGui::EndDragDropTarget();
  }
  return out;
}

// --- run conditions

bool wants_pointer_input(OptRes<GuiWants> wants);
bool wants_keyboard_input(OptRes<GuiWants> wants);

// --- systems and plugin

void attach_primary_context(World& world);
// Feeds the engine's input to the primary context and starts its frame.
void begin_frame(World& world);
// Ends the frame and draws it when a backend is attached.
void end_frame(World& world);

struct GuiPlugin {
  void build(App& app);
};

}  // namespace engine::gui
