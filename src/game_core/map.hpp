#pragma once
// One map of the game world: names, size, neighbours, zone, three layers of tile pictures, a
// wall flag per tile, special tiles, monster spawns, second pictures of animated tiles, music.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/codec.hpp"
#include "game_core/attribute.hpp"
#include "game_core/ids.hpp"
#include "game_core/movement.hpp"
#include "game_core/npc.hpp"
#include "game_core/tile.hpp"
#include "game_core/zone.hpp"

namespace game_core::map {

// The neighbouring map beyond each side; absent = the side is closed.
struct Edges {
  std::optional<ids::MapId> up;
  std::optional<ids::MapId> down;
  std::optional<ids::MapId> left;
  std::optional<ids::MapId> right;
  CODEC_FIELDS(up, down, left, right)
  bool operator==(const Edges&) const = default;

  const std::optional<ids::MapId>& beyond(movement::Direction side) const;
};

// A one-value enumeration carried by every map and map settings record.
enum class Overflow : std::uint8_t { Standard };
CODEC_ENUM_SIZE(Overflow, 1)

// The second picture of one animated cell.
struct SecondFrame {
  Layer layer = Layer::Ground;
  TilePos pos;
  std::uint16_t tile = 0;
  CODEC_FIELDS(layer, pos, tile)
  bool operator==(const SecondFrame&) const = default;
};

using Cells = std::vector<std::optional<std::uint16_t>>;

struct Map {
  ids::MapId id;
  std::string label;  // the builders' label; may be empty
  std::optional<ids::GroupId> group;
  std::string name;  // the name players see
  std::string tile_sheet;  // the name of the map's tile sheet; the editor's palette finds its groups by it
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  Edges edges;
  std::uint16_t max_players = 0;
  Overflow overflow = Overflow::Standard;
  zone::Zone zone = zone::Zone::Safe;
  // Every per-tile list holds width x height entries, tile (x, y) at index y * width + x.
  Cells ground;
  Cells object;
  Cells fringe;
  std::vector<bool> walls;
  std::vector<attribute::Attribute> attributes;  // in the order they were added
  std::vector<npc::MonsterSlot> monster_slots;
  std::vector<SecondFrame> second_frames;  // sorted by (layer, y, x) after each addition
  std::optional<std::string> music;
  CODEC_FIELDS(id, label, group, name, tile_sheet, width, height, edges, max_players, overflow,
               zone, ground, object, fringe, walls, attributes, monster_slots, second_frames,
               music)
  bool operator==(const Map&) const = default;

  // A map of the given size with empty layers and no walls.
  static Map blank(std::uint16_t width, std::uint16_t height);

  // Refuses, when decoding, a map whose layers or walls do not hold width x height entries.
  bool codec_valid() const;

  std::size_t cell_count() const { return std::size_t{width} * height; }
  bool contains(std::uint16_t x, std::uint16_t y) const { return x < width && y < height; }
  bool contains(TilePos pos) const { return contains(pos.x, pos.y); }
  // The index of tile (x, y) in the per-tile lists, or nothing outside the map.
  std::optional<std::size_t> index_of(std::uint16_t x, std::uint16_t y) const;

  Cells& cells(Layer layer);
  const Cells& cells(Layer layer) const;
  // The layer's own picture at (x, y); none outside the map or where nothing is drawn.
  std::optional<std::uint16_t> tile(Layer layer, std::uint16_t x, std::uint16_t y) const;
  // Whether (x, y) is a wall; false outside the map.
  bool wall(std::uint16_t x, std::uint16_t y) const;

  // The first special tile at (x, y), in list order.
  const attribute::Attribute* attribute_at(std::uint16_t x, std::uint16_t y) const;

  // The picture of the first second frame of the cell.
  std::optional<std::uint16_t> second_frame(Layer layer, std::uint16_t x, std::uint16_t y) const;
  // Sets (a picture) or clears (none) the second picture of a cell; false when pos is outside.
  bool set_second_frame(Layer layer, TilePos pos, std::optional<std::uint16_t> tile);
  // The picture a cell shows in the second animation phase.
  std::optional<std::uint16_t> tile_on_second_frame(Layer layer, std::uint16_t x,
                                                    std::uint16_t y) const;

  // Changes the size, keeping the top-left corner. Returns false, leaving the map as it was,
  // when the new cells cannot be held in memory.
  bool resize(std::uint16_t new_width, std::uint16_t new_height);

  // "label (1a2b3c4d)", or "(1a2b3c4d)" without a label.
  std::string describe() const;

  // Tests one step from (x, y); `occupied(x, y)` is asked at most once, for the target only.
  template <class Occupied>
    requires std::predicate<Occupied&, std::uint16_t, std::uint16_t>
  movement::MoveOutcome try_move(std::uint16_t x, std::uint16_t y, movement::Direction direction,
                                 Occupied&& occupied) const {
    movement::MoveOutcome outcome = try_step(x, y, direction);
    if (auto to = outcome.moved(); to && occupied(to->x, to->y)) {
      return movement::MoveOutcome::Blocked{movement::BlockReason::Occupied};
    }
    return outcome;
  }

  // The range, edge and wall tests of try_move, without the occupancy test.
  movement::MoveOutcome try_step(std::uint16_t x, std::uint16_t y,
                                 movement::Direction direction) const;
};

// Whether a music value names a playable track: a bare "stem.ogg" or "stem.wav" file name whose
// stem is ASCII letters, digits, '-' and '_'.
bool is_music_name(std::string_view name);

// The bytes one cell of a resized map needs, and whether `cells` of them fit the memory this
// machine can give a map.
inline constexpr std::size_t kBytesPerCell = 3 * sizeof(std::optional<std::uint16_t>) + 1;
bool cells_fit_in_memory(std::size_t cells);

// 64-bit FNV-1a of bytes.
std::uint64_t content_hash(codec::ByteView bytes);

// 64-bit FNV-1a of a value's encoding.
template <class T>
  requires(!std::convertible_to<const T&, codec::ByteView>)
std::uint64_t content_hash(const T& value) {
  return content_hash(codec::ByteView(codec::encode(value)));
}

}  // namespace game_core::map
