#pragma once
// The client's assembly: from the installation and the server to the engine application with
// the client's resources and systems, ready for its frames.
//
//   auto app = client::assembly::assemble(client::assembly::read_inputs(argc, argv),
//                                         client::assembly::Display::Window);
//   if (!app) return fail(app.error());   // the start-up failure's text
//   (*app)->run();                        // or (*app)->update() frame by frame
//
// Dropping the application ends the connection; its network thread then finishes on its own.
// An updater thread (only with an updates address and a built-in release key) owns what it
// touches and ends when its look for a release does.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "codec/result.hpp"

namespace engine {
class App;
class SystemConfigs;
}

namespace client::assembly {

// What start-up reads from outside the program: the real program's come from read_inputs,
// a test gives its own.
struct Inputs {
  std::optional<std::filesystem::path> program;          // the running program, beside its installation
  std::optional<std::string> server;                     // the first command-line argument
  std::optional<std::string> cert;                       // TALVERI_CERT
  std::optional<std::string> updates;                    // TALVERI_UPDATES
  std::optional<std::filesystem::path> settings_folder;  // keys::settings_folder: the player's files
  std::optional<std::filesystem::path> cache_root;       // map_cache::cache_root: maps, logins, downloads
  std::int32_t utc_offset = 0;                           // seconds east of UTC now
};

// The running program's inputs: its path, argv[1], the environment and the local time.
Inputs read_inputs(int argc, char** argv);

enum class Display : std::uint8_t {
  Window,    // the primary window; one that cannot open is a start-up failure
  Headless,  // no window or GPU: a test's deliberate choice
};

// The start-up systems (sheets, cameras, the saved login's log line) and the per-frame systems
// of the session, the key bindings, the updater and the display mode. Part of `assemble`.
void add_session_systems(engine::App& app);

// The world view's per-frame systems: the chain of the network batch, then (only while playing
// and while the GUI leaves the keyboard alone) walking, attacking and the interaction keys, the
// figures' animation and the camera following my figure; after the network batch the sounds,
// the music and the speech bubbles; the figures' frames after their animation; the view's size,
// the label, bar, floating-text, bubble and spell-animation upkeep and the target marker;
// targeting by click only while playing and while the GUI leaves the pointer alone. Part of
// `assemble`; tests add it to their own app.
void add_world_systems(engine::App& app);
// Its second half, compiled apart: the label, bar, floating-text and spell-animation upkeep, the
// target marker and targeting by click.
void add_world_feedback_systems(engine::App& app);

// The game's GUI pass, one chain: the theme, the layout keeper, the panel toggles and the
// panels. Part of `assemble`; tests add it to their own app.
engine::SystemConfigs gui_chain();

// The assembled application, or the text of the start-up failure.
codec::Result<std::unique_ptr<engine::App>, std::string> assemble(const Inputs& inputs, Display display);

}  // namespace client::assembly
