#pragma once
// Speech bubbles over monsters: the lines the server makes them say, shown for 4 s.

#include "client/world/characters.hpp"
#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/sprite.hpp"
#include "engine/system.hpp"
#include "engine/text2d.hpp"
#include "engine/time.hpp"

namespace client::session {
class Session;
}

namespace client::bubbles {

// A bubble, the child of the figure that speaks; `expires` is the frame clock's elapsed seconds
// at which it goes.
struct Bubble {
  float expires = 0;
};
// The bubble's text child.
struct BubbleText {};

// Takes the session's queue of lines: each replaces the bubble of its monster (a line for a
// monster not on my map is dropped; of several lines for one monster in one frame the last shows).
void show_bubbles(engine::Commands& commands, engine::ResMut<session::Session> session,
                  engine::Res<engine::Time> time,
                  engine::Query<engine::Opt<const characters::Large>, engine::Opt<const engine::Children>,
                                engine::With<characters::Character>> figures,
                  engine::Query<engine::Entity, engine::With<Bubble>> bubbles);
// Sizes each bubble to its laid-out text with a margin of 6.
void fit_bubbles(engine::Query<const engine::Parent, const engine::TextLayoutInfo, engine::With<BubbleText>,
                               engine::Changed<engine::TextLayoutInfo>> texts,
                 engine::Query<engine::Sprite, engine::With<Bubble>> bubbles);
// Removes the bubbles whose time is up.
void expire_bubbles(engine::Res<engine::Time> time, engine::Commands& commands,
                    engine::Query<engine::Entity, const Bubble> bubbles);

}  // namespace client::bubbles
