/*
 * Builds, instantiates and evaluates run condition trees. Joining shares the operands' nodes,
 * while instantiating makes a new system at each leaf, so instances keep separate state. A helper
 * here also throws when a required resource is absent.
 */
#include "engine/system.hpp"

namespace engine {

void missing_parameter_resource(const std::string& system, const std::type_info& type) {
  throw std::logic_error("system " + system + " needs the missing resource " + type_name(type));
}

bool Condition::Instance::evaluate(World& world) {
  switch (Kind(kind)) {
    case Kind::Leaf:
      return system->run(world);
    // A right side that is skipped does not run, so its last-run tick and message cursors stay
    // put.
    case Kind::And:
      return a->evaluate(world) && b->evaluate(world);
    case Kind::Or:
      return a->evaluate(world) || b->evaluate(world);
    case Kind::Not:
      return !a->evaluate(world);
  }
  return false;
}

Condition Condition::join(Kind kind, const Condition& a, const Condition& b) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->a = a.node_;
  node->b = b.node_;
  Condition out;
  out.node_ = std::move(node);
  return out;
}

std::unique_ptr<Condition::Instance> Condition::instantiate(World& world) const {
  return instantiate(*node_, world);
}

std::unique_ptr<Condition::Instance> Condition::instantiate(const Node& node, World& world) {
  auto out = std::make_unique<Instance>();
  out->kind = int(node.kind);
  if (node.kind == Kind::Leaf) {
    out->system = node.make(world);
  } else {
    out->a = instantiate(*node.a, world);
    // A Not node holds its operand in both slots; one instance is enough.
    if (node.kind != Kind::Not) out->b = instantiate(*node.b, world);
  }
  return out;
}

}  // namespace engine
