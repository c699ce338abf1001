#pragma once
// The rankings window's state, kept in the session.

#include <optional>

#include "protocol/social.hpp"

namespace client::rankings {

struct RankingsWindow {
  std::optional<protocol::Rankings> rankings;

  void arrived(protocol::Rankings arriving) { rankings = std::move(arriving); }
};

}  // namespace client::rankings
