#pragma once
// A character's staff role, ordered from least to most rights.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"

namespace protocol {

class Role {
 public:
  enum Value : std::uint8_t { Player, Moderator, Mapper, Developer, Admin };
  static constexpr std::size_t kCount = 5;

  constexpr Role() = default;
  constexpr Role(Value value) : value_(value) {}
  // Roles compare by their index through this conversion: `role >= Role::Mapper`.
  constexpr operator Value() const { return value_; }

  // The variant name: "Player", "Moderator", "Mapper", "Developer", "Admin".
  std::string_view name() const;

  // Whether a character of this role, allowed the given map groups, may edit a map of `group`.
  bool may_edit_map(std::span<const game_core::ids::GroupId> groups,
                    const std::optional<game_core::ids::GroupId>& group) const;

 private:
  Value value_ = Player;
};

void codec_write(codec::Writer& w, const Role& role);
bool codec_read(codec::Reader& r, Role& role);
inline std::size_t codec_size(const Role&) { return 1; }

}  // namespace protocol
