/*
 * Drives the client one frame at a time for tests and reads back the result. The constructor puts
 * the engine plugins, the GUI and the game's GUI chain into the harness's app; the input methods
 * then write to the shared InputEvents resource and run frames through frame(), so each frame sees
 * just what was queued before it. Results come back by three ways: the GUI recording, the
 * harness's list of sent messages, and a screenshot read from disk.
 */
#include "client/ui/ui_testing.hpp"

#include <stb/stb_image.h>
#include <unistd.h>

#include "client/assembly.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/layout.hpp"
#include "client/shell/updater.hpp"
#include "engine/window_plugin.hpp"

namespace client::ui::testing {

Screen::Screen(Options options) : harness(options.role), options_(options) {
  engine::App& app = harness.app;
  engine::gui::GuiSettings gui;
  gui.auto_create_primary_context = options.gui_context;
  gui.record = options.record;
  app.insert_resource(std::move(gui));
  engine::DefaultPlugins defaults;
  defaults.window.title = "Brymoral";
  defaults.window.width = options.width;
  defaults.window.height = options.height;
  defaults.window.system_input = false;  // only what the test feeds in
  defaults.headless = !options.window;
  app.add_plugins(std::move(defaults));
  app.add_plugins(engine::gui::GuiPlugin{});
  app.insert_resource(keys::KeyBindings::defaults(std::nullopt));
  app.insert_resource(layout::Layout{});
  app.insert_resource(updater::Updater{});
  app.add_systems(engine::Update, keys::rebind);
  app.add_systems(engine::GuiPass, assembly::gui_chain());
}

Screen::~Screen() = default;

// The frame lets the systems react to entering, and whatever they send is then taken out, so a
// test's first sent() holds nothing from the entry.
void Screen::play() {
  harness.enter(1);
  frame();
  harness.net.take_sent();
}

// Each batch becomes a Messages event of its own, all queued before the first frame; with a count
// of 0 they are delivered but no frame runs.
void Screen::frame(int count, std::vector<std::vector<protocol::ServerMsg>> batches) {
  for (auto& b : batches) harness.net.deliver({network::NetEvent::Messages{std::move(b)}});
  for (int i = 0; i < count; ++i) {
    // The same option chose the headless mode in the constructor, so the way of stepping matches
    // the way the app was built.
    if (options_.window)
      engine::window_frame(harness.app);
    else
      harness.app.update();
  }
}

engine::InputEvents& Screen::events() { return world().resource<engine::InputEvents>(); }

void Screen::tap(engine::Key key) {
  press(key);
  release(key);
}

void Screen::press(engine::Key key) {
  events().key(key, true);
  frame();
}

void Screen::release(engine::Key key) {
  events().key(key, false);
  frame();
}

void Screen::type(std::string_view text) {
  events().text.append(text);
  frame();
}

void Screen::type_number(ImVec2 at, std::string_view value) {
  // The Ctrl goes down without a frame of its own, so that the click's first frame sees it.
  events().key(engine::Key::LeftCtrl, true);
  // Two frames pass here with Ctrl held, then one each for its release and the text, two for Enter
  // and a last one: seven in all.
  click(at);
  release(engine::Key::LeftCtrl);
  type(value);
  tap(engine::Key::Enter);
  frame();
}

void Screen::move(ImVec2 to) {
  events().cursor_moved({to.x, to.y});
  frame();
}

// The cursor arrives in the same frame as the press, so there is no frame of mere hovering before
// it.
void Screen::click(ImVec2 at) {
  events().cursor_moved({at.x, at.y});
  events().button(engine::MouseButton::Left, true);
  frame();
  events().button(engine::MouseButton::Left, false);
  frame();
}

void Screen::right_click(ImVec2 at) {
  events().cursor_moved({at.x, at.y});
  events().button(engine::MouseButton::Right, true);
  frame();
  events().button(engine::MouseButton::Right, false);
  frame();
}

bool Screen::click(std::string_view label, std::optional<std::string_view> window) {
  const engine::gui::Shown* button = shown().button(label, window);
  if (!button) return false;
  // The centre is worked out before the click runs its frames, so the pointer into the recording
  // is not used after they may have changed it.
  click(button->centre());
  return true;
}

void Screen::drag(ImVec2 from, ImVec2 to) {
  events().cursor_moved({from.x, from.y});
  events().button(engine::MouseButton::Left, true);
  frame();
  // The step of 12 points on each axis is beyond Dear ImGui's default drag threshold of 6, so the
  // press counts as a drag and not as a click.
  move({from.x + 12, from.y + 12});
  move(to);
  // The second frame at the target keeps the button down, so the target is drawn once more under
  // the drag before the release.
  move(to);
  events().button(engine::MouseButton::Left, false);
  frame();
}

void Screen::wheel(ImVec2 at, float turns) {
  events().cursor_moved({at.x, at.y});
  events().wheel.y += turns;
  frame();
}

// Without a recording this gives a shared empty one, so searches find nothing instead of meeting a
// null pointer. Copy an entry that is needed after another frame.
const engine::gui::Recording& Screen::shown() {
  static const engine::gui::Recording none;
  const engine::gui::Recording* r = world().resource<engine::gui::GuiContexts>().recording();
  return r ? *r : none;
}

std::vector<protocol::ClientMsg> Screen::sent() { return harness.net.take_sent(); }

std::vector<std::string> Screen::sent_names() {
  using M = protocol::ClientMsg;
  std::vector<std::string> out;
  // This takes the messages out as sent() does, so a following call to either gives only newer
  // ones.
  for (const M& m : sent()) {
    if (m.is<M::CloseBank>()) out.push_back("CloseBank");
    else if (m.is<M::CloseShop>()) out.push_back("CloseShop");
    else if (m.is<M::CancelTrade>()) out.push_back("CancelTrade");
    else if (m.is<M::CancelCast>()) out.push_back("CancelCast");
    else if (m.is<M::RequestStaffLists>()) out.push_back("RequestStaffLists");
    else if (m.is<M::LeaveGame>()) out.push_back("LeaveGame");
    else if (const auto* t = m.get_if<M::SetTarget>()) out.push_back(t->target ? "SetTarget(some)" : "SetTarget(none)");
    else if (const auto* h = m.get_if<M::UseHotbar>()) out.push_back("UseHotbar(" + std::to_string(h->slot) + ")");
    else if (const auto* c = m.get_if<M::Chat>()) out.push_back("Chat(" + c->text + ")");
    else if (const auto* r = m.get_if<M::RequestRankings>()) out.push_back("RequestRankings(" + r->class_name.value_or("") + ")");
    else if (const auto* p = m.get_if<M::SpendStatPoint>()) out.push_back("SpendStatPoint(" + std::to_string(int(p->stat)) + ")");
    else out.push_back("#" + std::to_string(m.index()));
  }
  return out;
}

std::array<int, 3> Screen::Picture::at(int x, int y) const {
  // Four bytes per pixel, row after row: in a picture 1108 wide, (2, 1) starts at byte (1108 + 2)
  // * 4 = 4440. The alpha is left out, and x and y must lie inside the picture.
  const std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4];
  return {p[0], p[1], p[2]};
}

Screen::Picture Screen::capture() {
  // The process id keeps test processes that run side by side from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("ui-capture-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()) + ".png");
  world().resource<engine::Screenshots>().save(path);
  // The save is only requested above; this frame has to run before the file is read.
  frame();
  Picture pic;
  int channels = 0;
  // The 4 asks for RGBA whatever the file holds, as at() expects. If loading fails, the pixels
  // stay empty, so tests check the size first.
  if (unsigned char* data = stbi_load(path.string().c_str(), &pic.width, &pic.height, &channels, 4)) {
    pic.rgba.assign(data, data + std::size_t(pic.width) * std::size_t(pic.height) * 4);
    stbi_image_free(data);
  }
  std::filesystem::remove(path);
  return pic;
}

}  // namespace client::ui::testing
