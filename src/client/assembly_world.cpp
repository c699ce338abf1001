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
#include "engine/app.hpp"
#include "engine/gui.hpp"

namespace client::assembly {

void add_world_systems(engine::App& app) {
  // Builds a fresh condition for each of the three input systems: both parts must hold, so typing
  // into a GUI field while playing does not also walk or attack.
  auto in_world = [] {
    return engine::condition(session::playing) && !engine::condition(engine::gui::wants_keyboard_input);
  };
  // The chain fixes the order within a frame: input acts on the state the newest messages left,
  // and the camera follows last. `animate` and `follow` carry no condition here.
  app.add_systems(engine::Update,
                  engine::chain(session::receive_network, engine::system(characters::move_input).run_if(in_world()),
                                engine::system(combat::attack_input).run_if(in_world()),
                                engine::system(ground::interact_input).run_if(in_world()), characters::animate,
                                camera::follow));
  // Both wait for the frame's messages but have no order between themselves.
  app.add_systems(engine::Update, engine::system(audio::play_sounds).after(session::receive_network),
                  engine::system(audio::play_music).after(session::receive_network));
  app.add_systems(engine::Update, camera::place_view);
  app.add_systems(engine::Update, engine::system(bubbles::show_bubbles).after(session::receive_network),
                  bubbles::fit_bubbles, bubbles::expire_bubbles);
  // `animate` sits in the chain above, so this also runs after the network batch.
  app.add_systems(engine::Update, engine::system(characters::show_frames).after(characters::animate));
  add_world_feedback_systems(app);
}

}  // namespace client::assembly
