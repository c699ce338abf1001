/*
 * Checks the world from the outside: entity lifetimes, component storages, resources, parent
 * links, messages and the batch calls. The batch tests build two equal `Scene`s, drive one with
 * the batch call and the other entity by entity, then compare the order of entities and storages
 * as well as values and ticks. The tests of destruction order hand a log to `Noted` values, which
 * write to it from their destructors, so the log has to be declared before the world and outlive
 * it.
 */
#include "engine/world.hpp"
#include "engine/world_many_testing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using engine::Entity;
using engine::World;
using engine::testing::insert_many;
using engine::testing::know_many;
using engine::testing::many_sizes;
using engine::testing::many_types;
using engine::testing::Noted;

struct Pos {
  int x = 0;
  int y = 0;
  // Lets a test compare a whole value, also against the optional that `remove` returns.
  bool operator==(const Pos&) const = default;
};
struct Name {
  std::string text;
};

TEST(World, DespawnedIdsStayDeadWhenTheirSlotIsReused) {
  World w;
  Entity a = w.spawn(Pos{1, 2});
  ASSERT_TRUE(w.despawn(a));
  Entity b = w.spawn(Pos{3, 4});
  EXPECT_EQ(a.index, b.index);  // the slot is reused...
  EXPECT_NE(a, b);              // ...under a new generation
  EXPECT_FALSE(w.alive(a));
  EXPECT_EQ(w.get<Pos>(a), nullptr);
  // `a` and `b` share a slot index, so an insert that looked at the index alone would give the
  // name to `b`.
  EXPECT_FALSE(w.insert(a, Name{"ghost"}));
  EXPECT_FALSE(w.has<Name>(b));
  EXPECT_FALSE(w.despawn(a));
  ASSERT_NE(w.get<Pos>(b), nullptr);
  EXPECT_EQ(*w.get<Pos>(b), (Pos{3, 4}));
  EXPECT_EQ(w.entity_count(), 1u);
}

TEST(World, RemovingFromTheMiddleKeepsEveryOtherComponentWithItsEntity) {
  World w;
  std::vector<Entity> es;
  for (int i = 0; i < 6; ++i) es.push_back(w.spawn(Pos{i, -i}, Name{std::to_string(i)}));
  // The first `remove` hands the value out; the second finds none and returns an empty optional,
  // while the entity keeps its `Name`.
  EXPECT_EQ(w.remove<Pos>(es[1]), (Pos{1, -1}));
  EXPECT_FALSE(w.remove<Pos>(es[1]).has_value());
  ASSERT_TRUE(w.despawn(es[3]));
  for (int i : {0, 2, 4, 5}) {
    ASSERT_NE(w.get<Pos>(es[i]), nullptr) << i;
    EXPECT_EQ(w.get<Pos>(es[i])->x, i);
    EXPECT_EQ(w.get<Name>(es[i])->text, std::to_string(i));
  }
  EXPECT_EQ(w.get<Name>(es[1])->text, "1");
  // Six were spawned; one lost its `Pos` and one was despawned, which leaves four.
  EXPECT_EQ(w.storage<Pos>().size(), 4u);
}

// Read through a const world: removals move the last value into the gap, and a reused slot
// must not answer for the entity that held it before.
TEST(World, ConstLookupFindsEachLiveComponentAndNoStaleOne) {
  World w;
  std::vector<Entity> es;
  for (int i = 0; i < 4; ++i) es.push_back(w.spawn(Pos{i, 0}));
  // The storage starts as 0, 1, 2, 3. Removing 0 moves the last value into its place (3, 1, 2),
  // despawning 2 drops the end (3, 1), and the next spawn appends (3, 1, reused).
  w.remove<Pos>(es[0]);
  ASSERT_TRUE(w.despawn(es[2]));
  const Entity reused = w.spawn(Pos{9, 0});
  ASSERT_EQ(reused.index, es[2].index);
  const Entity bare = w.spawn_empty();

  const World& read = w;
  const auto* storage = read.find_storage<Pos>();
  ASSERT_NE(storage, nullptr);
  const struct {
    const char* what;
    Entity e;
    std::optional<int> x;
  } cases[] = {
      {"its component removed", es[0], std::nullopt},
      {"kept", es[1], 1},
      {"despawned, its slot reused", es[2], std::nullopt},
      {"moved into the removed one's place", es[3], 3},
      {"in the reused slot", reused, 9},
      {"without the component", bare, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Pos* found = storage->find(c.e);
    // Both ways of looking up must give the same address, or both null.
    EXPECT_EQ(found, read.get<Pos>(c.e));
    // Has to be an assertion: it leaves the test before an empty `c.x` would be read below.
    ASSERT_EQ(found != nullptr, c.x.has_value());
    if (found) {
      EXPECT_EQ(found->x, *c.x);
    }
  }
}

TEST(World, MoveOnlyComponentsAndResources) {
  World w;
  Entity e = w.spawn(std::make_unique<int>(7));
  Entity f = w.spawn(std::make_unique<int>(8));
  // `f`'s value has to survive the removal of the one stored before it, and a `unique_ptr` can
  // only be moved, so a storage that copied values would not compile.
  w.despawn(e);
  EXPECT_EQ(**w.get<std::unique_ptr<int>>(f), 8);
  w.insert_resource(std::make_unique<int>(3));
  auto taken = w.remove_resource<std::unique_ptr<int>>();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(**taken, 3);
  EXPECT_FALSE(w.has_resource<std::unique_ptr<int>>());
}

TEST(World, ResourcesReplaceInPlaceAndMissingOnesAreNamed) {
  World w;
  EXPECT_EQ(w.get_resource<Pos>(), nullptr);
  Pos& first = w.insert_resource(Pos{1, 1});
  Pos& second = w.insert_resource(Pos{2, 2});
  // A reference to a resource stays good when the resource is replaced, because the new value goes
  // to the same address.
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(w.resource<Pos>().x, 2);
  EXPECT_EQ(w.init_resource<Pos>().x, 2);  // init keeps an existing value
  try {
    // `get_resource` answers null for a missing resource, but `resource` throws, and the message
    // has to contain the type's name.
    w.resource<Name>();
    FAIL() << "no error for a missing resource";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("Name"), std::string::npos) << e.what();
  }
}

TEST(World, ChildrenKeepTheirOrderAndMoveBetweenParents) {
  World w;
  Entity p = w.spawn(Pos{});
  Entity q = w.spawn(Pos{});
  Entity a = w.spawn(Pos{}), b = w.spawn(Pos{}), c = w.spawn(Pos{});
  ASSERT_TRUE(w.add_child(p, a));
  ASSERT_TRUE(w.add_child(p, b));
  ASSERT_TRUE(w.add_child(p, c));
  EXPECT_EQ(std::vector(w.children(p).begin(), w.children(p).end()), (std::vector{a, b, c}));
  // `b` still belongs to `p` here. The call takes it out of the old parent's list itself, and `a`
  // and `c` keep their order.
  ASSERT_TRUE(w.add_child(q, b));
  EXPECT_EQ(std::vector(w.children(p).begin(), w.children(p).end()), (std::vector{a, c}));
  EXPECT_EQ(w.parent(b), q);
  EXPECT_TRUE(w.remove_parent(a));
  EXPECT_EQ(w.parent(a), std::nullopt);
  EXPECT_EQ(std::vector(w.children(p).begin(), w.children(p).end()), (std::vector{c}));
}

TEST(World, LinksThatWouldMakeACycleAreRefused) {
  World w;
  Entity a = w.spawn(Pos{}), b = w.spawn(Pos{}), c = w.spawn(Pos{});
  ASSERT_TRUE(w.add_child(a, b));
  ASSERT_TRUE(w.add_child(b, c));
  // `c` is already below `a` through `b`, so this link would close a loop of three; the next one
  // is the shortest loop, an entity under itself. A refused link must leave `a` without a parent.
  EXPECT_FALSE(w.add_child(c, a));
  EXPECT_FALSE(w.add_child(b, b));
  EXPECT_EQ(w.parent(a), std::nullopt);
  w.despawn(a);  // would not end with a cycle
  EXPECT_EQ(w.entity_count(), 0u);
}

TEST(World, DespawnTakesEveryDescendantAndUnlinksFromTheParent) {
  World w;
  Entity root = w.spawn(Name{"root"});
  Entity mid = w.spawn(Name{"mid"});
  Entity leaf1 = w.spawn(Name{"leaf1"}), leaf2 = w.spawn(Name{"leaf2"});
  Entity sibling = w.spawn(Name{"sibling"});
  Entity other = w.spawn(Name{"other"});
  w.add_child(root, mid);
  w.add_child(root, sibling);
  w.add_child(mid, leaf1);
  w.add_child(mid, leaf2);

  ASSERT_TRUE(w.despawn(mid));
  for (Entity gone : {mid, leaf1, leaf2}) EXPECT_FALSE(w.alive(gone));
  EXPECT_EQ(std::vector(w.children(root).begin(), w.children(root).end()),
            (std::vector{sibling}));

  ASSERT_TRUE(w.despawn(root));
  EXPECT_FALSE(w.alive(sibling));
  EXPECT_TRUE(w.alive(other));
  // Of six entities `mid` took two leaves with it and `root` took `sibling`, so only `other` is
  // left.
  EXPECT_EQ(w.entity_count(), 1u);
  // No hierarchy records are left behind for reused slots.
  Entity reused = w.spawn(Name{"new"});
  EXPECT_EQ(w.parent(reused), std::nullopt);
  EXPECT_TRUE(w.children(reused).empty());
}

TEST(World, MessagesLiveForTwoTurnOvers) {
  World w;
  auto& m = w.init_messages<int>();
  m.write(1);
  w.update_messages();
  m.write(2);
  EXPECT_EQ(m.size(), 2u);
  // The first turn-over made 1 the older message and 2 was written after it. This one drops 1 and
  // makes 2 the older, and the next drops 2.
  w.update_messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m.older().front().value, 2);
  w.update_messages();
  EXPECT_EQ(m.size(), 0u);
  // Registering again neither resets nor turns the buffers over twice per frame.
  m.write(3);
  // If this entered the type a second time, the single update below would turn the buffers twice
  // and 3 would be lost.
  w.init_messages<int>();
  w.update_messages();
  EXPECT_EQ(m.size(), 1u);
}

// Resources are looked up by type, so each `N` gives a separate resource that can carry a `Noted`.
template <int N>
struct Res {
  Noted n;
};

TEST(World, TeardownDropsComponentsThenResourcesLastInsertedFirst) {
  std::vector<std::string> log;
  {
    // The world dies at the end of this inner scope, while `log` is still there to be read.
    World w;
    w.insert_resource(Res<1>{{&log, "window"}});
    w.insert_resource(Res<2>{{&log, "renderer"}});
    w.insert_resource(Res<3>{{&log, "removed"}});
    w.insert_resource(Res<4>{{&log, "textures"}});
    // The returned value is dropped at the end of this statement, so "removed" is logged first.
    // Inserting `Res<3>` again counts as the newest insertion: "again" comes before "textures"
    // instead of taking its former place.
    w.remove_resource<Res<3>>();
    w.insert_resource(Res<3>{{&log, "again"}});
    w.spawn(Noted{&log, "sprite"});
  }
  EXPECT_EQ(log, (std::vector<std::string>{"removed", "sprite", "again", "textures", "renderer",
                                           "window"}));
}

// Twelve entities with a hierarchy, two of them dead (free slots); `list` names what a despawn
// takes: a child of a kept parent, a dead id, a parent with its child and grandchild, a child
// before its parent, and one id twice.
struct Scene {
  World w;
  std::vector<Entity> all;
  std::vector<Entity> list;
  Scene() {
    for (int i = 0; i < 12; ++i) all.push_back(w.spawn(Pos{i, 0}, Name{std::to_string(i)}));
    w.despawn(all[2]);
    w.despawn(all[5]);
    w.add_child(all[0], all[1]);
    w.add_child(all[0], all[3]);
    w.add_child(all[4], all[6]);
    w.add_child(all[6], all[7]);
    w.add_child(all[8], all[9]);
    // Moves the tick on from the set-up, so that a change made by a later despawn can be told from
    // the links made above.
    w.increment_tick();
    list = {all[1], all[2], all[4], all[6], all[9], all[8], all[10], all[10]};
  }
};

TEST(World, BatchSpawnAndDespawnMatchOneByOne) {
  Scene batch, single;
  // Five ids count: 1, 4, 9, 8 and 10. Id 2 was dead before, 6 has already gone with its parent 4,
  // and the second 10 finds the first one's work done. Descendants taken along, such as 6 and 7,
  // are not counted.
  EXPECT_EQ(batch.w.despawn_batch(batch.list), 5u);
  std::size_t despawned = 0;
  for (Entity e : single.list) despawned += single.w.despawn(e);
  ASSERT_EQ(despawned, 5u);

  EXPECT_EQ(batch.w.entities(), single.w.entities());
  EXPECT_EQ(batch.w.storage<Pos>().entities(), single.w.storage<Pos>().entities());
  EXPECT_EQ(batch.w.storage<Name>().entities(), single.w.storage<Name>().entities());
  EXPECT_EQ(batch.w.storage<engine::Parent>().entities(),
            single.w.storage<engine::Parent>().entities());
  EXPECT_EQ(batch.w.storage<engine::Children>().entities(),
            single.w.storage<engine::Children>().entities());
  // `all[7]` is not in the list but goes with its grandparent `all[4]`; `all[11]` is neither
  // listed nor linked.
  for (Entity gone : {batch.all[7], batch.all[11]})
    EXPECT_EQ(batch.w.alive(gone), single.w.alive(gone));
  const Entity kept = batch.all[0];
  EXPECT_EQ(std::vector(batch.w.children(kept).begin(), batch.w.children(kept).end()),
            (std::vector{batch.all[3]}));
  // `all[0]` lost its child `all[1]`, so its list was changed by the despawn, and both ways must
  // stamp it with the same tick.
  EXPECT_EQ(batch.w.ticks<engine::Children>(kept)->changed,
            single.w.ticks<engine::Children>(kept)->changed);

  // The freed slots come back in the same order under the same new generations.
  std::vector<Entity> spawned = batch.w.spawn_batch(9);
  std::vector<Entity> one_by_one;
  for (int i = 0; i < 9; ++i) one_by_one.push_back(single.w.spawn_empty());
  EXPECT_EQ(spawned, one_by_one);
  EXPECT_EQ(batch.w.entities(), single.w.entities());
  for (Entity e : spawned) {
    EXPECT_FALSE(batch.w.has<Pos>(e));
    EXPECT_EQ(batch.w.parent(e), std::nullopt);
    EXPECT_TRUE(batch.w.children(e).empty());
  }
  EXPECT_TRUE(batch.w.spawn_batch(0).empty());
}

TEST(World, DespawnDropsEveryComponentInTypeOrderWhateverOrderTheStoragesCameIn) {
  World w;
  // The types are known in ascending order, and their storages are made in descending order,
  // past 64 of them.
  know_many(w);
  std::vector<std::string> log;
  Entity a = w.spawn(Pos{1, 1});
  Entity b = w.spawn(Pos{2, 2});
  insert_many(w, a, log);
  insert_many(w, b, log);
  // Moving values into the storages logs nothing, as a moved-from `Noted` has a null log.
  ASSERT_TRUE(log.empty());

  ASSERT_TRUE(w.despawn(b));  // last in every storage: each value is destroyed in place
  std::vector<std::string> in_type_order;
  for (int i = 0; i < many_types; ++i) in_type_order.push_back(std::to_string(i));
  EXPECT_EQ(log, in_type_order);
  // `a` still holds one value of each type.
  EXPECT_EQ(many_sizes(w), std::vector<std::size_t>(many_types, 1));
  EXPECT_EQ(w.storage<Pos>().entities(), (std::vector{a}));

  Entity reused = w.spawn_empty();  // b's slot
  ASSERT_EQ(reused.index, b.index);
  // The slot's new owner gets a `Pos` only. Despawning `a` then has to empty the seventy storages
  // and move this last `Pos` into the place of `a`.
  w.insert(reused, Pos{3, 3});
  ASSERT_TRUE(w.despawn(a));
  EXPECT_EQ(many_sizes(w), std::vector<std::size_t>(many_types, 0));
  EXPECT_EQ(w.storage<Pos>().entities(), (std::vector{reused}));
}

TEST(World, BatchInsertMatchesInsertingOneByOne) {
  Scene batch, single;
  // A dead id, a replacement (all[0] has both already), an entity listed twice.
  const std::vector<int> picks = {0, 2, 3, 11, 3, 7};
  std::vector<Entity> list;
  std::vector<Pos> positions;
  std::vector<Name> names;
  for (int k : picks) {
    list.push_back(batch.all[k]);
    // `y` is 100 plus the place in the list, so the two entries for 3 get 102 and 104 and show
    // which one won.
    positions.push_back(Pos{k, 100 + int(positions.size())});
    names.push_back(Name{"new " + std::to_string(positions.size())});
  }
  // Both worlds step alike, so their ticks stay comparable, and the inserts fall on a later tick
  // than the spawns.
  batch.w.increment_tick();
  single.w.increment_tick();
  // Six entries less the dead id 2; the entity listed twice counts twice.
  EXPECT_EQ(batch.w.insert_batch(list, positions, names), 5u);
  for (std::size_t i = 0; i < list.size(); ++i) single.w.insert(list[i], positions[i], names[i]);

  EXPECT_EQ(batch.w.storage<Pos>().entities(), single.w.storage<Pos>().entities());
  EXPECT_EQ(batch.w.storage<Name>().entities(), single.w.storage<Name>().entities());
  for (Entity e : batch.w.entities()) {
    SCOPED_TRACE(e.index);
    EXPECT_EQ(*batch.w.get<Pos>(e), *single.w.get<Pos>(e));
    EXPECT_EQ(batch.w.get<Name>(e)->text, single.w.get<Name>(e)->text);
    EXPECT_EQ(batch.w.ticks<Pos>(e)->added, single.w.ticks<Pos>(e)->added);
    EXPECT_EQ(batch.w.ticks<Pos>(e)->changed, single.w.ticks<Pos>(e)->changed);
  }
  EXPECT_EQ(batch.w.get<Pos>(batch.all[3])->y, 104);  // the later value of a twice-listed entity

  // Six ids with two positions. The lengths must be checked before the first write: otherwise
  // `all[0]` would already hold a default `Pos` with `y` 0.
  EXPECT_THROW(batch.w.insert_batch(list, std::vector<Pos>(2)), std::invalid_argument);
  EXPECT_EQ(batch.w.get<Pos>(batch.all[0])->y, 100);  // a refused batch changes nothing
}

}  // namespace
