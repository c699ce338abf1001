// The catalogue editors' requests and answers, frame by frame, on the game UI fixture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/ui/catalogue_testing.hpp"

namespace client::ui::testing {
namespace {

using engine::gui::Shown;
using game_core::content_edit::ContentEdit;
using game_core::content_edit::ContentId;
using game_core::content_edit::ContentKind;
using game_core::ids::ItemId;
using game_core::item::ItemKind;
namespace ie = editor_plugin::item_editor;
namespace me = editor_plugin::monster_editor;
namespace se = editor_plugin::shop_editor;

// The status colours are compared as packed values, so a different alpha fails a test just as a
// different hue does.
constexpr ImU32 kGreen = IM_COL32(120, 200, 120, 255);
constexpr ImU32 kRed = IM_COL32(235, 90, 80, 255);

// An editable catalogue whose two records have different revisions, Axe at 1 and Bow at 4, so a
// wrong base revision in a form shows which record it came from.
ie::ItemCatalogue two_items() {
  ie::ItemCatalogue c;
  c.may_edit = true;
  c.items[numbered<ItemId>(1)] = {item_named("Axe", ItemKind::Weapon{1, 1000, 0}), 1};
  c.items[numbered<ItemId>(2)] = {item_named("Bow", ItemKind::Weapon{1, 1000, 0}), 4};
  return c;
}

ie::ItemCatalogue& catalogue(Editors& e) { return e.world().resource<ie::ItemCatalogue>(); }

// The server's answer to a save holds only kind, id and revision, no record contents. What the
// form takes as stored must therefore come from the request that was sent.
ie::ContentReply::Saved saved(std::uint8_t n, std::uint32_t revision, ContentKind kind = ContentKind::Item) {
  return {kind, numbered<ContentId>(n), revision};
}

// A new record has no id yet: it goes out with an empty id and base revision 0, and the answer
// supplies both. Here id 9 at revision 1 turns the heading into "Key · 09000000 · revision 1".
TEST(CatalogueAnswers, SavingANewRecordGivesItTheAnswersIdAndRevision) {
  Editors e;
  e.open(two_items());
  ASSERT_TRUE(e.press("New item ▾", kItems));
  ASSERT_TRUE(e.press("Key", kItems));
  ASSERT_TRUE(e.press("Save", kItems));
  EXPECT_TRUE(e.items().waiting);
  EXPECT_FALSE(e.items().status);
  const auto sent = e.edits();
  ASSERT_EQ(sent.size(), 1u);
  const auto* item = sent[0].get_if<ContentEdit::Item>();
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->id);
  EXPECT_EQ(item->base_revision, 0u);
  EXPECT_EQ(item->item.name, "New key");

  e.answer(saved(9, 1));
  EXPECT_FALSE(e.items().waiting);
  // An answer that was taken leaves the reply resource at its default value; one that is still
  // there was not consumed.
  EXPECT_EQ(e.reply(), ie::ContentReply{});
  const Shown* status = e.shown().find(Shown::Kind::Text, "Saved.", kItems);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->colour, kGreen);
  EXPECT_TRUE(e.shown().has_text("Key · 09000000 · revision 1", kItems));
  // After the answer the stored and edited copies agree, so there is nothing to revert or save,
  // while Retire becomes usable because the record now has an id.
  EXPECT_FALSE(e.button("Revert", kItems)->enabled);
  EXPECT_FALSE(e.button("Save", kItems)->enabled);
  EXPECT_TRUE(e.button("Retire", kItems)->enabled);
}

TEST(CatalogueAnswers, ARefusalShowsInRedAndKeepsTheEdits) {
  Editors e;
  e.open(two_items());
  ASSERT_TRUE(e.row("Bow", kItems));
  // The field is changed in the form directly, not through its widget, so a frame has to run
  // before Save is clicked for the window to draw the changed state.
  e.items().form->edited.price = 7;
  e.screen.frame();
  ASSERT_TRUE(e.press("Save", kItems));
  e.refuse("The record changed meanwhile.");
  const Shown* status = e.shown().find(Shown::Kind::Text, "The record changed meanwhile.", kItems);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->colour, kRed);
  EXPECT_FALSE(e.items().waiting);
  EXPECT_EQ(e.items().form->edited.price, 7u);
  // The form keeps id 2 and revision 4, so after a refusal the same edits can be sent again
  // against the copy they started from.
  EXPECT_EQ(e.items().form->base_revision, 4u);
  EXPECT_EQ(e.items().form->id, numbered<ItemId>(2));
}

TEST(CatalogueAnswers, AnswersNobodyWaitsForStay) {
  Editors e;
  e.open(two_items());
  // A refusal holds a reason but no kind or id, so only a waiting window can claim it. A saved
  // answer names its kind and can be matched without one.
  e.refuse("late");
  EXPECT_TRUE(std::holds_alternative<ie::ContentReply::Refused>(e.reply().value)) << "no window waits";
  // The shop answer has overwritten the refusal in the one reply slot, and it stays because no
  // shop catalogue was ever inserted.
  e.answer(saved(1, 2, ContentKind::Shop));
  EXPECT_TRUE(std::holds_alternative<ie::ContentReply::Saved>(e.reply().value)) << "no shop catalogue";
  e.answer(saved(1, 2, ContentKind::Item));
  EXPECT_EQ(e.reply(), ie::ContentReply{}) << "a saved item answer is taken without waiting";
  EXPECT_EQ(e.items().status, (editor_plugin::content::Status{true, "Saved."}));
}

TEST(CatalogueAnswers, FollowingTheCatalogue) {
  Editors e;
  e.open(two_items());
  ASSERT_TRUE(e.row("Bow", kItems));
  // unchanged: the new copy shows at once
  catalogue(e).items[numbered<ItemId>(2)] = {item_named("Longbow", ItemKind::Weapon{1, 1000, 0}), 5};
  e.screen.frame();
  EXPECT_EQ(e.items().form->edited.name, "Longbow");
  EXPECT_EQ(e.items().form->base_revision, 5u);
  // changed: the edits and the old revision stay, and go out with the next save
  e.items().form->edited.price = 3;
  // The catalogue moves on to revision 6 while the form has an unsaved price. Reloading would lose
  // that price, and taking over only the number would claim that the edits were based on revision
  // 6, so the save still names 5.
  catalogue(e).items[numbered<ItemId>(2)] = {item_named("Recurve", ItemKind::Weapon{1, 1000, 0}), 6};
  e.screen.frame();
  EXPECT_EQ(e.items().form->edited.name, "Longbow");
  EXPECT_EQ(e.items().form->base_revision, 5u);
  ASSERT_TRUE(e.press("Save", kItems));
  const auto sent = e.edits();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].get_if<ContentEdit::Item>()->base_revision, 5u);
  // a record the catalogue no longer holds is left alone
  e.refuse("stale");
  // With the record gone there is no copy to follow; the form must keep its edits rather than
  // close or go blank.
  catalogue(e).items.erase(numbered<ItemId>(2));
  e.screen.frame();
  EXPECT_EQ(e.items().form->edited.price, 3u);
}

TEST(CatalogueAnswers, AnAnswerAfterAnotherRecordWasOpenedOnlySetsTheStatus) {
  Editors e;
  e.open(two_items());
  ASSERT_TRUE(e.row("Bow", kItems));
  e.items().form->edited.price = 2;
  e.screen.frame();
  ASSERT_TRUE(e.press("Save", kItems));
  ASSERT_TRUE(e.row("Axe", kItems));
  // The answer is for the Bow, id 2 at revision 5, while the form now shows the Axe. Applying it
  // to the open form would give the Axe the Bow's id and revision.
  e.answer(saved(2, 5));
  EXPECT_EQ(e.items().form->id, numbered<ItemId>(1));
  EXPECT_EQ(e.items().form->base_revision, 1u);
  EXPECT_TRUE(e.shown().has_text("Saved.", kItems));

  // the same for a new record replaced by another new record
  ASSERT_TRUE(e.press("New item ▾", kItems));
  ASSERT_TRUE(e.press("Key", kItems));
  ASSERT_TRUE(e.press("Save", kItems));
  ASSERT_TRUE(e.press("New item ▾", kItems));
  ASSERT_TRUE(e.press("Currency", kItems));
  // Neither new form has an id to tell them apart. The pending request carries the serial of the
  // form it was sent from, and the second form has another one.
  e.answer(saved(8, 1));
  EXPECT_FALSE(e.items().form->id) << "the second new record is not the one saved";
}

// A request from one editor blocks Save and Retire in all three until its answer arrives, while
// fields, Revert and new records stay usable.
TEST(CatalogueAnswers, OneRequestAtATimeAcrossTheThreeEditors) {
  Editors e;
  e.open(two_items());
  me::MonsterCatalogue monsters;
  monsters.may_edit = true;
  monsters.npcs[numbered<game_core::ids::NpcId>(1)] = {monster_named("Rat"), 1};
  e.open(monsters);
  se::ShopCatalogue shops;
  shops.may_edit = true;
  shops.items = {{"Gold", numbered<ItemId>(1), false, true}};
  shops.shops[numbered<game_core::ids::ShopId>(1)] = {shop_named("Smith"), 1};
  e.open(shops);
  // the windows overlap: the one to click is the only one open, the others still draw nothing
  // but take answers and count as waiting
  auto only = [&](const char* window) {
    e.items().open = window == std::string(kItems);
    e.monsters().open = window == std::string(kMonsters);
    e.shops().open = window == std::string(kShops);
    e.screen.frame();
  };
  // Each row is picked while its window is the only one open, and the form opened by it survives
  // the window being closed afterwards.
  only(kMonsters);
  ASSERT_TRUE(e.row("Rat", kMonsters));
  only(kShops);
  ASSERT_TRUE(e.row("Smith", kShops));
  only(kItems);
  ASSERT_TRUE(e.press("New item ▾", kItems));
  ASSERT_TRUE(e.press("Key", kItems));

  ASSERT_TRUE(e.press("Save", kItems));
  ASSERT_TRUE(e.press("Save", kItems)) << "the button is still drawn";
  EXPECT_EQ(e.edits().size(), 1u) << "a second click sends no second new record";
  EXPECT_FALSE(e.button("Save", kItems)->enabled);
  e.items().open = e.monsters().open = e.shops().open = true;
  // Changing the level gives the monster form something to save, so the disabled Save can only be
  // due to the waiting item editor.
  e.monsters().form->edited.level = 4;
  e.screen.frame();
  EXPECT_FALSE(e.button("Retire", kShops)->enabled);
  EXPECT_FALSE(e.button("Save", kMonsters)->enabled) << "changed, but the item editor waits";
  EXPECT_TRUE(e.button("Revert", kMonsters)->enabled) << "fields and Revert stay usable";
  EXPECT_TRUE(e.button("New monster", kMonsters)->enabled);
  // Undoes the edit, so that it is the waiting item editor alone that keeps Retire disabled; the
  // same button is enabled straight after the answer.
  e.monsters().form->edited.level = 1;
  e.screen.frame();
  EXPECT_FALSE(e.button("Retire", kMonsters)->enabled);

  e.answer(saved(9, 1));
  EXPECT_TRUE(e.button("Retire", kMonsters)->enabled);
  EXPECT_TRUE(e.button("Retire", kShops)->enabled);
}

// A window without its catalogue does nothing: it keeps waiting, no other window sends
// meanwhile or takes its refusal, and once the catalogue is back the refusal is its own.
TEST(CatalogueAnswers, AWindowWithoutItsCatalogueKeepsWaitingForItsAnswer) {
  Editors e;
  me::MonsterCatalogue monsters;
  monsters.may_edit = true;
  monsters.npcs[numbered<game_core::ids::NpcId>(1)] = {monster_named("Rat"), 1};
  e.open(monsters);
  ASSERT_TRUE(e.row("Rat", kMonsters));
  e.monsters().open = false;
  se::ShopCatalogue shops;
  shops.may_edit = true;
  shops.items = {{"Gold", numbered<ItemId>(1), false, true}};
  shops.shops[numbered<game_core::ids::ShopId>(1)] = {shop_named("Smith"), 1};
  e.open(shops);
  ASSERT_TRUE(e.row("Smith", kShops));
  e.shops().open = false;
  e.monsters().open = true;
  e.monsters().form->edited.level = 4;
  e.screen.frame();
  ASSERT_TRUE(e.press("Save", kMonsters));
  ASSERT_TRUE(e.monsters().waiting);

  // Removing the catalogue while its request is out leaves the window's state alone, so the
  // waiting flag still holds back the other editors.
  e.world().remove_resource<me::MonsterCatalogue>();
  e.monsters().open = false;
  e.shops().open = true;
  e.screen.frame();
  EXPECT_TRUE(e.monsters().waiting) << "its state stays as it was";
  EXPECT_FALSE(e.button("Retire", kShops)->enabled) << "the monster request is still out";
  // The shop window is open with a form and a catalogue, yet it must leave the refusal in place
  // because it sent nothing itself.
  e.refuse("Level too high.");
  EXPECT_TRUE(std::holds_alternative<ie::ContentReply::Refused>(e.reply().value)) << "nobody takes it meanwhile";
  EXPECT_FALSE(e.shops().status);

  // The local catalogue is still whole because open() took a copy. It holds the Rat at its old
  // level and revision 1, and its return must not overwrite the edited level 4.
  e.world().insert_resource(monsters);
  e.monsters().open = true;
  e.shops().open = false;
  e.screen.frame();
  EXPECT_FALSE(e.monsters().waiting);
  EXPECT_EQ(e.reply(), ie::ContentReply{});
  const Shown* status = e.shown().find(Shown::Kind::Text, "Level too high.", kMonsters);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->colour, kRed);
  EXPECT_EQ(e.monsters().form->edited.level, 4u) << "the edits stay";
  EXPECT_FALSE(e.shops().status);
  e.monsters().open = false;
  e.shops().open = true;
  e.screen.frame();
  EXPECT_TRUE(e.button("Retire", kShops)->enabled);
}

TEST(CatalogueAnswers, TextTypedWhileWaitingStaysUnsavedAndNoReloadToTheSupersededRevision) {
  Editors e;
  e.open(two_items());
  ASSERT_TRUE(e.row("Bow", kItems));
  e.items().form->edited.price = 10;
  e.screen.frame();
  ASSERT_TRUE(e.press("Save", kItems));
  // No frame runs between this change and the answer: the request carried price 10, the form holds
  // 11. The answer must set stored to 10 and leave 11 as an unsaved edit.
  e.items().form->edited.price = 11;  // typed while waiting
  e.answer(saved(2, 5));
  auto& form = *e.items().form;
  EXPECT_EQ(form.stored.price, 10u) << "stored is what was sent";
  EXPECT_EQ(form.edited.price, 11u);
  EXPECT_TRUE(form.changed());
  EXPECT_TRUE(e.button("Save", kItems)->enabled);

  // An unchanged form normally follows the catalogue, which here still holds the Bow at revision
  // 4. Following it would undo the save just confirmed at revision 5, so that one revision is
  // passed over.
  e.items().form->edited.price = 10;  // back to what was saved: unchanged
  e.screen.frame();
  EXPECT_FALSE(e.items().form->changed());
  EXPECT_EQ(e.items().form->stored.price, 10u) << "the catalogue's copy at revision 4 is superseded";
  EXPECT_EQ(e.items().form->base_revision, 5u);
  auto newer = item_named("Bow", ItemKind::Weapon{1, 1000, 0});
  newer.price = 12;
  // Revision 6 is not the superseded 4, so the unchanged form takes the new copy and its price 12.
  catalogue(e).items[numbered<ItemId>(2)] = {newer, 6};
  e.screen.frame();
  EXPECT_EQ(e.items().form->edited.price, 12u) << "any other revision reloads";
  EXPECT_EQ(e.items().form->base_revision, 6u);
}

TEST(CatalogueAnswers, RetireAndBringBackTakeTheNewFlag) {
  Editors e;
  e.open(two_items());
  ASSERT_TRUE(e.row("Axe", kItems));
  ASSERT_TRUE(e.press("Retire", kItems));
  const auto sent = e.edits();
  ASSERT_EQ(sent.size(), 1u);
  // The request names the record by kind, id and base revision, here 1, and carries the wanted
  // flag instead of a whole record.
  EXPECT_EQ(*sent[0].get_if<ContentEdit::Retire>(),
            (ContentEdit::Retire{ContentKind::Item, numbered<ContentId>(1), 1, true}));
  // The answer does not repeat the flag and the catalogue still holds the Axe unretired, so the
  // form has to take it from the request it sent.
  e.answer(saved(1, 2));
  EXPECT_TRUE(e.items().form->stored.retired);
  EXPECT_TRUE(e.items().form->edited.retired);
  EXPECT_TRUE(e.shown().has_text("Retired: not sold or dropped.", kItems));
  ASSERT_TRUE(e.press("Bring back", kItems));
  // The second request is at index 0 because edits() had already taken the first; otherwise the
  // flag found here would be true.
  EXPECT_FALSE(e.edits().at(0).get_if<ContentEdit::Retire>()->retired);
}

TEST(CatalogueAnswers, AnOversizedRecordIsNotSent) {
  Editors e;
  e.open(two_items());
  ASSERT_TRUE(e.row("Axe", kItems));
  // 300000 characters alone exceed the 262144-byte limit, so the message is rejected on the client
  // before anything is sent.
  e.items().form->edited.description = std::string(300000, 'x');
  e.screen.frame();
  ASSERT_TRUE(e.press("Save", kItems));
  EXPECT_TRUE(e.edits().empty());
  EXPECT_FALSE(e.items().waiting);
  ASSERT_TRUE(e.items().status);
  EXPECT_FALSE(e.items().status->first);
  // The byte count is left open because it covers the whole encoded message, not just the
  // description.
  EXPECT_THAT(e.items().status->second,
              ::testing::MatchesRegex("This record makes a message of [0-9]+ bytes, over the 262144-byte limit; "
                                      "shorten its texts\\."));
  EXPECT_TRUE(e.button("Save", kItems)->enabled);
}

TEST(CatalogueAnswers, WithoutAGuiContextAnswersAreStillTaken) {
  Editors e(Options{.role = protocol::Role::Admin, .gui_context = false});
  auto c = two_items();
  e.world().insert_resource(std::move(c));
  e.items().open = true;
  // Nothing can be clicked without a GUI context, so the state that a Save leaves behind is built
  // by hand: an open form, a pending request with that form's serial and the sent copy, and the
  // waiting flag.
  e.items().open_form(item_named("Bow"), numbered<ItemId>(2), 4);
  e.items().pending = editor_plugin::content::Pending<game_core::item::Item>{ContentKind::Item,
                                                                             e.items().form->serial,
                                                                             item_named("Bow"), 4};
  e.items().waiting = true;
  e.answer(saved(2, 5));
  EXPECT_FALSE(e.items().waiting);
  EXPECT_EQ(e.items().form->base_revision, 5u);
  EXPECT_EQ(e.reply(), ie::ContentReply{});
}

}  // namespace
}  // namespace client::ui::testing
