/*
 * Drives an App through whole frames and checks what its systems leave behind. The tests register
 * small systems, call update() or run(), then read the results from resources in the world or from
 * vectors captured by reference. Each test builds its own App, so no state passes between them.
 */
#include "engine/app.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::App;
using engine::AppExit;
using engine::Local;
using engine::MessageWriter;
using engine::Res;
using engine::ResMut;
using engine::Time;

struct Log {
  std::vector<std::string> lines;
};
struct Frame {
  int n = 0;
};

// The stage is a template argument, so each stage gets a distinct function without captured state:
// note<3> appends "post".
template <int N>
void note(ResMut<Log> l) {
  static const char* names[] = {"startup", "pre", "update", "post", "gui", "render"};
  l->lines.push_back(names[N]);
}

TEST(App, StartupRunsOnceThenEveryStageInOrder) {
  App app;
  app.init_resource<Log>();
  // Added in reverse so that only the stage decides.
  app.add_systems(engine::Render, note<5>);
  app.add_systems(engine::GuiPass, note<4>);
  app.add_systems(engine::PostUpdate, note<3>);
  app.add_systems(engine::Update, note<2>);
  app.add_systems(engine::PreUpdate, note<1>);
  app.add_systems(engine::Startup, note<0>);
  // Two frames give 6 + 5 = 11 entries, because "startup" is missing from the second.
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Log>().lines,
            (std::vector<std::string>{"startup", "pre", "update", "post", "gui", "render", "pre",
                                      "update", "post", "gui", "render"}));
}

void count(ResMut<Frame> f) { ++f->n; }
void exit_in_frame_3(Res<Frame> f, MessageWriter<AppExit> exit) {
  if (f->n == 3) exit.write(AppExit{4});
}

TEST(App, RunEndsAfterTheFrameThatAskedToExit) {
  App app;
  app.init_resource<Frame>().init_resource<Log>();
  // The chain makes the writer see the value that count has just stored: n is 1, 2, then 3, so the
  // message is written in the third frame.
  app.add_systems(engine::Update, engine::chain(count, exit_in_frame_3));
  // Systems after the writer in the same frame still run.
  app.add_systems(engine::Render, [](Res<Frame> f, ResMut<Log> l) {
    l->lines.push_back(std::to_string(f->n));
  });
  AppExit exit = app.run();
  EXPECT_EQ(exit.code, 4);
  EXPECT_EQ(app.world().resource<Frame>().n, 3);
  EXPECT_EQ(app.world().resource<Log>().lines, (std::vector<std::string>{"1", "2", "3"}));
}

TEST(App, ExitFromStartupEndsAfterTheFirstFrame) {
  App app;
  app.init_resource<Frame>();
  app.add_systems(engine::Startup, [](MessageWriter<AppExit> w) { w.write(AppExit{}); });
  app.add_systems(engine::Update, count);
  EXPECT_EQ(app.run(), AppExit{});
  // Update still runs in the frame whose Startup wrote the exit, hence 1 and not 0.
  EXPECT_EQ(app.world().resource<Frame>().n, 1);
}

TEST(App, ARunnerReplacesTheLoop) {
  App app;
  app.init_resource<Frame>();
  app.add_systems(engine::Update, count);
  app.set_runner([](App& a) {
    // The runner alone decides how many frames run, and run() hands back its result. No AppExit
    // message is written, so exit_requested() stays empty.
    for (int i = 0; i < 2; ++i) a.update();
    return AppExit{9};
  });
  EXPECT_EQ(app.run().code, 9);
  EXPECT_EQ(app.world().resource<Frame>().n, 2);
  EXPECT_FALSE(app.exit_requested().has_value());
}

TEST(App, AManualClockGivesEachFrameTheTimeAdvanced) {
  App app;
  app.world().resource_mut<Time>().set_manual(true);
  std::vector<std::pair<float, double>> seen;
  app.add_systems(engine::Update,
                  [&seen](Res<Time> t) { seen.emplace_back(t->delta(), t->elapsed()); });
  app.update();
  app.world().resource_mut<Time>().advance(0.25);
  app.update();
  app.update();
  // Advances add up until the next frame takes them: 0.5 + 0.25 becomes one delta of 0.75. The
  // steps are exact in binary, so the pairs can be compared for equality.
  app.world().resource_mut<Time>().advance(0.5);
  app.world().resource_mut<Time>().advance(0.25);
  app.update();
  EXPECT_EQ(seen, (std::vector<std::pair<float, double>>{{0, 0}, {0.25f, 0.25}, {0, 0.25},
                                                         {0.75f, 1.0}}));
}

TEST(App, TheRealClockNeverRunsBackwards) {
  App app;
  // Below zero, so that a first elapsed time of 0 passes.
  double last = -1;
  app.add_systems(engine::Update, [&last](Res<Time> t) {
    EXPECT_GE(t->delta(), 0.0f);
    EXPECT_GE(t->elapsed(), last);
    last = t->elapsed();
  });
  for (int i = 0; i < 3; ++i) app.update();
}

struct Sound {
  int id;
};
// Keeps its volume in Frame, where the test can see that it reached build. Its system needs the
// Log that GamePlugin adds.
struct AudioPlugin {
  int volume;
  void build(App& app) {
    app.insert_resource(Frame{volume}).add_message<Sound>();
    app.add_systems(engine::Update, [](engine::MessageReader<Sound> r, ResMut<Log> l) {
      for (const Sound& s : r.read()) l->lines.push_back("sound " + std::to_string(s.id));
    });
  }
};
struct GamePlugin {
  void build(App& app) {
    app.init_resource<Log>();
    app.add_systems(engine::Startup, [](MessageWriter<Sound> w) { w.write(Sound{1}); });
  }
};

TEST(App, PluginsAddResourcesMessagesAndSystems) {
  App app;
  // GamePlugin adds a writer of Sound before AudioPlugin registers that message. The systems run
  // at update(), when both builds are done.
  app.add_plugins(GamePlugin{}, AudioPlugin{70});
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Frame>().n, 70);
  // One line after two frames: Startup wrote once, and the reader does not get the same message
  // again.
  EXPECT_EQ(app.world().resource<Log>().lines, (std::vector<std::string>{"sound 1"}));
}

TEST(App, ASystemWhoseResourceIsMissingFailsNamingIt) {
  struct Absent {};
  App app;
  app.add_systems(engine::Update, [](Res<Absent>) {});
  try {
    app.update();
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("Absent"), std::string::npos) << e.what();
  }
}

TEST(App, OptionalResourcesMayBeMissing) {
  App app;
  std::vector<bool> seen;
  // The third system dereferences f without a check, so the resource made by the command must
  // exist before it runs.
  app.add_systems(engine::Update, engine::chain(
                                      [&seen](engine::OptRes<Frame> f) { seen.push_back(bool(f)); },
                                      [](engine::Commands& c) { c.init_resource<Frame>(); },
                                      [](engine::OptResMut<Frame> f) { f->n = 5; }));
  app.update();
  EXPECT_EQ(seen, (std::vector<bool>{false}));
  EXPECT_EQ(app.world().resource<Frame>().n, 5);
}

}  // namespace
