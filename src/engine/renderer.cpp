/*
 * Draws batches of textured, coloured quads with OpenGL, lowest z first, and reads the finished
 * picture back. The GL context must be current on the calling thread, from creation to
 * destruction. A frame starts with `begin_frame`, whose stored size `draw` needs to flip
 * rectangles and `read_pixels` needs to size its result. Each `draw` sorts its quads into runs by
 * depth, writes their vertices to one buffer in that order, and issues one GL call per stretch of
 * equal textures. Vertex array, buffers and program are made once and reused by later draws.
 */
#include "engine/renderer.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "engine/gl.hpp"

namespace engine {

namespace {

// A float's bits as an unsigned key in the float's order (-0 taken as 0).
std::uint32_t depth_key(float z) {
  // -0 compares equal to 0 but has the sign bit set; unchanged, it would get a lower key and be
  // drawn before quads at 0.
  if (z == 0) z = 0;
  std::uint32_t bits;
  std::memcpy(&bits, &z, sizeof bits);
  // Positive floats already ascend as integers and only need to go above the negatives; negative
  // ones descend, so all their bits are inverted. -2, -1, 0 and 1 give 0x3fffffff, 0x407fffff,
  // 0x80000000 and 0xbf800000.
  return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

}  // namespace

// Leaves `quads` untouched and overwrites `order` with spans of indices into it, to be visited
// front to back. Depths 0, 0, 1, 0 give the runs {0, 2}, {3, 1}, {2, 1}.
void depth_order(const std::vector<Quad>& quads, std::vector<QuadRun>& order) {
  // Runs of equal depth in the given order, then a least-significant-digit radix sort of the
  // runs over their depth key's four bytes: stable, so equal depths keep their order.
  struct Run {
    std::uint32_t key;
    QuadRun run;
  };
  // Kept per thread so that their capacity is reused from call to call.
  thread_local std::vector<Run> runs, spare;
  runs.clear();
  bool in_order = true;
  for (std::size_t i = 0; i < quads.size(); ++i) {
    const std::uint32_t key = depth_key(quads[i].z);
    if (!runs.empty() && runs.back().key == key) {
      ++runs.back().run.count;
      continue;
    }
    // Neighbours of equal depth were merged above, so strictly rising keys mean the input is
    // sorted and the radix passes can be skipped.
    in_order = in_order && (runs.empty() || runs.back().key < key);
    runs.push_back({key, {std::uint32_t(i), 1}});
  }
  if (!in_order) {
    spare.resize(runs.size());
    for (int shift = 0; shift < 32; shift += 8) {
      std::uint32_t counts[256] = {};
      for (const Run& r : runs) ++counts[(r.key >> shift) & 0xff];
      // When all runs share this byte the pass would move nothing. `runs[0]` exists, since
      // out-of-order input has at least two runs.
      if (counts[(runs[0].key >> shift) & 0xff] == runs.size()) continue;  // one digit for all
      std::uint32_t at = 0;
      // Turns the counts into each digit's first output slot: 2, 0, 3 becomes 0, 2, 2.
      for (std::uint32_t& c : counts) at += std::exchange(c, at);
      for (const Run& r : runs) spare[counts[(r.key >> shift) & 0xff]++] = r;
      runs.swap(spare);
    }
  }
  order.resize(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) order[i] = runs[i].run;
}

void sort_by_depth(std::vector<Quad>& quads) {
  thread_local std::vector<QuadRun> order;
  thread_local std::vector<Quad> moved;
  depth_order(quads, order);
  moved.resize(quads.size());
  Quad* out = moved.data();
  // Runs are copied whole, so quads of equal depth keep their order.
  for (const QuadRun& r : order) out = std::copy_n(quads.data() + r.start, r.count, out);
  // The caller's old buffer stays in `moved` and serves the next call.
  quads.swap(moved);
}

namespace {

// Maps the view rectangle to clip space, -1 to 1 on both axes: with left 0 and right 640, x = 480
// lands at 0.5. Left and right must differ, as must bottom and top, or the division is by zero.
const char* vertex_source = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 colour;
uniform vec4 view;  // left, right, bottom, top
out vec2 v_uv;
out vec4 v_colour;
void main() {
  vec2 ndc = vec2((position.x - view.x) / (view.y - view.x), (position.y - view.z) / (view.w - view.z)) * 2.0 - 1.0;
  gl_Position = vec4(ndc, 0.0, 1.0);
  v_uv = uv;
  v_colour = colour;
}
)";

const char* fragment_source = R"(#version 330 core
in vec2 v_uv;
in vec4 v_colour;
uniform sampler2D image;
out vec4 out_colour;
void main() { out_colour = texture(image, v_uv) * v_colour; }
)";

// Position (2), texture coordinates (2), colour (4). The attribute offsets in `create` and the
// vertex layout written in `draw` must agree with this.
constexpr int floats_per_vertex = 8;

// On success the caller owns the shader and must delete it; on failure it is deleted here and the
// log, cut to the buffer's size, becomes the error.
codec::Result<GLuint, std::string> compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    return codec::fail(std::string("shader does not compile: ") + log);
  }
  return shader;
}

}  // namespace

codec::Result<std::unique_ptr<Renderer>, std::string> Renderer::create() {
  // Held by the unique_ptr from the start, so an early return runs the destructor on whatever was
  // already made.
  std::unique_ptr<Renderer> r(new Renderer());
  auto vs = compile(GL_VERTEX_SHADER, vertex_source);
  if (!vs) return codec::fail(vs.error());
  auto fs = compile(GL_FRAGMENT_SHADER, fragment_source);
  if (!fs) {
    glDeleteShader(*vs);
    return codec::fail(fs.error());
  }
  r->program_ = glCreateProgram();
  glAttachShader(r->program_, *vs);
  glAttachShader(r->program_, *fs);
  glLinkProgram(r->program_);
  // Attached shaders are only marked for deletion and go away with the program.
  glDeleteShader(*vs);
  glDeleteShader(*fs);
  GLint ok = 0;
  glGetProgramiv(r->program_, GL_LINK_STATUS, &ok);
  if (!ok) return codec::fail(std::string("shader program does not link"));
  r->projection_uniform_ = glGetUniformLocation(r->program_, "view");

  glGenVertexArrays(1, &r->vao_);
  glGenBuffers(1, &r->vbo_);
  glGenBuffers(1, &r->ibo_);
  glBindVertexArray(r->vao_);
  glBindBuffer(GL_ARRAY_BUFFER, r->vbo_);
  // The vertex array records this index buffer binding, so `draw` gets it back by binding `vao_`
  // alone. The GL_ARRAY_BUFFER binding is not recorded, so `draw` binds `vbo_` itself.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->ibo_);
  GLsizei stride = floats_per_vertex * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  r->white_ = r->create_texture(1, 1, white, Sampling::Nearest);
  // Also reports an error still pending from GL calls made before `create`.
  if (glGetError() != GL_NO_ERROR) return codec::fail(std::string("could not set up the renderer's GL objects"));
  return r;
}

Renderer::~Renderer() {
  if (white_) glDeleteTextures(1, &white_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (program_) glDeleteProgram(program_);
}

std::uint32_t Renderer::create_texture(int width, int height, const std::uint8_t* data, Sampling sampling,
                                       Texels texels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  GLint filter = sampling == Sampling::Nearest ? GL_NEAREST : GL_LINEAR;
  // Only level 0 is uploaded; GL's default minifying filter expects mipmaps and would leave the
  // texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are tightly packed. With the default alignment of 4, a coverage image 3 texels wide would
  // be read as 4 bytes a row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (texels == Texels::Coverage) {
    // A coverage byte c is sampled as (1, 1, 1, c), so the one fragment shader serves both texel
    // kinds.
    const GLint white_with_alpha[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, data);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  }
  return t;
}

// Overwrites texels from the first row and column on; the size must fit the existing storage, and
// `texels` should be the kind the texture was created with. Filter and swizzle stay as they were.
void Renderer::update_texture(std::uint32_t texture, int width, int height, const std::uint8_t* data,
                              Texels texels) {
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, texels == Texels::Coverage ? GL_RED : GL_RGBA,
                  GL_UNSIGNED_BYTE, data);
}

void Renderer::destroy_texture(std::uint32_t texture) {
  GLuint t = texture;
  glDeleteTextures(1, &t);
}

void Renderer::begin_frame(int width, int height, Color clear) {
  width_ = width;
  height_ = height;
  draw_calls_ = 0;
  // glClear obeys the scissor rectangle, so one left enabled would leave part of the frame
  // uncleared.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(clear.r, clear.g, clear.b, clear.a);
  glClear(GL_COLOR_BUFFER_BIT);
}

void Renderer::draw(const CameraView& view, PixelRect target, std::optional<Color> clear,
                    std::vector<Quad>& quads) {
  if (target.width <= 0 || target.height <= 0) return;
  // `target` counts y from the top, GL from the bottom: in a frame 480 high, a target at y 0 and
  // 100 high starts at 380.
  int gl_y = height_ - target.y - target.height;
  glViewport(target.x, gl_y, target.width, target.height);
  if (clear) {
    // The viewport does not limit glClear; without the scissor the whole frame would be cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(target.x, gl_y, target.width, target.height);
    glClearColor(clear->r, clear->g, clear->b, clear->a);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
  }
  if (quads.empty()) return;
  depth_order(quads, order_);

  vertices_.resize(quads.size() * 4 * floats_per_vertex);
  textures_.resize(quads.size());
  float* v = vertices_.data();
  std::uint32_t* texture = textures_.data();
  for (const QuadRun& run : order_)
    for (const Quad& q : std::span(quads.data() + run.start, run.count)) {
      const float corners[4][4] = {{q.corners[0].x, q.corners[0].y, q.u0, q.v0},
                                   {q.corners[1].x, q.corners[1].y, q.u1, q.v0},
                                   {q.corners[2].x, q.corners[2].y, q.u1, q.v1},
                                   {q.corners[3].x, q.corners[3].y, q.u0, q.v1}};
      for (const auto& c : corners) {
        const float vertex[floats_per_vertex] = {c[0], c[1], c[2], c[3], q.color.r, q.color.g, q.color.b, q.color.a};
        v = std::copy_n(vertex, floats_per_vertex, v);
      }
      *texture++ = q.texture;
    }

  glUseProgram(program_);
  glUniform4f(projection_uniform_, view.left, view.right, view.bottom, view.top);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(float)), vertices_.data(), GL_STREAM_DRAW);
  // Indices depend only on a quad's number, so the buffer is rewritten only to grow, at least
  // doubling: with capacity 600, 101 quads need 606 and get 1200.
  if (quads.size() * 6 > index_capacity_) {
    index_capacity_ = std::max(quads.size() * 6, index_capacity_ * 2);
    std::vector<std::uint32_t> indices(index_capacity_);
    for (std::size_t i = 0; i < index_capacity_ / 6; ++i) {
      auto base = std::uint32_t(i * 4);
      // Two triangles share the diagonal from corner 0 to corner 2; quad 1 gets 4, 5, 6, 4, 6, 7.
      const std::uint32_t six[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      std::memcpy(&indices[i * 6], six, sizeof six);
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
  }
  glEnable(GL_BLEND);
  // Alpha has its own source factor so that coverage adds up: half-transparent over opaque gives
  // 0.5 + 1 × 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);

  std::size_t start = 0;
  // Only neighbours are joined, since joining across another texture would break the depth order:
  // textures A, A, B, A take three calls.
  while (start < textures_.size()) {
    std::size_t end = start + 1;
    while (end < textures_.size() && textures_[end] == textures_[start]) ++end;
    glBindTexture(GL_TEXTURE_2D, textures_[start]);
    glDrawElements(GL_TRIANGLES, GLsizei((end - start) * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(start * 6 * sizeof(std::uint32_t)));
    ++draw_calls_;
    start = end;
  }
  glBindVertexArray(0);
}

// Returns tightly packed RGBA rows from the top down, empty for a frame of no size. Call it before
// the buffer swap, after which the back buffer's contents are undefined.
std::vector<std::uint8_t> Renderer::read_pixels() const {
  std::vector<std::uint8_t> rows(std::size_t(width_) * std::size_t(height_) * 4);
  if (rows.empty()) return rows;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL rows run from the bottom; flip them.
  std::size_t stride = std::size_t(width_) * 4;
  std::vector<std::uint8_t> line(stride);
  // Swaps rows pairwise from the outside in; with an odd height the middle row stays put.
  for (int y = 0; y < height_ / 2; ++y) {
    std::uint8_t* a = rows.data() + std::size_t(y) * stride;
    std::uint8_t* b = rows.data() + std::size_t(height_ - 1 - y) * stride;
    std::memcpy(line.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, line.data(), stride);
  }
  return rows;
}

}  // namespace engine
