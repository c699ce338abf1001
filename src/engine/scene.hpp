#pragma once
// The CPU side of drawing, shared by the windowed and the headless app: transform and
// visibility propagation, text layout, and the quads each camera draws.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/camera.hpp"
#include "engine/renderer.hpp"
#include "engine/text.hpp"
#include "engine/world.hpp"

namespace engine {

// The font and glyph atlas of all text entities (a resource).
struct TextSystem {
  std::shared_ptr<Font> font;  // null when the default font could not be loaded
  std::unique_ptr<GlyphAtlas> atlas = std::make_unique<GlyphAtlas>();
};

// A text entity's laid-out glyphs, kept by the engine.
struct TextGlyphs {
  std::string key;  // what the layout was made from
  TextBlock block;
};

// Texture keys in the quads of `extract_view`; the GPU side maps them to its textures.
inline constexpr std::uint32_t white_texture_key = 0;
inline constexpr std::uint32_t glyph_texture_key = 1;
inline constexpr std::uint32_t image_texture_key(std::uint32_t image_id) { return image_id + 2; }

// Further kinds of drawn things (tile maps) add the quads that a camera on `layers` draws,
// after the sprites and texts (a resource; each plugin appends its function once).
struct ViewExtractors {
  using Extract = void (*)(World& world, RenderLayers layers, std::vector<Quad>& out);
  std::vector<Extract> list;
};

// Writes every entity's GlobalTransform and InheritedVisibility from its ancestors' (only
// when they differ, so change detection sees real changes).
void propagate_transforms(World& world);

// Lays out every Text2d whose text, spans or scale factor changed; writes TextLayoutInfo.
void layout_texts(World& world, float scale_factor);

// The quads that `camera` draws: visible sprites and texts on its layers, and, for cameras on
// layer 0, the frame's gizmos above them.
void extract_view(World& world, Entity camera, const CameraView& view, std::vector<Quad>& out);

// The cameras in drawing order (by `order`, then by entity index).
std::vector<Entity> cameras_in_order(World& world);

}  // namespace engine
