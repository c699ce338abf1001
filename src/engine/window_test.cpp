// Drawing through a real window (run under Xvfb) and checking the captured picture.

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/gizmos.hpp"
#include "engine/scene.hpp"
#include "engine/sprite.hpp"
#include "engine/text2d.hpp"
#include "engine/transform.hpp"
#include "engine/capture_testing.hpp"
#include "engine/window_plugin.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

using testing::IsColour;
using testing::load_png;
using testing::Picture;
using testing::Rgb;

// A folder with a 64 × 64 sheet of four 32 × 32 cells: 0 red | green halves, 1 blue,
// 2 yellow, 3 magenta.
fs::path make_assets() {
  fs::path dir = fs::temp_directory_path() / ("render-test-" + std::to_string(::getpid()));
  fs::create_directories(dir / "sheets");
  std::vector<std::uint8_t> px(64 * 64 * 4, 255);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = &px[std::size_t(y * 64 + x) * 4];
      int cell = (y / 32) * 2 + x / 32;
      Rgb c = cell == 0 ? (x % 32 < 16 ? Rgb{255, 0, 0} : Rgb{0, 255, 0})
              : cell == 1 ? Rgb{0, 0, 255}
              : cell == 2 ? Rgb{255, 255, 0}
                          : Rgb{255, 0, 255};
      p[0] = std::uint8_t(c.r);
      p[1] = std::uint8_t(c.g);
      p[2] = std::uint8_t(c.b);
    }
  stbi_write_png((dir / "sheets/cells.png").string().c_str(), 64, 64, 4, px.data(), 64 * 4);
  return dir;
}

// Runs `frames` frames through the window's own loop, saving a screenshot in the last one.
AppExit run_frames(App& app, int frames, std::optional<fs::path> shot) {
  app.add_systems(Update, [frames, shot](Local<int> count, ResMut<Screenshots> shots, MessageWriter<AppExit> exit) {
    if (++*count == frames) {
      if (shot) shots->save(*shot);
      exit.write(AppExit{0});
    }
  });
  return app.run();
}

TEST(Window, KnownSceneShowsAtKnownPixels) {
  fs::path assets = make_assets();
  App app;
  WindowSettings ws;
  ws.title = "render test";
  ws.width = 640;
  ws.height = 480;
  app.add_plugins(DefaultPlugins{ws, assets, false});
  ASSERT_FALSE(window_failure(app.world())) << *window_failure(app.world());
  World& w = app.world();
  w.resource_mut<ClearColor>().color = Color::srgb(0.08f, 0.08f, 0.10f);
  ImageHandle sheet = w.resource_mut<Assets>().load_image("sheets/cells.png");
  AtlasLayoutHandle grid = w.resource_mut<AtlasLayouts>().add(AtlasLayout::grid({32, 32}, 2, 2));

  // Map camera: a 512 × 384 view placed 64, 32 pixels into the window, cleared dark blue;
  // its top left shows world (0, 0).
  Camera2d map;
  map.viewport = Viewport{64, 32, 512, 384};
  map.clear = ClearColorConfig::custom(Color::srgb(0, 0, 0.5f));
  w.spawn(map, Transform::from_xyz(256, -192, 0));
  Camera2d gui;
  gui.order = 1;
  gui.clear = ClearColorConfig::none();
  gui.layers = RenderLayers::layer(31);
  w.spawn(gui, Transform{});

  auto tile = [](int x, int y, float z) { return Transform::from_xyz(32.f * x + 16, -(32.f * y + 16), z); };
  w.spawn(Sprite::from_atlas(sheet, grid, 0), tile(0, 0, 0));
  Sprite flipped = Sprite::from_atlas(sheet, grid, 0);
  flipped.flip_x = true;
  w.spawn(flipped, tile(1, 0, 0));
  // Overlapping: the blue cell above a red rectangle, a small cyan rectangle above the yellow cell.
  w.spawn(Sprite::from_atlas(sheet, grid, 1), tile(2, 0, 1));
  w.spawn(Sprite::sized(Color::srgb(1, 0, 0), {32, 32}), tile(2, 0, 0.5f));
  w.spawn(Sprite::sized(Color::srgb(0, 1, 1), {16, 16}), tile(3, 0, 2));
  w.spawn(Sprite::from_atlas(sheet, grid, 2), tile(3, 0, 1));
  // A hidden child over a shown parent; an inheriting child of a hidden parent.
  Entity parent = w.spawn(Sprite::from_atlas(sheet, grid, 3), tile(4, 0, 1));
  Entity hidden = w.spawn(Sprite::sized(white, {32, 32}), Transform::from_xyz(0, 0, 1), Visibility::Hidden);
  w.add_child(parent, hidden);
  Entity hidden_parent = w.spawn(Sprite::sized(white, {32, 32}), tile(5, 0, 1), Visibility::Hidden);
  Entity inheriting = w.spawn(Sprite::sized(white, {8, 8}), Transform{});
  w.add_child(hidden_parent, inheriting);
  // A tinted atlas cell: the magenta cell times (0.5, 0.5, 0.5).
  Sprite tinted = Sprite::from_atlas(sheet, grid, 3);
  tinted.color = Color::srgb(0.5f, 0.5f, 0.5f);
  w.spawn(tinted, tile(6, 0, 1));

  Text2d text;
  text.text = "Wait…";
  text.font_size = 40;
  text.anchor = Anchor::top_left();
  Entity line = w.spawn(text, Transform::from_xyz(8, -200, 4));

  app.add_systems(Update, [](ResMut<Gizmos> g) {
    g->rect_2d({16, -112}, {32, 32}, Color::srgb(1, 0.85f, 0.2f));
    g->rect_2d({80, -112}, {32, 32}, Color::srgb(1, 1, 1, 0.5f));
  });
  // On the GUI camera only: a green square at window pixels 590..610, 390..410.
  w.spawn(Sprite::sized(Color::srgb(0, 1, 0), {20, 20}), Transform::from_xyz(280, -160, 0), RenderLayers::layer(31));

  fs::path shot = assets / "shot.png";
  EXPECT_EQ(run_frames(app, 2, shot).code, 0);
  ASSERT_TRUE(app.world().resource<Screenshots>().errors.empty());
  Picture pic = load_png(shot);
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);

  const int ox = 64, oy = 32;  // the map viewport's offset
  EXPECT_THAT(pic.at(10, 10), IsColour(20, 20, 26)) << "window clear colour outside the view";
  EXPECT_THAT(pic.at(ox + 300, oy + 300), IsColour(0, 0, 128)) << "map camera clear colour";
  EXPECT_THAT(pic.at(ox + 4, oy + 16), IsColour(255, 0, 0)) << "cell 0, left half";
  EXPECT_THAT(pic.at(ox + 28, oy + 16), IsColour(0, 255, 0)) << "cell 0, right half";
  EXPECT_THAT(pic.at(ox + 32 + 4, oy + 16), IsColour(0, 255, 0)) << "flipped cell 0";
  EXPECT_THAT(pic.at(ox + 32 + 28, oy + 16), IsColour(255, 0, 0)) << "flipped cell 0";
  EXPECT_THAT(pic.at(ox + 64 + 16, oy + 16), IsColour(0, 0, 255)) << "higher z over the red rectangle";
  EXPECT_THAT(pic.at(ox + 96 + 16, oy + 16), IsColour(0, 255, 255)) << "small rectangle on top";
  EXPECT_THAT(pic.at(ox + 96 + 2, oy + 2), IsColour(255, 255, 0)) << "yellow cell around it";
  EXPECT_THAT(pic.at(ox + 128 + 16, oy + 16), IsColour(255, 0, 255)) << "hidden child not drawn";
  EXPECT_THAT(pic.at(ox + 160 + 16, oy + 16), IsColour(0, 0, 128)) << "hidden parent hides its child";
  EXPECT_THAT(pic.at(ox + 192 + 16, oy + 16), IsColour(128, 0, 128)) << "tint multiplies";

  // Gizmo outlines: gold edge, untouched inside; the translucent one blends over the clear colour.
  EXPECT_THAT(pic.at(ox + 0, oy + 112), IsColour(255, 217, 51)) << "gizmo left edge";
  EXPECT_THAT(pic.at(ox + 16, oy + 96), IsColour(255, 217, 51)) << "gizmo top edge";
  EXPECT_THAT(pic.at(ox + 16, oy + 112), IsColour(0, 0, 128)) << "gizmo inside";
  EXPECT_THAT(pic.at(ox + 80, oy + 96), IsColour(128, 128, 191)) << "half-transparent gizmo";
  // The GUI camera draws its own layer over the whole window, and no gizmos.
  EXPECT_THAT(pic.at(600, 400), IsColour(0, 255, 0));
  EXPECT_THAT(pic.at(336, 352 - 16), IsColour(0, 0, 128));

  // The text: some white pixels inside the ellipsis glyph's box.
  const auto* glyphs = app.world().get<TextGlyphs>(line);
  ASSERT_TRUE(glyphs);
  ASSERT_EQ(glyphs->block.glyphs.size(), 5u);
  const LaidGlyph& dots = glyphs->block.glyphs.back();
  int bright = 0;
  // Top left anchor at world (8, -200): layout (x, y) lands at window (ox + 8 + x, oy + 200 + y).
  for (int y = int(dots.y); y < int(dots.y + dots.height); ++y)
    for (int x = int(dots.x); x < int(dots.x + dots.width); ++x) {
      Rgb c = pic.at(ox + 8 + x, oy + 200 + y);
      if (c.r > 200 && c.g > 200 && c.b > 200) ++bright;
    }
  EXPECT_GT(bright, 10) << "the ellipsis is drawn";
  fs::remove_all(assets);
}

// In a window the texture is the picture: a file's pixels go once loading has checked them and
// come back from its bytes for the upload; a picture made in memory holds its pixels until its
// texture is made; a reader that keeps a picture's pixels has them after the upload too.
TEST(Window, APictureIsHeldOnceItsTextureIsMade) {
  fs::path folder = make_assets();
  App app;
  WindowSettings ws;
  ws.title = "picture memory test";
  ws.width = 640;
  ws.height = 480;
  app.add_plugins(DefaultPlugins{ws, folder, false});
  ASSERT_FALSE(window_failure(app.world())) << *window_failure(app.world());
  World& w = app.world();
  auto& assets = w.resource_mut<Assets>();
  const ImageHandle sheet = assets.load_image("sheets/cells.png");
  const ImageHandle cyan = assets.add_image(Image{1, 1, {0, 255, 255, 255}});
  const ImageHandle magenta = assets.add_image(Image{1, 1, {255, 0, 255, 255}});
  const ImageHandle unshown = assets.add_image(Image{1, 1, {1, 2, 3, 4}});
  ASSERT_NE(assets.keep_pixels(magenta), nullptr);
  EXPECT_FALSE(assets.has_pixels(sheet));
  EXPECT_EQ(assets.image(sheet)->width, 64);
  EXPECT_TRUE(assets.has_pixels(cyan));
  fs::remove(folder / "sheets/cells.png");

  AtlasLayoutHandle grid = w.resource_mut<AtlasLayouts>().add(AtlasLayout::grid({32, 32}, 2, 2));
  w.spawn(Camera2d{}, Transform::from_xyz(320, -240, 0));  // world (0, 0) at the top left
  auto at = [](int x) { return Transform::from_xyz(32.f * x + 16, -16, 0); };
  w.spawn(Sprite::from_atlas(sheet, grid, 1), at(0));
  for (auto [image, x] : {std::pair{cyan, 1}, {magenta, 2}}) {
    Sprite s;
    s.image = image;
    s.custom_size = Vec2{32, 32};
    w.spawn(s, at(x));
  }

  fs::path shot = folder / "shot.png";
  EXPECT_EQ(run_frames(app, 2, shot).code, 0);
  ASSERT_TRUE(w.resource<Screenshots>().errors.empty());
  Picture pic = load_png(shot);
  EXPECT_THAT(pic.at(16, 16), IsColour(0, 0, 255)) << "the sheet's cell 1, decoded again";
  EXPECT_THAT(pic.at(48, 16), IsColour(0, 255, 255));
  EXPECT_THAT(pic.at(80, 16), IsColour(255, 0, 255));

  const auto& after = w.resource<Assets>();
  EXPECT_FALSE(after.has_pixels(sheet));
  EXPECT_FALSE(after.has_pixels(cyan));
  EXPECT_EQ(after.image(magenta)->rgba, (std::vector<std::uint8_t>{255, 0, 255, 255})) << "kept by a reader";
  EXPECT_TRUE(after.has_pixels(unshown)) << "not uploaded yet";
  ASSERT_NE(after.image(sheet), nullptr);
  EXPECT_EQ(after.image(sheet)->height, 64);
  const Image* read = w.resource_mut<Assets>().keep_pixels(sheet);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->rgba[std::size_t(8 * 64 + 40) * 4 + 2], 255) << "blue in cell 1";
  fs::remove_all(folder);
}

TEST(Window, ClosingTheWindowEndsTheLoopWithCodeZero) {
  App app;
  app.add_plugins(DefaultPlugins{WindowSettings{}, "assets", false});
  ASSERT_FALSE(window_failure(app.world()));
  int frames = 0;
  app.add_systems(Update, [&frames] {
    if (++frames == 3) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  EXPECT_EQ(app.run().code, 0);
  EXPECT_EQ(frames, 4);  // the close is seen at the start of the next frame
}

// The raw events as short texts: "move 7,9", "button down 0", "key down 4", "focus lost".
std::vector<std::string> described(const InputEvents& events) {
  using Kind = InputEvent::Kind;
  std::vector<std::string> out;
  for (const InputEvent& e : events.pending) {
    switch (e.kind) {
      case Kind::KeyDown: out.push_back("key down " + std::to_string(int(e.key))); break;
      case Kind::KeyUp: out.push_back("key up " + std::to_string(int(e.key))); break;
      case Kind::ButtonDown: out.push_back("button down " + std::to_string(int(e.button))); break;
      case Kind::ButtonUp: out.push_back("button up " + std::to_string(int(e.button))); break;
      case Kind::CursorMoved:
        out.push_back("move " + std::to_string(int(e.cursor.x)) + "," + std::to_string(int(e.cursor.y)));
        break;
      case Kind::CursorLeft: out.push_back("left"); break;
      case Kind::FocusLost: out.push_back("focus lost"); break;
    }
  }
  return out;
}

// Without system input the window passes on nothing the window system reports but the close
// request; with it (what players get) every kind arrives. Other windows on the same display
// may add crossings and focus changes of their own, hence a superset.
TEST(Window, SystemInputReachesTheEventsOnlyWhenAskedFor) {
  for (const bool system_input : {false, true}) {
    SCOPED_TRACE(system_input ? "system input" : "no system input");
    WindowSettings ws;
    ws.system_input = system_input;
    auto window = Window::open(ws);
    ASSERT_TRUE(window) << window.error();
    std::vector<SDL_Event> sent(7, SDL_Event{});
    sent[0].motion.type = SDL_MOUSEMOTION;
    sent[0].motion.x = 7;
    sent[0].motion.y = 9;
    sent[1].button.type = SDL_MOUSEBUTTONDOWN;
    sent[1].button.button = SDL_BUTTON_LEFT;
    sent[1].button.state = SDL_PRESSED;
    sent[2].key.type = SDL_KEYDOWN;
    sent[2].key.state = SDL_PRESSED;
    sent[2].key.keysym.scancode = SDL_SCANCODE_A;
    sent[3].text.type = SDL_TEXTINPUT;
    sent[3].text.text[0] = 'a';
    sent[4].wheel.type = SDL_MOUSEWHEEL;
    sent[4].wheel.y = 1;
    sent[5].window.type = SDL_WINDOWEVENT;
    sent[5].window.event = SDL_WINDOWEVENT_LEAVE;
    sent[6].window.type = SDL_WINDOWEVENT;
    sent[6].window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    for (SDL_Event& e : sent) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    InputEvents events;
    EXPECT_FALSE((*window)->poll(events));
    if (system_input) {
      EXPECT_THAT(described(events),
                  ::testing::IsSupersetOf({"move 7,9", "button down 0", "key down 4", "left", "focus lost"}));
      EXPECT_THAT(events.text, ::testing::HasSubstr("a"));
      EXPECT_FLOAT_EQ(events.wheel.y, 1);
    } else {
      EXPECT_THAT(described(events), ::testing::IsEmpty());
      EXPECT_EQ(events.text, "");
      EXPECT_FLOAT_EQ(events.wheel.y, 0);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE((*window)->poll(events)) << "the close request";
  }
}

TEST(Window, OpensAtTheAskedPlaceAndSizeAndKeepsItsMinimum) {
  App app;
  WindowSettings ws;
  ws.width = 900.0f;
  ws.height = 650.0f;
  ws.min_width = 800;
  ws.min_height = 600;
  ws.position = WindowPosition{10, 20};
  app.add_plugins(DefaultPlugins{ws, "assets", false});
  ASSERT_FALSE(window_failure(app.world()));
  run_frames(app, 2, std::nullopt);
  const auto& primary = app.world().resource<PrimaryWindow>();
  EXPECT_EQ(primary.logical_size, (Vec2{900, 650}));
  EXPECT_EQ(primary.position, (WindowPosition{10, 20}));
  EXPECT_FLOAT_EQ(primary.scale_factor, 1);
  int min_w = 0, min_h = 0;
  SDL_GetWindowMinimumSize(SDL_GL_GetCurrentWindow(), &min_w, &min_h);
  EXPECT_EQ(min_w, 800);
  EXPECT_EQ(min_h, 600);
}

TEST(Window, ModeSwitchesAtRunTimeAndSizeFollows) {
  App app;
  WindowSettings ws;
  ws.width = 800;
  ws.height = 600;
  ws.min_width = 800;
  ws.min_height = 600;
  app.add_plugins(DefaultPlugins{ws, "assets", false});
  ASSERT_FALSE(window_failure(app.world()));
  EXPECT_EQ(app.world().resource<PrimaryWindow>().logical_size, (Vec2{800, 600}));
  app.world().resource_mut<PrimaryWindow>().mode = WindowMode::BorderlessFullscreen;
  run_frames(app, 10, std::nullopt);
  const auto& primary = app.world().resource<PrimaryWindow>();
  EXPECT_EQ(primary.mode, WindowMode::BorderlessFullscreen);
  auto display = display_bounds(app.world());
  ASSERT_TRUE(display);
  EXPECT_EQ(primary.logical_size, (Vec2{float(display->width), float(display->height)}))
      << "the display the window is on";
}

// Once a window has opened, the video system stays up for the rest of the process (see
// ~Window), so the driver setting only counts in a process where no window opened before: the
// check runs in a freshly started copy of this program (not a fork, which would inherit SDL).
TEST(Window, NoWindowIsAStartFailureWithItsReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        int code = 2;  // no start failure, or another one
        {
          App app;
          app.add_plugins(DefaultPlugins{WindowSettings{}, "assets", false});
          auto failure = window_failure(app.world());
          std::fprintf(stderr, "start failure: %s\n", failure ? failure->c_str() : "none");
          if (failure && failure->find("could not start the video system") != std::string::npos)
            code = app.run().code;
        }
        std::exit(code);
      },
      ::testing::ExitedWithCode(1), "start failure: could not start the video system");
}

TEST(Window, CaptureToAnUnknownFormatFailsWithTheReason) {
  App app;
  app.add_plugins(DefaultPlugins{WindowSettings{}, "assets", false});
  ASSERT_FALSE(window_failure(app.world()));
  fs::path bad = fs::temp_directory_path() / "render-test-shot.gif";
  run_frames(app, 1, bad);
  const auto& errors = app.world().resource<Screenshots>().errors;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("\".gif\" is not supported"), std::string::npos) << errors[0];
  EXPECT_FALSE(fs::exists(bad));
}

}  // namespace
}  // namespace engine
