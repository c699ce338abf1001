/*
 * Checks when queued changes reach the world: after the system that queued them, before the next
 * one, and in queue order. The App tests register small systems, run one frame, and then read the
 * lines collected in Seen or the state of the world. The last test drives a queue directly to
 * cover block changes, an oversized command and a queue that is never applied.
 */
#include "engine/commands.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/app.hpp"

namespace {

using engine::App;
using engine::Commands;
using engine::Entity;
using engine::Query;
using engine::Res;
using engine::ResMut;

struct Hp {
  int value = 0;
};
struct Tag {};
struct Spawned {
  Entity e;
};
struct Seen {
  std::vector<std::string> lines;
};
struct Flag {
  int value = 0;
};

TEST(Commands, SpawnedIdIsUsableAtOnceAndComponentsArriveAfterTheSystem) {
  App app;
  app.init_resource<Seen>();
  app.add_systems(
      engine::Update,
      engine::chain(
          [](Commands& cmds, engine::World& w, ResMut<Seen> seen) {
            // The spawn makes the entity in the world directly and queues only the insertion of
            // Hp, so the entity is alive but has no Hp yet.
            Entity e = cmds.spawn(Hp{5}).id();
            seen->lines.push_back(std::string("alive ") + (w.alive(e) ? "yes" : "no"));
            seen->lines.push_back(std::string("hp ") + (w.has<Hp>(e) ? "yes" : "no"));
            // The id can be handed to further commands in the same queue.
            cmds.entity(e).insert(Tag{});
            // This goes straight to the world, not through the queue.
            w.insert_resource(Spawned{e});
          },
          [](Res<Spawned> s, Query<const Hp, engine::With<Tag>> q, ResMut<Seen> seen) {
            // The query needs both Hp and Tag, so finding the entity shows that both insertions
            // arrived between the two systems.
            auto hp = q.get(s->e);
            seen->lines.push_back("next " + (hp ? std::to_string(hp->value) : std::string("none")));
          }));
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines,
            (std::vector<std::string>{"alive yes", "hp no", "next 5"}));
}

TEST(Commands, InsertsRemovalsAndDespawnsApplyInQueueOrder) {
  struct Case {
    const char* name;
    void (*queue)(Commands&, Entity);
    bool alive;
    int hp;  // -1: no Hp
  };
  const Case cases[] = {
      {"insert then remove", [](Commands& c, Entity e) { c.entity(e).insert(Hp{1}).remove<Hp>(); },
       true, -1},
      {"remove then insert", [](Commands& c, Entity e) { c.entity(e).remove<Hp>().insert(Hp{2}); },
       true, 2},
      {"insert twice, last wins",
       [](Commands& c, Entity e) { c.entity(e).insert(Hp{3}).insert(Hp{4}); }, true, 4},
      {"despawn then insert is ignored",
       [](Commands& c, Entity e) {
         c.entity(e).despawn();
         c.entity(e).insert(Hp{5});
       },
       false, -1},
      {"insert then batch despawn",
       [](Commands& c, Entity e) {
         c.entity(e).insert(Hp{6});
         // The entity is listed twice on purpose: the second mention finds it already dead and
         // must do nothing.
         c.despawn_batch({e, e});
         c.entity(e).insert(Hp{7});
       },
       false, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    App app;
    // No case expects 9, so a queue that was never applied cannot pass.
    Entity e = app.world().spawn(Hp{9});
    app.insert_resource(Spawned{e});
    app.add_systems(engine::Update,
                    [queue = k.queue](Commands& c, Res<Spawned> s) { queue(c, s->e); });
    app.update();
    EXPECT_EQ(app.world().alive(e), k.alive);
    // A dead entity and a live one without Hp both give null here, which the next line turns into
    // -1; the check on alive tells them apart.
    const Hp* hp = app.world().get<Hp>(e);
    EXPECT_EQ(hp ? hp->value : -1, k.hp);
  }
}

TEST(Commands, ResourceInsertedOrRemovedByCommandIsSeenByTheNextSystem) {
  App app;
  app.init_resource<Seen>();
  // OptRes lets this system run while Flag is absent. The same system is chained three times, to
  // look before the insertion, after it and after the removal.
  auto look = [](engine::OptRes<Flag> f, ResMut<Seen> seen) {
    seen->lines.push_back(f ? std::to_string(f->value) : "none");
  };
  app.add_systems(engine::Update,
                  engine::chain(look, [](Commands& c) { c.insert_resource(Flag{7}); }, look,
                                [](Commands& c) { c.remove_resource<Flag>(); }, look));
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines,
            (std::vector<std::string>{"none", "7", "none"}));
}

TEST(Commands, DirectChangesAreImmediateWhileQueuedOnesWait) {
  App app;
  Entity e = app.world().spawn(Hp{1});
  app.insert_resource(Spawned{e});
  app.init_resource<Seen>();
  app.add_systems(engine::Update, [](Query<Hp> q, Commands& c, Res<Spawned> s, ResMut<Seen> seen) {
    q.get(s->e)->value = 10;
    c.entity(s->e).insert(Hp{20});
    // The write through the query is already visible, while the queued Hp{20} waits until the
    // system returns.
    seen->lines.push_back(std::to_string(q.get(s->e)->value));
  });
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines, (std::vector<std::string>{"10"}));
  EXPECT_EQ(app.world().get<Hp>(e)->value, 20);
}

TEST(Commands, ChildrenSpawnedByCommandsAreDespawnedWithTheirParent) {
  App app;
  app.add_systems(engine::Startup, [](Commands& c) {
    Entity root = c.spawn(Hp{0}).id();
    // A parent needs only its id here, although its own components are still queued.
    Entity child = c.spawn(Hp{1}).set_parent(root).id();
    c.spawn(Hp{2}).set_parent(child);
    c.spawn(Hp{3}, Tag{});  // unrelated
    c.entity(root).add_child(c.spawn(Hp{4}).id());
  });
  // Only the root has children and no parent: the inner child has a parent, and the unrelated
  // entity has no children. Startup and Update both run in the first frame, so one update builds
  // the tree and removes four of the five entities.
  app.add_systems(engine::Update, [](Commands& c, Query<Entity, engine::Without<engine::Parent>,
                                                         engine::With<engine::Children>> roots) {
    for (Entity r : roots) c.entity(r).despawn();
  });
  app.update();
  ASSERT_EQ(app.world().entity_count(), 1u);
  EXPECT_EQ(app.world().get<Hp>(app.world().entities().front())->value, 3);
}

TEST(Commands, SpawningWhileIteratingVisitsOnlyTheEntitiesThatWereThere) {
  App app;
  app.world().spawn(Hp{1});
  app.world().spawn(Hp{2});
  app.add_systems(engine::Update, [](Commands& c, Query<Entity, engine::Without<Tag>> q) {
    // A new entity exists at once but gets its Tag later, so it would match this query if the loop
    // reached it. Two entities with one child each make four; visiting a child would make more.
    for (Entity e : q) c.spawn(Tag{}).set_parent(e);
  });
  app.update();
  EXPECT_EQ(app.world().entity_count(), 4u);
}

TEST(Commands, ManyAndLargeCommandsRunInOrderAndFreeWhatTheyHold) {
  engine::World w;
  engine::CommandQueue queue;
  Commands c(w, queue);
  std::vector<int> order;
  Entity e = c.spawn().id();
  for (int i = 0; i < 3000; ++i) {  // spans several memory blocks
    c.entity(e).insert(Seen{{std::string(40, char('a' + i % 26))}});
    c.add([&order, i](engine::World&) { order.push_back(i); });
    if (i == 1500) {
      // With 4-byte integers this is 32768 bytes, twice a block, so it gets an allocation of its
      // own. Its turn is still kept: it runs right after entry 1500, at index 1501, and moves the
      // later numbers up by one.
      std::array<int, 8192> big{};  // larger than a block
      big[8191] = -1;
      c.add([&order, big](engine::World&) { order.push_back(big[8191]); });
    }
  }
  queue.apply(w);
  ASSERT_EQ(order.size(), 3001u);
  EXPECT_EQ(order[1500], 1500);
  EXPECT_EQ(order[1501], -1);
  EXPECT_EQ(order[1502], 1501);
  EXPECT_EQ(order.back(), 2999);
  // Every insertion replaces the one before, so the last must remain: 2999 % 26 is 9, which gives
  // the letter j.
  EXPECT_EQ(w.get<Seen>(e)->lines.front(), std::string(40, char('a' + 2999 % 26)));
  EXPECT_TRUE(queue.empty());
  // A queue dropped unapplied destroys its commands (the sanitizer checks for leaks).
  engine::CommandQueue dropped;
  // A hundred characters do not fit inside the string object in the common libraries, so the
  // command owns heap memory that only its destructor releases.
  Commands(w, dropped).entity(e).insert(Seen{{std::string(100, 'x')}});
}

}  // namespace
