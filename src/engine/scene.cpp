/*
 * Turns the entities of a world into quads for each camera. propagate_transforms works out the
 * global position and visibility of every entity reached through the hierarchy, and layout_texts
 * keeps a glyph block for each text. extract_view only reads these results, so both have to run
 * after the frame's changes and before it, or it shows old positions and skips entities that have
 * none yet. The two passes keep their results as components and write them only when they differ,
 * which keeps change detection meaningful.
 */
#include "engine/scene.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string_view>
#include <utility>

#include "engine/gizmos.hpp"
#include "engine/sprite.hpp"
#include "engine/text2d.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace {

// Looks the component up anew at each call, which suits single writes. get_mut marks the component
// changed, so it is reached only when the value really differs.
template <class T>
void write_if_different(World& world, Entity e, const T& value) {
  const T* now = world.get<T>(e);
  if (!now)
    world.insert(e, value);
  else if (!(*now == value))
    *world.get_mut<T>(e) = value;
}

// A component through its storage, looked up once for a whole pass; null when absent.
template <class T>
const T* in(const detail::Storage<T>* storage, Entity e) {
  return storage ? storage->find(e) : nullptr;
}

// Writes a value through its storage only when it differs, marking it changed then.
template <class T>
void write_if_different(detail::Storage<T>& storage, Entity e, const T& value, Tick now) {
  if (!storage.contains(e)) {
    storage.insert(e, value, now);
    return;
  }
  const std::uint32_t at = storage.position(e);
  if (storage.at(at) == value) return;
  storage.at(at) = value;
  // This path goes around the world's own accessors, so the change is marked by hand. The tick of
  // adding stays as it was.
  storage.ticks_at(at).changed = now;
}

}  // namespace

// Walks the hierarchy from the roots with a stack of its own, so deep trees do not use up the call
// stack. A parent is finished before its children are pushed, and each carries the parent's result
// along: a child at local x 10 under a parent at 100 ends at 110 when the parent's scale is 1.
void propagate_transforms(World& world) {
  struct Item {
    Entity e;
    GlobalTransform parent;
    bool parent_visible;
  };
  // The storages once for the pass: it visits every entity.
  const auto* parents = world.find_storage<Parent>();
  const auto* children = world.find_storage<Children>();
  const auto* locals = world.find_storage<Transform>();
  const auto* visibilities = world.find_storage<Visibility>();
  auto& globals = world.storage<GlobalTransform>();
  auto& inherited = world.storage<InheritedVisibility>();
  const Tick now = world.tick();
  std::vector<Item> stack;
  // Starts from entities without a Parent. The rest are reached only through a Children list, so
  // the two components must agree: an entity with a Parent that no list names is not visited and
  // keeps its old values.
  for (Entity e : world.entities())
    if (!parents || !parents->contains(e)) stack.push_back({e, GlobalTransform{}, true});
  while (!stack.empty()) {
    // Copied out, because the pushes below may move the stack's memory.
    Item item = stack.back();
    stack.pop_back();
    const Transform* local = in(locals, item.e);
    // An entity without a Transform passes its parent's on, so its children are still placed.
    GlobalTransform global = local ? item.parent.then(*local) : item.parent;
    const Visibility* vis = in(visibilities, item.e);
    // An explicit setting wins over the parent's: a Visible child shows even under a hidden
    // parent.
    bool visible = !vis || *vis == Visibility::Inherited ? item.parent_visible : *vis == Visibility::Visible;
    write_if_different(globals, item.e, global, now);
    write_if_different(inherited, item.e, InheritedVisibility{visible}, now);
    if (const Children* kids = in(children, item.e))
      for (Entity child : *kids) stack.push_back({child, global, visible});
  }
}

namespace {

// A layout's key: what it was made from, as raw bytes; texts go in with their length first, so
// that no two different layouts share a key. Colours are not part of it (they are taken at
// drawing time). `Key` builds one; `SameKey` reads one back and tells whether it matches.
struct Key {
  std::string& bytes;
  template <class T>
  void value(const T& v) {
    // Takes the raw bytes, so only types without padding fit; padding could make equal values
    // differ.
    bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  void text(std::string_view t) {
    // The length keeps neighbouring texts apart: "ab" then "c" would otherwise give the same bytes
    // as "a" then "bc".
    value(std::uint64_t(t.size()));
    bytes.append(t);
  }
};
// Compares piece by piece along the stored key, so an unchanged text is recognised without
// building a new key.
struct SameKey {
  std::string_view bytes;
  bool same = true;
  void take(const void* data, std::size_t size) {
    // Once a piece differs, `same` stays false and nothing more is consumed. The size is checked
    // first, so the comparison does not read past the end of the key.
    same = same && bytes.size() >= size && std::memcmp(bytes.data(), data, size) == 0;
    if (same) bytes.remove_prefix(size);
  }
  template <class T>
  void value(const T& v) {
    take(&v, sizeof v);
  }
  void text(std::string_view t) {
    value(std::uint64_t(t.size()));
    take(t.data(), t.size());
  }
  // Leftover bytes mean that the old layout had more in it, such as a span since removed.
  bool matches() const { return same && bytes.empty(); }
};

}  // namespace

// Lays out again only texts whose key has changed. Without a font it does nothing, and texts that
// have waited are laid out in the first call that finds one.
void layout_texts(World& world, float scale_factor) {
  auto* texts = world.get_resource<TextSystem>();
  auto* storage = world.find_storage<Text2d>();
  if (!texts || !texts->font || !storage) return;
  const auto* children = world.find_storage<Children>();
  const auto* spans = world.find_storage<TextSpan>();
  const auto* laid = world.find_storage<TextGlyphs>();
  std::vector<TextSection> sections;
  std::string bytes;  // reused: keys are checked every frame for every text
  auto span_children = [&](Entity e) {
    const Children* kids = in(children, e);
    return kids ? kids->list() : std::span<const Entity>();
  };
  // Laying out inserts TextGlyphs and TextLayoutInfo only: the Text2d storage stays as it is.
  for (std::size_t i = 0; i < storage->size(); ++i) {
    const Entity e = storage->entities()[i];
    const Text2d& text = storage->at(std::uint32_t(i));
    // Serves both Key and SameKey, so writing and comparing go through the same fields in the same
    // order. Whatever newly affects a layout has to be added here, or old glyphs stay in use.
    auto key_of = [&](auto& key) {
      key.text(text.text);
      key.value(text.font_size);
      for (Entity child : span_children(e))
        if (const TextSpan* span = in(spans, child)) {
          key.text(span->text);
          key.value(span->font_size);
        }
      key.value(std::uint8_t(text.justify));
      // A missing wrap width is written as -1, so that setting or removing one changes the key.
      key.value(text.wrap_width ? *text.wrap_width : -1.0f);
      key.value(scale_factor);
    };
    if (const TextGlyphs* cached = in(laid, e)) {
      SameKey same{cached->key};
      key_of(same);
      if (same.matches()) continue;
    }
    bytes.clear();
    Key key{bytes};
    key_of(key);
    sections.clear();
    // Section 0 is the text itself, and its spans follow in child order. add_text lists its
    // colours in the same order and finds them by section number, so the two must stay in step.
    sections.push_back({text.text, text.font_size, text.color});
    for (Entity child : span_children(e))
      if (const TextSpan* span = in(spans, child)) sections.push_back({span->text, span->font_size, span->color});
    TextGlyphs glyphs{bytes, texts->font->layout(sections, text.justify, text.wrap_width, *texts->atlas, scale_factor)};
    // The size in physical pixels: a block 50 wide at a scale factor of 2 gives 100. It is read
    // here because the next line moves the glyphs away.
    TextLayoutInfo info{glyphs.block.size * scale_factor, scale_factor};
    world.insert(e, std::move(glyphs));
    write_if_different(world, e, info);
    laid = world.find_storage<TextGlyphs>();  // made by the first layout
  }
}

// Sorts a copy of the storage's list. Equal orders fall back on the entity index, so such cameras
// do not trade places from frame to frame.
std::vector<Entity> cameras_in_order(World& world) {
  std::vector<Entity> out;
  auto* storage = world.find_storage<Camera2d>();
  if (!storage) return out;
  out = storage->entities();
  std::sort(out.begin(), out.end(), [&](Entity a, Entity b) {
    int oa = world.get<Camera2d>(a)->order;
    int ob = world.get<Camera2d>(b)->order;
    return oa != ob ? oa < ob : a.index < b.index;
  });
  return out;
}

namespace {

// Appends one quad, or none when the picture or its cell is not available. A sprite without an
// image becomes a plain rectangle in its colour, 1 × 1 unless custom_size is set.
void add_sprite(World& world, const Sprite& sprite, const GlobalTransform& at, std::vector<Quad>& out) {
  const Image* image = nullptr;
  if (sprite.image) {
    const auto* assets = world.get_resource<Assets>();
    image = assets ? assets->image(*sprite.image) : nullptr;
    if (!image || image->width <= 0 || image->height <= 0) return;  // not loaded: nothing to show
  }
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // texture space, v from the top
  Vec2 size{1, 1};
  if (image) size = {float(image->width), float(image->height)};
  if (image && sprite.atlas) {
    auto* layouts = world.get_resource<AtlasLayouts>();
    const AtlasLayout* layout = layouts ? layouts->get(sprite.atlas->layout) : nullptr;
    // Zero columns would make the division below fail.
    if (!layout || layout->columns == 0) return;
    // A cell beyond the grid, or beyond a picture smaller than its grid, draws nothing.
    const std::uint32_t index = sprite.atlas->index;
    const std::uint64_t column = index % layout->columns, line = index / layout->columns;
    if (line >= layout->rows || float(column + 1) * layout->cell.x > float(image->width) ||
        float(line + 1) * layout->cell.y > float(image->height)) {
      // A bad cell comes by again in each extraction, so first_miss decides whether to warn.
      if (layouts->first_miss(sprite.atlas->layout))
        spdlog::warn("sprite cell {} lies outside its sheet ({} x {} cells of {} x {} px over a {} x {} px picture); "
                     "such cells draw nothing",
                     index, layout->columns, layout->rows, layout->cell.x, layout->cell.y, image->width,
                     image->height);
      return;
    }
    float col = float(column);
    float row = float(line);
    // With cells 32 wide in a picture 256 wide, column 2 covers u from 64 / 256 = 0.25 to 96 / 256
    // = 0.375.
    u0 = col * layout->cell.x / float(image->width);
    u1 = (col + 1) * layout->cell.x / float(image->width);
    v0 = row * layout->cell.y / float(image->height);
    v1 = (row + 1) * layout->cell.y / float(image->height);
    size = layout->cell;
  }
  // Changes only the size of the quad; the texture coordinates stay, so the picture is stretched.
  if (sprite.custom_size) size = *sprite.custom_size;
  // Flipping swaps texture coordinates only, so the quad and its anchor stay in place.
  if (sprite.flip_x) std::swap(u0, u1);
  if (sprite.flip_y) std::swap(v0, v1);
  // The anchor is a fraction of the size, measured from the centre: with y = -0.5 and a height of
  // 32, cy is 16 and the quad reaches from 0 to 32 above the position.
  float cx = -sprite.anchor.x * size.x;
  float cy = -sprite.anchor.y * size.y;
  // Two opposite corners are enough, since the quad's sides stay parallel to the axes.
  Vec3 lo = at.apply({cx - size.x / 2, cy - size.y / 2, 0});
  Vec3 hi = at.apply({cx + size.x / 2, cy + size.y / 2, 0});
  Quad q = Quad::rect(lo.x, lo.y, hi.x, hi.y);
  // The bottom corners take the bottom of the picture (larger v).
  q.u0 = u0;
  q.v0 = v1;
  q.u1 = u1;
  q.v1 = v0;
  q.color = sprite.color;
  q.z = at.translation.z;
  q.texture = image ? image_texture_key(sprite.image->id) : white_texture_key;
  out.push_back(q);
}

// Places an already laid-out block around its anchor. Colours are read afresh from the components,
// so a change of colour shows without a new layout.
void add_text(World& world, Entity e, const Text2d& text, const TextGlyphs& glyphs, const GlobalTransform& at,
              std::vector<Quad>& out) {
  // The colour of each section now: the text's own, then its spans' in child order.
  thread_local std::vector<Color> colours;
  colours.clear();
  colours.push_back(text.color);
  for (Entity child : world.children(e))
    if (const TextSpan* span = world.get<TextSpan>(child)) colours.push_back(span->color);
  Vec2 size = glyphs.block.size;
  float left = -size.x / 2 - text.anchor.x * size.x;
  float top = size.y / 2 - text.anchor.y * size.y;
  auto emit = [&](Vec2 offset, const Color* colour) {
    for (const LaidGlyph& g : glyphs.block.glyphs) {
      // Glyph positions run down from the top of the block while world y runs up, so the lower
      // edge is top - g.y - g.height.
      Vec3 lo = at.apply({left + g.x + offset.x, top - g.y - g.height + offset.y, 0});
      Vec3 hi = at.apply({left + g.x + g.width + offset.x, top - g.y + offset.y, 0});
      Quad q = Quad::rect(lo.x, lo.y, hi.x, hi.y);
      q.u0 = g.u0;
      q.v0 = g.v1;
      q.u1 = g.u1;
      q.v1 = g.v0;
      // The shadow has one colour for everything. Other glyphs take their section's present
      // colour, or the one from the layout if that section no longer exists.
      q.color = colour ? *colour : g.section < colours.size() ? colours[g.section] : g.color;
      q.z = at.translation.z;
      q.texture = glyph_texture_key;
      out.push_back(q);
    }
  };
  // Both passes have the same z, and the depth order keeps the given order among equals, so the
  // shadow must be emitted first to lie behind.
  if (text.shadow) emit(text.shadow->offset, &text.shadow->color);
  emit({0, 0}, nullptr);
}

// Makes a line into a quad turned along it. From (0, 0) to (10, 0) with thickness 2, the corners
// are (-1, -1), (11, -1), (11, 1) and (-1, 1).
void add_line(Vec2 a, Vec2 b, float thickness, Color colour, std::vector<Quad>& out) {
  float dx = b.x - a.x;
  float dy = b.y - a.y;
  float len = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction, and the divisions below would be by zero.
  if (len <= 0) return;
  // Extend by half the thickness at both ends so that corners close.
  float ux = dx / len * thickness / 2;
  float uy = dy / len * thickness / 2;
  // The direction turned by a quarter, half the thickness long.
  Vec2 n{-uy, ux};
  Vec2 s{a.x - ux, a.y - uy};
  Vec2 e{b.x + ux, b.y + uy};
  Quad q;
  q.corners[0] = s - n;
  q.corners[1] = e - n;
  q.corners[2] = e + n;
  q.corners[3] = s + n;
  q.color = colour;
  // The highest finite depth, so lines are drawn after the sprites and texts.
  q.z = FLT_MAX;
  q.texture = white_texture_key;
  out.push_back(q);
}

}  // namespace

// Appends to `out` without clearing it. Quads outside the view are not left out; the view only
// decides how thick gizmo lines are. At equal depth the order of the steps counts: texts cover
// sprites, and what the extractors add covers both.
void extract_view(World& world, Entity camera_entity, const CameraView& view, std::vector<Quad>& out) {
  const Camera2d* camera = world.get<Camera2d>(camera_entity);
  if (!camera) return;
  RenderLayers layers = camera->layers;
  // The storages once for the pass: it visits every sprite and text.
  const auto* globals = world.find_storage<GlobalTransform>();
  const auto* inherited = world.find_storage<InheritedVisibility>();
  const auto* layer_sets = world.find_storage<RenderLayers>();
  const auto* laid = world.find_storage<TextGlyphs>();
  // An entity without InheritedVisibility counts as visible, and one without RenderLayers is on
  // the default layers.
  auto drawn = [&](Entity e) {
    const InheritedVisibility* vis = in(inherited, e);
    if (vis && !vis->visible) return false;
    const RenderLayers* on = in(layer_sets, e);
    return (on ? *on : RenderLayers{}).intersects(layers);
  };
  if (auto* sprites = world.find_storage<Sprite>())
    for (std::uint32_t i = 0; i < sprites->size(); ++i) {
      const Entity e = sprites->entities()[i];
      const GlobalTransform* at = in(globals, e);
      if (at && drawn(e)) add_sprite(world, sprites->at(i), *at, out);
    }
  if (auto* texts = world.find_storage<Text2d>())
    for (std::uint32_t i = 0; i < texts->size(); ++i) {
      const Entity e = texts->entities()[i];
      const GlobalTransform* at = in(globals, e);
      const TextGlyphs* glyphs = in(laid, e);
      if (at && glyphs && drawn(e)) add_text(world, e, texts->at(i), *glyphs, *at, out);
    }
  if (const auto* extractors = world.get_resource<ViewExtractors>())
    for (auto extract : extractors->list) extract(world, layers, out);
  const Gizmos* gizmos = world.get_resource<Gizmos>();
  // Gizmos appear only for cameras that see the default layers. The width must be positive because
  // the next step divides by it.
  if (!gizmos || !layers.intersects(RenderLayers{}) || view.viewport_size.x <= 0) return;
  // One logical pixel wide.
  float t = (view.right - view.left) / view.viewport_size.x;
  for (const Gizmos::Shape& s : gizmos->shapes()) {
    if (s.kind == Gizmos::Shape::Kind::Rect) {
      float x0 = s.center.x - s.size.x / 2, x1 = s.center.x + s.size.x / 2;
      float y0 = s.center.y - s.size.y / 2, y1 = s.center.y + s.size.y / 2;
      // Four edges just inside the rectangle that do not overlap, so a translucent outline
      // blends once everywhere and a tile's outline covers exactly its border pixels.
      const float edges[4][4] = {{x0, y0, x1, y0 + t},
                                 {x0, y1 - t, x1, y1},
                                 {x0, y0 + t, x0 + t, y1 - t},
                                 {x1 - t, y0 + t, x1, y1 - t}};
      for (const auto& r : edges) {
        // A rectangle no taller than two lines has no room for its side edges between the top and
        // bottom ones.
        if (r[2] <= r[0] || r[3] <= r[1]) continue;
        Quad q = Quad::rect(r[0], r[1], r[2], r[3]);
        q.color = s.color;
        q.z = FLT_MAX;
        q.texture = white_texture_key;
        out.push_back(q);
      }
    } else {
      // A circle is drawn as 32 straight pieces, with size.x as its radius. add_line lengthens
      // each piece by half the thickness at both ends, which closes the joints.
      constexpr int segments = 32;
      float r = s.size.x;
      for (int i = 0; i < segments; ++i) {
        float a0 = float(2 * std::numbers::pi * i / segments);
        float a1 = float(2 * std::numbers::pi * (i + 1) / segments);
        add_line({s.center.x + r * std::cos(a0), s.center.y + r * std::sin(a0)},
                 {s.center.x + r * std::cos(a1), s.center.y + r * std::sin(a1)}, t, s.color, out);
      }
    }
  }
}

}  // namespace engine
