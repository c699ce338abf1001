// The world view's systems and their schedule (a unit apart from the assembly: each registered
// system is a template instantiation of its own).
#include "client/assembly.hpp"
#include "client/session/session.hpp"
#include "client/world/audio.hpp"
#include "client/world/bubbles.hpp"
#include "client/world/camera.hpp"
#include "client/world/characters.hpp"
#include "client/world/combat.hpp"
#include "client/world/ground.hpp"
#include "editor_plugin/tools.hpp"
#include "engine/app.hpp"
#include "engine/gui.hpp"

namespace client::assembly {

void add_world_systems(engine::App& app) {
  auto in_world = [] {
    return engine::condition(session::playing) && !engine::condition(engine::gui::wants_keyboard_input);
  };
  // The map editor's chords (Ctrl+Z, Alt-click …) are the editor's: with Ctrl the attack key by
  // default, no attack or interaction goes out while one is held. Walking needs no such rule.
  auto keys_free = [&] { return in_world() && !engine::condition(editor_plugin::tools::making_chord); };
  app.add_systems(engine::Update,
                  engine::chain(session::receive_network, engine::system(characters::move_input).run_if(in_world()),
                                engine::system(combat::attack_input).run_if(keys_free()),
                                engine::system(ground::interact_input).run_if(keys_free()), characters::animate,
                                camera::follow));
  app.add_systems(engine::Update, engine::system(audio::play_sounds).after(session::receive_network),
                  engine::system(audio::play_music).after(session::receive_network));
  app.add_systems(engine::Update, camera::place_view);
  app.add_systems(engine::Update, engine::system(bubbles::show_bubbles).after(session::receive_network),
                  bubbles::fit_bubbles, bubbles::expire_bubbles);
  app.add_systems(engine::Update, engine::system(characters::show_frames).after(characters::animate));
  add_world_feedback_systems(app);
}

}  // namespace client::assembly
