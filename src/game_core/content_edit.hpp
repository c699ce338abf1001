#pragma once
// A content editor's request to the server: save an item, monster or shop record, or retire
// one or bring it back.

#include <cstdint>
#include <optional>

#include "codec/codec.hpp"
#include "game_core/ids.hpp"
#include "game_core/item.hpp"
#include "game_core/npc.hpp"
#include "game_core/shop.hpp"
#include "game_core/variant.hpp"

namespace game_core::content_edit {

// Which catalogue a record belongs to.
enum class ContentKind : std::uint8_t { Item, Npc, Shop };
CODEC_ENUM_SIZE(ContentKind, 3)

// The id of an item, monster or shop record; which of them a ContentKind tells.
using ContentId = ids::Id<struct ContentTag>;

template <class Tag>
ContentId content_id(const ids::Id<Tag>& id) {
  return ContentId{id.bytes};
}

namespace content_edit_cases {
// The save cases: absent id = a new record; the base revision is 0 for a new record.
struct Item {
  std::optional<ids::ItemId> id;
  std::uint32_t base_revision = 0;
  ::game_core::item::Item item;
  CODEC_FIELDS(id, base_revision, item)
  bool operator==(const Item&) const = default;
};
struct Npc {
  std::optional<ids::NpcId> id;
  std::uint32_t base_revision = 0;
  ::game_core::npc::Npc npc;
  CODEC_FIELDS(id, base_revision, npc)
  bool operator==(const Npc&) const = default;
};
struct Shop {
  std::optional<ids::ShopId> id;
  std::uint32_t base_revision = 0;
  ::game_core::shop::Shop shop;
  CODEC_FIELDS(id, base_revision, shop)
  bool operator==(const Shop&) const = default;
};
struct Retire {  // retired = true retires the record, false brings it back
  ContentKind kind = ContentKind::Item;
  ContentId id;
  std::uint32_t base_revision = 0;
  bool retired = false;
  CODEC_FIELDS(kind, id, base_revision, retired)
  bool operator==(const Retire&) const = default;
};
}  // namespace content_edit_cases

struct ContentEdit {
  using Item = content_edit_cases::Item;
  using Npc = content_edit_cases::Npc;
  using Shop = content_edit_cases::Shop;
  using Retire = content_edit_cases::Retire;
  GAME_CORE_VARIANT(ContentEdit, Item, Npc, Shop, Retire)
};

}  // namespace game_core::content_edit
