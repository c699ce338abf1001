// The placeholder assets that the build writes with assets/make_placeholders.py: the sheets'
// sizes and centre blocks, the sounds and music, the fonts, and the same bytes on every run.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "client/shell/install.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/world/sheets.hpp"
#include "engine/app.hpp"
#include "engine/assets.hpp"
#include "engine/audio.hpp"
#include "engine/scene.hpp"
#include "engine/text.hpp"
#include "engine/window_plugin.hpp"

// Checks the generated asset files in the source tree at two levels: raw bytes and samples through
// small local readers, and the same files through the engine's image, sound and font loaders. The
// WAV reader hands a format problem back as text in its result, so the tests look at that text
// before they touch the samples. The reproducibility test starts the generator as a child process,
// twice, and compares both results with what the build left in the asset folder. The child
// inherits this process's environment, which is why environ is declared here.
extern char** environ;

namespace client {
namespace {

namespace fs = std::filesystem;

fs::path asset_folder() { return install::source_root() / "assets"; }

// A file that cannot be opened gives an empty vector rather than an error, so a missing file shows
// up as a mismatch against non-empty contents.
std::vector<std::uint8_t> bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the generator into `folder`; its exit status.
int run_generator(const fs::path& folder) {
  const std::string script = (asset_folder() / "make_placeholders.py").string();
  const std::string out = folder.string();
  // argv takes mutable pointers, so the three strings are locals that must outlive the spawn call.
  std::string python = BRYMORAL_PYTHON;
  char* argv[] = {python.data(), const_cast<char*>(script.c_str()), const_cast<char*>(out.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself and does not search PATH, so the interpreter has
  // to be given as a path.
  if (posix_spawn(&pid, python.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and counts as -1, so it cannot pass for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Placeholders, SheetsHaveTheirSizesCentreBlocksAndClearCorners) {
  // The blue value of the centre blocks, one for each sheet in the order of kFormats; a further
  // format needs its own entry here.
  const int keys[] = {64, 96, 128, 160, 192};
  for (std::size_t s = 0; s < sheets::kFormats.size(); ++s) {
    const auto& f = sheets::kFormats[s];
    std::string error;
    auto image = engine::decode_image_file(asset_folder() / f.path, error);
    ASSERT_TRUE(image) << f.path << ": " << error;
    const int cell = int(f.cell);
    // Fatal on a wrong size, because the pixel lookups below index by these dimensions without a
    // bounds check.
    ASSERT_EQ(image->width, cell * int(f.columns)) << f.path;
    ASSERT_EQ(image->height, cell * int(f.rows)) << f.path;
    auto pixel = [&](int x, int y) {
      const std::uint8_t* p = &image->rgba[(std::size_t(y) * std::size_t(image->width) + std::size_t(x)) * 4];
      return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const std::uint32_t count = f.columns * f.rows;
    // The first cell, one just past the middle and the last. With 12 columns and 10 rows these are
    // 0, 61 and 119, and cell 61 lies in column 1 of row 5.
    for (std::uint32_t n : {0u, count / 2 + 1, count - 1}) {
      const int left = int(n % f.columns) * cell, top = int(n / f.columns) * cell;
      // The 4 × 4 block around the cell's centre, pixels 14 to 17 each way in a 32-pixel cell. Red
      // and green hold the cell number's low and high byte, so cell 300 has red 44 and green 1.
      for (int dy = 0; dy < 4; ++dy)
        for (int dx = 0; dx < 4; ++dx)
          EXPECT_EQ(pixel(left + cell / 2 - 2 + dx, top + cell / 2 - 2 + dy),
                    (std::array<int, 4>{int(n % 256), int(n / 256), keys[s], 255}))
              << f.path << " cell " << n;
      for (auto [x, y] : {std::pair{0, 0}, {cell - 1, 0}, {0, cell - 1}, {cell - 1, cell - 1}})
        EXPECT_EQ(pixel(left + x, top + y)[3], 0) << f.path << " cell " << n << " corner " << x << "," << y;
    }
  }
}

// A RIFF WAV of 16-bit mono PCM at 44100 Hz: its samples, or an error.
struct Wav {
  std::vector<std::int16_t> samples;
  std::string error;
  double seconds() const { return double(samples.size()) / 44100; }
};

// Expects the fixed 44-byte header with the data chunk directly after the format chunk; a file
// with further chunks between them is reported as an error.
Wav read_wav(const fs::path& file) {
  const auto b = bytes_of(file);
  Wav w;
  auto u32 = [&](std::size_t at) { return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
  auto u16 = [&](std::size_t at) { return std::uint16_t(b[at] | b[at + 1] << 8); };
  // The length test comes first so that the short-circuit keeps the header reads inside the
  // buffer; memcmp is non-zero where the tags differ.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(&b[8], "WAVEfmt ", 8) ||
      std::memcmp(&b[36], "data", 4)) {
    w.error = "not a plain RIFF WAV";
  } else if (u16(20) != 1 || u16(22) != 1 || u32(24) != 44100 || u16(34) != 16 || u32(40) != b.size() - 44 ||
             u32(4) != b.size() - 8) {
    w.error = "not 16-bit mono PCM at 44100 Hz";
  } else {
    // The samples are copied as they lie in the file, which gives the right values on a
    // little-endian host. An odd last byte is left out.
    w.samples.resize((b.size() - 44) / 2);
    std::memcpy(w.samples.data(), &b[44], w.samples.size() * 2);
  }
  return w;
}

const char* const kSounds[] = {"hit", "miss", "cast", "level-up", "pick-up", "door"};
const char* const kMusic[] = {"meadow", "cave"};

TEST(Placeholders, SoundsFadeAndMusicLoops) {
  // Keyed by the samples and shared by both loops, so a music track equal to a sound is caught as
  // well as two equal sounds.
  std::map<std::vector<std::int16_t>, std::string> seen;
  for (const char* name : kSounds) {
    const Wav w = read_wav(asset_folder() / "sounds" / (std::string(name) + ".wav"));
    ASSERT_TRUE(w.error.empty()) << name << ": " << w.error;
    EXPECT_GT(w.seconds(), 0.05) << name;
    EXPECT_LT(w.seconds(), 1.0) << name;
    EXPECT_TRUE(seen.emplace(w.samples, name).second) << name << " is the same as another";
    // Faded over 5 ms: silent at both ends, quieter near the ends than the loudest sample.
    EXPECT_EQ(w.samples.front(), 0) << name;
    EXPECT_EQ(w.samples.back(), 0) << name;
    // The edge is the loudest of the first and last 22 samples, about 0.5 ms at each end and so
    // well inside the fade.
    int peak = 0, edge = 0;
    for (std::size_t i = 0; i < w.samples.size(); ++i) {
      const int v = std::abs(int(w.samples[i]));
      peak = std::max(peak, v);
      if (i < 22 || i + 22 >= w.samples.size()) edge = std::max(edge, v);
    }
    EXPECT_GT(peak, 5000) << name;
    // For a peak of 8000 the edge samples must stay below 1000.
    EXPECT_LT(edge, peak / 8) << name;
  }
  for (const char* name : kMusic) {
    const Wav w = read_wav(asset_folder() / "music" / (std::string(name) + ".wav"));
    ASSERT_TRUE(w.error.empty()) << name << ": " << w.error;
    EXPECT_GE(w.seconds(), 4.0) << name;
    EXPECT_LE(w.seconds(), 8.0) << name;
    EXPECT_TRUE(seen.emplace(w.samples, name).second) << name;
    // Looping: the end joins the start without a jump larger than neighbouring samples make.
    int largest_step = 0;
    // The largest jump inside the track is the yardstick for the jump from its last sample back to
    // its first.
    for (std::size_t i = 1; i < w.samples.size(); ++i)
      largest_step = std::max(largest_step, std::abs(int(w.samples[i]) - int(w.samples[i - 1])));
    EXPECT_LE(std::abs(int(w.samples.front()) - int(w.samples.back())), largest_step) << name;
    EXPECT_LT(std::abs(int(w.samples.front())), 200) << name;
  }
}

// Under SDL's dummy driver: every sound plays once to its end, both tracks play on past their
// length when looping.
TEST(Placeholders, SoundsPlayOnceAndMusicLoopsThroughTheEngine) {
  engine::App app;
  app.insert_resource(engine::Assets(asset_folder()));
  {
    // The driver has to be chosen before the plugin is added, since the output is expected to be
    // available straight afterwards, without an update.
    testing::ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "dummy");
    app.add_plugins(engine::audio::AudioPlugin{});
  }
  ASSERT_TRUE(app.world().resource<engine::audio::AudioOutput>().available())
      << app.world().resource<engine::audio::AudioOutput>().error();
  auto& assets = app.world().resource_mut<engine::Assets>();
  std::vector<engine::Entity> once, loops;
  for (const char* name : kSounds)
    once.push_back(app.world().spawn(engine::audio::AudioPlayer{
        assets.load_sound("sounds/" + std::string(name) + ".wav"), engine::audio::PlaybackMode::Once, 1.0f}));
  for (const char* name : kMusic)
    loops.push_back(app.world().spawn(engine::audio::AudioPlayer{
        assets.load_sound("music/" + std::string(name) + ".wav"), engine::audio::PlaybackMode::Loop, 0.5f}));

  const auto start = std::chrono::steady_clock::now();
  auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  auto all_gone = [&] {
    // A sound played once counts as ended when its entity is gone from the world.
    return std::none_of(once.begin(), once.end(), [&](engine::Entity e) { return app.world().alive(e); });
  };
  // The limit keeps a sound that never ends from hanging the test; the check after the loop then
  // fails.
  while (!all_gone() && since() < 2.0) {
    app.update();
    // Playback runs in real time, so the loop must let time pass between updates.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(all_gone()) << "the sounds end within their length";
  for (engine::Entity e : loops) {
    ASSERT_TRUE(app.world().has<engine::audio::Playing>(e));
    EXPECT_GE(app.world().get<engine::audio::Playing>(e)->channel, 0);
  }
  // The longer track lasts 7 s: past it, both still play.
  while (since() < 7.5) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto& output = app.world().resource<engine::audio::AudioOutput>();
  for (engine::Entity e : loops) {
    ASSERT_TRUE(app.world().alive(e));
    EXPECT_FALSE(output.finished(app.world().get<engine::audio::Playing>(e)->channel));
  }
}

TEST(Placeholders, TwoRunsWriteTheSameBytesAsTheBuild) {
  // The process id keeps test processes running side by side out of each other's folders;
  // leftovers under the same name are removed first.
  const fs::path base = fs::temp_directory_path() / ("placeholders_" + std::to_string(::getpid()));
  fs::remove_all(base);
  ASSERT_EQ(run_generator(base / "a"), 0);
  ASSERT_EQ(run_generator(base / "b"), 0);
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(base / "a"))
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), base / "a"));
  // Without the count, a generator that wrote nothing would pass the loop below. It changes
  // whenever an asset is added or dropped.
  EXPECT_EQ(files.size(), 18u);
  for (const fs::path& f : files) {
    const auto first = bytes_of(base / "a" / f);
    EXPECT_EQ(first, bytes_of(base / "b" / f)) << f;
    EXPECT_EQ(first, bytes_of(asset_folder() / f)) << f << " differs from the build's";
  }
  fs::remove_all(base);
}

TEST(Placeholders, TheEnginesTextFontComesFromTheAssets) {
  EXPECT_EQ(engine::default_font_path(asset_folder()), asset_folder() / "fonts" / "DejaVuSans.ttf");
  for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Oblique.ttf"})
    EXPECT_TRUE(engine::Font::load(asset_folder() / "fonts" / face)) << face;
  engine::App app;
  app.add_plugins(engine::DefaultPlugins{engine::WindowSettings{}, asset_folder(), true});
  EXPECT_TRUE(app.world().resource<engine::TextSystem>().font);
}

}  // namespace
}  // namespace client
