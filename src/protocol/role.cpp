/*
 * Gives each role its name, its map-editing right and its wire form. The form is the bare index,
 * checked against the role count on reading before the cast.
 */
#include "protocol/role.hpp"

#include <algorithm>

namespace protocol {

std::string_view Role::name() const {
  switch (value_) {
    case Player: return "Player";
    case Moderator: return "Moderator";
    case Mapper: return "Mapper";
    case Developer: return "Developer";
    case Admin: return "Admin";
  }
  return "Player";
}

bool Role::may_edit_map(std::span<const game_core::ids::GroupId> groups,
                        const std::optional<game_core::ids::GroupId>& group) const {
  switch (value_) {
    case Player:
    case Moderator: return false;
    case Developer:
    case Admin: return true;
    // A map without a group is closed to a Mapper: with groups 1 and 2, group 2 passes, 3 and
    // nullopt do not.
    case Mapper: return group && std::find(groups.begin(), groups.end(), *group) != groups.end();
  }
  return false;
}

void codec_write(codec::Writer& w, const Role& role) {
  w.varint(static_cast<std::uint8_t>(static_cast<Role::Value>(role)));
}

bool codec_read(codec::Reader& r, Role& role) {
  std::uint32_t index;
  if (!r.u32(index)) return false;
  // Index 5 is the first refused.
  if (index >= Role::kCount) return r.fail(codec::ErrorKind::Invalid);
  role = static_cast<Role::Value>(index);
  return true;
}

}  // namespace protocol
