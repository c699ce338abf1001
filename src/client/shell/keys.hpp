#pragma once
// The settings folder, and the key bound to each of the 20 actions: the fixed table of 38 keys,
// `keys.txt`, rebinding with a swap, and the capture of the next key pressed.

#include <SDL2/SDL_scancode.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/input.hpp"
#include "engine/system.hpp"

namespace client::keys {

// The per-user folder of the player's files; worked out afresh on every call, never created.
std::optional<std::filesystem::path> settings_folder();

// One entry of the key table: the name written in `keys.txt` and one or two physical codes.
struct Key {
  std::string_view name;
  std::array<SDL_Scancode, 2> codes{SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};

  bool has_code(SDL_Scancode code) const {
    return code != SDL_SCANCODE_UNKNOWN && (codes[0] == code || codes[1] == code);
  }
  // Whether any of its codes is held, or went down this frame.
  bool held_in(const engine::Keyboard& keyboard) const {
    return any_code([&](engine::Key k) { return keyboard.held(k); });
  }
  bool pressed_in(const engine::Keyboard& keyboard) const {
    return any_code([&](engine::Key k) { return keyboard.just_pressed(k); });
  }
  template <class F>
  bool any_code(F&& test) const {
    for (SDL_Scancode code : codes)
      if (code != SDL_SCANCODE_UNKNOWN && test(static_cast<engine::Key>(code))) return true;
    return false;
  }
  bool operator==(const Key&) const = default;
};

inline constexpr std::size_t kKeyCount = 38;

// The fixed table in search order.
std::span<const Key, kKeyCount> key_table();

// The first table key whose name equals `name` with ASCII letters folded to lower case.
const Key* key_named(std::string_view name);

// The first table key that has `code`.
const Key* key_with_code(SDL_Scancode code);

enum class ActionKind : std::uint8_t { Attack, Interact, Inventory, Character, Trade, Spells, Staff, Guild, Hotbar };

// A bindable action; `slot` is the hotbar slot 0 to 11 of a Hotbar action and 0 otherwise.
struct Action {
  ActionKind kind = ActionKind::Attack;
  std::uint8_t slot = 0;

  static const Action Attack, Interact, Inventory, Character, Trade, Spells, Staff, Guild;
  static constexpr Action Hotbar(std::uint8_t slot) { return {ActionKind::Hotbar, slot}; }

  // Position 0 to 19 in the fixed action order.
  std::size_t position() const;
  // The action at a position 0 to 19.
  static Action at(std::size_t position);
  // The action's name in `keys.txt`, such as "attack" or "hotbar12".
  std::string file_name() const;

  bool operator==(const Action&) const = default;
};

inline constexpr Action Action::Attack{ActionKind::Attack, 0};
inline constexpr Action Action::Interact{ActionKind::Interact, 0};
inline constexpr Action Action::Inventory{ActionKind::Inventory, 0};
inline constexpr Action Action::Character{ActionKind::Character, 0};
inline constexpr Action Action::Trade{ActionKind::Trade, 0};
inline constexpr Action Action::Spells{ActionKind::Spells, 0};
inline constexpr Action Action::Staff{ActionKind::Staff, 0};
inline constexpr Action Action::Guild{ActionKind::Guild, 0};

inline constexpr std::size_t kActionCount = 20;

struct KeyBindings {
  // `keys.txt` in the settings folder; none without a settings folder (then nothing is saved).
  std::optional<std::filesystem::path> path;
  // One key per action, at the action's position.
  std::array<Key, kActionCount> keys{};
  // The action whose new key is being captured.
  std::optional<Action> waiting_for;

  // The bindings from `keys.txt` in the settings folder, read leniently; never fails.
  static KeyBindings load_or_default();
  // As above in the given settings folder; the defaults, never saved, without one.
  static KeyBindings load_or_default(const std::optional<std::filesystem::path>& settings_folder);
  // The bindings from the given file (or the defaults without one), read leniently.
  static KeyBindings load(std::optional<std::filesystem::path> path);
  // The default keys with the given path.
  static KeyBindings defaults(std::optional<std::filesystem::path> path);

  const Key& key(Action action) const { return keys[action.position()]; }

  // Gives `action` the table key that has `code`, swapping with the first other action that
  // held it, then saves. False, with nothing changed or saved, when no table key has the code.
  bool bind(Action action, SDL_Scancode code);
  // Writes `keys.txt` when there is a path; a failure is one warning.
  void save() const;
  // The text of `keys.txt`: one "name = key" line per action in the fixed order.
  std::string to_text() const;
};

// One frame of the capture, given the keys newly pressed this frame. Escape cancels; otherwise
// the first pressed table key is bound to the waiting action and returned, so the caller can
// keep that press from also acting this frame. Keys outside the table keep it waiting.
std::optional<SDL_Scancode> capture(KeyBindings& bindings, std::span<const SDL_Scancode> just_pressed);

// The per-frame system of the capture. The press that finishes a capture, the Escape that
// cancels one included, is consumed, so it does not also act in the same frame.
void rebind(engine::ResMut<engine::Keyboard> keyboard, engine::ResMut<KeyBindings> bindings);

}  // namespace client::keys
