// The world view's upkeep and targeting systems: labels, bars, floating texts, spell animations,
// the target marker and targeting by click (a unit apart: each registered system is a template
// instantiation of its own).
#include "client/assembly.hpp"
#include "client/session/session.hpp"
#include "client/world/characters.hpp"
#include "client/world/combat.hpp"
#include "client/world/spell_animations.hpp"
#include "client/world/target.hpp"
#include "engine/app.hpp"
#include "engine/gui.hpp"

namespace client::assembly {

void add_world_feedback_systems(engine::App& app) {
  app.add_systems(engine::Update, combat::update_health_bars, combat::update_cast_bars, combat::float_texts,
                  characters::recolour_names, characters::retag_names, characters::relabel_statuses,
                  spell_animations::advance);
  app.add_systems(engine::Update,
                  engine::system(target::click_to_target)
                      .run_if(engine::condition(session::playing) && !engine::condition(engine::gui::wants_pointer_input)),
                  target::draw_marker);
}

}  // namespace client::assembly
