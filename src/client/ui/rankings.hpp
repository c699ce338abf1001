#pragma once
// The rankings window: the players the server ranks, all of them or those of one class. Every
// opening and every change of the class asks the server once.

#include <optional>
#include <string>

#include "protocol/social.hpp"

namespace client::network {
class Net;
}

namespace client::rankings {

struct RankingsWindow {
  std::optional<std::string> class_filter;     // absent: all players
  std::optional<protocol::Rankings> rankings;  // the last reply
  bool open = false;
  bool asked = false;  // the request of this opening went out

  // Keeps the reply, whatever class it is for and whether the window is open.
  void arrived(protocol::Rankings arriving) { rankings = std::move(arriving); }
};

// The window's frame: its request, then the "Rankings" window while it is open.
void window(RankingsWindow& rankings, const network::Net& net);

}  // namespace client::rankings
