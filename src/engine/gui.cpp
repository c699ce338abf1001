/*
 * Runs one Dear ImGui context inside the engine's frame loop. Each frame begin_frame first sees to
 * the context, then copies window size, time and input into ImGuiIO and opens the ImGui frame;
 * end_frame closes it, swaps tagged image ids for GL textures and draws through the OpenGL backend
 * if that is attached. The context, its fonts and the backend flag live in GuiContexts::State, and
 * GuiContexts::primary() makes the context current, so code that calls ImGui goes through it
 * first. The window memory functions translate between ImGui's ini text and the engine's Memory
 * and rely on that current context.
 */
#include "engine/gui.hpp"

#include <backends/imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <spdlog/spdlog.h>

#include "engine/app.hpp"
#include "engine/camera.hpp"
#include "engine/input.hpp"
#include "engine/text.hpp"
#include "engine/time.hpp"
#include "engine/window_plugin.hpp"

namespace engine::gui {

namespace {

// GUI ids of engine images carry this tag above any pointer-sized GL texture name.
constexpr std::uintptr_t image_tag = std::uintptr_t(1) << (sizeof(std::uintptr_t) * 8 - 2);

// The face's file in the first folder that has it.
std::optional<std::filesystem::path> find_face(const std::vector<std::filesystem::path>& folders, const char* file) {
  // The overload with an error code makes a folder that is missing or unreadable count as not
  // having the file, instead of throwing, so the search goes on to the next one.
  std::error_code ec;
  for (const auto& folder : folders)
    if (std::filesystem::is_regular_file(folder / file, ec)) return folder / file;
  return std::nullopt;
}

ImFont* add_font(ImGuiIO& io, const std::optional<std::filesystem::path>& file, float size) {
  if (!file) return nullptr;
  ImFontConfig config;
  config.OversampleH = 2;
  config.OversampleV = 1;
  return io.Fonts->AddFontFromFileTTF(file->string().c_str(), size, &config, glyph_ranges());
}

void map_keys(ImGuiIO& io) {
  struct Pair {
    ImGuiKey_ imgui;
    Key key;
  };
  // KeyMap holds indices into KeysDown, and begin_frame sets KeysDown by the same Key values, so
  // the two must keep using one numbering. The letters are those of ImGui's text shortcuts: select
  // all, copy, paste, cut, redo and undo.
  const Pair pairs[] = {
      {ImGuiKey_Tab, Key::Tab},           {ImGuiKey_LeftArrow, Key::Left},
      {ImGuiKey_RightArrow, Key::Right},  {ImGuiKey_UpArrow, Key::Up},
      {ImGuiKey_DownArrow, Key::Down},    {ImGuiKey_PageUp, Key::PageUp},
      {ImGuiKey_PageDown, Key::PageDown}, {ImGuiKey_Home, Key::Home},
      {ImGuiKey_End, Key::End},           {ImGuiKey_Insert, Key::Insert},
      {ImGuiKey_Delete, Key::Delete},     {ImGuiKey_Backspace, Key::Backspace},
      {ImGuiKey_Space, Key::Space},       {ImGuiKey_Enter, Key::Enter},
      {ImGuiKey_Escape, Key::Escape},     {ImGuiKey_KeyPadEnter, Key::KpEnter},
      {ImGuiKey_A, Key::A},               {ImGuiKey_C, Key::C},
      {ImGuiKey_V, Key::V},               {ImGuiKey_X, Key::X},
      {ImGuiKey_Y, Key::Y},               {ImGuiKey_Z, Key::Z},
  };
  for (Pair p : pairs) io.KeyMap[p.imgui] = int(p.key);
}

// The part of a window name that identifies it: what follows "###", else the whole name.
std::string id_part(std::string_view name) {
  // "Bag (3)###bag" gives "bag", and plain "bag" gives "bag" too, so a title that changes keeps
  // one remembered place.
  auto at = name.find("###");
  return std::string(at == std::string_view::npos ? name : name.substr(at + 3));
}

// Each window holds an offset into SettingsWindows. Once that store is emptied the offsets point
// at nothing, so they go back to -1, which makes ImGui look the entry up by id or make a new one.
void drop_window_settings() {
  ImGuiContext& g = *GImGui;
  g.SettingsWindows.clear();
  for (ImGuiWindow* w : g.Windows) w->SettingsOffset = -1;
}

}  // namespace

std::filesystem::path system_font_folder() { return default_font_path().parent_path(); }

const ImWchar* glyph_ranges() {
  // Pairs of first and last character, ended by a zero. Static because ImGui keeps the pointer
  // rather than a copy.
  static const ImWchar ranges[] = {
      0x0020, 0x00FF,  // Basic Latin and Latin-1 Supplement
      0x2000, 0x206F,  // General Punctuation
      0x25BE, 0x25BE,  // the small down triangle of choices
      0xFFFD, 0xFFFD,  // replacement character
      0,
  };
  return ranges;
}

// --- contexts

struct GuiContexts::State {
  ImGuiContext* primary = nullptr;
  Entity owner;
  ContextData data;
  bool opengl = false;

  ~State() { destroy(); }
  // The order matters: the backend's shutdown works on the current context, so that is set first
  // and the context is destroyed last. The data is reset because its font pointers belong to the
  // atlas that went with the context. A second call does nothing, so the destructor may follow an
  // explicit destroy.
  void destroy() {
    if (!primary) return;
    ImGui::SetCurrentContext(primary);
    if (opengl) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(primary);
    primary = nullptr;
    opengl = false;
    data = {};
    owner = {};
  }
};

GuiContexts::GuiContexts() : state_(std::make_unique<State>()) {}
// A move hands over the State itself, which stays at its address, so ImGuiIO::UserData still
// points at the right ContextData. These members are defaulted here, where State is a complete
// type.
GuiContexts::GuiContexts(GuiContexts&&) noexcept = default;
GuiContexts& GuiContexts::operator=(GuiContexts&&) noexcept = default;
GuiContexts::~GuiContexts() = default;

ImGuiContext* GuiContexts::create_primary(const FontSizes& sizes, Entity owner,
                                          const std::vector<std::filesystem::path>& font_folders) {
  // With a context already there the sizes, owner and folders of this call are ignored; changing
  // them takes destroy_primary() first.
  if (state_->primary) return primary();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.UserData = &state_->data;
  // A draw list may pass 65536 vertices (a long outside text): ImGui then splits it by vertex
  // offset, which the OpenGL 3 backend draws, instead of stopping on an assertion.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  map_keys(io);

  // The system's folder goes last, so a face in one of the given folders wins over it.
  std::vector<std::filesystem::path> folders = font_folders;
  folders.push_back(system_font_folder());
  const FontFiles files;
  const auto regular = find_face(folders, files.regular);
  const auto bold = find_face(folders, files.bold);
  const auto mono = find_face(folders, files.mono);
  const auto oblique = find_face(folders, files.oblique);
  Fonts& f = state_->data.fonts;
  f.body = add_font(io, regular, sizes.body);
  if (!f.body) f.body = io.Fonts->AddFontDefault();
  // A missing face is stood in for by the regular one at the same size.
  auto face = [&](const std::optional<std::filesystem::path>& file, float size) {
    // With no bold file the heading is the regular face at the heading size. With no regular file
    // either, the result is f.body, ImGui's default font, whatever size was asked for. That is why
    // f.body must be set before the first use of this.
    if (ImFont* font = add_font(io, file ? file : regular, size)) return font;
    return f.body;
  };
  f.bold = face(bold, sizes.body);
  f.small = face(regular, sizes.small);
  f.heading = face(bold, sizes.heading);
  f.title = face(regular, sizes.title);
  f.mono = face(mono, sizes.mono);
  f.mono_body = face(mono, sizes.body);
  f.oblique = face(oblique, sizes.body);
  f.cooldown = face(bold, sizes.cooldown);
  f.count = face(bold, sizes.count);
  f.key = face(regular, sizes.key);
  io.FontDefault = f.body;
  // Called for its effect of building the atlas: ImGui::NewFrame needs a built one, also when no
  // renderer backend is attached to do it. The pixels stay with the atlas until begin_frame
  // releases them.
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);

  state_->primary = context;
  state_->owner = owner;
  return context;
}

// Not a plain getter: begin_frame, end_frame and attach_opengl rely on it to make the context
// current before they use ImGui.
ImGuiContext* GuiContexts::primary() const {
  if (state_->primary) ImGui::SetCurrentContext(state_->primary);
  return state_->primary;
}

Entity GuiContexts::primary_owner() const { return state_->owner; }
void GuiContexts::destroy_primary() { state_->destroy(); }
const Fonts& GuiContexts::fonts() const { return state_->data.fonts; }
Look* GuiContexts::look() const { return state_->primary ? &state_->data.look : nullptr; }
Recording* GuiContexts::recording() const { return state_->primary ? &state_->data.recording : nullptr; }

bool GuiContexts::attach_opengl() {
  // A failed start leaves the flag false, so a later call tries again; after a success further
  // calls return at once.
  if (!primary()) return false;
  if (state_->opengl) return true;
  state_->opengl = ImGui_ImplOpenGL3_Init("#version 330 core");
  return state_->opengl;
}

bool GuiContexts::has_opengl() const { return state_->opengl; }

// --- window memory

Memory memory() {
  std::size_t size = 0;
  // Saving first brings the entries of live windows up to date. The text belongs to ImGui and
  // lasts only until the next save or the end of the context, so it is copied into the stream.
  const char* ini = ImGui::SaveIniSettingsToMemory(&size);
  ImGui::GetIO().WantSaveIniSettings = false;

  struct Entry {
    WindowPlace place;
    bool live = false;
  };
  std::vector<Entry> entries;
  std::istringstream in(std::string(ini, size));
  std::string line;
  Entry* current = nullptr;
  while (std::getline(in, line)) {
    // Any section header ends the previous entry, so the lines of sections other than windows are
    // not taken for a window's.
    if (line.rfind("[", 0) == 0) {
      current = nullptr;
      const std::string head = "[Window][";
      if (line.rfind(head, 0) != 0) continue;
      // The last bracket closes the name, since a name may hold one itself: "[Window][a]b]" gives
      // "a]b". For a bare "[Window][" the last one is at 7, before the 9 characters of the head,
      // and the line is skipped rather than giving a negative length.
      auto close = line.rfind(']');
      if (close == std::string::npos || close < head.size()) continue;
      std::string full = line.substr(head.size(), close - head.size());
      if (full == "Debug##Default") continue;  // ImGui's implicit window
      entries.push_back({{id_part(full)}, ImGui::FindWindowByName(full.c_str()) != nullptr});
      // Points into the vector, so it is valid only until the next push_back, after which it is
      // set anew.
      current = &entries.back();
      continue;
    }
    if (!current) continue;
    int a = 0;
    int b = 0;
    if (std::sscanf(line.c_str(), "Pos=%d,%d", &a, &b) == 2) {
      current->place.x = float(a);
      current->place.y = float(b);
    } else if (std::sscanf(line.c_str(), "Size=%d,%d", &a, &b) == 2) {
      current->place.width = float(a);
      current->place.height = float(b);
    } else if (std::sscanf(line.c_str(), "Collapsed=%d", &a) == 1) {
      current->place.collapsed = a != 0;
    }
  }

  // One place per name: a live window's wins over a remembered one.
  Memory out;
  // Maps a name to its index in out.windows. set_memory stores each place twice, as "###bag" and
  // "bag", and both come back here as "bag". If the first is only remembered at 10,10 and the
  // second is live at 50,40, the one result has 50,40.
  std::map<std::string, std::size_t> seen;
  for (const Entry& e : entries) {
    auto [it, fresh] = seen.emplace(e.place.name, out.windows.size());
    if (fresh) {
      out.windows.push_back(e.place);
    } else if (e.live) {
      out.windows[it->second] = e.place;
    }
  }
  return out;
}

void set_memory(const Memory& memory) {
  // Loading merges into what ImGui already holds, so without this the windows absent from `memory`
  // would keep their old places. An empty `memory` therefore just clears them.
  drop_window_settings();
  std::string ini;
  // Holds the numbers only, at most 70 characters even with every coordinate at the lowest int;
  // the name, of any length, goes straight into `ini`.
  char line[96];
  for (const WindowPlace& w : memory.windows) {
    // The same place under the name with and without "###", so that windows titled
    // "title###name" and plainly "name" both find it.
    for (const char* prefix : {"###", ""}) {
      ini += "[Window][";
      ini += prefix;
      ini += w.name;
      ini += "]\n";
      std::snprintf(line, sizeof line, "Pos=%d,%d\nSize=%d,%d\nCollapsed=%d\n\n", int(w.x), int(w.y),
                    int(w.width), int(w.height), w.collapsed ? 1 : 0);
      ini += line;
    }
  }
  if (!ini.empty()) ImGui::LoadIniSettingsFromMemory(ini.data(), ini.size());
}

void forget_window_places() {
  drop_window_settings();
  // ImGui drops these flags from a window once its place was set or loaded. Putting them back lets
  // the next SetNextWindowPos or SetNextWindowSize with such a condition take effect again.
  const ImGuiCond again = ImGuiCond_FirstUseEver | ImGuiCond_Once | ImGuiCond_Appearing;
  for (ImGuiWindow* w : GImGui->Windows) {
    w->SetWindowPosAllowFlags |= again;
    w->SetWindowSizeAllowFlags |= again;
    w->SetWindowCollapsedAllowFlags |= again;
  }
}

// --- images

std::optional<UvRect> atlas_cell(std::uint32_t columns, std::uint32_t rows, std::uint32_t index) {
  // In a grid of 4 columns and 2 rows, index 5 is column 1 of row 1: from (0.25, 0.5) to (0.5, 1).
  // Index 8 gives row 2 and is refused. Dividing the index avoids the product of columns and rows,
  // which could overflow.
  if (columns == 0 || rows == 0 || index / columns >= rows) return std::nullopt;
  float c = float(index % columns);
  float r = float(index / columns);
  return UvRect{{c / float(columns), r / float(rows)}, {(c + 1) / float(columns), (r + 1) / float(rows)}};
}

// An image added again gets its earlier id, so this may be called every frame. The id is the tag
// plus the index in images_; entries must not be removed or reordered while ids are in use.
ImTextureID GuiImages::add(ImageHandle image) {
  for (std::size_t i = 0; i < images_.size(); ++i)
    if (images_[i] == image) return reinterpret_cast<ImTextureID>(image_tag | i);
  images_.push_back(image);
  return reinterpret_cast<ImTextureID>(image_tag | (images_.size() - 1));
}

std::optional<ImageHandle> GuiImages::image_of(ImTextureID id) const {
  auto raw = reinterpret_cast<std::uintptr_t>(id);
  // Ids without the tag are plain GL texture names, such as that of the font atlas.
  if ((raw & image_tag) == 0) return std::nullopt;
  std::size_t index = raw & ~image_tag;
  if (index >= images_.size()) return std::nullopt;
  return images_[index];
}

void image(ImTextureID texture, ImVec2 size, UvRect uv, ImVec4 tint) {
  ImGui::Image(texture, size, uv.min, uv.max, tint);
  note_image();
}

bool image_button(int slot, ImTextureID texture, ImVec2 size, UvRect uv) {
  // ImGui derives an image button's id from its texture, so two slots showing the same image would
  // clash without the slot's id around it.
  SlotId id(slot);
  const bool clicked = ImGui::ImageButton(texture, size, uv.min, uv.max);
  note_image();
  return clicked;
}

// --- run conditions

bool wants_pointer_input(OptRes<GuiWants> wants) { return wants && wants->pointer; }
bool wants_keyboard_input(OptRes<GuiWants> wants) { return wants && wants->keyboard; }

// --- systems

void attach_primary_context(World& world) {
  auto* contexts = world.get_resource<GuiContexts>();
  if (!contexts) return;
  const auto* settings = world.get_resource<GuiSettings>();
  GuiSettings defaults;
  if (!settings) settings = &defaults;
  if (contexts->primary()) {
    // A null owner means the context was made automatically and depends on no entity. After a
    // destroy this returns without a new context; the next call may make one, and begin_frame
    // skips the frame in between.
    Entity owner = contexts->primary_owner();
    // The carrier of the primary context went away: so does the context.
    if (!owner.is_null() && !world.alive(owner)) contexts->destroy_primary();
    return;
  }
  std::vector<std::filesystem::path> folders = settings->font_folders;
  if (folders.empty())
    if (const auto* assets = world.get_resource<Assets>()) folders.push_back(assets->folder() / "fonts");
  if (settings->auto_create_primary_context) {
    contexts->create_primary(settings->fonts, Entity::null(), folders);
  } else {
    // Only the first carrier counts. With none, no context is made and the next frame looks again.
    for (Entity e : world.storage<PrimaryGuiContext>().entities()) {
      contexts->create_primary(settings->fonts, e, folders);
      break;
    }
  }
  // Reached only on calls that found no context, so a later change of settings->record does not
  // affect an existing one.
  if (Recording* recording = contexts->recording()) recording->on = settings->record;
}

void begin_frame(World& world) {
  attach_primary_context(world);
  auto* contexts = world.get_resource<GuiContexts>();
  if (!contexts || !contexts->primary()) {
    // Without a GUI frame, the wants of an earlier one would otherwise go on holding input back
    // from the game.
    if (auto* wants = world.get_resource<GuiWants>()) *wants = {};
    return;
  }
  ImGuiIO& io = ImGui::GetIO();

  const auto* settings = world.get_resource<GuiSettings>();
  Vec2 screen = settings ? settings->fallback_screen : GuiSettings{}.fallback_screen;
  float scale = 1;
  const auto* window = world.get_resource<PrimaryWindow>();
  if (window) {
    screen = window->logical_size;
    scale = window->scale_factor;
  }
  // Drawn with OpenGL once a real window is open (its GL context is current).
  if (window && !window->headless && !window_failure(world) && !contexts->has_opengl() &&
      !contexts->attach_opengl())
    spdlog::warn("the GUI cannot be drawn: its OpenGL backend did not start");
  // ImGui lays out in logical pixels and the backend multiplies by the scale: 1280 by 720 at scale
  // 2 covers 2560 by 1440 framebuffer pixels.
  io.DisplaySize = {screen.x, screen.y};
  io.DisplayFramebufferScale = {scale, scale};
  float dt = world.get_resource<Time>() ? world.resource<Time>().delta() : 0.0f;
  // ImGui requires a positive step, so a first or paused frame with a delta of 0 counts as a
  // sixtieth of a second.
  io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;

  if (const auto* cursor = world.get_resource<Cursor>())
    io.MousePos = cursor->position ? ImVec2(cursor->position->x, cursor->position->y)
                                   : ImVec2(-FLT_MAX, -FLT_MAX);
  // A press counts as down in its frame even when it was released before the frame began, so
  // a quick click or tap is not lost; the release shows in the next frame.
  if (const auto* buttons = world.get_resource<MouseButtons>()) {
    auto down = [&](MouseButton b) { return buttons->held(b) || buttons->just_pressed(b); };
    io.MouseDown[0] = down(MouseButton::Left);
    io.MouseDown[1] = down(MouseButton::Right);
    io.MouseDown[2] = down(MouseButton::Middle);
  }
  if (const auto* keys = world.get_resource<Keyboard>()) {
    // Rebuilt from nothing each frame, so a key released since then does not stay down. Keys whose
    // value lies beyond the array are left out.
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    for (const auto* set : {&keys->all_held(), &keys->all_pressed()})
      for (Key k : *set)
        if (std::size_t(k) < std::size(io.KeysDown)) io.KeysDown[std::size_t(k)] = true;
    io.KeyCtrl = keys->any_held({Key::LeftCtrl, Key::RightCtrl});
    io.KeyShift = keys->any_held({Key::LeftShift, Key::RightShift});
    io.KeyAlt = keys->any_held({Key::LeftAlt, Key::RightAlt});
    io.KeySuper = keys->any_held({Key::LeftSuper, Key::RightSuper});
  }
  if (auto* events = world.get_resource<InputEvents>()) {
    if (!events->text.empty()) io.AddInputCharactersUTF8(events->text.c_str());
    io.MouseWheel += events->wheel.y;
    io.MouseWheelH += events->wheel.x;
    // Text and wheel are used up here; left in place they would be fed to ImGui again in the next
    // frame.
    events->text.clear();
    events->wheel = {};
  }

  // Emptied at the start of a frame and not at its end, so that the items can still be read after
  // end_frame.
  if (Recording* recording = contexts->recording()) recording->items.clear();
  if (contexts->has_opengl()) {
    // Has to come before ImGui::NewFrame: its first call creates the GL objects and uploads the
    // atlas, which sets TexID.
    ImGui_ImplOpenGL3_NewFrame();
    // The backend's texture holds the font atlas from now on, and the atlas is never built
    // again: its pixels and the copies of the font files it was built from can go.
    if (io.Fonts->TexID && !io.Fonts->Locked && !io.Fonts->ConfigData.empty()) {
      io.Fonts->ClearTexData();
      // This also empties ConfigData, so the condition above does not hold again for this atlas.
      io.Fonts->ClearInputData();
    }
  }
  ImGui::NewFrame();
  // ImGui works out both flags in NewFrame, from the input fed above, so they are read after it.
  world.init_resource<GuiWants>() = {io.WantCaptureMouse, io.WantCaptureKeyboard};
}

void end_frame(World& world) {
  auto* contexts = world.get_resource<GuiContexts>();
  if (!contexts || !contexts->primary()) return;
  // Render also ends the frame. When none was started, for instance because the context was made
  // after begin_frame ran, there is nothing to finish.
  if (GImGui->WithinFrameScope) ImGui::Render();
  if (!contexts->has_opengl()) return;
  ImDrawData* data = ImGui::GetDrawData();
  if (!data) return;
  // Engine images become their GL textures for the backend.
  if (const auto* images = world.get_resource<GuiImages>()) {
    // The ids are overwritten in the draw commands themselves, which ImGui builds anew each frame.
    // Ids that add() did not make stay as they are.
    for (int l = 0; l < data->CmdListsCount; ++l)
      for (ImDrawCmd& cmd : data->CmdLists[l]->CmdBuffer)
        if (auto image = images->image_of(cmd.TextureId))
          cmd.TextureId = reinterpret_cast<ImTextureID>(std::uintptr_t(image_texture(world, *image)));
  }
  ImGui_ImplOpenGL3_RenderDrawData(data);
}

void GuiPlugin::build(App& app) {
  app.world().init_resource<GuiSettings>();
  app.init_resource<GuiContexts>();
  app.init_resource<GuiWants>();
  app.init_resource<GuiImages>();
  // The context is not made here but in the first begin_frame, so settings changed between this
  // and that frame still count.
  app.add_systems(PreUpdate, begin_frame);
  app.add_systems(Render, end_frame);
}

}  // namespace engine::gui
