// What the catalogue editors' Save and Retire put on the wire, through the online session.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/ui/catalogue_testing.hpp"
#include "protocol/frame.hpp"

namespace client::session {
namespace {

using ui::testing::Editors;
using ui::testing::kMonsters;
using ui::testing::kShops;
using ui::testing::numbered;
namespace me = editor_plugin::monster_editor;
namespace se = editor_plugin::shop_editor;

// Joins the payloads of everything sent since the last call, without the frame prefix. take_sent
// empties the net, so a second call sees just the newer messages. An unexpected extra message
// lengthens the result and fails the comparison.
std::vector<std::uint8_t> payloads(Editors& e) {
  std::vector<std::uint8_t> out;
  for (const auto& msg : e.screen.harness.net.take_sent()) {
    auto frame = protocol::encode(msg);
    EXPECT_TRUE(frame);
    const codec::Bytes& bytes = *frame;
    out.insert(out.end(), bytes.begin() + protocol::kPrefixSize, bytes.end());
  }
  return out;
}

// Builds an expected payload with the id's raw bytes between a fixed head and tail, so the tests
// need not spell the id out.
std::vector<std::uint8_t> with_id(std::vector<std::uint8_t> head, const game_core::ids::UuidBytes& id,
                                  std::vector<std::uint8_t> tail) {
  head.insert(head.end(), id.begin(), id.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Retire and Bring back go through the same edit and differ on the wire in the last byte alone: 1
// to retire, 0 to bring back.
TEST(SessionContent, RetireAndBringBackOfAMonster) {
  Editors e;
  me::MonsterCatalogue monsters;
  monsters.may_edit = true;
  const auto n = numbered<game_core::ids::NpcId>(5);
  monsters.npcs[n] = {ui::testing::monster_named("Rat"), 7};
  e.open(monsters);
  ASSERT_TRUE(e.row("Rat", kMonsters));
  ASSERT_TRUE(e.press("Retire", kMonsters));
  e.screen.frame();
  EXPECT_EQ(payloads(e), with_id({0x30, 0x03, 0x01, 0x10}, n.bytes, {0x07, 0x01}));

  // the server took it and the catalogue followed: now it is brought back
  e.answer({game_core::content_edit::ContentKind::Npc, game_core::content_edit::content_id(n), 8});
  // The harness has no server to update the catalogue, so the test does it. Catalogue and form are
  // both set to revision 7 and superseded is cleared, so the second payload repeats the first up
  // to its last byte.
  auto retired = ui::testing::monster_named("Rat", true);
  e.world().resource<me::MonsterCatalogue>().npcs[n] = {retired, 7};
  e.world().resource<me::MonsterEditorWindow>().form->base_revision = 7;
  e.world().resource<me::MonsterEditorWindow>().form->superseded.reset();
  e.screen.frame();
  ASSERT_TRUE(e.press("Bring back", kMonsters));
  e.screen.frame();
  EXPECT_EQ(payloads(e), with_id({0x30, 0x03, 0x01, 0x10}, n.bytes, {0x07, 0x00}));
}

TEST(SessionContent, ANewShopWithoutEntries) {
  Editors e;
  se::ShopCatalogue shops;
  shops.may_edit = true;
  const auto p = numbered<game_core::ids::ItemId>(3);
  shops.items = {{"Pearl", p, false, true}};
  e.open(shops);
  ASSERT_TRUE(e.press("New shop", kShops));
  auto& form = *e.world().resource<se::ShopEditorWindow>().form;
  // A new shop starts with a currency already chosen, here Pearl, the one item in the catalogue.
  EXPECT_EQ(form.edited.pays_in, p);
  form.edited.name = "A";
  form.edited.buys_at = 0;
  // The changed form gets a frame before Save is pressed, and the press gets another before the
  // net is read.
  e.screen.frame();
  ASSERT_TRUE(e.press("Save", kShops));
  e.screen.frame();
  EXPECT_EQ(payloads(e), with_id({0x30, 0x02, 0x00, 0x00, 0x01, 0x41, 0x00, 0x10}, p.bytes, {0x00, 0x00}));
}

}  // namespace
}  // namespace client::session
