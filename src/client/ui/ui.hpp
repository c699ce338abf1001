#pragma once
// Window state of the game UI that the session holds.

#include <cstdint>
#include <string>

namespace client::ui {

// The "How many?" window: what it asks about and the typed amount.
struct AmountPrompt {
  std::uint32_t slot = 0;
  std::string typed;
};

}  // namespace client::ui
