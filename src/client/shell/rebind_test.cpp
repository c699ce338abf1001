#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "client/shell/keys.hpp"
#include "engine/engine.hpp"
#include "engine/input.hpp"

namespace fs = std::filesystem;
using client::keys::Action;
using client::keys::KeyBindings;

namespace {

// Stands in for a panel toggle that reads the inventory binding after the capture.
struct Toggles {
  int inventory = 0;
};

void toggle_inventory(engine::Res<engine::Keyboard> keyboard, engine::Res<KeyBindings> bindings,
                      engine::ResMut<Toggles> toggles) {
  if (bindings->waiting_for) return;
  for (SDL_Scancode code : bindings->key(Action::Inventory).codes) {
    if (code != SDL_SCANCODE_UNKNOWN && keyboard->just_pressed(static_cast<engine::Key>(code))) {
      ++toggles->inventory;
      return;
    }
  }
}

TEST(RebindSystem, TheKeyThatFinishesACaptureDoesNotAlsoActThatFrame) {
  const fs::path dir = fs::temp_directory_path() / ("rebind-test-" + std::to_string(::getpid()));
  engine::App app;
  app.insert_resource(engine::Keyboard{});
  app.insert_resource(KeyBindings::defaults(dir / "keys.txt"));
  app.insert_resource(Toggles{});
  app.add_systems(engine::Update, engine::chain(client::keys::rebind, toggle_inventory));

  auto& bindings = app.world().resource<KeyBindings>();
  auto& keyboard = app.world().resource<engine::Keyboard>();
  bindings.waiting_for = Action::Inventory;
  keyboard.press(engine::Key::LeftShift);  // outside the table: keeps waiting
  app.update();
  EXPECT_EQ(bindings.waiting_for, Action::Inventory);

  keyboard.clear();
  keyboard.press(engine::Key::B);
  app.update();
  EXPECT_FALSE(bindings.waiting_for);
  EXPECT_EQ(bindings.key(Action::Inventory).name, "B");
  EXPECT_EQ(app.world().resource<Toggles>().inventory, 0);
  EXPECT_TRUE(keyboard.held(engine::Key::B));  // only the press is taken, the key stays held

  // The next press of the new key opens the inventory as usual.
  keyboard.release(engine::Key::B);
  keyboard.clear();
  keyboard.press(engine::Key::B);
  app.update();
  EXPECT_EQ(app.world().resource<Toggles>().inventory, 1);

  // The Escape that cancels a capture is consumed too.
  bindings.waiting_for = Action::Inventory;
  keyboard.clear();
  keyboard.press(engine::Key::Escape);
  app.update();
  EXPECT_FALSE(bindings.waiting_for);
  EXPECT_EQ(bindings.key(Action::Inventory).name, "B");
  EXPECT_FALSE(keyboard.just_pressed(engine::Key::Escape));
  fs::remove_all(dir);
}

}  // namespace
