/*
 * Keeps one key for each action, loads and saves the set as text, and changes a binding from a key
 * press. Loading starts from the defaults and overlays the entries it understands. In each frame
 * rebind hands the new presses to capture while waiting_for is set; capture calls bind, which
 * swaps keys and saves. An action's position ties everything together: it indexes the keys array
 * and the default keys, and fixes the order of lines in the file.
 */
#include "client/shell/keys.hpp"

#include <spdlog/logger.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "client/shell/log_file.hpp"
#include "client/shell/player_file.hpp"

namespace client::keys {

namespace {

// The value is copied because a later change to the environment may invalidate getenv's pointer. A
// variable set to nothing gives an empty string, not none.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Where the desktop keeps per-user settings, without the override.
std::optional<std::filesystem::path> platform_settings_folder() {
#if defined(__APPLE__)
  auto home = env("HOME");
  if (!home) return std::nullopt;
  return std::filesystem::path(*home) / "Library" / "Application Support" / "talveri";
#else
  // A relative or empty XDG_CONFIG_HOME is passed over and HOME is used instead.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / "talveri";
  }
  auto home = env("HOME");
  if (!home) return std::nullopt;
  return std::filesystem::path(*home) / ".config" / "talveri";
#endif
}

// The unused second code is SDL_SCANCODE_UNKNOWN, which has_code and any_code skip.
constexpr Key one(std::string_view name, SDL_Scancode code) { return Key{name, {code, SDL_SCANCODE_UNKNOWN}}; }

// Keep kKeyCount equal to the number of entries: too many fail to compile, but too few leave blank
// keys with an empty name at the end. The names view string literals, so copies of a Key stay
// valid.
constexpr std::array<Key, kKeyCount> kTable = {
    Key{"Ctrl", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL}},
    Key{"Alt", {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT}},
    one("Space", SDL_SCANCODE_SPACE),
    one("Tab", SDL_SCANCODE_TAB),
    one("B", SDL_SCANCODE_B),
    one("C", SDL_SCANCODE_C),
    one("E", SDL_SCANCODE_E),
    one("F", SDL_SCANCODE_F),
    one("G", SDL_SCANCODE_G),
    one("H", SDL_SCANCODE_H),
    one("I", SDL_SCANCODE_I),
    one("J", SDL_SCANCODE_J),
    one("K", SDL_SCANCODE_K),
    one("L", SDL_SCANCODE_L),
    one("M", SDL_SCANCODE_M),
    one("N", SDL_SCANCODE_N),
    one("O", SDL_SCANCODE_O),
    one("P", SDL_SCANCODE_P),
    one("Q", SDL_SCANCODE_Q),
    one("R", SDL_SCANCODE_R),
    one("T", SDL_SCANCODE_T),
    one("U", SDL_SCANCODE_U),
    one("V", SDL_SCANCODE_V),
    one("X", SDL_SCANCODE_X),
    one("Y", SDL_SCANCODE_Y),
    one("Z", SDL_SCANCODE_Z),
    one("1", SDL_SCANCODE_1),
    one("2", SDL_SCANCODE_2),
    one("3", SDL_SCANCODE_3),
    one("4", SDL_SCANCODE_4),
    one("5", SDL_SCANCODE_5),
    one("6", SDL_SCANCODE_6),
    one("7", SDL_SCANCODE_7),
    one("8", SDL_SCANCODE_8),
    one("9", SDL_SCANCODE_9),
    one("0", SDL_SCANCODE_0),
    one("-", SDL_SCANCODE_MINUS),
    one("=", SDL_SCANCODE_EQUALS),
};

// In order of action position. Each name must be in kTable, because defaults() dereferences the
// result of key_named without a check.
constexpr std::array<std::string_view, kActionCount> kDefaultKeys = {
    "Ctrl", "Space", "I", "C", "T", "K", "P", "G", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "="};

// In the order of ActionKind, whose value is the index. Hotbar has no entry, since file_name()
// builds its names from the slot.
constexpr std::array<std::string_view, 8> kActionNames = {
    "attack", "interact", "inventory", "character", "trade", "spells", "staff", "guild"};

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::filesystem::path> settings_folder() {
  if (auto over = env("TALVERI_SETTINGS")) return std::filesystem::path(*over);
  return platform_settings_folder();
}

std::span<const Key, kKeyCount> key_table() { return kTable; }

const Key* key_named(std::string_view name) {
  for (const Key& key : kTable) {
    // Equal lengths let the loop below index both names with the same i.
    if (key.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = fold(key.name[i]) == fold(name[i]);
    if (same) return &key;
  }
  return nullptr;
}

const Key* key_with_code(SDL_Scancode code) {
  for (const Key& key : kTable) {
    if (key.has_code(code)) return &key;
  }
  return nullptr;
}

std::size_t Action::position() const {
  // The hotbar follows the eight other actions, so slot 0 is position 8 and slot 11 is position
  // 19. at() is the inverse and must change along with this.
  if (kind == ActionKind::Hotbar) return 8 + slot;
  return static_cast<std::size_t>(kind);
}

Action Action::at(std::size_t position) {
  if (position >= 8) return Hotbar(static_cast<std::uint8_t>(position - 8));
  return {static_cast<ActionKind>(position), 0};
}

std::string Action::file_name() const {
  // Slots count from 0 but names from 1: slot 11 is "hotbar12".
  if (kind == ActionKind::Hotbar) return "hotbar" + std::to_string(slot + 1);
  return std::string(kActionNames[static_cast<std::size_t>(kind)]);
}

KeyBindings KeyBindings::defaults(std::optional<std::filesystem::path> path) {
  KeyBindings b;
  b.path = std::move(path);
  for (std::size_t i = 0; i < kActionCount; ++i) b.keys[i] = *key_named(kDefaultKeys[i]);
  return b;
}

KeyBindings KeyBindings::load_or_default() { return load_or_default(settings_folder()); }

KeyBindings KeyBindings::load_or_default(const std::optional<std::filesystem::path>& settings_folder) {
  return load(settings_folder ? std::optional(*settings_folder / "keys.txt") : std::nullopt);
}

KeyBindings KeyBindings::load(std::optional<std::filesystem::path> path) {
  // Starting from the defaults means that a missing file or a missing line leaves the default key
  // in place.
  KeyBindings b = defaults(std::move(path));
  if (!b.path) return b;
  auto text = player_file::read_text(*b.path);
  if (!text) return b;
  player_file::for_each_entry(*text, [&b](std::string_view name, std::string_view value) {
    for (std::size_t i = 0; i < kActionCount; ++i) {
      if (Action::at(i).file_name() != name) continue;
      // An unknown key name leaves the binding as it was. Key names ignore case here, while the
      // action name above must match exactly.
      if (const Key* key = key_named(value)) b.keys[i] = *key;
      return;
    }
  });
  return b;
}

bool KeyBindings::bind(Action action, SDL_Scancode code) {
  const Key* found = key_with_code(code);
  if (found == nullptr) return false;
  const std::size_t mine = action.position();
  for (std::size_t i = 0; i < kActionCount; ++i) {
    if (i != mine && keys[i] == *found) {
      // The other action takes the old key before it is overwritten below. With attack on Ctrl and
      // interact on Space, binding attack to Space leaves interact on Ctrl.
      keys[i] = keys[mine];
      break;
    }
  }
  keys[mine] = *found;
  save();
  return true;
}

void KeyBindings::save() const {
  if (!path) return;
  // The new bindings stay in force in memory even if writing fails.
  if (const auto error = player_file::write_whole(*path, to_text())) {
    log_file::logger("client::keys").warn("couldn't save the key bindings in {}: {}", path->string(),
                                         error.message());
  }
}

std::string KeyBindings::to_text() const {
  std::string text;
  for (std::size_t i = 0; i < kActionCount; ++i) {
    text += Action::at(i).file_name();
    text += " = ";
    text += keys[i].name;
    text += '\n';
  }
  return text;
}

std::optional<SDL_Scancode> capture(KeyBindings& bindings, std::span<const SDL_Scancode> just_pressed) {
  if (!bindings.waiting_for) return std::nullopt;
  // Escape is looked for in a pass of its own, so it cancels even when another key comes earlier
  // in the list.
  for (SDL_Scancode code : just_pressed) {
    if (code == SDL_SCANCODE_ESCAPE) {
      bindings.waiting_for.reset();
      return std::nullopt;
    }
  }
  for (SDL_Scancode code : just_pressed) {
    // bind() refuses codes outside the table without changing anything, so the loop goes on to the
    // next press.
    if (bindings.bind(*bindings.waiting_for, code)) {
      bindings.waiting_for.reset();
      return code;
    }
  }
  return std::nullopt;
}

void rebind(engine::ResMut<engine::Keyboard> keyboard, engine::ResMut<KeyBindings> bindings) {
  // Read without marking the bindings changed while nothing is being captured.
  if (!std::as_const(bindings)->waiting_for) return;
  std::vector<SDL_Scancode> pressed;
  for (engine::Key key : std::as_const(keyboard)->all_pressed()) pressed.push_back(static_cast<SDL_Scancode>(key));
  // capture returns none both for a cancel and for a wait that goes on; waiting_for, cleared only
  // by the cancel, tells them apart below.
  if (auto code = capture(*bindings, pressed)) {
    // Consumes the code that was actually pressed, which for Ctrl or Alt may be the left or the
    // right one.
    keyboard->consume_press(static_cast<engine::Key>(*code));
  } else if (!std::as_const(bindings)->waiting_for) {
    // Cancelled: the Escape ends the capture and nothing else.
    keyboard->consume_press(engine::Key::Escape);
  }
}

}  // namespace client::keys
