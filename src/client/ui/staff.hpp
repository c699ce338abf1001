#pragma once
// The staff panel's state, kept in the session.

#include <vector>

#include "protocol/social.hpp"

namespace client::staff {

struct StaffPanel {
  std::vector<protocol::console::OnlinePlayer> players;
  std::vector<protocol::StaffMap> maps;
  std::vector<protocol::StaffBan> bans;
  bool open = false;

  void set_lists(std::vector<protocol::console::OnlinePlayer> online,
                 std::vector<protocol::StaffMap> all_maps) {
    players = std::move(online);
    maps = std::move(all_maps);
  }
  void set_bans(std::vector<protocol::StaffBan> list) { bans = std::move(list); }
};

}  // namespace client::staff
