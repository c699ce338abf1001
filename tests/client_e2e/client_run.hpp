#pragma once
// The fixture of the end-to-end runs: the real client assembled in-process in a real window,
// against the scripted game server on loopback, with the player's folders below a temporary root.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/assembly.hpp"
#include "client/session/network_testing.hpp"
#include "client/session/remember.hpp"
#include "client/session/session.hpp"
#include "client/shell/keys.hpp"
#include "client/shell/map_cache.hpp"
#include "driver.hpp"
#include "engine/app.hpp"
#include "game_server.hpp"

namespace e2e {

class ClientRun : public ::testing::Test {
 protected:
  // Makes the folders (`root_`/Brymoral/assets holds the run's assets) and starts the server,
  // whose characters get `role`. Skips the test without an X server.
  void start(const std::string& name, protocol::Role role = protocol::Role::Player) {
    using namespace std::chrono_literals;
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    root_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "Brymoral" / "assets");
    env_.set("TALVERI_SETTINGS", (root_ / "settings").c_str());
    env_.set("TALVERI_CACHE", (root_ / "cache").c_str());
    env_.set("SDL_AUDIODRIVER", "dummy");
    const std::string cert = (root_ / "server.der").string();
    game_server::Options options{cert, 0, 90s};
    options.role = role;
    auto started = game_server::GameServer::start(options);
    ASSERT_TRUE(started) << started.error().text();
    server_ = std::move(*started);
    // The player's folders come from the environment, as in the real program.
    inputs_.program = root_ / "Brymoral" / "client";
    inputs_.server = server_->address().ip + ":" + std::to_string(server_->address().port);
    inputs_.cert = cert;
    inputs_.settings_folder = client::keys::settings_folder();
    inputs_.cache_root = client::map_cache::cache_root();
  }
  // Puts the scripted world's tile sheet into the run's assets folder.
  void add_field_sheet() {
    std::filesystem::create_directories(root_ / "Brymoral" / "assets" / "tiles");
    std::filesystem::copy_file(FIELD_SHEET, root_ / "Brymoral" / "assets" / "tiles" / "field.png");
  }
  // A remembered login of `account` that the server accepts: the run skips the log-in form.
  void remember_login(const std::string& account, const std::vector<std::uint8_t>& token) {
    server_->remember(token, account);
    const auto folder = client::map_cache::server_folder({server_->address().ip, server_->address().port});
    ASSERT_TRUE(folder);
    client::remember::save(*folder / "login.txt", {account, token});
  }
  void TearDown() override {
    app_.reset();
    EXPECT_TRUE(client::testing::threads_ended());
    server_.reset();
    if (!root_.empty()) std::filesystem::remove_all(root_);
  }

  Driver assemble() {
    app_.reset();
    auto assembled = client::assembly::assemble(inputs_, client::assembly::Display::Window);
    EXPECT_TRUE(assembled) << assembled.error();
    app_ = std::move(*assembled);
    return Driver(*app_);
  }
  client::session::Session& session() { return app_->world().resource<client::session::Session>(); }
  bool received(const std::function<bool(const protocol::ClientMsg&)>& test) {
    using namespace std::chrono_literals;
    return server_->wait_for(test, 20s);
  }

  std::filesystem::path root_;
  client::testing::ScopedEnv env_;
  client::assembly::Inputs inputs_;
  std::unique_ptr<game_server::GameServer> server_;
  std::unique_ptr<engine::App> app_;
};

}  // namespace e2e
