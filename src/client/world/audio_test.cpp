// Sound cues and the map's music.
#include "client/world/audio.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/shell/log_capture_testing.hpp"
#include "client/world/world_testing.hpp"

namespace client::audio {
namespace {

using engine::Entity;
using engine::audio::AudioPlayer;
using engine::audio::PlaybackMode;
using protocol::Who;
using world_testing::WorldView;

// Collects the entities holding an AudioPlayer in the order the world lists them. The test below
// that reads made[0] and made[1] as the first and second cue relies on that order matching the
// order of spawning.
std::vector<Entity> players(WorldView& w) {
  std::vector<Entity> out;
  for (Entity e : w.world().entities())
    if (w.world().has<AudioPlayer>(e)) out.push_back(e);
  return out;
}

// Counts lines containing the text, not occurrences: a line that has it twice counts once.
std::size_t lines_with(const std::vector<std::string>& lines, std::string_view what) {
  return std::size_t(std::count_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(what) != std::string::npos; }));
}

TEST(Sounds, ConcernsMe) {
  struct Case {
    const char* what;
    Who who;
    std::optional<game_core::PlayerId> me;
    std::optional<Who> target;
    bool concerns;
  };
  // The same numbers recur across players and monsters, so that a comparison by number alone would
  // fail: player 9 must not match the target monster 9. Target matches use ids other than mine, so
  // that they can only succeed through the target.
  const Case cases[] = {
      {"my player", Who::player(4), 4, std::nullopt, true},
      {"another player", Who::player(5), 4, std::nullopt, false},
      {"no id of mine yet", Who::player(4), std::nullopt, std::nullopt, false},
      {"a monster with my player's number", Who::monster(4), 4, std::nullopt, false},
      {"my target monster", Who::monster(9), 4, Who::monster(9), true},
      {"my target player", Who::player(8), 4, Who::player(8), true},
      {"a player with my target monster's number", Who::player(9), 4, Who::monster(9), false},
  };
  for (const Case& c : cases) EXPECT_EQ(concerns_me(c.who, c.me, c.target), c.concerns) << c.what;
}

TEST(Sounds, EachCueAtTheEffectsGainAndTheQueueEmptiedEveryFrame) {
  WorldView w;
  w.frame();
  struct Case {
    std::uint8_t volume;
    float gain;
  };
  // The expected gain is not linear: volume 50 gives 0.25, the square of one half. Volume 150
  // gives the same 1.0 as 100, so the gain is capped.
  const Case cases[] = {{50, 0.25f}, {100, 1.0f}, {150, 1.0f}};
  for (const Case& c : cases) {
    w.session().settings.effects_volume = c.volume;
    w.session().sounds = {Sound::Hit, Sound::Door};
    w.frame();
    EXPECT_TRUE(w.session().sounds.empty()) << int(c.volume);
    const auto made = players(w);
    ASSERT_EQ(made.size(), 2u) << int(c.volume);
    auto& assets = w.world().resource_mut<engine::Assets>();
    const AudioPlayer* first = w.world().get<AudioPlayer>(made[0]);
    const AudioPlayer* second = w.world().get<AudioPlayer>(made[1]);
    EXPECT_EQ(first->sound, assets.load_sound("sounds/hit.wav"));
    EXPECT_EQ(second->sound, assets.load_sound("sounds/door.wav"));
    for (const AudioPlayer* p : {first, second}) {
      EXPECT_EQ(p->mode, PlaybackMode::Once);
      EXPECT_EQ(p->volume, c.gain) << int(c.volume);
    }
    // Clears this case's players by hand, so that the count of two in the next case covers only
    // its own cues.
    for (Entity e : made) w.world().despawn(e);
  }
  // At volume 0 the cues are dropped, not kept for a louder frame.
  w.session().settings.effects_volume = 0;
  w.session().sounds = {Sound::Cast, Sound::LevelUp};
  w.frame();
  EXPECT_TRUE(w.session().sounds.empty());
  w.session().settings.effects_volume = 100;
  // A second frame at full volume is what tells dropping from postponing: cues held back at volume
  // 0 would spawn players now.
  w.frame();
  EXPECT_TRUE(players(w).empty());
}

// Runs with audio switched on, so that the players are really taken up by channels and end by
// themselves, unlike in the test above, which only inspects the spawned components.
TEST(Sounds, UnderTheDummyDriverEachCuePlaysOnceAndGoes) {
  testing::LogCapture log;
  WorldView w({.audio = true});
  w.frame();
  ASSERT_TRUE(w.world().resource<engine::audio::AudioOutput>().available())
      << w.world().resource<engine::audio::AudioOutput>().error();
  const Sound all[] = {Sound::Hit, Sound::Miss, Sound::Cast, Sound::LevelUp, Sound::PickUp, Sound::Door};
  w.session().sounds.assign(std::begin(all), std::end(all));
  // Six cues are queued already, and 34 more make 40, so eight find no channel and their entities
  // are gone by the end of the same frame.
  for (int i = 0; i < 34; ++i) w.session().sounds.push_back(Sound::Cast);  // 40 cues, 32 channels
  w.frame();
  EXPECT_EQ(players(w).size(), 32u) << "the cues finding no channel are dropped";
  // Playback is waited for in real time, since the sounds end by themselves. The 3 s limit makes a
  // player that never ends fail the expectation below instead of hanging the test, and the sleep
  // keeps the loop from spinning.
  const auto start = std::chrono::steady_clock::now();
  while (!players(w).empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    w.frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(players(w).empty()) << "each removes itself when it has played";
  // Running out of channels counts as normal: the eight dropped cues must leave neither a warning
  // nor an error in the log.
  EXPECT_EQ(lines_with(log.lines(), "warning"), 0u);
  EXPECT_EQ(lines_with(log.lines(), "error"), 0u);
}

// Fixture for the music tests, with audio switched on. The log member stands before the world
// because members are constructed in order and destroyed in reverse: the capture is there while
// the world starts up and outlasts it.
struct Music_ : ::testing::Test {
  testing::LogCapture log;
  WorldView w{{.audio = true}};
  std::vector<Entity> music() {
    std::vector<Entity> out;
    for (Entity e : w.world().entities())
      if (w.world().has<Music>(e)) out.push_back(e);
    return out;
  }
  // Sets the name and runs one frame, so a test can look at the outcome straight away; passing
  // nullopt stands for a map without music.
  void map_plays(std::optional<std::string> name) {
    w.session().map_music = std::move(name);
    w.frame();
  }
};

TEST_F(Music_, TheMapsMusicLoopsAndGoesOnAcrossMapsWithTheSameMusic) {
  w.session().settings.music_volume = 50;
  map_plays("meadow.wav");
  auto playing = music();
  ASSERT_EQ(playing.size(), 1u);
  const Entity e = playing[0];
  EXPECT_EQ(w.world().get<Music>(e)->name, "meadow.wav");
  const AudioPlayer& player = *w.world().get<AudioPlayer>(e);
  EXPECT_EQ(player.sound, w.world().resource_mut<engine::Assets>().load_sound("music/meadow.wav"));
  EXPECT_EQ(player.mode, PlaybackMode::Loop);
  EXPECT_EQ(player.volume, 0.25f);
  ASSERT_TRUE(w.world().has<engine::audio::Playing>(e));
  EXPECT_GE(w.world().get<engine::audio::Playing>(e)->channel, 0);

  map_plays("meadow.wav");  // the next map has the same music
  // The very same entity must remain, not just an equal one: a respawn would start the music from
  // the beginning.
  EXPECT_EQ(music(), std::vector<Entity>{e});
  w.session().settings.music_volume = 100;
  w.frame();
  EXPECT_EQ(w.world().get<AudioPlayer>(e)->volume, 1.0f) << "at once";
  // Unlike play_sounds, play_music does not return at gain 0; it writes the 0 to the player, so
  // the music is still there when the volume is raised again.
  w.session().settings.music_volume = 0;
  w.frame();
  EXPECT_EQ(music(), std::vector<Entity>{e}) << "silent, still there";
  EXPECT_EQ(w.world().get<AudioPlayer>(e)->volume, 0.0f);

  map_plays("cave.wav");
  playing = music();
  ASSERT_EQ(playing.size(), 1u);
  // The old entity is replaced, not renamed: play_music matches by name and has no path that
  // changes the sound of an existing player.
  EXPECT_NE(playing[0], e);
  EXPECT_FALSE(w.world().alive(e));
  map_plays(std::nullopt);
  EXPECT_TRUE(music().empty());
}

TEST_F(Music_, NamesThatAreNoMusicFileStopTheMusicAndPlayNothing) {
  for (const char* name : {"music/meadow.wav", "meadow.OGG", "../sounds/hit.wav", "meadow", ""}) {
    // Valid music is started anew for each name, so that the empty result afterwards proves a stop
    // and not merely that nothing began.
    map_plays("meadow.wav");
    ASSERT_EQ(music().size(), 1u);
    map_plays(name);
    EXPECT_TRUE(music().empty()) << name;
    // Looks at all players, since one spawned without the Music component would escape music().
    EXPECT_TRUE(players(w).empty()) << name;
  }
}

TEST_F(Music_, AMissingFileWarnsOnce) {
  // The entity stays although its file is missing. The four later frames therefore find a matching
  // name and ask for no further load, which keeps the log at one line.
  for (int i = 0; i < 5; ++i) map_plays("nowhere.ogg");
  EXPECT_EQ(music().size(), 1u);
  EXPECT_EQ(lines_with(log.lines(), "nowhere.ogg"), 1u);
}

}  // namespace
}  // namespace client::audio
