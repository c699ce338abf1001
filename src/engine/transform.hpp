#pragma once
// Placement of 2-D entities: a local transform, the global one that the hierarchy gives, and
// visibility that children inherit.

#include "engine/math.hpp"

namespace engine {

// Translation (z orders drawing: larger is drawn later, on top) and scale, relative to the parent.
struct Transform {
  Vec3 translation;
  Vec3 scale = Vec3::splat(1);

  static Transform from_xyz(float x, float y, float z) { return {{x, y, z}, Vec3::splat(1)}; }
  Transform with_scale(Vec3 s) const { return {translation, s}; }
  bool operator==(const Transform&) const = default;
};

// The transform in world space, written by the engine after the update stage.
struct GlobalTransform {
  Vec3 translation;
  Vec3 scale = Vec3::splat(1);

  // A child's global transform: the child's translation scaled by this one, then offset.
  GlobalTransform then(const Transform& local) const {
    return {translation + scale * local.translation, scale * local.scale};
  }
  Vec3 apply(Vec3 local) const { return translation + scale * local; }
  bool operator==(const GlobalTransform&) const = default;
};

// Inherited follows the parent (shown at the root); Hidden hides the entity and its subtree;
// Visible shows it even under a hidden parent.
enum class Visibility : unsigned char { Inherited, Hidden, Visible };

// Whether the entity is drawn this frame, worked out from the hierarchy after the update stage.
struct InheritedVisibility {
  bool visible = true;
  bool operator==(const InheritedVisibility&) const = default;
};

// The render layers an entity is on, a bit per layer; entities without one are on layer 0.
struct RenderLayers {
  unsigned mask = 1;
  static constexpr RenderLayers layer(unsigned n) { return {1u << n}; }
  bool intersects(RenderLayers other) const { return (mask & other.mask) != 0; }
  bool operator==(const RenderLayers&) const = default;
};

}  // namespace engine
