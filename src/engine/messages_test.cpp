/*
 * Runs small apps frame by frame to check how long a message stays readable and that a reader gets
 * it once. A counter raised in PreUpdate numbers the frames, and systems in Update tag what they
 * write or log with that number. The log, or in one test a list of counts, is compared after the
 * last update.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.hpp"

namespace {

using engine::App;
using engine::Local;
using engine::MessageReader;
using engine::MessageWriter;
using engine::Res;
using engine::ResMut;

struct Ping {
  int n = 0;
};
struct Frame {
  int n = 0;
};
struct Seen {
  std::vector<std::string> lines;
};

void count_frames(ResMut<Frame> f) { ++f->n; }
// Writes two pings in the first three frames.
void writer(Res<Frame> f, MessageWriter<Ping> w) {
  // Stopping after frame 3 lets later frames show what is still waiting to be read.
  if (f->n > 3) return;
  // The tens digit is the frame of writing: frame 2 writes 21 and 22.
  w.write(Ping{f->n * 10 + 1});
  w.write(Ping{f->n * 10 + 2});
}
void early_reader(Res<Frame> f, MessageReader<Ping> r, ResMut<Seen> seen) {
  for (const Ping& p : r.read())
    seen->lines.push_back("early@" + std::to_string(f->n) + ":" + std::to_string(p.n));
}
void late_reader(Res<Frame> f, MessageReader<Ping> r, ResMut<Seen> seen) {
  for (const Ping& p : r.read())
    seen->lines.push_back("late@" + std::to_string(f->n) + ":" + std::to_string(p.n));
}

TEST(Messages, ReadersBeforeAndAfterTheWriterSeeEachMessageOnceInOrder) {
  App app;
  app.init_resource<Frame>().init_resource<Seen>().add_message<Ping>();
  app.add_systems(engine::PreUpdate, count_frames);
  // The chain fixes the order: in frame 2 the early reader gets 11 and 12 before the writer adds
  // 21 and 22, which the late reader gets in the same frame.
  app.add_systems(engine::Update, engine::chain(early_reader, writer, late_reader));
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines,
            (std::vector<std::string>{
                "late@1:11", "late@1:12",                            //
                "early@2:11", "early@2:12", "late@2:21", "late@2:22",  //
                "early@3:21", "early@3:22", "late@3:31", "late@3:32",  //
                "early@4:31", "early@4:32",                          //
            }));
}

TEST(Messages, AReaderThatStartsLateSeesOnlyTheLastTwoFrames) {
  App app;
  app.init_resource<Frame>().init_resource<Seen>().add_message<Ping>();
  app.add_systems(engine::PreUpdate, count_frames);
  auto from_frame_3 = [](Res<Frame> f) { return f->n >= 3; };
  // The reader first runs in frame 3, after that frame's writes, so 21 to 32 are readable and 11
  // and 12 are gone.
  app.add_systems(engine::Update,
                  engine::chain(writer, engine::system([](Res<Frame> f, MessageReader<Ping> r,
                                                          ResMut<Seen> seen) {
                                          for (const Ping& p : r.read())
                                            seen->lines.push_back(std::to_string(f->n) + ":" +
                                                                  std::to_string(p.n));
                                          EXPECT_TRUE(r.read().empty());  // read once only
                                        }).run_if(from_frame_3)));
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines,
            (std::vector<std::string>{"3:21", "3:22", "3:31", "3:32"}));
}

TEST(Messages, WaitingCountAndClear) {
  App app;
  app.add_message<Ping>();
  app.world().write_message(Ping{1});
  app.world().write_message(Ping{2});
  std::vector<std::size_t> counts;
  app.add_systems(engine::Update, [&counts](MessageReader<Ping> r, Local<int> runs) {
    counts.push_back(r.count());
    // Only the first run clears. Without it the second count would be 3, since pings 1 and 2 last
    // into the second frame.
    if ((*runs)++ == 0) r.clear();
    EXPECT_EQ(r.empty(), r.count() == 0);
  });
  app.update();
  app.world().write_message(Ping{3});
  app.update();
  EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1}));
}

// A runner may write messages (window events) between frames.
TEST(Messages, AMessageWrittenBetweenFramesLastsThatFrameAndTheNext) {
  App app;
  app.init_resource<Frame>().init_resource<Seen>().add_message<Ping>();
  app.add_systems(engine::PreUpdate, count_frames);
  // The reader runs in frame 3 alone: ping 1 came before frame 2 and ping 2 before frame 3, so
  // both are still there.
  app.add_systems(engine::Update,
                  engine::system(late_reader).run_if([](Res<Frame> f) { return f->n == 3; }));
  app.update();
  app.world().write_message(Ping{1});
  app.update();
  app.world().write_message(Ping{2});
  app.update();
  app.update();
  EXPECT_EQ(app.world().resource<Seen>().lines, (std::vector<std::string>{"late@3:1", "late@3:2"}));
}

}  // namespace
