/*
 * Runs the audio plugin in a real App and checks it through the mixer's own state. The fixture
 * writes short WAV files, and the tests choose SDL's dummy driver, or one that does not exist,
 * through the environment. Since playback takes real time, the tests either poll frames up to a
 * deadline or sleep past the end of a sound.
 */
#include "engine/audio.hpp"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/app.hpp"

namespace engine::audio {
namespace {

namespace fs = std::filesystem;

// A mono 16-bit PCM WAV of a 440 Hz tone.
void write_wav(const fs::path& file, double seconds) {
  // For 0.05 seconds this gives 1102 frames (1102.5 cut down), so 2204 data bytes and a RIFF size
  // of 36 + 2204 = 2240.
  const int rate = 22050;
  const auto frames = std::uint32_t(seconds * rate);
  // The bytes go out in the host's order, which matches WAV on a little-endian machine.
  auto put32 = [](std::ostream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [](std::ostream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream o(file, std::ios::binary);
  o.write("RIFF", 4);
  put32(o, 36 + frames * 2);
  o.write("WAVEfmt ", 8);
  // The format block: its size of 16, PCM, one channel, the sample rate, bytes per second, 2 bytes
  // per frame and 16 bits per sample.
  put32(o, 16);
  put16(o, 1);
  put16(o, 1);
  put32(o, rate);
  put32(o, rate * 2);
  put16(o, 2);
  put16(o, 16);
  o.write("data", 4);
  put32(o, frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i)
    put16(o, std::uint16_t(std::int16_t(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate))));
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("audio_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_ / "sounds");
    write_wav(folder_ / "sounds/short.wav", 0.05);
    write_wav(folder_ / "sounds/a.wav", 0.05);
    write_wav(folder_ / "sounds/b.wav", 0.05);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs frames until `done` holds or two seconds pass.
  template <class F>
  bool frames_until(App& app, F done) {
    // The deadline turns a sound that does not end into a failed test instead of a hang. The sleep
    // between frames gives playback time to advance.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      app.update();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path folder_;
};

// The comparison allows rounding, because 0.1 squared is not exactly 0.01 in float.
TEST(VolumeGain, IsTheSquareOfTheSettingCappedAtHundred) {
  struct Case {
    unsigned volume;
    float gain;
  };
  for (Case c : {Case{100, 1.0f}, Case{50, 0.25f}, Case{0, 0.0f}, Case{10, 0.01f}, Case{250, 1.0f}})
    EXPECT_FLOAT_EQ(volume_gain(c.volume), c.gain) << c.volume;
}

TEST_F(AudioTest, OneShotPlaysThenRemovesItsEntity) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The driver variable is set before this point because the plugin opens the device while it is
  // being added.
  App app;
  app.insert_resource(Assets(folder_));
  app.add_plugins(AudioPlugin{});
  ASSERT_TRUE(app.world().resource<AudioOutput>().available());
  SoundHandle hit = app.world().resource<Assets>().load_sound("sounds/short.wav");
  Entity e = app.world().spawn(AudioPlayer{hit, PlaybackMode::Once, 0.25f});
  Entity keep = app.world().spawn(AudioPlayer{hit, PlaybackMode::Once, 1.0f});
  app.world().despawn(keep);  // gone before it started: nothing happens

  app.update();
  ASSERT_TRUE(app.world().alive(e));
  const Playing* playing = app.world().get<Playing>(e);
  ASSERT_NE(playing, nullptr);
  ASSERT_GE(playing->channel, 0);
  // A volume of -1 asks the mixer for the current value without changing it.
  EXPECT_EQ(Mix_Volume(playing->channel, -1), 32);  // 0.25 of 128
  EXPECT_TRUE(frames_until(app, [&] { return !app.world().alive(e); }));
  EXPECT_EQ(app.world().resource<AudioOutput>().playing_count(), 0);
}

TEST_F(AudioTest, MusicLoopsUntilDespawnedAndSwitchesToAnotherTrack) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  App app;
  app.insert_resource(Assets(folder_));
  app.add_plugins(AudioPlugin{});
  auto& assets = app.world().resource<Assets>();
  SoundHandle a = assets.load_sound("sounds/a.wav");
  SoundHandle b = assets.load_sound("sounds/b.wav");

  Entity first = app.world().spawn(AudioPlayer{a, PlaybackMode::Loop, 1.0f});
  app.update();
  int first_channel = app.world().get<Playing>(first)->channel;
  ASSERT_GE(first_channel, 0);
  // Well past the track's length it still plays.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // 200 ms is four times the track's 0.05 s, so a sound played once would have ended by now.
  app.update();
  ASSERT_TRUE(app.world().alive(first));
  EXPECT_EQ(Mix_Playing(first_channel), 1);

  // The volume follows the player at once.
  app.world().get_mut<AudioPlayer>(first)->volume = 0.5f;
  app.update();
  // Half of the mixer's 128.
  EXPECT_EQ(Mix_Volume(first_channel, -1), 64);

  // Switch: the old entity goes, the new one starts.
  app.world().despawn(first);
  Entity second = app.world().spawn(AudioPlayer{b, PlaybackMode::Loop, 1.0f});
  // One update does both halves of the switch: the old channel is halted first, then the new sound
  // starts, so the count below is 1.
  app.update();
  ASSERT_NE(app.world().get<Playing>(second), nullptr);
  EXPECT_GE(app.world().get<Playing>(second)->channel, 0);
  EXPECT_EQ(app.world().resource<AudioOutput>().playing_count(), 1);

  // Removing the player component stops it too.
  app.world().remove<AudioPlayer>(second);
  // The entity itself lives on; without its AudioPlayer the channel no longer has a valid owner
  // and is halted.
  app.update();
  EXPECT_EQ(app.world().resource<AudioOutput>().playing_count(), 0);
}

TEST_F(AudioTest, NoDeviceIsOneWarningAndSilence) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  auto previous = spdlog::default_logger();
  // Installed before the plugin is added, so that the warning from opening the device lands in
  // `log`.
  spdlog::set_default_logger(std::make_shared<spdlog::logger>("test", sink));

  {
    App app;
    app.insert_resource(Assets(folder_));
    app.add_plugins(AudioPlugin{});
    EXPECT_FALSE(app.world().resource<AudioOutput>().available());
    SoundHandle s = app.world().resource<Assets>().load_sound("sounds/short.wav");
    Entity once = app.world().spawn(AudioPlayer{s, PlaybackMode::Once, 1.0f});
    Entity music = app.world().spawn(AudioPlayer{s, PlaybackMode::Loop, 1.0f});
    for (int i = 0; i < 3; ++i) app.update();
    // With no channel to be had, a one-shot is despawned in its first frame, while the looping
    // player stays with channel -1.
    EXPECT_FALSE(app.world().alive(once));
    ASSERT_TRUE(app.world().alive(music));
    EXPECT_EQ(app.world().get<Playing>(music)->channel, -1);
  }
  spdlog::set_default_logger(previous);

  std::string text = log.str();
  EXPECT_NE(text.find("audio is off"), std::string::npos) << text;
  // Each record ends in one newline, so one newline means one warning, even after three frames
  // with two players.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

}  // namespace
}  // namespace engine::audio
