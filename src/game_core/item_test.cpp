// Encodings, decoding refusals, equality and names of tile attributes and items.
#include <gtest/gtest.h>

#include <string>

#include "game_core/attribute.hpp"
#include "game_core/effect.hpp"
#include "game_core/item.hpp"
#include "game_core/sample_records.hpp"

namespace game_core {
namespace {

using attribute::Attribute;
using attribute::AttributeKind;
using effect::Effect;
using effect::Vital;
using item::Item;
using item::ItemKind;
using testing::cat;
using testing::hex;
using testing::id_bytes;
using testing::id_of;
using testing::sample_item;

// An attribute is written as x, y, kind index and then the payload of the kind. Comparing exact
// bytes pins the stored format, which a round trip alone would not: encoder and decoder could
// change together and still agree.
TEST(Attribute, Encodings) {
  struct Case {
    Attribute attribute;
    codec::Bytes bytes;
  };
  // Numbers above 127 take several bytes, seven bits at a time with the low bits first. 300 is 2 *
  // 128 + 44, so it becomes 44 with the high bit set, AC, and then 02.
  const Case cases[] = {
      {{{1, 2}, AttributeKind::Bank{}}, hex("01 02 05")},
      {{{1, 2}, AttributeKind::Sign{"Hi"}}, hex("01 02 09 02 48 69")},
      {{{1, 2}, AttributeKind::LockedDoor{id_of<ids::ItemId>(7)}}, cat(hex("01 02 06"), id_bytes(7))},
      {{{1, 2}, AttributeKind::Door{300}}, hex("01 02 08 AC 02")},
      {{{1, 2}, AttributeKind::Plate{{3, 4}}}, hex("01 02 07 03 04")},
      {{{0, 0}, AttributeKind::Warp{id_of<ids::MapId>(1), {5, 6}}}, cat(hex("00 00 00"), cat(id_bytes(1), hex("05 06")))},
      {{{0, 0}, AttributeKind::Heal{Vital::MP, 25}}, hex("00 00 01 01 19")},
      {{{0, 0}, AttributeKind::Trap{300}}, hex("00 00 02 AC 02")},
      {{{0, 0}, AttributeKind::Item{id_of<ids::ItemId>(2), 3}}, cat(hex("00 00 03"), cat(id_bytes(2), hex("03")))},
      {{{0, 0}, AttributeKind::Shop{id_of<ids::ShopId>(9)}}, cat(hex("00 00 04"), id_bytes(9))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codec::encode(c.attribute), c.bytes) << c.attribute.kind.index();
    EXPECT_TRUE(testing::round_trips(c.attribute)) << c.attribute.kind.index();
  }
  // These inputs start with the valid position 1, 2, so the refusal has to come from the kind or
  // its payload.
  EXPECT_FALSE(codec::decode<Attribute>(hex("01 02 0A")));        // kind 10
  EXPECT_FALSE(codec::decode<Attribute>(hex("01 02 01 02 05")));  // vital 2
  EXPECT_FALSE(codec::decode<Attribute>(hex("01 02 09 02 48")));  // text cut short
}

TEST(Item, Encodings) {
  Item currency;
  currency.kind = ItemKind::Currency{};
  // name, description, picture, price, no repair price, needs (level, no class, 5 stats,
  // staff flag), adds, kind 06 without payload, retired.
  EXPECT_EQ(codec::encode(currency), hex("00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00  06 00"));
  Item with_price = currency;
  // A repair price of 0 must survive as a value of its own, so one more byte appears than for the
  // absent price: 01 for present, then 00.
  with_price.repair_price = 0;
  EXPECT_EQ(codec::encode(with_price), hex("00 00 00 00 01 00  00 00 00 00 00 00 00 00  00 00 00 00 00  06 00"));

  EXPECT_EQ(codec::encode(item::Requirements{7, std::nullopt, stats::Stats{1, 2, 3, 4, 5}, true}),
            hex("07 00 01 02 03 04 05 01"));
  // After the class id come six zero bytes: five stats and the staff flag.
  EXPECT_EQ(codec::encode(item::Requirements{7, id_of<ids::ClassId>(3), {}, false}),
            cat(hex("07 01"), cat(id_bytes(3), hex("00 00 00 00 00 00"))));

  struct Case {
    ItemKind kind;
    codec::Bytes bytes;
  };
  // The first byte is the case index. In the Consumable row 02 counts the effects, 01 01 19 heals
  // MP by 25, 00 00 0A harms HP by 10, and AC 02 is 300 experience. The swing time DC 0B is 92 +
  // 11 * 128 = 1500.
  const Case kinds[] = {
      {ItemKind::Weapon{12, 1500, 40}, hex("00 0C DC 0B 28")},  // damage, swing, durability
      {ItemKind::Armour{3, 100}, hex("01 03 64")},
      {ItemKind::Helmet{2, 0}, hex("02 02 00")},
      {ItemKind::Shield{5, 200}, hex("03 05 C8")},  // block chance is a raw byte
      {ItemKind::Consumable{{Effect::Heals{Vital::MP, 25}, Effect::Harms{Vital::HP, 10}}, 300},
       hex("04 02 01 01 19 00 00 0A AC 02")},
      {ItemKind::Key{true}, hex("05 01")},
      {ItemKind::Currency{}, hex("06")},
      {ItemKind::SpellScroll{id_of<ids::SpellId>(8)}, cat(hex("07"), id_bytes(8))},
      {ItemKind::GuildCharter{}, hex("08")},
      {ItemKind::AppearanceOrb{{1, 2, 300}}, hex("09 03 01 02 AC 02")},
  };
  for (const auto& c : kinds) {
    EXPECT_EQ(codec::encode(c.kind), c.bytes) << c.kind.name();
    EXPECT_TRUE(testing::round_trips(c.kind)) << c.kind.name();
  }
  // Covers the whole record at once, where the cases above test its parts.
  EXPECT_TRUE(testing::round_trips(sample_item()));
}

TEST(Item, DecodeRefusals) {
  struct Case {
    const char* bytes;
    codec::ErrorKind error;
  };
  // The error kind is checked as well as the refusal, so an input that fails for the wrong reason
  // is noticed. 03 05 is a shield with defence 5 and no block chance byte. FF FF 04 reads as 127 +
  // 127 * 128 + 4 * 16384 = 81919, which does not fit the 16-bit damage.
  const Case cases[] = {
      {"0A", codec::ErrorKind::Invalid},      // kind 10
      {"05 02", codec::ErrorKind::BadBool},   // key used-up byte 2
      {"03 05", codec::ErrorKind::UnexpectedEnd},
      {"04 01 02 00 00 00", codec::ErrorKind::Invalid},  // effect index 2
      {"04 01 00 02 00 00", codec::ErrorKind::Invalid},  // vital index 2
      {"00 FF FF 04 00 00", codec::ErrorKind::BadVarint},  // damage above 65535
  };
  for (const auto& c : cases) {
    auto r = codec::decode<ItemKind>(hex(c.bytes));
    // The assertion leaves the test when decoding succeeds, so error() is not read from a result
    // that holds a value.
    ASSERT_FALSE(r) << c.bytes;
    EXPECT_EQ(r.error().kind, c.error) << c.bytes;
  }
  // The truncated shield from the table is accepted once its missing last byte is there.
  EXPECT_TRUE(codec::decode<ItemKind>(hex("03 05 C8")));
  // 04 is the first value past Shield, the last slot.
  EXPECT_FALSE(codec::decode<item::WornSlot>(hex("04")));
  EXPECT_EQ(codec::decode<item::WornSlot>(hex("03")).value(), item::WornSlot::Shield);
}

TEST(Item, StacksOnlyForCurrency) {
  // Listed in case order, because the loop uses the array position as the expected case index.
  const ItemKind kinds[] = {ItemKind::Weapon{},     ItemKind::Armour{},   ItemKind::Helmet{},
                            ItemKind::Shield{},     ItemKind::Consumable{}, ItemKind::Key{},
                            ItemKind::Currency{},   ItemKind::SpellScroll{}, ItemKind::GuildCharter{},
                            ItemKind::AppearanceOrb{}};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    Item item;
    item.kind = kinds[i];
    // Confirms the order of the array first; otherwise the comparison with 6 below could test the
    // wrong kind.
    ASSERT_EQ(item.kind.index(), i);
    EXPECT_EQ(item.stacks(), i == 6) << item.kind.name();  // currency is case 6
  }
  Item money;
  money.kind = ItemKind::Currency{};
  EXPECT_TRUE(money.stacks());
}

TEST(Item, EqualityIsOrderSensitive) {
  const Item base = sample_item();
  Item a = base, b = base;
  // Both lists hold the same two effects and the same experience, so the order is the one
  // difference.
  a.kind = ItemKind::Consumable{{Effect::Heals{Vital::HP, 10}, Effect::Harms{Vital::MP, 1}}, 5};
  b.kind = ItemKind::Consumable{{Effect::Harms{Vital::MP, 1}, Effect::Heals{Vital::HP, 10}}, 5};
  EXPECT_NE(a, b);
  // One list is the beginning of the other, which must still count as unequal.
  a.kind = ItemKind::AppearanceOrb{{1, 2}};
  b.kind = ItemKind::AppearanceOrb{{1, 2, 3}};
  EXPECT_NE(a, b);
  EXPECT_NE(ItemKind(ItemKind::Armour{1, 2}), ItemKind(ItemKind::Helmet{1, 2}));  // same payload
  Item copy = base;
  EXPECT_EQ(copy, base);
  // This check and the class check below work only while sample_item has both values present.
  copy.repair_price.reset();
  EXPECT_NE(copy, base);  // absent differs from 0
  copy = base;
  copy.needs.class_id.reset();
  EXPECT_NE(copy, base);
  copy = base;
  // Needs a sample_item whose added willpower is something other than 2.
  copy.adds.willpower = 2;
  EXPECT_NE(copy, base);
}

TEST(Item, Names) {
  const char* names[] = {"Weapon", "Armour",   "Helmet",       "Shield",        "Consumable",
                         "Key",    "Currency", "Spell scroll", "Guild charter", "Appearance orb"};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(item::kind_name(i), names[i]);
  // Index 10 is the first one past the ten names.
  EXPECT_EQ(item::kind_name(10), "");
  EXPECT_EQ(item::name(item::WornSlot::Helmet), "Helmet");
}

TEST(Item, PlaceEncodings) {
  EXPECT_EQ(codec::encode(item::ItemPlace{item::ItemPlace::Worn{item::WornSlot::Shield}}), hex("00 03"));
  EXPECT_EQ(codec::encode(item::ItemPlace{item::ItemPlace::Inventory{300}}), hex("01 AC 02"));
}

}  // namespace
}  // namespace game_core
