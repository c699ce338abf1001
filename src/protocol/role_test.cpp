/*
 * Pins the role order, names and one-byte encoding, then the map-editing rule case by case. Both
 * tests walk a table, so a new role needs a row in each array and a new loop bound.
 */
#include "protocol/role.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace protocol {
namespace {

using game_core::ids::GroupId;

GroupId group(std::uint8_t last) {
  GroupId id;
  // Ids made here differ in their last byte alone, so group(1) and group(2) are distinct.
  id.bytes[15] = last;
  return id;
}

TEST(Role, OrderNamesAndEncoding) {
  const Role roles[] = {Role::Player, Role::Moderator, Role::Mapper, Role::Developer, Role::Admin};
  const char* names[] = {"Player", "Moderator", "Mapper", "Developer", "Admin"};
  for (std::uint8_t i = 0; i < 5; ++i) {
    EXPECT_EQ(roles[i].name(), names[i]);
    EXPECT_EQ(codec::encode(roles[i]), codec::Bytes{i});
    EXPECT_EQ(codec::decode<Role>(codec::Bytes{i}).value(), roles[i]);
    // Mapper has index 2, so >= holds from 2 and > from 3.
    EXPECT_EQ(roles[i] >= Role::Mapper, i >= 2);
    EXPECT_EQ(roles[i] > Role::Mapper, i >= 3);
  }
  // Five equals kCount, the smallest index the reader must refuse.
  auto bad = codec::decode<Role>(codec::Bytes{0x05});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, codec::ErrorKind::Invalid);
}

TEST(Role, MayEditMap) {
  const std::vector<GroupId> mine{group(1), group(2)};
  const std::vector<GroupId> none;
  struct Case {
    Role role;
    const std::vector<GroupId>* groups;
    std::optional<GroupId> map_group;
    bool may;
  };
  const Case cases[] = {
      {Role::Mapper, &mine, group(2), true},
      {Role::Mapper, &mine, std::nullopt, false},
      {Role::Mapper, &mine, group(3), false},
      {Role::Mapper, &none, group(1), false},
      {Role::Developer, &none, std::nullopt, true},
      {Role::Admin, &none, group(3), true},
      {Role::Moderator, &mine, group(1), false},
      {Role::Player, &mine, group(1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.role.may_edit_map(*c.groups, c.map_group), c.may)
        << c.role.name() << " " << (c.map_group ? c.map_group->to_string() : "no group");
  }
  // Groups compare by all 16 bytes.
  GroupId near = group(2);
  // Byte 15 still matches group(2), so a comparison of the last byte alone would wrongly accept
  // this id.
  near.bytes[0] = 0x80;
  EXPECT_FALSE(Role(Role::Mapper).may_edit_map(mine, near));
}

}  // namespace
}  // namespace protocol
