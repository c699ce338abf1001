/*
 * Sets up the engine's resources and systems, then drives each windowed frame from event polling
 * to buffer swap. DefaultPlugins::build puts the shared state into the World; the window, renderer
 * and texture ids travel together in one Gpu resource, and a start failure is stored as a resource
 * too. A frame polls events, copies the window's measurements into PrimaryWindow, runs the app's
 * systems, where draw_frame renders, then saves screenshots and applies size and mode requests
 * before presenting. The headless setup shares the input, transform and text systems but gets no
 * Gpu and no runner here.
 */
#include "engine/window_plugin.hpp"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <thread>

#include "engine/assets.hpp"
#include "engine/capture.hpp"
#include "engine/gizmos.hpp"
#include "engine/input.hpp"
#include "engine/pacing.hpp"
#include "engine/renderer.hpp"
#include "engine/scene.hpp"
#include "engine/sprite.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {

struct WindowStartFailure {
  std::string reason;
};

// The OS window, its renderer and the GPU copies of pictures.
struct Gpu {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::vector<std::uint32_t> image_textures;  // by image id, 0 until uploaded
  std::uint32_t glyph_texture = 0;
  std::vector<Quad> quads;

  Gpu() = default;
  Gpu(Gpu&&) = default;
  Gpu& operator=(Gpu&&) = default;
  // Textures are destroyed through the renderer, and the renderer goes before the window, whose GL
  // context it draws with. A moved-from Gpu has a null renderer and returns at once, so moving one
  // into the World does not free its textures twice.
  ~Gpu() {
    if (!renderer) return;
    for (std::uint32_t t : image_textures)
      if (t) renderer->destroy_texture(t);
    if (glyph_texture) renderer->destroy_texture(glyph_texture);
    renderer.reset();
    window.reset();
  }

  // Uploads a picture on its first use; the assets then let its pixels go.
  std::uint32_t texture_for(std::uint32_t key, Assets* assets) {
    if (key == white_texture_key) return renderer->white_texture();
    if (key == glyph_texture_key) return glyph_texture;
    // The two special keys are answered first because image keys are offset by 2: key 5 is image
    // id 3. A smaller key would wrap around to a huge unsigned id.
    std::uint32_t id = key - 2;
    if (id >= image_textures.size()) image_textures.resize(id + 1, 0);
    if (!image_textures[id]) {
      const Image* image = assets ? assets->pixels({id}) : nullptr;
      // White stands in without being stored, so the slot stays 0 and the next request tries
      // again.
      if (!image) return renderer->white_texture();
      image_textures[id] = renderer->create_texture(image->width, image->height, image->rgba.data(), Sampling::Nearest);
      // Comes after create_texture, which reads the pixels that this call lets go.
      assets->uploaded({id});
    }
    return image_textures[id];
  }
};

// Leaves title, mode, headless and resize_to alone, so requests written by systems survive until
// window_frame applies them.
void refresh_window(World& world, const Window& window) {
  auto& primary = world.resource_mut<PrimaryWindow>();
  primary.logical_size = window.logical_size();
  primary.scale_factor = window.scale_factor();
  primary.position = window.position();
}

// Runs in PreUpdate, so gizmos added by later systems last until this frame's Render, and events
// polled just before the update count for this same frame.
void begin_input_frame(World& world) {
  world.resource_mut<Gizmos>().clear();
  apply_input_events(world.resource_mut<InputEvents>(), world.resource_mut<Keyboard>(),
                     world.resource_mut<MouseButtons>(), world.resource_mut<Cursor>());
}

void prepare_scene(World& world) {
  propagate_transforms(world);
  layout_texts(world, world.resource<PrimaryWindow>().scale_factor);
}

void draw_frame(World& world) {
  auto* gpu = world.get_resource<Gpu>();
  if (!gpu || !gpu->renderer) return;
  Renderer& r = *gpu->renderer;
  const auto& primary = world.resource<PrimaryWindow>();
  auto& texts = world.resource_mut<TextSystem>();
  // Has to come before the cameras, because texture_for hands out glyph_texture as it is, even
  // when 0.
  if (!gpu->glyph_texture)
    gpu->glyph_texture = r.create_texture(GlyphAtlas::side, GlyphAtlas::side, texts.atlas->coverage().data(),
                                          Sampling::Linear, Texels::Coverage);
  if (texts.atlas->take_dirty())
    r.update_texture(gpu->glyph_texture, GlyphAtlas::side, GlyphAtlas::side, texts.atlas->coverage().data(),
                     Texels::Coverage);

  const Color clear = world.resource<ClearColor>().color;
  int width = gpu->window->pixel_width();
  int height = gpu->window->pixel_height();
  r.begin_frame(width, height, clear);
  Assets* assets = world.get_resource<Assets>();
  for (Entity e : cameras_in_order(world)) {
    const Camera2d& camera = *world.get<Camera2d>(e);
    const GlobalTransform* at = world.get<GlobalTransform>(e);
    auto view = camera_view(camera, at ? *at : GlobalTransform{}, primary.geometry());
    if (!view) continue;
    PixelRect target{0, 0, width, height};
    if (camera.viewport)
      target = {int(camera.viewport->x), int(camera.viewport->y), int(camera.viewport->width),
                int(camera.viewport->height)};
    // Stays empty for a camera that clears nothing, which then draws over what earlier cameras
    // left. The default kind uses the same colour as the whole frame.
    std::optional<Color> clear_with;
    if (camera.clear.kind == ClearColorConfig::Kind::Default) clear_with = clear;
    if (camera.clear.kind == ClearColorConfig::Kind::Custom) clear_with = camera.clear.color;
    gpu->quads.clear();
    extract_view(world, e, *view, gpu->quads);
    // extract_view leaves texture keys in the quads; here they are replaced by the renderer's
    // texture ids, uploading pictures on the way.
    for (Quad& q : gpu->quads) q.texture = gpu->texture_for(q.texture, assets);
    r.draw(*view, target, clear_with, gpu->quads);
  }
}

void save_screenshots(World& world, const Renderer* renderer) {
  auto& shots = world.resource_mut<Screenshots>();
  // Reading the frame back is skipped when nothing was requested; otherwise one read serves every
  // pending path.
  if (shots.pending.empty()) return;
  Pixels pixels;
  if (renderer) {
    pixels.width = renderer->frame_width();
    pixels.height = renderer->frame_height();
    pixels.rgba = renderer->read_pixels();
  }
  for (const auto& path : shots.pending) {
    codec::Status<std::string> saved =
        renderer ? save_image(path, pixels)
                 : codec::Status<std::string>(codec::fail("cannot save " + path.string() + ": there is no window"));
    if (saved) {
      spdlog::info("screenshot saved to {}", path.string());
    } else {
      spdlog::error("{}", saved.error());
      shots.errors.push_back(saved.error());
    }
  }
  // Failed paths are dropped too, so a bad path is reported once and not retried each frame.
  shots.pending.clear();
}

AppExit run_window(App& app) {
  if (auto failure = window_failure(app.world())) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    return AppExit{1};
  }
  FramePacer pacer;
  for (;;) {
    if (auto exit = window_frame(app)) return *exit;
    // Input is read at the start of the next frame, after the wait.
    const int hz = app.world().resource<Gpu>().window->refresh_rate();
    if (const auto wait = pacer.wait(FramePacer::Clock::now(), hz); wait > wait.zero())
      std::this_thread::sleep_for(wait);
  }
}

void headless_screenshots(World& world) { save_screenshots(world, nullptr); }

}  // namespace

void DefaultPlugins::build(App& app) {
  World& world = app.world();
  PrimaryWindow primary;
  primary.title = window.title;
  primary.mode = window.mode;
  primary.logical_size = {window.width, window.height};
  primary.headless = headless;
  if (window.position) primary.position = *window.position;
  world.insert_resource(std::move(primary));
  // Headless has no upload after which file pixels could be let go, so they stay in memory.
  world.insert_resource(Assets(asset_folder, headless ? FilePixels::Held : FilePixels::OnUpload));
  world.init_resource<AtlasLayouts>();
  world.init_resource<ClearColor>();
  world.init_resource<Keyboard>();
  world.init_resource<MouseButtons>();
  world.init_resource<Cursor>();
  world.init_resource<InputEvents>();
  world.init_resource<Gizmos>();
  world.init_resource<Screenshots>();
  TextSystem texts;
  if (auto font = Font::load_default(asset_folder))
    texts.font = *font;
  else
    spdlog::warn("no text can be drawn: {}", font.error());
  world.insert_resource(std::move(texts));

  app.add_systems(PreUpdate, begin_input_frame);
  app.add_systems(PostUpdate, prepare_scene);
  if (headless) {
    app.add_systems(Render, headless_screenshots);
    return;
  }
  Gpu gpu;
  auto opened = Window::open(window);
  if (!opened) {
    world.insert_resource(WindowStartFailure{opened.error()});
  } else {
    gpu.window = std::move(*opened);
    auto renderer = Renderer::create();
    if (!renderer) {
      world.insert_resource(WindowStartFailure{"could not set up drawing: " + renderer.error()});
      // Drops the window too, so display_bounds finds none.
      gpu.window.reset();
    } else {
      gpu.renderer = std::move(*renderer);
      refresh_window(world, *gpu.window);
    }
  }
  // Done even after a failure: draw_frame returns on the null renderer, and the runner is still
  // needed to print the reason and exit with code 1.
  world.insert_resource(std::move(gpu));
  app.add_systems(Render, draw_frame);
  app.set_runner(run_window);
}

std::optional<AppExit> window_frame(App& app) {
  World& world = app.world();
  if (window_failure(world) || !world.has_resource<Gpu>()) return AppExit{1};
  auto& gpu = world.resource_mut<Gpu>();
  // A close request still gets a full update; the exit is read back at the end of this frame.
  if (gpu.window->poll(world.resource_mut<InputEvents>())) world.write_message(AppExit{0});
  refresh_window(world, *gpu.window);
  app.update();
  auto& after = world.resource_mut<Gpu>();
  // Must come before the swap, after which OpenGL leaves the back buffer's contents undefined.
  save_screenshots(world, after.renderer.get());
  if (const std::optional<Vec2> size = world.resource<PrimaryWindow>().resize_to) {
    after.window->set_logical_size(*size);
    world.resource_mut<PrimaryWindow>().resize_to.reset();
  }
  after.window->set_mode(world.resource<PrimaryWindow>().mode);
  after.window->swap();
  return app.exit_requested();
}

std::optional<std::string> window_failure(World& world) {
  if (const auto* failure = world.get_resource<WindowStartFailure>()) return failure->reason;
  return std::nullopt;
}

std::optional<DisplayBounds> display_bounds(World& world) {
  const auto* gpu = world.get_resource<Gpu>();
  if (!gpu || !gpu->window) return std::nullopt;
  return gpu->window->display_bounds();
}

std::uint32_t image_texture(World& world, ImageHandle image) {
  auto* gpu = world.get_resource<Gpu>();
  Assets* assets = world.get_resource<Assets>();
  // The image is checked here because texture_for would answer missing pixels with the white
  // texture instead of 0.
  if (!gpu || !gpu->renderer || !assets || !assets->image(image)) return 0;
  return gpu->texture_for(image_texture_key(image.id), assets);
}

std::optional<Vec2> cursor_world(World& world, Entity camera) {
  const Cursor* cursor = world.get_resource<Cursor>();
  const PrimaryWindow* primary = world.get_resource<PrimaryWindow>();
  const Camera2d* cam = world.get<Camera2d>(camera);
  if (!cursor || !cursor->position || !primary || !cam) return std::nullopt;
  const GlobalTransform* at = world.get<GlobalTransform>(camera);
  // Uses the GlobalTransform from the last PostUpdate, so a camera moved during this frame's
  // Update still converts with its earlier place.
  return viewport_to_world_2d(*cam, at ? *at : GlobalTransform{}, primary->geometry(), *cursor->position);
}

}  // namespace engine
