#include "engine/world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using engine::Entity;
using engine::World;

struct Pos {
  int x = 0;
  int y = 0;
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
  EXPECT_EQ(w.remove<Pos>(es[1]), (Pos{1, -1}));
  EXPECT_FALSE(w.remove<Pos>(es[1]).has_value());
  ASSERT_TRUE(w.despawn(es[3]));
  for (int i : {0, 2, 4, 5}) {
    ASSERT_NE(w.get<Pos>(es[i]), nullptr) << i;
    EXPECT_EQ(w.get<Pos>(es[i])->x, i);
    EXPECT_EQ(w.get<Name>(es[i])->text, std::to_string(i));
  }
  EXPECT_EQ(w.get<Name>(es[1])->text, "1");
  EXPECT_EQ(w.storage<Pos>().size(), 4u);
}

TEST(World, MoveOnlyComponentsAndResources) {
  World w;
  Entity e = w.spawn(std::make_unique<int>(7));
  Entity f = w.spawn(std::make_unique<int>(8));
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
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(w.resource<Pos>().x, 2);
  EXPECT_EQ(w.init_resource<Pos>().x, 2);  // init keeps an existing value
  try {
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
  w.update_messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m.older().front().value, 2);
  w.update_messages();
  EXPECT_EQ(m.size(), 0u);
  // Registering again neither resets nor turns the buffers over twice per frame.
  m.write(3);
  w.init_messages<int>();
  w.update_messages();
  EXPECT_EQ(m.size(), 1u);
}

// Records its own destruction, so that the order can be checked.
struct Noted {
  std::vector<std::string>* log;
  std::string name;
  Noted(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  Noted(Noted&& o) noexcept : log(std::exchange(o.log, nullptr)), name(std::move(o.name)) {}
  Noted& operator=(Noted&& o) noexcept {
    log = std::exchange(o.log, nullptr);
    name = std::move(o.name);
    return *this;
  }
  ~Noted() {
    if (log) log->push_back(name);
  }
};
template <int N>
struct Res {
  Noted n;
};

TEST(World, TeardownDropsComponentsThenResourcesLastInsertedFirst) {
  std::vector<std::string> log;
  {
    World w;
    w.insert_resource(Res<1>{{&log, "window"}});
    w.insert_resource(Res<2>{{&log, "renderer"}});
    w.insert_resource(Res<3>{{&log, "removed"}});
    w.insert_resource(Res<4>{{&log, "textures"}});
    w.remove_resource<Res<3>>();
    w.insert_resource(Res<3>{{&log, "again"}});
    w.spawn(Noted{&log, "sprite"});
  }
  EXPECT_EQ(log, (std::vector<std::string>{"removed", "sprite", "again", "textures", "renderer",
                                           "window"}));
}

}  // namespace
