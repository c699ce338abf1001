/*
 * Checks asset loading and picture saving against real files in a temporary folder. A fixture
 * writes the sample files before each test and deletes them afterwards, so a test may remove or
 * add files without affecting the next one. The asset tests take a picture from loading through
 * its upload and back to its pixels, under both FilePixels settings, and call uploaded themselves
 * in the renderer's place. The last test writes pictures with save_image and reads them back with
 * stb_image.
 */
#include "engine/assets.hpp"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <filesystem>
#include <fstream>

#include "engine/capture.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

class AssetFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the folders of test processes that run at the same time apart.
    dir = fs::temp_directory_path() / ("assets-test-" + std::to_string(::getpid()));
    fs::create_directories(dir / "zub");
    fs::create_directories(dir / "sounds");
    // Opaque red, then blue at alpha 128: a decoder that dropped alpha or swapped red and blue
    // would not give these bytes back.
    const std::uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 128};
    // The final 8 is the row stride in bytes, 2 pixels of 4 channels.
    ASSERT_TRUE(stbi_write_png((dir / "zub/two.png").string().c_str(), 2, 1, 4, px, 8));
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // test reads them.
    std::ofstream(dir / "sounds/hit.wav", std::ios::binary) << "RIFF....WAVE";
    std::ofstream(dir / "zub/broken.png", std::ios::binary) << "not a picture";
    std::ofstream(fs::temp_directory_path() / "assets-test-outside.png") << "x";
  }
  // Runs even when an assertion ended the test early. The second removal is needed because that
  // file lies beside the folder, not in it.
  void TearDown() override {
    fs::remove_all(dir);
    fs::remove(fs::temp_directory_path() / "assets-test-outside.png");
  }
  fs::path dir;
};

TEST_F(AssetFolder, EachPathIsLoadedOnceAndShared) {
  Assets assets(dir);
  ImageHandle a = assets.load_image("zub/two.png");
  const Image* first = assets.image(a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width, 2);
  EXPECT_EQ(first->height, 1);
  EXPECT_EQ(first->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 128}));
  // The file changing on disk does not matter: the second load is the first one's asset.
  fs::remove(dir / "zub/two.png");
  EXPECT_EQ(assets.load_image("zub/two.png"), a);
  // Comparing addresses works because no other picture was added in between; pictures sit in a
  // vector, which may move them when it grows.
  EXPECT_EQ(assets.image(a), first);
  EXPECT_EQ(assets.image_count(), 1u);

  SoundHandle s = assets.load_sound("sounds/hit.wav");
  ASSERT_NE(assets.sound(s), nullptr);
  EXPECT_EQ(assets.sound(s)->bytes.size(), 12u);
  EXPECT_EQ(assets.load_sound("sounds/hit.wav"), s);
}

TEST_F(AssetFolder, MissingBrokenAndEscapingPathsGiveEmptyAssets) {
  Assets assets(dir);
  for (const char* path : {"zub/none.png", "zub/broken.png", "../assets-test-outside.png", "/etc/passwd", ""}) {
    ImageHandle h = assets.load_image(path);
    EXPECT_EQ(assets.image(h), nullptr) << path;
    EXPECT_EQ(assets.load_image(path), h) << "a failed path is not tried again: " << path;
  }
  EXPECT_EQ(assets.sound(assets.load_sound("sounds/none.wav")), nullptr);
  // The file exists and a sound is kept as undecoded bytes, so the null here comes from refusing
  // the path, not from a failed read or decode.
  EXPECT_EQ(assets.sound(assets.load_sound("../assets-test-outside.png")), nullptr);
  EXPECT_EQ(assets.image(ImageHandle{}), nullptr);
}

// Without a renderer the pixels stay from loading on. The renderer's upload lets them go unless a
// reader keeps them; a picture from a file gets them back from the bytes it was read from, one
// made in memory does not.
TEST_F(AssetFolder, PixelsGoOnceUploadedUnlessKeptAndComeBackFromTheFilesBytes) {
  const std::vector<std::uint8_t> two{255, 0, 0, 255, 0, 0, 255, 128};
  Assets assets(dir);
  const ImageHandle file = assets.load_image("zub/two.png");
  const ImageHandle made = assets.add_image(Image{1, 1, {1, 2, 3, 4}});
  const ImageHandle kept = assets.add_image(Image{1, 1, {5, 6, 7, 8}});
  for (ImageHandle h : {file, made, kept}) EXPECT_TRUE(assets.has_pixels(h)) << h.id;
  ASSERT_NE(assets.keep_pixels(kept), nullptr);
  fs::remove(dir / "zub/two.png");  // read again from the bytes, not from the file

  for (ImageHandle h : {file, made, kept}) assets.uploaded(h);
  EXPECT_FALSE(assets.has_pixels(file));
  EXPECT_FALSE(assets.has_pixels(made));
  EXPECT_EQ(assets.image(kept)->rgba, (std::vector<std::uint8_t>{5, 6, 7, 8}));
  ASSERT_NE(assets.image(file), nullptr) << "the size stays";
  EXPECT_EQ(assets.image(file)->width, 2);
  EXPECT_EQ(assets.image(file)->height, 1);
  EXPECT_EQ(assets.pixels(made), nullptr) << "made in memory: gone for good";
  EXPECT_EQ(assets.image(made)->width, 1);

  // Does two things: decodes the pixels that the upload let go, and marks the picture as kept, so
  // the second uploaded call leaves them in place.
  const Image* again = assets.keep_pixels(file);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->rgba, two);
  assets.uploaded(file);
  EXPECT_TRUE(assets.has_pixels(file)) << "kept by a reader";
  EXPECT_EQ(assets.keep_pixels(ImageHandle{}), nullptr);
  EXPECT_EQ(assets.pixels(assets.load_image("zub/broken.png")), nullptr);
}

// For a renderer the pixels of a file's picture go once loading has checked them, and are
// decoded again for the texture, in each format (TGA has no signature: its type comes from the
// file's extension).
TEST_F(AssetFolder, ForARendererAFilesPixelsAreDecodedAgainForTheUpload) {
  const std::uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  ASSERT_TRUE(stbi_write_tga((dir / "zub/two.tga").string().c_str(), 2, 1, 4, px));
  ASSERT_TRUE(stbi_write_bmp((dir / "zub/two.bmp").string().c_str(), 2, 1, 4, px));
  Assets assets(dir, FilePixels::OnUpload);
  for (const char* path : {"zub/two.png", "zub/two.tga", "zub/two.bmp"}) {
    const ImageHandle h = assets.load_image(path);
    ASSERT_NE(assets.image(h), nullptr) << path;
    EXPECT_EQ(assets.image(h)->width, 2) << path;
    EXPECT_EQ(assets.image(h)->height, 1) << path;
    EXPECT_FALSE(assets.has_pixels(h)) << path;
    // Unlike keep_pixels, this does not mark the picture as kept, so the upload below drops the
    // pixels again.
    const Image* decoded = assets.pixels(h);
    ASSERT_NE(decoded, nullptr) << path;
    EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>(px, px + 8))) << path;
    assets.uploaded(h);
    EXPECT_FALSE(assets.has_pixels(h)) << path;
  }
  EXPECT_EQ(assets.image(assets.load_image("zub/broken.png")), nullptr) << "checked when loaded";
  const ImageHandle made = assets.add_image(Image{1, 1, {1, 2, 3, 4}});
  EXPECT_TRUE(assets.has_pixels(made)) << "a picture made in memory waits for its upload";
}

TEST_F(AssetFolder, SavedPicturesAreOpaqueInEachFormatAndOtherFormatsFail) {
  Pixels px{8, 8, {}};
  // Alpha is 0 in the input while 255 is expected on reading back, so the saver itself has to make
  // the picture opaque.
  for (int i = 0; i < 64; ++i) px.rgba.insert(px.rgba.end(), {10, 200, 30, 0});
  const struct {
    const char* name;
    int tolerance;  // JPEG is lossy
  } formats[] = {{"shot.PNG", 0}, {"shot.bmp", 0}, {"shot.Tga", 0}, {"shot.jpg", 8}, {"shot.JPEG", 8}};
  for (const auto& f : formats) {
    ASSERT_TRUE(save_image(dir / f.name, px)) << f.name;
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds; a JPEG has no alpha, so stb_image fills in 255.
    unsigned char* data = stbi_load((dir / f.name).string().c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr) << f.name;
    EXPECT_EQ(w, 8) << f.name;
    // Pixel 27 of an 8-wide picture is row 3, column 3 (3 * 8 + 3), and its red is byte 108.
    EXPECT_NEAR(data[4 * 27 + 0], 10, f.tolerance) << f.name;
    EXPECT_NEAR(data[4 * 27 + 1], 200, f.tolerance) << f.name;
    EXPECT_NEAR(data[4 * 27 + 2], 30, f.tolerance) << f.name;
    EXPECT_EQ(data[4 * 27 + 3], 255) << f.name;
    stbi_image_free(data);
  }

  struct Case {
    fs::path path;
    Pixels pixels;
    const char* reason;
  };
  // Only the last extension counts, so "shot.png.part" is refused as ".part". The 2 by 2 picture
  // needs 16 bytes and has 3, which is reported as empty.
  const Case cases[] = {
      {dir / "shot.gif", px, "\".gif\" is not supported"},
      {dir / "shot.png.part", px, "\".part\" is not supported"},
      {dir / "shot", px, "no extension is not supported"},
      {dir / "empty.png", Pixels{2, 2, {1, 2, 3}}, "the picture is empty"},
  };
  for (const Case& c : cases) {
    auto saved = save_image(c.path, c.pixels);
    ASSERT_FALSE(saved) << c.path;
    EXPECT_NE(saved.error().find(c.reason), std::string::npos) << saved.error();
    EXPECT_NE(saved.error().find(c.path.string()), std::string::npos) << saved.error();
    EXPECT_FALSE(fs::exists(c.path));
  }
}

}  // namespace
}  // namespace engine
