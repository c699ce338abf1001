#pragma once
// The engine: an entity-component-system world driven by an app with schedules.
//
//   engine::App app;                                    // headless until a window plugin is added
//   app.add_plugins(MyPlugin{});                        // any type with void build(engine::App&)
//   app.insert_resource(Session{}).add_message<Sound>();
//   app.add_systems(engine::Startup, setup);
//   app.add_systems(engine::Update,
//       engine::chain(receive, engine::system(move).run_if(engine::condition(playing) &&
//                                                           !engine::condition(typing))),
//       engine::system(play_sounds).after(receive));
//   app.update();                                       // one frame
//   app.run();                                          // frames until an engine::AppExit
//
// Systems are functions whose parameters name what they use (system.hpp): Res/ResMut/OptRes/
// OptResMut<T>, Query<...> (query.hpp), Commands&, MessageWriter<T>, MessageReader<T>,
// Local<T> and World&. All run on the calling thread in a fixed order: chains run in the given
// order, `after` orders across groups, anything else keeps the order of adding. Run conditions
// are bool systems combined with &&, || and ! (left to right, short-circuit). A system that can
// fail returns an Outcome, ok() or fail(text); the engine logs the failure as a warning.
//
// Commands (commands.hpp) take effect in queue order right after their system; a spawn's id is
// valid at once. Messages live for the frame they were written in and the next, so every reader
// sees each message exactly once, whether it runs before or after the writer. Added/Changed
// compare against the tick of the querying system's previous run.
//
// Frame order: the Time resource advances; on the first frame Startup runs; then PreUpdate
// (input collection), Update, PostUpdate, GuiPass and Render; last the message buffers turn
// over. A window plugin replaces the runner with App::set_runner and calls update() and
// exit_requested() once per frame; the windowed runner keeps frames one display refresh period
// apart when the buffer swap does not wait for the display (pacing.hpp). An App without such a
// plugin is headless.
//
// GUI windows (gui.hpp) draw through the safe widgets of gui_widgets.hpp: outside texts are never
// formats or ids, text edits keep byte and character caps, and with GuiSettings.record on every
// widget notes what it drew, for tests to read and click by label.
//
// Files are saved whole through files.hpp: written beside the target and renamed over it, so a
// crash or a full disk leaves the earlier file, never a part of the new one.

#include "engine/app.hpp"
#include "engine/commands.hpp"
#include "engine/query.hpp"
#include "engine/schedule.hpp"
#include "engine/system.hpp"
#include "engine/time.hpp"
#include "engine/world.hpp"
