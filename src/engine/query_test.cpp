/*
 * Builds small worlds and apps and checks what queries yield from them: which entities the filters
 * let through, what shape the items have, and what counts as added or changed. The first two tests
 * make queries by hand over a bare World; the others register systems in an App, which run on each
 * update. Those systems append text to the Seen resource, and the test compares the whole log
 * after the last update. Where the order of systems within a frame decides the log, they are
 * chained.
 */
#include "engine/query.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app.hpp"

namespace {

using engine::Added;
using engine::App;
using engine::Changed;
using engine::Entity;
using engine::Opt;
using engine::Query;
using engine::ResMut;
using engine::With;
using engine::Without;
using engine::World;

struct Pos {
  int x = 0;
};
struct Vel {
  int dx = 0;
};
struct Hidden {};
struct Me {};
// The log as a resource: systems append to it in every frame, and it outlives them all, so a test
// can check the whole run at the end.
struct Seen {
  std::vector<std::string> lines;
};

// Gathers the x of every match, sorted, so that expectations do not depend on the order in which a
// query walks its entities.
template <class Q>
std::vector<int> xs(const Q& q) {
  std::vector<int> out;
  for (auto&& item : q) {
    // A query for one component yields that component, which has an x; a query for several yields
    // a tuple, from which the Pos is taken by its type. The check depends on the template
    // argument, so the branch that does not fit is dropped instead of failing to compile.
    if constexpr (requires { item.x; })
      out.push_back(item.x);
    else
      out.push_back(std::get<const Pos&>(item).x);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Query, FiltersSelectByPresenceAndAbsence) {
  World w;
  w.spawn(Pos{1});
  w.spawn(Pos{2}, Vel{});
  w.spawn(Pos{3}, Hidden{});
  w.spawn(Pos{4}, Vel{}, Hidden{});
  // Has no Pos: it must stay out of every Pos query, is the third match for Vel, and is the only
  // match for Without<Pos>.
  w.spawn(Vel{});
  EXPECT_EQ(xs(Query<const Pos>(w, 0)), (std::vector{1, 2, 3, 4}));
  EXPECT_EQ(xs(Query<const Pos, With<Vel>>(w, 0)), (std::vector{2, 4}));
  EXPECT_EQ(xs(Query<const Pos, Without<Hidden>>(w, 0)), (std::vector{1, 2}));
  EXPECT_EQ(xs(Query<const Pos, With<Vel>, Without<Hidden>>(w, 0)), (std::vector{2}));
  EXPECT_EQ(xs(Query<const Pos, const Vel>(w, 0)), (std::vector{2, 4}));
  EXPECT_EQ(Query<const Vel>(w, 0).count(), 3u);
  // The outer parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // between the template arguments.
  EXPECT_EQ((Query<Entity, Without<Pos>>(w, 0).count()), 1u);
  EXPECT_TRUE((Query<const Pos, With<Me>>(w, 0).empty()));
}

TEST(Query, ItemsBindEntityComponentsAndOptionalOnes) {
  World w;
  Entity a = w.spawn(Pos{1}, Vel{10});
  Entity b = w.spawn(Pos{2});
  Query<Entity, Pos, Opt<const Vel>> q(w, 0);
  // The bindings copy the tuple, but its Pos element is a reference, so the write below reaches
  // the world. Opt does not filter: a gives 1 + 10 = 11, and b, which has no Vel, gets a null
  // pointer and so 2 + 100 = 102.
  for (auto [e, pos, vel] : q) {
    pos.x += vel ? vel->dx : 100;
    EXPECT_TRUE(e == a || e == b);
  }
  EXPECT_EQ(w.get<Pos>(a)->x, 11);
  EXPECT_EQ(w.get<Pos>(b)->x, 102);

  auto got = q.get(b);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(std::get<2>(*got), nullptr);
  // With a single component to fetch, get and single return a plain pointer, null when the entity
  // does not match or when there is not exactly one match.
  Query<Pos, With<Vel>> with_vel(w, 0);
  EXPECT_EQ(with_vel.get(b), nullptr);
  EXPECT_EQ(with_vel.get(Entity::null()), nullptr);
  ASSERT_NE(with_vel.single(), nullptr);
  EXPECT_EQ(with_vel.single()->x, 11);
  EXPECT_EQ((Query<Pos>(w, 0).single()), nullptr);  // two match
  // The query was made before the despawn, yet must no longer find the entity: it looks at the
  // world as it is at the call.
  w.despawn(a);
  EXPECT_EQ(with_vel.get(a), nullptr);
}

// Records what a watcher system saw as added or changed in each frame.
struct Watch {
  // Writes one line per frame with three lists of x values, in the order the queries yield them.
  // They are not sorted, so the expected "20 3" also fixes that order.
  static void run(Query<Entity, const Pos> all, Query<const Pos, Added<Pos>> added,
                  Query<const Pos, Changed<Pos>> changed, ResMut<Seen> seen) {
    std::string line = "added";
    for (const Pos& p : added) line += " " + std::to_string(p.x);
    line += " changed";
    for (const Pos& p : changed) line += " " + std::to_string(p.x);
    line += " is_changed";
    // Asks the unfiltered query about each entity, so that is_changed is checked against the
    // Changed filter.
    for (auto [e, p] : all)
      if (all.is_changed(e)) line += " " + std::to_string(p.x);
    seen->lines.push_back(line);
  }
};

struct Script {
  int frame = 0;
  Entity first;
};

TEST(Query, ChangesAreSeenOnceByEachSystemAcrossFrames) {
  App app;
  app.init_resource<Seen>().init_resource<Script>();
  // The watcher runs before the changes of a frame, so it sees them in the next frame.
  app.add_systems(engine::Update,
                  engine::chain(Watch::run, [](engine::World& w, ResMut<Script> s) {
                    // Counts up first, so the first update runs case 1. From the fourth update on
                    // nothing is touched.
                    switch (++s->frame) {
                      case 1:
                        s->first = w.spawn(Pos{1});
                        w.spawn(Pos{2});
                        break;
                      case 2:
                        w.get_mut<Pos>(s->first)->x = 10;
                        break;
                      case 3:
                        w.insert(s->first, Pos{20});  // replacing counts as a change
                        w.spawn(Pos{3});
                        break;
                      default:
                        break;
                    }
                  }));
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines,
            (std::vector<std::string>{
                "added changed is_changed",
                "added 1 2 changed 1 2 is_changed 1 2",
                "added changed 10 is_changed 10",
                "added 3 changed 20 3 is_changed 20 3",
                "added changed is_changed",
            }));
}

TEST(Query, ChangesMadeBetweenFramesAreSeenByTheLastSystemToo) {
  App app;
  app.init_resource<Seen>();
  Entity e = app.world().spawn(Pos{1});
  app.add_systems(engine::Update, [](Query<const Pos, Changed<Pos>> q, ResMut<Seen> seen) {
    seen->lines.push_back(std::to_string(q.count()));
  });
  app.update();
  // Written outside any system, between two updates. The second update must still report it, and
  // the third must not.
  app.world().get_mut<Pos>(e)->x = 2;
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines, (std::vector<std::string>{"1", "1", "0"}));
}

TEST(Query, WritingThroughAQueryMarksChangedButReadingDoesNot) {
  App app;
  app.init_resource<Seen>();
  app.world().spawn(Pos{1}, Vel{1});
  app.world().spawn(Pos{2}, Vel{2});
  app.add_systems(engine::Update,
                  engine::chain(
                      [](Query<const Vel, Changed<Vel>> q, ResMut<Seen> seen) {
                        seen->lines.push_back(std::to_string(q.count()));
                      },
                      [](Query<Vel, With<Pos>> write, Query<const Pos> read) {
                        for (const Pos& p : read) (void)p;
                        // If this pointer were ever set, the first Vel would become 0 and the
                        // check for 5 at the end would fail.
                        if (auto v = write.single()) v->dx = 0;  // never: two match
                        // Every Vel is handed out mutably, and that alone marks it: only the one
                        // holding 1 is written, and only in frame 1, yet both count as changed in
                        // every frame.
                        for (Vel& v : write)
                          if (v.dx == 1) v.dx = 5;
                      }));
  app.update();  // first run: everything counts as new
  app.update();  // both were handed out mutably in frame 1
  app.update();  // frame 2 wrote them again
  EXPECT_EQ(app.world().resource<Seen>().lines, (std::vector<std::string>{"2", "2", "2"}));
  EXPECT_EQ(app.world().get<Vel>(app.world().entities()[0])->dx, 5);
  // A system that never writes leaves nothing changed.
  App quiet;
  quiet.init_resource<Seen>();
  quiet.world().spawn(Pos{1});
  quiet.add_systems(engine::Update,
                    engine::chain(
                        [](Query<const Pos, Changed<Pos>> q, ResMut<Seen> seen) {
                          seen->lines.push_back(std::to_string(q.count()));
                        },
                        [](Query<const Pos> q) {
                          for (const Pos& p : q) (void)p;
                        }));
  quiet.update();
  quiet.update();
  EXPECT_EQ(quiet.world().resource<Seen>().lines, (std::vector<std::string>{"1", "0"}));
}

TEST(Query, ResourceChangeDetection) {
  App app;
  app.init_resource<Seen>().insert_resource(Pos{0});
  // The system below holds this by reference, so it has to live through all the updates.
  int frame = 0;
  app.add_systems(engine::Update,
                  engine::chain(
                      [](engine::Res<Pos> p, ResMut<Seen> seen) {
                        seen->lines.push_back(std::string(p.is_changed() ? "changed" : "same"));
                      },
                      [&frame](ResMut<Pos> p) {
                        // Taking ResMut marks nothing by itself. Only the non-const access in
                        // frame 2 does, and the first system, which runs earlier in the frame,
                        // reports it in frame 3.
                        if (++frame == 2) p->x = 1;
                      },
                      [](engine::ResMut<Pos> p) { (void)std::as_const(p)->x; }));
  for (int i = 0; i < 4; ++i) app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines,
            (std::vector<std::string>{"changed", "same", "changed", "same"}));
}

}  // namespace
