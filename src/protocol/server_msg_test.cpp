/*
 * Pins the wire form of server messages to bytes written out by hand, and checks the repair cost
 * of worn items. Four builders append payload and message pairs to one vector, and the first test
 * decodes each payload, compares the message and encodes it back. A second table holds payloads
 * the decoder has to refuse. The round trip then runs generated values through each variant index;
 * it catches an encoder and a decoder that disagree, while a change made alike in both shows up
 * against the hand-written bytes.
 */
#include "protocol/server_msg.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "protocol/frame.hpp"
#include "protocol/sample_values.hpp"

namespace protocol {
namespace {

using codec::Bytes;
using game_core::movement::Direction;

// Joins the parts in order, so that a payload can mix literal bytes with kItemA, id_bytes and
// other shared pieces.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The wire form of an id: a length byte, then n consecutive values. id_bytes(16, 0x40) gives 0x10,
// then 0x40 to 0x4F. The length is a parameter so that the refusal cases can ask for 15 or 17.
Bytes id_bytes(std::size_t n, std::uint8_t first = 0) {
  Bytes out{static_cast<std::uint8_t>(n)};
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(first + i));
  return out;
}

// Fills the id with the same run of values as id_bytes, without the length byte, so
// make_id<...>(9) is the value expected from id_bytes(16, 9).
template <class Id>
Id make_id(std::uint8_t first) {
  Id id;
  for (std::size_t i = 0; i < id.bytes.size(); ++i) id.bytes[i] = static_cast<std::uint8_t>(first + i);
  return id;
}

// ItemView "a", no description, picture 1, count 2, no durability.
const Bytes kItemA{0x01, 'a', 0x00, 0x01, 0x02, 0x00};
// The decoded twin of kItemA; the two have to change together, since the cases put one in the
// payload and the other in the message.
ItemView item_a() { return {"a", "", 1, 2, std::nullopt}; }

// The same message spelled twice, as bytes and as a value. The label is printed when a check
// fails, as the index in the loop is not.
struct Case {
  const char* what;
  Bytes payload;  // one message: index and fields
  ServerMsg msg;
};

using game_core::guild::GuildRank;
using game_core::quest::QuestStatus;
using game_core::stats::Stat;

// The cases come in four builders: one function with all of them takes the compiler long.
void figure_cases(std::vector<Case>& c) {
  c.push_back({"who player 5", {0x2B, 0x00, 0x05}, ServerMsg::Swing{Who::player(5)}});
  c.push_back({"who monster 5", {0x2B, 0x01, 0x05}, ServerMsg::Swing{Who::monster(5)}});
  // A maximum of 0 is a legal Health, so neither zero may be refused or taken for an absent value.
  c.push_back({"health 0 of 0", {0x2F, 0x00, 0x05, 0x00, 0x00},
               ServerMsg::HealthChanged{Who::player(5), Health{0, 0}}});
  // After the index 0x22 (34) come id 7, the name with its length, look 2, position 3 and 4,
  // direction 1 and role 2. The last two zeros are the false flag and the absent guild.
  c.push_back({"player without guild",
               {0x22, 0x07, 0x01, 'a', 0x02, 0x03, 0x04, 0x01, 0x02, 0x00, 0x00},
               ServerMsg::PlayerAppeared{
                   PlayerInfo{7, "a", 2, {3, 4}, Direction::Down, Role::Mapper, false, std::nullopt}}});
  c.push_back({"killer in a guild",
               {0x22, 0x07, 0x01, 'a', 0x02, 0x03, 0x04, 0x03, 0x04, 0x01, 0x01, 0x01, 't', 0x03},
               ServerMsg::PlayerAppeared{PlayerInfo{7, "a", 2, {3, 4}, Direction::Right, Role::Admin,
                                                    true, GuildBadge{"t", GuildRank::Leader}}}});
  c.push_back({"monster without health", {0x26, 0x05, 0x01, 'b', 0x09, 0x01, 0x02, 0x03, 0x00, 0x00},
               ServerMsg::MonsterAppeared{
                   MonsterInfo{5, "b", 9, true, {2, 3}, Direction::Up, std::nullopt}}});
  c.push_back({"monster with health",
               {0x26, 0x05, 0x01, 'b', 0x09, 0x00, 0x02, 0x03, 0x02, 0x01, 0x0A, 0x14},
               ServerMsg::MonsterAppeared{
                   MonsterInfo{5, "b", 9, false, {2, 3}, Direction::Left, Health{10, 20}}}});
  // Numbers wider than seven bits take several bytes, low seven bits first, with the top bit set
  // on all but the last: 0xAC 0x02 is 44 + 2 * 128 = 300.
  c.push_back({"ground item with durability",
               {0x29, 0xAC, 0x02, 0x01, 0x01, 0x01, 'c', 0x00, 0x05, 0x03, 0x01, 0x1E, 0x64, 0x32},
               ServerMsg::GroundItemAppeared{
                   GroundItemInfo{300, {1, 1}, ItemView{"c", "", 5, 3, Durability{30, 100, 50}}}}});
  // Signed numbers are zigzag coded: 0 is 0, 1 is -1, 2 is 1, 3 is -2. The byte 0x01 is therefore
  // -1 here, and id 1 in the next case needs 0x02.
  c.push_back({"character id is signed", {0x02, 0x01, 0x01, 'd', 0x03, 0x01, 'e', 0x04, 0x04, 0x01},
               ServerMsg::CharacterCreated{CharacterSummary{-1, "d", 3, "e", 4, Role::Admin, true}}});
  c.push_back({"character id 1", {0x3E, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
               ServerMsg::CharacterChanged{CharacterSummary{1, "", 0, "", 0, Role::Player, false}}});
}

void character_cases(std::vector<Case>& c) {
  // What follows the optional next level in both sheets: the 3, five base stats, five more stats
  // left at zero, then 10, 20, 5 and 0. Sharing it leaves the optional as the one difference
  // between the two cases.
  const Bytes sheet_tail{0x03, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x0A, 0x14, 0x05, 0x00};
  const game_core::stats::Stats base{1, 2, 3, 4, 5};
  // The lone 0x00 before the tail means no next level. The next case sends 0x01 0x00, a level that
  // is present and 0, and the two must not decode alike.
  c.push_back({"sheet at the highest level", cat({{0x06, 0x01, 's', 0x02, 0x0A, 0x00}, sheet_tail}),
               ServerMsg::CharacterSheet{
                   CharacterSheet{"s", 2, 10, std::nullopt, 3, base, {}, 10, 20, 5, 0}}});
  c.push_back({"sheet with next level 0", cat({{0x06, 0x01, 's', 0x02, 0x0A, 0x01, 0x00}, sheet_tail}),
               ServerMsg::CharacterSheet{CharacterSheet{"s", 2, 10, 0, 3, base, {}, 10, 20, 5, 0}}});
  // 0xC8 has its top bit set. Read as a variable-length number it would join the 0x03 after it and
  // give 72 + 3 * 128 = 456, shifting the rest; as single bytes they are 200 and 3.
  c.push_back({"spell range and area are raw bytes",
               {0x08, 0x02, 0x00, 0x01, 0x01, 'f', 0x00, 0x07, 0x0A, 0x02, 0x00, 0x00, 0xC8, 0x03, 0x01},
               ServerMsg::Spells{{std::nullopt, SpellView{"f", "", 7, 10, 2, 0, 0, 200, 3, true}}}});
  // The 0x01 between 4 and 9 marks the last member as a present optional; the final 0x00 is an
  // empty second slot.
  c.push_back({"hotbar", {0x09, 0x02, 0x01, 0x01, 'h', 0x04, 0x01, 0x09, 0x00},
               ServerMsg::Hotbar{{HotbarView{"h", 4, 9}, std::nullopt}}});
  // 0xE8 0x07 is 104 + 7 * 128 = 1000. After the flag come kind 4, stat 2 and the zigzag byte
  // 0x05, which is -3.
  c.push_back({"stat change of -3", {0x0E, 0x01, 0x01, 'g', 0xE8, 0x07, 0x01, 0x04, 0x02, 0x05},
               ServerMsg::RunningEffects{
                   {RunningView{"g", 1000, true, RunningKind::StatChange{Stat::Intelligence, -3}}}}});
  c.push_back({"reveal a monster", {0x0E, 0x01, 0x00, 0x00, 0x00, 0x03, 0x01, 0x02},
               ServerMsg::RunningEffects{
                   {RunningView{"", 0, false, RunningKind::Reveal{Who::monster(2)}}}}});
  // Three lists follow each other, each with its own count: two slots of which the first is empty,
  // one pair of worn slot and item, and a last list of none.
  c.push_back({"inventory", cat({{0x07, 0x02, 0x00, 0x01}, kItemA, {0x01, 0x03}, kItemA, {0x00}}),
               ServerMsg::Inventory{{std::nullopt, item_a()},
                                    {{game_core::item::WornSlot{3}, item_a()}},
                                    {}}});
  // The status is a tagged value at the end: index 2, then the 7 that belongs to InProgress.
  c.push_back({"quest with the spare number",
               cat({{0x43, 0x01}, id_bytes(16),
                    {0x01, 'h', 0x00, 0x01, 'i', 0x01, 0x02, 0x03, 0x0A, 0x00, 0x00, 0x02, 0x07}}),
               ServerMsg::Quests{{QuestView{make_id<game_core::ids::QuestId>(0), "h", "", "i", 1, 2, 3,
                                            10, {}, false, QuestStatus::InProgress{7}}}}});
}

void social_cases(std::vector<Case>& c) {
  // The first list puts a slot number (5) before its item and the second does not. Swapping the
  // two layouts would read that 5 as the length of a name.
  c.push_back({"trade sides are read differently",
               cat({{0x14, 0x01, 'j', 0x01, 0x05}, kItemA, {0x01}, kItemA,
                    {0x0A, 0x0B, 0x01, 0x00}}),
               ServerMsg::Trade{TradeView{"j", {{5, item_a()}}, {item_a()}, 10, 11, true, false}}});
  c.push_back({"shop entry is two item views", cat({{0x0F, 0x01, 'k', 0x32, 0x01, 'g', 0x01}, kItemA, kItemA}),
               ServerMsg::Shop{ShopView{"k", 50, "g", {ShopEntryView{item_a(), item_a()}}}}});
  c.push_back({"no guild", {0x19, 0x00}, ServerMsg::Guild{std::nullopt}});
  c.push_back({"guild", {0x19, 0x01, 0x01, 'k', 0x01, 'l', 0x03, 0x01, 0x01, 'm', 0x01, 0x01, 0x05},
               ServerMsg::Guild{GuildView{"k", "l", GuildRank::Leader,
                                          {GuildMemberView{"m", GuildRank::Officer, true}}, 5}}});
  c.push_back({"party", {0x1B, 0x01, 0x02, 0x01, 'p', 0x03, 0x04, 0x05, 0x00, 0x00, 0x01},
               ServerMsg::Party{{PartyMember{2, "p", 3, Health{4, 5}, Health{0, 0}, true}}}});
  c.push_back({"presence with both optionals absent",
               {0x3A, 0x01, 'm', 0x05, 0x01, 'n', 0x00, 0x00, 0x01},
               ServerMsg::Presence{"m", 5, "n", std::nullopt, std::nullopt, true}});
  // The colour is three raw bytes after its presence byte; 0xFF and 0x80 would each run on into
  // the next byte if read as variable-length numbers.
  c.push_back({"presence with title and colour",
               {0x3A, 0x00, 0x05, 0x00, 0x01, 0x01, 't', 0x01, 0xFF, 0x00, 0x80, 0x00},
               ServerMsg::Presence{"", 5, "", "t", Rgb{0xFF, 0x00, 0x80}, false}});
  c.push_back({"damage reads amount and critical", {0x2C, 0x01, 0x03, 0x04, 0xAC, 0x02, 0x01, 0x00},
               ServerMsg::Hit{Who::monster(3), HitOutcome::Damage{300, true}, std::nullopt}});
  // Dodge has no fields, so the byte right after its index 0 already belongs to the optional
  // health.
  c.push_back({"dodge is followed by the health", {0x2C, 0x00, 0x01, 0x00, 0x01, 0x05, 0x06},
               ServerMsg::Hit{Who::player(1), HitOutcome::Dodge{}, Health{5, 6}}});
  c.push_back({"vital change", {0x2D, 0x00, 0x02, 0x01, 0x03, 0x01, 0x00},
               ServerMsg::VitalChanged{Who::player(2), game_core::effect::Vital::MP, -2,
                                       EffectKind::Harm, std::nullopt}});
}

void staff_cases(std::vector<Case>& c) {
  c.push_back({"content saved", cat({{0x3F, 0x01}, id_bytes(16, 0x40), {0x07}}),
               ServerMsg::ContentSaved{ContentKind::Npc, make_id<ContentId>(0x40), 7}});
  c.push_back({"empty editor lists", {0x33, 0, 0, 0, 0, 0, 0, 0, 0}, ServerMsg::EditorLists{}});
  {
    // Starting from an empty EditorLists and setting just the limits shows their place: four empty
    // lists come before them and one more zero after.
    EditorLists limits;
    limits.max_players = 10;
    limits.max_width = 64;
    limits.max_height = 32;
    c.push_back({"limits are players, width, height", {0x33, 0, 0, 0, 0, 0x0A, 0x40, 0x20, 0},
                 ServerMsg::EditorLists{limits}});
    EditorLists maps;
    maps.maps.emplace_back(make_id<game_core::ids::MapId>(1), "o", std::nullopt);
    maps.maps.emplace_back(make_id<game_core::ids::MapId>(1), "g", make_id<game_core::ids::GroupId>(9));
    c.push_back({"map tuples with and without group",
                 cat({{0x33, 0x02}, id_bytes(16, 1), {0x01, 'o', 0x00}, id_bytes(16, 1),
                      {0x01, 'g', 0x01}, id_bytes(16, 9), {0, 0, 0, 0, 0, 0, 0}}),
                 ServerMsg::EditorLists{maps}});
  }
  {
    // Five zeros come first, then one byte for each right. Leaving the middle one false shows that
    // it keeps its own place between the other two.
    Records rights;
    rights.may_edit_items = true;
    rights.may_edit_shops = true;
    c.push_back({"record rights", {0x41, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01}, ServerMsg::Records{rights}});
  }
  c.push_back({"rankings of all players", {0x39, 0x00, 0x01, 0x01, 'p', 0x01, 0x01, 'q', 0x01, 'r', 0x03},
               ServerMsg::Rankings{Rankings{std::nullopt, {"p"}, {Ranking{"q", "r", 3}}}}});
  c.push_back({"staff lists", {0x35, 0x01, 0x01, 'a', 0x03, 0x02, 0x01, 'd', 0x01, 0x01, 'w', 0x01, 'l'},
               ServerMsg::StaffLists{{console::OnlinePlayer{"a", Role::Developer, 2, "d"}},
                                     {StaffMap{"w", "l"}}}});
  c.push_back({"ban without characters", {0x36, 0x01, 0x00, 0x01, 'a', 0x00, 0x00, 0x01, 'b'},
               ServerMsg::Bans{{StaffBan{{}, "a", "", "", "b"}}}});
  c.push_back({"durability", {0x47, 0x02, 0xAC, 0x02},
               ServerMsg::Durability{game_core::item::WornSlot{2}, 300}});
  // The largest 64-bit number takes ten bytes: nine 0xFF carry 63 bits and the final 0x01 carries
  // the last one.
  c.push_back({"enter map",
               cat({{0x1E}, id_bytes(16, 3), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                                             0x00, 0x00, 0x00}}),
               ServerMsg::EnterMap{make_id<game_core::ids::MapId>(3), ~std::uint64_t{0}, {}, {}, {}}});
}

std::vector<Case> record_cases() {
  std::vector<Case> c;
  figure_cases(c);
  character_cases(c);
  social_cases(c);
  staff_cases(c);
  return c;
}

// Decoding goes through a whole frame, encoding through the bare message, hence the payload
// without the leading byte on the last line. A failed ASSERT leaves the test, so the cases after
// it are not run.
TEST(ServerMsgBytes, RecordsDecodeFieldByFieldAndTheTestEncoderWritesTheSameBytes) {
  for (const auto& c : record_cases()) {
    // The leading 0x01 is the number of messages in the frame.
    const Bytes body = cat({{0x01}, c.payload});
    auto frame = decode_server_frame(body);
    ASSERT_TRUE(frame) << c.what << ": " << frame.error().text();
    ASSERT_EQ(frame->messages.size(), 1u) << c.what;
    EXPECT_EQ(frame->messages[0], c.msg) << c.what;
    EXPECT_EQ(codec::encode(c.msg), c.payload) << c.what;
  }
}

TEST(ServerMsgBytes, OutOfRangeValuesFailTheFrame) {
  struct Bad {
    const char* what;
    Bytes payload;
  };
  // Most rows go one step past a limit. 0x80 0x80 0x04 is 4 * 16384 = 65536, the first value too
  // wide for 16 bits, and an index or enumerator is the first unused one.
  const Bad cases[] = {
      {"who index 2", {0x2B, 0x02, 0x05}},
      {"monster id wider than 16 bits", {0x2B, 0x01, 0x80, 0x80, 0x04}},
      {"facing 4", {0x22, 0x07, 0x01, 'a', 0x02, 0x03, 0x04, 0x04, 0x02, 0x00, 0x00}},
      {"role 5", {0x22, 0x07, 0x01, 'a', 0x02, 0x03, 0x04, 0x01, 0x05, 0x00, 0x00}},
      {"guild option byte 2", {0x22, 0x07, 0x01, 'a', 0x02, 0x03, 0x04, 0x01, 0x02, 0x00, 0x02}},
      {"guild rank 4", {0x22, 0x07, 0x01, 'a', 0x02, 0x03, 0x04, 0x01, 0x02, 0x00, 0x01, 0x00, 0x04}},
      {"running kind 5", {0x0E, 0x01, 0x01, 'g', 0xE8, 0x07, 0x01, 0x05}},
      {"stat index 5", {0x0E, 0x01, 0x01, 'g', 0xE8, 0x07, 0x01, 0x04, 0x05, 0x05}},
      {"content id of 15 bytes", cat({{0x3F, 0x01}, id_bytes(15), {0x07}})},
      {"content id of 17 bytes", cat({{0x3F, 0x01}, id_bytes(17), {0x07}})},
      {"content kind 3", cat({{0x3F, 0x03}, id_bytes(16), {0x07}})},
      {"vital 2", {0x2D, 0x00, 0x02, 0x02, 0x03, 0x01, 0x00}},
      {"effect kind 3", {0x2D, 0x00, 0x02, 0x01, 0x03, 0x03, 0x00}},
      {"hit outcome 5", {0x2C, 0x00, 0x01, 0x05, 0x00}},
      {"record right byte 2", {0x41, 0, 0, 0, 0, 0, 0x02, 0x00, 0x00}},
      {"quest status 5", cat({{0x43, 0x01}, id_bytes(16), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05}})},
      {"worn slot 4 in inventory", cat({{0x07, 0x00, 0x01, 0x04}, kItemA, {0x00}})},
      {"u16 look over 65535", {0x38, 0x01, 0x80, 0x80, 0x04}},
      {"i16 amount over 16 bits", {0x0E, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0xFF, 0xFF, 0x04}},
  };
  for (const auto& c : cases) {
    auto frame = decode_server_frame(cat({{0x01}, c.payload}));
    ASSERT_FALSE(frame) << c.what;
    // Checks the kind of error too, so that a frame refused for some other reason does not pass.
    EXPECT_TRUE(std::holds_alternative<FrameError::Decode>(frame.error().value)) << c.what;
  }
}

TEST(Durability, RepairCostRoundsUpAndNeedsWear) {
  struct Case {
    Durability d;
    std::optional<std::uint32_t> cost;
  };
  // The cost is (max - current) * basis / (2 * max), rounded up, so the slightest wear costs 1. No
  // wear, or a maximum of 0, gives no cost at all. The last row needs a product wider than 32
  // bits: 65535 * 0xFFFFFFFF / 131070 is 2147483647.5, which rounds up to 0x80000000.
  const Case cases[] = {
      {{30, 100, 50}, 18},  // 70 * 50 / 200 = 17.5
      {{0, 100, 50}, 25},   // a full repair costs half the basis
      {{99, 100, 1}, 1},
      {{100, 100, 50}, std::nullopt},
      {{0, 0, 50}, std::nullopt},
      {{0, 65535, 0xFFFFFFFF}, 0x80000000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.d.repair_cost(), c.cost) << c.d.current << "/" << c.d.max;
}

// Encodes and decodes one variant with three sets of generated values. A failed ASSERT leaves this
// helper alone, so the caller still goes on to the next index.
void round_trip_variant(std::size_t index) {
  for (std::uint32_t seed : {3u, 99u, 2024u}) {
    ServerFrame frame;
    // The message is filled before the next one is appended, because growing the vector would
    // invalidate the reference that emplace_back returns.
    testing::fill_message(frame.messages.emplace_back(), index, seed);
    frame.messages.push_back(ServerMsg::ShopClosed{});  // shows where the first one ended
    auto bytes = encode(frame);
    ASSERT_TRUE(bytes) << "variant " << index;
    // Skips the frame prefix and the message count. Comparing a single byte is enough while
    // indices stay below 128.
    EXPECT_EQ((*bytes)[kPrefixSize + 1], index) << "variant " << index;
    // The decoder takes the frame body, so the prefix that encode wrote is cut off first.
    auto back = decode_server_frame(codec::ByteView(*bytes).subspan(kPrefixSize));
    ASSERT_TRUE(back) << "variant " << index << ": " << back.error().text();
    EXPECT_EQ(*back, frame) << "variant " << index;
  }
}

// The index is the wire number, so a variant added or removed stops the build here until the
// assertion and the loop bound are both updated.
TEST(ServerMsgRoundTrip, EveryVariantSurvivesTheTestEncoderAndTheDecoder) {
  static_assert(std::variant_size_v<ServerMsg::Value> == 72);
  for (std::size_t index = 0; index < 72; ++index) round_trip_variant(index);
}

}  // namespace
}  // namespace protocol
