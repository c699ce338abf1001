#pragma once
// Shared by the out-of-game screens' tests: the fixture's account and updater, a character and
// a class as the server sends them, and input that waits for the account window to settle.

#include <cstdint>
#include <string>
#include <string_view>

#include "client/session/session.hpp"
#include "client/shell/updater.hpp"
#include "client/ui/ui_testing.hpp"
#include "engine/gui.hpp"
#include "engine/input.hpp"

namespace client::screens::testing {

using account::AccountState;
using engine::gui::Shown;
using ui::testing::Screen;

inline constexpr ImU32 kRed = IM_COL32(255, 120, 110, 255);
inline constexpr ImU32 kGrey = IM_COL32(150, 150, 150, 255);
inline constexpr const char* kAccount = "account";

inline account::Account& account(Screen& s) { return s.session().account; }
inline updater::Updater& updater(Screen& s) { return s.world().resource<updater::Updater>(); }

inline protocol::CharacterSummary character(std::int64_t id, std::string name, bool flagged = false,
                                     protocol::Role role = protocol::Role::Player, std::uint16_t look = 0) {
  protocol::CharacterSummary c;
  c.id = id;
  c.name = std::move(name);
  c.look = look;
  c.class_name = "Wanderer";
  c.level = 4;
  c.role = role;
  c.name_flagged = flagged;
  return c;
}

inline protocol::ClassInfo wanderer() {
  protocol::ClassInfo c;
  c.id.bytes[0] = 3;
  c.name = "Wanderer";
  c.description = "Walks far.";
  c.looks = {5, 7};
  c.start_stats = {12, 10, 8, 10, 9};
  return c;
}

// On the given screen, one frame drawn.
inline void at(Screen& s, AccountState state) {
  account(s).state = state;
  s.frame(2);
}

// Clicks a field and types into it.
inline void fill(Screen& s, std::string_view id, std::string_view text) {
  s.frame(3);  // the window's size settles
  const Shown* f = s.shown().field(id);
  ASSERT_TRUE(f) << id;
  s.click(f->centre());
  s.tap(engine::Key::End);
  s.type(text);
}

// Clicks a button of the account window once its size has settled (it follows its content).
inline bool press(Screen& s, std::string_view label) {
  s.frame(3);
  return s.click(label, kAccount);
}

inline const Shown* text(Screen& s, std::string_view t) { return s.shown().find(Shown::Kind::Text, t, kAccount); }

}  // namespace client::screens::testing
