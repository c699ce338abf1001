#pragma once
// The staff panel: its state, kept in the session, and its window. Every action is a slash
// command sent as a chat line, followed by a request for fresh lists.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/role.hpp"
#include "protocol/social.hpp"

namespace client::network {
class Net;
}

namespace client::staff {

enum class Tab : std::uint8_t { Players, Maps, Bans };

struct StaffPanel {
  std::vector<protocol::console::OnlinePlayer> players;
  std::vector<protocol::StaffMap> maps;
  std::vector<protocol::StaffBan> bans;
  std::string reason;
  std::string mute_minutes;
  std::string ban_days;
  std::string warp_x;
  std::string warp_y;
  bool open = false;
  Tab tab = Tab::Players;

  void set_lists(std::vector<protocol::console::OnlinePlayer> online,
                 std::vector<protocol::StaffMap> all_maps) {
    players = std::move(online);
    maps = std::move(all_maps);
  }
  void set_bans(std::vector<protocol::StaffBan> list) { bans = std::move(list); }
};

// Where I stand: the current map's short id and my tile.
struct Position {
  std::string map;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

// The parts trimmed of white space, the empty ones dropped, the rest joined with single spaces.
std::string command(std::span<const std::string_view> parts);
std::string command(std::initializer_list<std::string_view> parts);
// A player's name as one command argument: trimmed, and between double quotation marks when
// it still holds white space (the server splits commands at spaces).
std::string name_argument(std::string_view name);

std::string mute_line(std::string_view name, std::string_view minutes, std::string_view reason);
std::string ban_line(std::string_view name, std::string_view days, std::string_view reason);
std::string warp_line(std::string_view warp_name, std::string_view x, std::string_view y);

// The tab bodies; each adds the commands of the buttons clicked this frame to `commands`.
void players_tab(StaffPanel& panel, protocol::Role role, std::vector<std::string>& commands);
void maps_tab(StaffPanel& panel, protocol::Role role, const std::optional<Position>& position,
              std::vector<std::string>& commands);
void bans_tab(const StaffPanel& panel, std::vector<std::string>& commands);

// The "Staff panel" window, while `panel.open`.
void window(StaffPanel& panel, const network::Net& net, protocol::Role role, const std::optional<Position>& position);

}  // namespace client::staff
