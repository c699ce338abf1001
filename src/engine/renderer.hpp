#pragma once
// The batched quad renderer over OpenGL 3.3 core. It needs the window's GL context current.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/result.hpp"
#include "engine/camera.hpp"
#include "engine/math.hpp"

namespace engine {

// A textured quad in world units: corners bottom left, bottom right, top right, top left;
// `u0, v0` belong to the bottom left corner and `u1, v1` to the top right.
struct Quad {
  Vec2 corners[4];
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  Color color;
  float z = 0;
  std::uint32_t texture = 0;

  static Quad rect(float x0, float y0, float x1, float y1) {
    Quad q;
    q.corners[0] = {x0, y0};
    q.corners[1] = {x1, y0};
    q.corners[2] = {x1, y1};
    q.corners[3] = {x0, y1};
    return q;
  }
};

// A stretch of a list of quads.
struct QuadRun {
  std::uint32_t start = 0;
  std::uint32_t count = 0;
};

// The order in which quads are drawn: by z, keeping the given order among equal z. It is given
// as stretches of the list, since the quads of one sprite or text come together at one depth.
void depth_order(const std::vector<Quad>& quads, std::vector<QuadRun>& order);
// Puts quads into that order.
void sort_by_depth(std::vector<Quad>& quads);

enum class Sampling : unsigned char { Nearest, Linear };
// What a texture's data holds per texel: four bytes of RGBA, or one byte of coverage, drawn as
// white with that alpha.
enum class Texels : unsigned char { Rgba, Coverage };

// A part of the framebuffer in physical pixels, from the top left.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class Renderer {
 public:
  static codec::Result<std::unique_ptr<Renderer>, std::string> create();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // A 1 × 1 white texture for plain rectangles and lines.
  std::uint32_t white_texture() const { return white_; }
  std::uint32_t create_texture(int width, int height, const std::uint8_t* data, Sampling sampling,
                               Texels texels = Texels::Rgba);
  void update_texture(std::uint32_t texture, int width, int height, const std::uint8_t* data,
                      Texels texels = Texels::Rgba);
  void destroy_texture(std::uint32_t texture);

  // Clears the whole framebuffer of `width` × `height` physical pixels.
  void begin_frame(int width, int height, Color clear);
  // Draws `quads` (in depth order: by z, then in the order given) showing the world rectangle of
  // `view` in `target`, after clearing `target` when `clear` is set.
  void draw(const CameraView& view, PixelRect target, std::optional<Color> clear, std::vector<Quad>& quads);
  // What the framebuffer holds now, as RGBA rows from the top.
  std::vector<std::uint8_t> read_pixels() const;
  int frame_width() const { return width_; }
  int frame_height() const { return height_; }
  // Draw calls issued since begin_frame.
  int draw_calls() const { return draw_calls_; }

 private:
  Renderer() = default;
  std::uint32_t program_ = 0;
  std::uint32_t vao_ = 0;
  std::uint32_t vbo_ = 0;
  std::uint32_t ibo_ = 0;
  std::uint32_t white_ = 0;
  int projection_uniform_ = -1;
  std::size_t index_capacity_ = 0;
  int width_ = 0;
  int height_ = 0;
  int draw_calls_ = 0;
  std::vector<float> vertices_;
  std::vector<QuadRun> order_;
  std::vector<std::uint32_t> textures_;  // of the quads in drawing order
};

}  // namespace engine
