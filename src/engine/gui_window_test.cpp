// The GUI and tile maps through a real window (run under Xvfb), checked in the captured picture.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "engine/gui.hpp"
#include "engine/tilemap.hpp"
#include "engine/transform.hpp"
#include "engine/capture_testing.hpp"
#include "engine/window_plugin.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace engine::tilemap;

using testing::IsColour;
using testing::load_png;
using testing::Picture;
using testing::Rgb;

// Where the GUI put things in the frame that was captured.
struct Placed {
  ImVec2 ellipsis_min, ellipsis_max;
  ImVec2 dash_min, dash_max;
  ImVec2 icon_min, icon_max;
};

// A tile map layer of 10 × 6 tiles of 32 pixels, map rows flipped into cells as the map view does.
Entity spawn_layer(World& w, ImageHandle sheet, float z, auto picture) {
  const TilemapSize size{10, 6};
  Entity map = w.spawn_empty();
  TilemapBundle layer;
  layer.size = size;
  layer.tile_size = {32, 32};
  layer.grid_size = {32, 32};
  layer.texture = {sheet};
  layer.storage = TileStorage(size);
  layer.transform = Transform::from_xyz(16, -(32.0f * float(size.y - 1) + 16), z);
  for (std::uint32_t y = 0; y < size.y; ++y)
    for (std::uint32_t x = 0; x < size.x; ++x) {
      std::optional<std::uint32_t> cell = picture(x, y);
      TileBundle tile;
      tile.position = {x, size.y - 1 - y};
      tile.tilemap_id = {map};
      tile.texture_index = {cell.value_or(0)};
      tile.visible = {cell.has_value()};
      Entity e = w.spawn_empty();
      tile.insert_into(w, e);
      layer.storage.set(tile.position, e);
    }
  std::move(layer).insert_into(w, map);
  return map;
}

TEST(GuiWindow, WindowOverATwoLayerTileMapWithTextCaptured) {
  App app;
  WindowSettings ws;
  ws.title = "gui test";
  ws.width = 640;
  ws.height = 480;
  ws.system_input = false;  // the display's shared pointer stays out of the pictures
  app.add_plugins(DefaultPlugins{ws, "assets", false}, tilemap::TilemapPlugin{}, gui::GuiPlugin{});
  ASSERT_FALSE(window_failure(app.world())) << *window_failure(app.world());
  World& w = app.world();
  w.resource_mut<ClearColor>().color = Color::srgb(0, 0, 0);
  w.insert_resource(Placed{});

  // A sheet of two 32-pixel cells: 0 red, 1 blue.
  Image sheet_image{64, 32, std::vector<std::uint8_t>(64 * 32 * 4, 255)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = &sheet_image.rgba[std::size_t(y * 64 + x) * 4];
      p[0] = x < 32 ? 255 : 0;
      p[1] = 0;
      p[2] = x < 32 ? 0 : 255;
    }
  ImageHandle sheet = w.resource_mut<Assets>().add_image(std::move(sheet_image));

  // World (0, 0) at the window's top left.
  w.spawn(Camera2d{}, Transform::from_xyz(320, -240, 0));
  // Ground: red everywhere but map tile (1, 0). Objects: blue on map tile (2, 1) only.
  spawn_layer(w, sheet, 0.0f, [](std::uint32_t x, std::uint32_t y) -> std::optional<std::uint32_t> {
    if (x == 1 && y == 0) return std::nullopt;
    return 0;
  });
  spawn_layer(w, sheet, 1.0f, [](std::uint32_t x, std::uint32_t y) -> std::optional<std::uint32_t> {
    if (x == 2 && y == 1) return 1;
    return std::nullopt;
  });

  app.add_systems(GuiPass, [sheet](ResMut<Placed> placed, ResMut<gui::GuiImages> images,
                                   Res<gui::GuiContexts> contexts) {
    ImGui::SetNextWindowPos({200, 100}, ImGuiCond_Always);
    ImGui::SetNextWindowSize({300, 260}, ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(28, 27, 25, 255));
    gui::begin_window("Caption", "under_test");
    ImGui::PushFont(contexts->fonts().title);
    gui::text("…");
    placed->ellipsis_min = ImGui::GetItemRectMin();
    placed->ellipsis_max = ImGui::GetItemRectMax();
    gui::text("–");
    placed->dash_min = ImGui::GetItemRectMin();
    placed->dash_max = ImGui::GetItemRectMax();
    ImGui::PopFont();
    gui::image(images->add(sheet), {32, 32}, *gui::atlas_cell(2, 1, 1));
    placed->icon_min = ImGui::GetItemRectMin();
    placed->icon_max = ImGui::GetItemRectMax();
    ImGui::End();
    ImGui::PopStyleColor();
  });

  fs::path shot = fs::temp_directory_path() / ("gui-window-" + std::to_string(::getpid()) + ".png");
  app.add_systems(Update, [shot](Local<int> count, ResMut<Screenshots> shots, MessageWriter<AppExit> exit) {
    if (++*count == 3) {
      shots->save(shot);
      exit.write(AppExit{0});
    }
  });
  EXPECT_EQ(app.run().code, 0);
  ASSERT_TRUE(w.resource<Screenshots>().errors.empty());
  Picture pic = load_png(shot);
  fs::remove(shot);
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 480);

  // The tile map: map tile (x, y) covers window pixels 32x .. 32x + 31, 32y .. 32y + 31.
  EXPECT_THAT(pic.at(16, 16), IsColour(255, 0, 0)) << "ground tile";
  EXPECT_THAT(pic.at(48, 16), IsColour(0, 0, 0)) << "hidden ground tile";
  EXPECT_THAT(pic.at(80, 48), IsColour(0, 0, 255)) << "object layer over the ground";
  EXPECT_THAT(pic.at(112, 48), IsColour(255, 0, 0)) << "no object tile: the ground shows";
  EXPECT_THAT(pic.at(400, 16), IsColour(0, 0, 0)) << "beyond the map";

  // The GUI window covers the map where they overlap, and is drawn over the world.
  EXPECT_THAT(pic.at(180, 150), IsColour(255, 0, 0)) << "map left of the window";
  EXPECT_THAT(pic.at(480, 340), IsColour(28, 27, 25)) << "window background";
  EXPECT_THAT(pic.at(300, 180), ::testing::Not(IsColour(255, 0, 0))) << "window over the map";

  const Placed& p = w.resource<Placed>();
  // An atlas cell as an image: the blue cell.
  EXPECT_THAT(pic.at(int((p.icon_min.x + p.icon_max.x) / 2), int((p.icon_min.y + p.icon_max.y) / 2)),
              IsColour(0, 0, 255));

  // "…" is three dots on the base line: ink in its lower half only. A missing glyph would show
  // the fallback "?", which has ink at the top.
  float mid = (p.ellipsis_min.y + p.ellipsis_max.y) / 2;
  EXPECT_GT(pic.bright(p.ellipsis_min.x, mid, p.ellipsis_max.x, p.ellipsis_max.y), 20);
  EXPECT_EQ(pic.bright(p.ellipsis_min.x, p.ellipsis_min.y, p.ellipsis_max.x, mid - 4), 0);
  // "–" is a bar in the middle: no ink in its top or bottom quarter.
  float h = p.dash_max.y - p.dash_min.y;
  EXPECT_GT(pic.bright(p.dash_min.x, p.dash_min.y + h / 4, p.dash_max.x, p.dash_max.y - h / 4), 20);
  EXPECT_EQ(pic.bright(p.dash_min.x, p.dash_min.y, p.dash_max.x, p.dash_min.y + h / 4), 0);
  EXPECT_EQ(pic.bright(p.dash_min.x, p.dash_max.y - h / 4, p.dash_max.x, p.dash_max.y), 0);

  // The texts above were drawn from the backend's texture alone: no copy of the font atlas'
  // pixels, nor of the font files it was built from, stays beside it.
  ASSERT_TRUE(w.resource<gui::GuiContexts>().primary());
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
  EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
  EXPECT_TRUE(atlas.ConfigData.empty());
}

}  // namespace
}  // namespace engine
