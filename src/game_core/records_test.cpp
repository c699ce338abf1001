// Encodings, decoding refusals, equality and rules of monsters, shops, shared values, guild ranks
// and catalogue edits.
#include <gtest/gtest.h>

#include <string>

#include "game_core/content_edit.hpp"
#include "game_core/effect.hpp"
#include "game_core/guild.hpp"
#include "game_core/quest.hpp"
#include "game_core/sample_records.hpp"
#include "game_core/spell.hpp"

namespace game_core {
namespace {

using effect::Effect;
using effect::Vital;
using item::Item;
using testing::cat;
using testing::hex;
using testing::id_bytes;
using testing::id_of;
using testing::sample_item;
using testing::sample_npc;
using testing::sample_shop;

// Pins the byte layout of an NPC, then damages single bytes to see what decoding refuses. Fields
// are written in the order of CODEC_FIELDS, so reordering that list would break these
// expectations. With default values each zero number, empty string, empty list and absent option
// takes one byte, which makes 20 bytes in all.
TEST(Npc, Encodings) {
  npc::Npc n;
  n.behaviour = npc::Behaviour::Guard;
  // name, picture, large, level, 5 stats, hp, exp, behaviour 05, notices, attack, back,
  // gives-up option, drops, shop option, line, retired.
  EXPECT_EQ(codec::encode(n), hex("00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00"));
  // A present option is a 01 flag followed by its value, here 0C for 12, so the encoding grows
  // from 20 to 21 bytes.
  n.gives_up_beyond = 12;
  EXPECT_EQ(codec::encode(n), hex("00 00 00 00 00 00 00 00 00 00 00 05 00 00 00 01 0C 00 00 00 00"));
  EXPECT_EQ(codec::encode(npc::Drop{id_of<ids::ItemId>(1), 1, 10}), cat(id_bytes(1), hex("01 0A")));
  EXPECT_TRUE(testing::round_trips(sample_npc()));

  // Guard is 05, the last of the six behaviours, so 06 is the first value to be refused.
  EXPECT_FALSE(codec::decode<npc::Behaviour>(hex("06")));
  codec::Bytes bad_large = codec::encode(n);
  // Index 2 is `large`, because the empty name and the zero picture before it take one byte each.
  // A bool may only be 0 or 1.
  bad_large[2] = 2;
  auto r = codec::decode<npc::Npc>(bad_large);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, codec::ErrorKind::BadBool);
  codec::Bytes bad_retired = codec::encode(n);
  // `retired` is the last field, so its byte is the last one whatever the length of the fields
  // before it.
  bad_retired.back() = 2;
  EXPECT_FALSE(codec::decode<npc::Npc>(bad_retired));
  codec::Bytes long_line = codec::encode(npc::Npc{});
  // The encoding ends with the length of `says` and then `retired`, so size() - 2 is the length
  // byte. 101 is below 128 and still fits in that one byte; the letters go in just before the
  // final byte.
  long_line[long_line.size() - 2] = 101;  // a 101-character line decodes: only say_problem checks it
  long_line.insert(long_line.end() - 1, 101, 'a');
  auto decoded = codec::decode<npc::Npc>(long_line);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->says.size(), 101u);
}

TEST(Npc, EqualityAndLabels) {
  const npc::Npc base = sample_npc();
  npc::Npc swapped = base;
  // The two sample drops differ, so this shows that the order of the loot list counts in a
  // comparison.
  std::swap(swapped.drops[0], swapped.drops[1]);
  EXPECT_NE(swapped, base);
  npc::Npc copy = base;
  EXPECT_EQ(copy, base);
  copy.keeps_shop.reset();
  EXPECT_NE(copy, base);

  const char* labels[] = {"Attacks on sight", "Fights back", "Friendly", "Shopkeeper", "Banker", "Guard"};
  // The index is cast to the enum, so this array has to stay in enumerator order, not in menu
  // order.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(npc::label(static_cast<npc::Behaviour>(i)), labels[i]);
  // Menu position and encoded value are separate: Guard is at index 3 of the menu but is written
  // as 5.
  EXPECT_EQ(npc::kBehaviourMenuOrder[3], npc::Behaviour::Guard);
  EXPECT_EQ(codec::encode(npc::Behaviour::Guard), hex("05"));
}

// Covers a shop without entries, a single entry, a damaged final byte and the order of entries.
// The name "A" is its length 01 and then the letter 41.
TEST(Shop, Encodings) {
  shop::Shop s;
  s.name = "A";
  s.pays_in = id_of<ids::ItemId>(0x50);
  EXPECT_EQ(codec::encode(s), cat(hex("01 41 00"), cat(id_bytes(0x50), hex("00 00"))));
  EXPECT_EQ(codec::encode(shop::ShopEntry{id_of<ids::ItemId>(1), 5, id_of<ids::ItemId>(2), 12}),
            cat(cat(id_bytes(1), hex("05")), cat(id_bytes(2), hex("0C"))));
  EXPECT_TRUE(testing::round_trips(sample_shop()));
  codec::Bytes bad = codec::encode(s);
  bad.back() = 2;
  EXPECT_FALSE(codec::decode<shop::Shop>(bad));

  shop::Shop swapped = sample_shop();
  // Each call of sample_shop builds a new value, so the swap leaves the one it is compared with as
  // it was.
  std::swap(swapped.entries[0], swapped.entries[1]);
  EXPECT_NE(swapped, sample_shop());
}

// Numbers are written seven bits at a time, lowest first, with the high bit set while more follow.
// 300 is 2 * 128 + 44, so it becomes AC (44 with the high bit) and then 02. A variant writes the
// index of its case before its fields, so InProgress with 7 kills is 02 07.
TEST(SharedValues, Encodings) {
  struct Case {
    codec::Bytes got;
    const char* expected;
  };
  const Case cases[] = {
      {codec::encode(stats::Stats{1, 2, 300, 4, 5}), "01 02 AC 02 04 05"},
      {codec::encode(stats::Stat::Willpower), "04"},
      {codec::encode(Effect{Effect::Heals{Vital::MP, 25}}), "01 01 19"},
      {codec::encode(Effect{Effect::Harms{Vital::HP, 10}}), "00 00 0A"},
      {codec::encode(spell::SpellAnimation{spell::SpellAnimation::Large{3}}), "01 03"},
      {codec::encode(spell::SpellAnimation{spell::SpellAnimation::Normal{300}}), "00 AC 02"},
      {codec::encode(spell::Status{"Hi", spell::StatusColour::Yellow}), "02 48 69 06"},
      {codec::encode(quest::QuestStatus{quest::QuestStatus::InProgress{7}}), "02 07"},
      {codec::encode(quest::QuestStatus{quest::QuestStatus::ReadyToHandIn{}}), "03"},
      {codec::encode(quest::QuestStatus{quest::QuestStatus::NeedsLevel{10}}), "01 0A"},
      {codec::encode(quest::QuestStatus{quest::QuestStatus::Done{}}), "04"},
      {codec::encode(guild::GuildRank::Leader), "03"},
  };
  // The expected text doubles as the failure message, which tells the cases of the table apart.
  for (const auto& c : cases) EXPECT_EQ(c.got, hex(c.expected)) << c.expected;

  // The values sit on the limits of the encoding: 65535 is the largest 16-bit number, 128 the
  // first to need two bytes and 16384 the first to need three.
  EXPECT_TRUE(testing::round_trips(stats::Stats{65535, 0, 1, 128, 16384}));
  EXPECT_TRUE(testing::round_trips(quest::QuestStatus{quest::QuestStatus::InProgress{65535}}));
  EXPECT_TRUE(testing::round_trips(spell::Status{"Poisoned", spell::StatusColour::Green}));
  EXPECT_TRUE(testing::round_trips(spell::SpellAnimation{spell::SpellAnimation::Large{65535}}));
  // An amount above the signed 32-bit maximum, which must come back unchanged.
  EXPECT_TRUE(testing::round_trips(Effect{Effect::Harms{Vital::MP, 4000000000u}}));
  EXPECT_TRUE(testing::round_trips(guild::GuildRank::Officer));
  EXPECT_TRUE(testing::round_trips(stats::Stat::Agility));
  EXPECT_TRUE(testing::round_trips(item::ItemPlace{item::ItemPlace::Inventory{65535}}));
  EXPECT_TRUE(testing::round_trips(item::WornSlot::Armour));
  EXPECT_TRUE(testing::round_trips(npc::Behaviour::Banker));
}

// The refused enum and variant bytes are one past the last valid value, so adding a case to one of
// these types means moving its number here.
TEST(SharedValues, DecodeRefusals) {
  EXPECT_FALSE(codec::decode<spell::Status>(hex("02 48 69 07")));  // colour 7
  EXPECT_TRUE(codec::decode<spell::Status>(hex("02 48 69 06")));
  EXPECT_FALSE(codec::decode<Effect>(hex("02 00 00")));
  EXPECT_FALSE(codec::decode<Vital>(hex("02")));
  EXPECT_FALSE(codec::decode<spell::SpellAnimation>(hex("02 00")));
  EXPECT_FALSE(codec::decode<quest::QuestStatus>(hex("05")));
  EXPECT_FALSE(codec::decode<stats::Stat>(hex("05")));
  EXPECT_FALSE(codec::decode<guild::GuildRank>(hex("04")));
  // 80 80 04 carries 4 in its third group, and 4 * 16384 = 65536 is one too many for a 16-bit
  // stat. FF FF 03 on the next line is 127 + 127 * 128 + 3 * 16384 = 65535 and must pass.
  EXPECT_FALSE(codec::decode<stats::Stats>(hex("01 02 80 80 04 04 05")));  // 65536
  EXPECT_TRUE(codec::decode<stats::Stats>(hex("01 02 FF FF 03 04 05")));   // 65535
}

TEST(SharedValues, NamesAndAccessors) {
  EXPECT_EQ(stats::name(stats::Stat::Intelligence), "Intelligence");
  stats::Stats s{1, 2, 3, 4, 5};
  // The stats hold 1 to 5 in field order, so this ties the order of kStats to the order of the
  // fields.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(stats::get(s, stats::kStats[i]), i + 1);
  // stats::get also returns a reference into the object, so assigning through it must change the
  // field itself.
  stats::get(s, stats::Stat::Agility) = 9;
  EXPECT_EQ(s.agility, 9);
  EXPECT_EQ(effect::name(Vital::MP), "MP");
  const Effect heal = Effect::Heals{Vital::MP, 25};
  EXPECT_EQ(heal.label(), "Heals");
  EXPECT_EQ(heal.vital(), Vital::MP);
  EXPECT_EQ(heal.amount(), 25u);
  EXPECT_EQ(Effect(Effect::Harms{}).label(), "Harms");
  // With the same vital and amount, the case alone has to make the two effects unequal.
  EXPECT_NE(Effect(Effect::Harms{Vital::HP, 1}), Effect(Effect::Heals{Vital::HP, 1}));
  EXPECT_EQ(guild::word(guild::GuildRank::General), "general");
}

// Restates the rule in a second form and compares it with may_change_rank for each combination of
// own, current and next rank. The single checks after the loops spell out a few of the results.
TEST(GuildRank, MayChangeRankOverAllTriples) {
  using guild::GuildRank;
  using R = GuildRank;
  for (R mine : guild::kGuildRanks) {
    for (R current : guild::kGuildRanks) {
      for (R next : guild::kGuildRanks) {
        // Stays false for Member and Officer, who may change no rank.
        bool expected = false;
        // A General works only among ranks up to Officer, so both the old and the new rank are
        // bounded. Officer to General fails on the new rank, General to Officer on the old one. An
        // unchanged rank, such as Member to Member, counts as allowed.
        if (mine == R::General) expected = current <= R::Officer && next <= R::Officer;
        // A Leader may move anyone between the lower ranks but can neither demote a Leader nor
        // appoint one.
        if (mine == R::Leader) expected = current != R::Leader && next != R::Leader;
        EXPECT_EQ(guild::may_change_rank(mine, current, next), expected)
            << guild::word(mine) << " " << guild::word(current) << " -> " << guild::word(next);
      }
    }
  }
  // The cases the guild window meets.
  EXPECT_TRUE(guild::may_change_rank(R::Leader, R::Officer, R::General));
  EXPECT_FALSE(guild::may_change_rank(R::Leader, R::General, R::Leader));
  EXPECT_FALSE(guild::may_change_rank(R::Leader, R::Leader, R::General));
  EXPECT_TRUE(guild::may_change_rank(R::General, R::Member, R::Officer));
  EXPECT_TRUE(guild::may_change_rank(R::General, R::Officer, R::Member));
  EXPECT_FALSE(guild::may_change_rank(R::General, R::Officer, R::General));
  EXPECT_FALSE(guild::may_change_rank(R::General, R::General, R::Officer));
  EXPECT_FALSE(guild::may_change_rank(R::Officer, R::Member, R::Officer));
  // The <= comparisons above depend on the enumerators running from Member up to Leader.
  EXPECT_LT(R::Member, R::Officer);
  EXPECT_LT(R::General, R::Leader);
}

TEST(ContentEdit, Encodings) {
  using content_edit::ContentEdit;
  using content_edit::ContentKind;
  shop::Shop a;
  a.name = "A";
  a.pays_in = id_of<ids::ItemId>(0x50);
  const ContentEdit new_shop = ContentEdit::Shop{std::nullopt, 0, a};
  // 02 is the index of the Shop case, the first 00 the absent id and the second the number 0; the
  // shop's own encoding follows.
  EXPECT_EQ(codec::encode(new_shop), cat(hex("02 00 00 01 41 00"), cat(id_bytes(0x50), hex("00 00"))));

  const auto n = id_of<ids::NpcId>(0x4E);
  const ContentEdit retire = ContentEdit::Retire{ContentKind::Npc, content_edit::content_id(n), 7, true};
  // 03 is the Retire case and 01 the Npc kind. The id comes without an option flag, unlike in the
  // other cases, and then the number 07 and the bool, which is all that separates retiring from
  // restoring.
  EXPECT_EQ(codec::encode(retire), cat(hex("03 01"), cat(id_bytes(0x4E), hex("07 01"))));
  const ContentEdit restore = ContentEdit::Retire{ContentKind::Npc, content_edit::content_id(n), 7, false};
  EXPECT_EQ(codec::encode(restore), cat(hex("03 01"), cat(id_bytes(0x4E), hex("07 00"))));
  const ContentEdit at_300 = ContentEdit::Retire{ContentKind::Shop, content_edit::content_id(id_of<ids::ShopId>(1)), 300, true};
  EXPECT_EQ(codec::encode(at_300), cat(hex("03 02"), cat(id_bytes(1), hex("AC 02 01"))));

  const Item item = sample_item();
  const ContentEdit existing = ContentEdit::Item{id_of<ids::ItemId>(0x11), 300, item};
  // An edit with an id writes the flag 01 before it, where the new shop above has just 00.
  EXPECT_EQ(codec::encode(existing), cat(cat(hex("00 01"), id_bytes(0x11)), cat(hex("AC 02"), codec::encode(item))));
  const ContentEdit monster = ContentEdit::Npc{std::nullopt, 0, sample_npc()};
  EXPECT_EQ(codec::encode(monster), cat(hex("01 00 00"), codec::encode(sample_npc())));

  for (const auto& e : {new_shop, retire, existing, monster}) EXPECT_TRUE(testing::round_trips(e));

  // The request owns its copy of the record.
  Item form = item;
  const ContentEdit request = ContentEdit::Item{std::nullopt, 0, form};
  // Changed after the edit was built: had the edit kept a reference to `form`, the name read below
  // would be "changed".
  form.name = "changed";
  EXPECT_EQ(request.get_if<ContentEdit::Item>()->item.name, "Sword");
}

}  // namespace
}  // namespace game_core
