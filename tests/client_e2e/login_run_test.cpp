// The log-in run end to end: the real client assembled in-process in a real window, against the
// scripted game server on loopback, driven through SDL events aimed at what its windows show.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <array>
#include <filesystem>
#include <future>
#include <string>

#include "client/session/session.hpp"
#include "client/shell/log_capture_testing.hpp"
#include "client/ui/chat.hpp"
#include "client_run.hpp"
#include "driver.hpp"
#include "engine/window_plugin.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client::account::AccountState;
using engine::gui::Shown;
using protocol::ClientMsg;
using ::testing::HasSubstr;

// Takes one account through a single long test: made, given a character, played, cut off by the
// server, then logged in by a second client. The steps build on each other, as the second client
// relies on what the first left in the temporary folders and on the server, which the fixture
// keeps until TearDown. Input goes in through the driver, and results are read from the messages
// the server received, the last recorded GUI frame, the session and one screenshot.
class LogInRun : public e2e::ClientRun {
 protected:
  void SetUp() override { start("login-run"); }
};

TEST_F(LogInRun, ANewPlayerMakesAnAccountAndACharacterPlaysChatsAndLogsInAgainWithTheRememberedLogin) {
  auto driver = assemble();
  ASSERT_TRUE(app_);

  // A new account, remembered, sent with Enter.
  ASSERT_TRUE(driver.click("Make a new account", "account"));
  ASSERT_TRUE(driver.click_field("name"));
  // The spaces around the name must be gone when the server gets it ("Ann"), while the space
  // inside the password must survive.
  driver.type(" Ann ");
  ASSERT_TRUE(driver.click_field("password"));
  driver.type("pass word");
  ASSERT_TRUE(driver.click_field("password-again"));
  driver.type("pass word");
  ASSERT_TRUE(driver.click("Remember me on this computer", "account"));
  driver.key(SDL_SCANCODE_RETURN);
  // This wait runs no frames, so the request has to leave the client during the two frames that
  // key() ran for Enter.
  ASSERT_TRUE(received([](const ClientMsg& m) {
    const auto* make = m.get_if<ClientMsg::MakeAccount>();
    return make && make->login_name == "Ann" && make->password == "pass word" && make->remember;
  }));
  ASSERT_TRUE(driver.until([&] {
    const Shown* w = driver.shown().window("account");
    return w && w->text == "New character";
  }));

  // A character of the one class with its first look.
  ASSERT_TRUE(driver.click_field("new-name"));
  driver.type("Hero");
  ASSERT_TRUE(driver.click("Make character", "account"));
  ASSERT_TRUE(driver.shows("Hero", "account"));
  EXPECT_EQ(driver.shown().window("account")->text, "Your characters");
  const std::int64_t id = session().account.characters.at(0).id;
  ASSERT_TRUE(driver.click("Play", "account"));
  ASSERT_TRUE(received([&](const ClientMsg& m) {
    const auto* play = m.get_if<ClientMsg::PlayCharacter>();
    return play && play->character == id;
  }));

  // The game screen in place of the account window.
  ASSERT_TRUE(driver.shows("Hero · level 1", "stats-panel"));
  // Reads the same recorded frame in which the stats text showed, so the account window must be
  // gone by then, not some frames later.
  EXPECT_FALSE(driver.shown().window("account"));
  EXPECT_TRUE(driver.shown().find(Shown::Kind::Bar, "HP 30 / 30", "stats-panel"));
  EXPECT_TRUE(driver.shown().window(client::chat::kPanelId));
  auto& shots = app_->world().resource<engine::Screenshots>();
  const fs::path shot = root_ / "game.png";
  shots.save(shot);
  // Existence is tested first because file_size throws for a missing file.
  ASSERT_TRUE(driver.until([&] { return fs::exists(shot) && fs::file_size(shot) > 0; }));
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.string().c_str(), &width, &height, &channels, 3);
  ASSERT_TRUE(pixels);
  const auto at = [&](int x, int y) {
    // Three bytes a pixel, as stbi_load was asked for 3 channels: (780, 250) at width 1108 starts
    // at byte (250 * 1108 + 780) * 3 = 833340.
    const unsigned char* p = pixels + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The points below are fixed window pixels and at() checks no bounds, so the width has to be
  // settled before they are read.
  ASSERT_EQ(width, 1108);
  EXPECT_EQ(at(780, 250), (std::array<int, 3>{28, 27, 25})) << "the stats panel";
  EXPECT_EQ(at(900, 10), (std::array<int, 3>{0, 0, 0})) << "the filler right of the stats panel";
  EXPECT_EQ(at(1000, 600), (std::array<int, 3>{0, 0, 0})) << "the chat panel";
  stbi_image_free(pixels);

  // A chat line.
  driver.key(SDL_SCANCODE_RETURN);
  driver.type("hello");
  driver.key(SDL_SCANCODE_RETURN);
  ASSERT_TRUE(received([](const ClientMsg& m) {
    const auto* chat = m.get_if<ClientMsg::Chat>();
    return chat && chat->text == "hello";
  }));

  // The server ends the connection: the reason in red.
  ASSERT_TRUE(server_->close(7, "closing for the test"));
  ASSERT_TRUE(driver.until([&] {
    const Shown* w = driver.shown().window("account");
    return w && w->text == "Disconnected";
  }));
  ASSERT_TRUE(session().account.error);
  // Looked up by the session's own error text, which ties what is drawn to what the session holds.
  const Shown* reason = driver.shown().find(Shown::Kind::Text, *session().account.error, "account");
  ASSERT_TRUE(reason);
  EXPECT_THAT(reason->text, HasSubstr("Disconnected: "));
  EXPECT_EQ(reason->colour, IM_COL32(255, 120, 110, 255));

  // A second run logs in with the remembered login; the answer waits until the screen shows.
  std::promise<void> seen;
  // Shared, because the answer function must be copyable and a plain future is not.
  auto seen_future = seen.get_future().share();
  server_->set_answer([seen_future](const ClientMsg& m) -> std::optional<std::vector<protocol::ServerMsg>> {
    // The time limit keeps the server from hanging when the test fails before set_value.
    if (m.is<ClientMsg::SavedLogIn>()) seen_future.wait_for(20s);
    return std::nullopt;
  });
  // Destroys the first App, to which `driver` still refers, so only `again` may be used from here
  // on.
  auto again = assemble();
  ASSERT_TRUE(again.shows("Logging in as Ann…", "account"));
  // Released only once the waiting text was seen; an earlier answer could replace that screen
  // before a frame recorded it.
  seen.set_value();
  ASSERT_TRUE(again.shows("Hero", "account"));
  EXPECT_EQ(again.shown().window("account")->text, "Your characters");
  server_->set_answer({});
}

}  // namespace
