/*
 * Checks in what order a schedule runs its systems, when run conditions let them run, and how
 * failed runs are logged. Most tests add small systems that write their names to a shared log
 * resource, run one or two frames and compare the log; conditions write to it too, so the log also
 * shows which of them were evaluated. The failure tests instead play a script of outcomes frame by
 * frame, capture the logger's output and count the entities that the runs spawned.
 */
#include "engine/schedule.hpp"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.hpp"

namespace {

using engine::App;
using engine::Commands;
using engine::condition;
using engine::Local;
using engine::Res;
using engine::ResMut;

struct Log {
  std::vector<std::string> lines;
};
struct Playing {
  bool on = false;
};

// Plain functions, so that a test can add one and name the same one again in `after`.
void a(ResMut<Log> l) { l->lines.push_back("a"); }
void b(ResMut<Log> l) { l->lines.push_back("b"); }
void c(ResMut<Log> l) { l->lines.push_back("c"); }
void d(ResMut<Log> l) { l->lines.push_back("d"); }
void e(ResMut<Log> l) { l->lines.push_back("e"); }

// Copies the lines before clearing them, so each call returns what a single frame wrote.
std::vector<std::string> one_frame(App& app) {
  app.update();
  auto lines = app.world().resource<Log>().lines;
  app.world().resource<Log>().lines.clear();
  return lines;
}

// Each case runs two frames with a fresh app, since the order must come out the same when it is
// reused as when it is first built.
TEST(Schedule, ChainsAndAfterOrderAcrossGroups) {
  struct Case {
    const char* name;
    void (*add)(App&);
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"adding order when nothing is declared",
       [](App& app) { app.add_systems(engine::Update, c, a, b); }, {"c", "a", "b"}},
      {"after a system added later",
       [](App& app) {
         // b is added first but waits for a, which comes last: c and a are ready, c was added
         // earlier, and a then releases b.
         app.add_systems(engine::Update, engine::system(b).after(a), c);
         app.add_systems(engine::Update, a);
       },
       {"c", "a", "b"}},
      {"after inside a chain's span",
       [](App& app) {
         // d is the oldest entry but is held back by b. Once b has run, d and a are both ready and
         // d wins by age, landing in the middle of the chain.
         app.add_systems(engine::Update, engine::system(d).after(b));
         app.add_systems(engine::Update, engine::chain(c, b, a));
       },
       {"c", "b", "d", "a"}},
      {"a chain of a group waits for the whole group",
       [](App& app) {
         // e waits for both c and a. d is ready from the start, yet goes last because each system
         // the chain releases was added before it.
         app.add_systems(engine::Update, engine::chain(engine::group(c, a), e, b), d);
       },
       {"c", "a", "e", "b", "d"}},
      {"after a group orders every member",
       [](App& app) {
         app.add_systems(engine::Update, engine::group(d, e).after(b), b);
       },
       {"b", "d", "e"}},
      {"after a system that is not in the schedule is ignored",
       [](App& app) { app.add_systems(engine::Update, engine::system(a).after(e), b); },
       {"a", "b"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    App app;
    app.init_resource<Log>();
    k.add(app);
    EXPECT_EQ(one_frame(app), k.order);
    EXPECT_EQ(one_frame(app), k.order);
  }
}

TEST(Schedule, OrderingCycleIsAnError) {
  App app;
  app.init_resource<Log>();
  // The chain puts a before b and `after` puts b before a, so neither can start. The error comes
  // from the update, where the order is built, and not from adding the systems.
  app.add_systems(engine::Update, engine::chain(engine::system(a).after(b), b));
  EXPECT_THROW(app.update(), std::logic_error);
}

// Conditions that log when they are evaluated.
bool yes(ResMut<Log> l) {
  l->lines.push_back("yes?");
  return true;
}
bool no(ResMut<Log> l) {
  l->lines.push_back("no?");
  return false;
}
bool playing(Res<Playing> p) { return p->on; }

TEST(Schedule, RunConditionsAreTestedLeftToRightAndShortCircuit) {
  struct Case {
    const char* name;
    engine::Condition cond;
    std::vector<std::string> log;
  };
  // An "a" at the end means that the system ran. In the row where not binds first, the negated yes
  // is already false and the second is not asked; a not around the whole expression would have
  // logged "yes?" twice.
  const Case cases[] = {
      {"and stops at the first false", condition(no) && yes, {"no?"}},
      {"and runs when both hold", condition(yes) && yes, {"yes?", "yes?", "a"}},
      {"or stops at the first true", condition(yes) || no, {"yes?", "a"}},
      {"or tries the second", condition(no) || yes, {"no?", "yes?", "a"}},
      {"not", !condition(no), {"no?", "a"}},
      {"not binds before and", !condition(yes) && yes, {"yes?"}},
      {"plain function", condition(yes), {"yes?", "a"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    App app;
    app.init_resource<Log>();
    app.add_systems(engine::Update, engine::system(a).run_if(k.cond));
    EXPECT_EQ(one_frame(app), k.log);
  }
}

TEST(Schedule, SeveralRunIfsAllMustHoldInTheOrderGiven) {
  App app;
  app.init_resource<Log>();
  // The third condition leaves no line, because the second has already said no.
  app.add_systems(engine::Update, engine::system(a).run_if(yes).run_if(no).run_if(yes));
  EXPECT_EQ(one_frame(app), (std::vector<std::string>{"yes?", "no?"}));
}

// Conditions are tested just before their own system, not at the start of the frame. The first
// member switches the flag on, so a runs in that same frame, and the negated condition on c is
// false in both frames.
TEST(Schedule, ConditionsInAChainSeeWhatEarlierMembersDid) {
  App app;
  app.init_resource<Log>().init_resource<Playing>();
  auto start_playing = [](ResMut<Playing> p, ResMut<Log> l) {
    l->lines.push_back(p->on ? "playing" : "start");
    p->on = true;
  };
  app.add_systems(engine::Update,
                  engine::chain(start_playing, engine::system(a).run_if(playing), b),
                  engine::system(c).run_if(!condition(playing)));
  // c is added after the chain and runs after it: by then the game is on.
  EXPECT_EQ(one_frame(app), (std::vector<std::string>{"start", "a", "b"}));
  EXPECT_EQ(one_frame(app), (std::vector<std::string>{"playing", "a", "b"}));
}

TEST(Schedule, AGroupConditionGuardsEachMemberOnItsOwn) {
  App app;
  app.init_resource<Log>();
  // Each member gets its own copy of the condition, with its own Local.
  auto every_other = [](Local<int> n) { return (*n)++ % 2 == 0; };
  // The counter lets runs 0, 2, 4 through. One counter shared by both members would be asked twice
  // a frame, giving a the even counts and b the odd ones, so b would never run.
  app.add_systems(engine::Update, engine::chain(a, b).run_if(every_other));
  EXPECT_EQ(one_frame(app), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(one_frame(app), (std::vector<std::string>{}));
  EXPECT_EQ(one_frame(app), (std::vector<std::string>{"a", "b"}));
}

// Adding the same lambda twice makes two systems, each with its own count; a shared Local would
// log 1 and 2 in the first frame.
TEST(Schedule, LocalStateIsKeptPerSystem) {
  App app;
  app.init_resource<Log>();
  auto counter = [](Local<int> n, ResMut<Log> l) { l->lines.push_back(std::to_string(++*n)); };
  app.add_systems(engine::Update, counter, counter);
  EXPECT_EQ(one_frame(app), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(one_frame(app), (std::vector<std::string>{"2", "2"}));
}

// Stands in for the default logger and keeps what it is given, one "level: text" per line.
class LogLines {
 public:
  // The pattern leaves out the time and the logger's name, so that whole lines can be compared.
  LogLines() : previous_(spdlog::default_logger()) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(out_);
    sink->set_pattern("%l: %v");
    spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));
  }
  // Runs before the members are destroyed, so the default logger no longer writes to `out_` when
  // that stream goes.
  ~LogLines() { spdlog::set_default_logger(previous_); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::logger> previous_;
};

// What the scripted system does on each frame: "" succeeds, "-" is skipped by its run condition,
// any other text is the failure.
struct Script {
  // `frame` is used as an index without a check, so it has to be set to a valid position before
  // each update.
  std::vector<std::string_view> frames;
  std::size_t frame = 0;
};
struct Mark {};

bool due(Res<Script> s) { return s->frames[s->frame] != "-"; }
// The spawn is requested before the outcome is known, so a failed run leaves a Mark as well; the
// count of marks is therefore the count of runs.
engine::Outcome scripted(Res<Script> s, Commands& commands) {
  commands.spawn(Mark{});
  std::string_view text = s->frames[s->frame];
  return text.empty() ? engine::ok() : engine::fail(std::string(text));
}

static_assert(engine::ConditionFunction<decltype(&due)>);
static_assert(!engine::ConditionFunction<decltype(&scripted)>, "an outcome is no run condition");

TEST(Schedule, AFailedRunIsOneWarningWhileTheSameFailureLasts) {
  struct Case {
    const char* what;
    std::vector<std::string_view> frames;
    std::vector<std::string_view> logged;  // the failure texts that make a line, in order
    std::size_t marks;                     // one per run, failed or not
  };
  // In the row with "-" between two equal failures the skipped frame does not reach the failure
  // log, so the remembered text stays and the second "lost" is silent. A successful frame in the
  // same place clears it, and the failure is logged again.
  const Case cases[] = {
      {"ok", {""}, {}, 1},
      {"a failure", {"no primary GUI context"}, {"no primary GUI context"}, 1},
      {"the same failure on 100 frames", std::vector<std::string_view>(100, "no context"),
       {"no context"}, 100},
      {"a changed text", {"lost", "lost", "gone", "gone"}, {"lost", "gone"}, 4},
      {"a failure after a success", {"lost", "", "lost", "lost"}, {"lost", "lost"}, 4},
      {"a skipped run is no success", {"lost", "-", "lost"}, {"lost"}, 2},
      {"a run condition that says no", {"-", "-"}, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Declared before the app, so the capture is in place while the app is built and is still
    // there when the app is destroyed.
    LogLines log;
    App app;
    app.insert_resource(Script{k.frames});
    app.add_systems(engine::Update, engine::system(scripted).run_if(due));
    for (std::size_t f = 0; f < k.frames.size(); ++f) {
      app.world().resource_mut<Script>().frame = f;
      app.update();
    }
    // The name is read back from the schedule instead of being spelled out; the scripted system is
    // expected as the first entry of Update.
    const std::string name = app.schedule(engine::Update).order().at(0);
    std::vector<std::string> expected;
    for (std::string_view text : k.logged)
      expected.push_back("warning: system " + name + " failed: " + std::string(text));
    EXPECT_EQ(log.lines(), expected);
    // Marks are not despawned between frames, so the total covers the whole script: 100 for the
    // case with 100 failing frames, although that one logs a single line.
    EXPECT_EQ((engine::Query<const Mark>(app.world(), 0).count()), k.marks);
  }
}

}  // namespace
