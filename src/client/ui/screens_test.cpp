// The title, the log-in and make-account form, the footer and the update prompt on the headless
// fixture.

#include "client/ui/screens.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/session/session.hpp"
#include "client/shell/updater.hpp"
#include "client/ui/ui.hpp"
#include "client/ui/screens_testing.hpp"
#include "client/ui/ui_testing.hpp"
#include "protocol/frame.hpp"

namespace client::screens {
namespace {

using namespace client::screens::testing;
using account::AccountState;
using engine::Key;
using engine::gui::Shown;
using protocol::ClientMsg;
using ui::testing::Screen;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each case sets one state on a fresh Screen and expects exactly one of the two windows, account
// or updating, under the right title. The game's title must stand above both.
TEST(Screens, TheWindowIsTitledByTheStateAndTheUpdatePromptReplacesIt) {
  struct Case {
    const char* what;
    // Puts the state into the Screen before its first frame in the loop.
    std::function<void(Screen&)> set;
    const char* window;
    const char* title;
  };
  // Lambdas in the table hold this by reference, so it must outlive the loop that calls them.
  updater::Status::Downloading downloading{"1.4.0", 1, 2};
  const Case cases[] = {
      {"log in", [](Screen&) {}, kAccount, "Log in"},
      {"make an account", [](Screen& s) { account(s).making_account = true; }, kAccount, "Make an account"},
      {"saved log-in", [](Screen& s) { account(s).state = AccountState::SavedLogIn; }, kAccount, "Log in"},
      {"characters", [](Screen& s) { account(s).state = AccountState::ChooseCharacter; }, kAccount, "Your characters"},
      {"new character", [](Screen& s) { account(s).state = AccountState::NewCharacter; }, kAccount, "New character"},
      {"disconnected", [](Screen& s) { account(s).state = AccountState::Disconnected; }, kAccount, "Disconnected"},
      {"downloading", [&](Screen& s) { updater(s).status.kind = downloading; }, "updating", "Updating"},
      {"ready", [](Screen& s) { updater(s).status.kind = updater::Status::Ready{"1.4.0", {}, {}}; }, "updating",
       "Updating"},
      {"dismissed", [&](Screen& s) {
         // The download is still running here, so it is the dismissed flag alone that brings the
         // account window back.
         updater(s).status.kind = downloading;
         updater(s).dismissed = true;
       }, kAccount, "Log in"},
  };
  for (const Case& c : cases) {
    Screen s;
    c.set(s);
    s.frame(2);
    const Shown* w = s.shown().window(c.window);
    ASSERT_TRUE(w) << c.what;
    EXPECT_EQ(w->text, c.title) << c.what;
    EXPECT_EQ(w->colour, ui::kTitle) << c.what;
    // Whichever window the case does not expect must be absent. The string_view makes this a
    // comparison of the characters; two plain pointers would compare addresses.
    EXPECT_EQ(s.shown().window(std::string_view(c.window) == kAccount ? "updating" : kAccount), nullptr) << c.what;
    const Shown* title = s.shown().find(Shown::Kind::Text, "Brymoral", "title");
    ASSERT_TRUE(title) << c.what;
    EXPECT_EQ(title->colour, ui::kTitle) << c.what;
  }
}

// Follows one form through sending, waiting and sending again. The test clears busy itself, in
// place of the server's answer.
TEST(Screens, EnterOrTheButtonSubmitsTheLogInFormButNotWhileBusy) {
  Screen s;
  s.frame(2);
  // The spaces show the different treatment: the name is sent trimmed, the password exactly as
  // typed, since a space may be part of it.
  account(s).name = " Ann ";
  account(s).password = " pass word ";
  account(s).remember = true;
  s.tap(Key::Enter);
  auto sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* login = sent[0].get_if<ClientMsg::LogIn>();
  ASSERT_TRUE(login);
  EXPECT_EQ(login->login_name, "Ann");
  EXPECT_EQ(login->password, " pass word ");
  EXPECT_TRUE(login->remember);
  EXPECT_TRUE(account(s).busy);

  // Busy: neither Enter (the keypad's either) nor the disabled button sends.
  s.frame();
  EXPECT_FALSE(s.shown().button("Log in", kAccount)->enabled);
  s.tap(Key::KpEnter);
  // click() returns true for a disabled button that is drawn. The empty sent() after it shows that
  // nothing happened.
  EXPECT_TRUE(s.click("Log in", kAccount));
  EXPECT_THAT(s.sent(), IsEmpty());

  // The server's answer clears busy; the keypad's Enter, typed in the field, submits.
  account(s).busy = false;
  s.frame();
  // fill() taps End before typing, so the "!" lands behind the password kept from the first try
  // and gives " pass word !".
  fill(s, "password", "!");
  s.tap(Key::KpEnter);
  sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].get_if<ClientMsg::LogIn>()->password, " pass word !");
}

TEST(Screens, MakingAnAccountChecksThePasswordsAndTheSwitchShowsTheSecondField) {
  Screen s;
  s.frame(2);
  EXPECT_EQ(s.shown().field("password-again"), nullptr);
  // A leftover error, to see that switching between the two forms clears it. The same is done
  // below for the way back.
  account(s).error = "old";
  s.frame(2);
  ASSERT_TRUE(press(s, "Make a new account"));
  EXPECT_TRUE(account(s).making_account);
  EXPECT_FALSE(account(s).error);
  s.frame();
  ASSERT_TRUE(s.shown().field("password-again"));
  EXPECT_TRUE(s.shown().has_text("Password again", kAccount));
  for (const char* id : {"name", "password", "password-again"}) {
    const Shown* f = s.shown().field(id);
    EXPECT_GE(f->max.x - f->min.x, 150) << id << ": wide enough to click and read";
  }

  fill(s, "name", " Ann ");
  fill(s, "password", "secret");
  // Differs from the first password in the case of one letter, so the comparison must be exact.
  fill(s, "password-again", "secreT");
  ASSERT_TRUE(press(s, "Make account"));
  // The refused try sends nothing. The next press works without the test clearing busy, so the
  // refusal must leave the form usable.
  EXPECT_THAT(s.sent(), IsEmpty());
  const Shown* error = text(s, "The two passwords are different.");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->colour, kRed);
  // The fields hide what is typed.
  EXPECT_EQ(s.shown().field("password")->text, "");

  // Set directly because fill() adds to what the field holds and would make "secreTsecret".
  account(s).password_again = "secret";
  ASSERT_TRUE(press(s, "Make account"));
  const auto sent = s.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto* make = sent[0].get_if<ClientMsg::MakeAccount>();
  ASSERT_TRUE(make);
  EXPECT_EQ(make->login_name, "Ann");
  EXPECT_EQ(make->password, "secret");

  account(s).busy = false;
  account(s).error = "old";
  s.frame(2);
  ASSERT_TRUE(press(s, "I already have an account"));
  EXPECT_FALSE(account(s).making_account);
  EXPECT_FALSE(account(s).error);
  s.frame();
  EXPECT_EQ(s.shown().field("password-again"), nullptr);
}

TEST(Screens, SavedLogInDisconnectedAndTheFooter) {
  Screen s;
  account(s).name = "Ann";
  at(s, AccountState::SavedLogIn);
  EXPECT_TRUE(text(s, "Logging in as Ann…"));

  account(s).error = "Disconnected: gone";
  // A failed update does not open the updating window as Downloading and Ready do. It becomes a
  // grey line at the foot of the account window, below the red error.
  updater(s).status.kind = updater::Status::Failed{"no network"};
  at(s, AccountState::Disconnected);
  const auto texts = s.shown().texts(kAccount);
  EXPECT_THAT(texts, ElementsAre("Disconnected: gone", "Couldn't update: no network"));
  EXPECT_EQ(text(s, "Disconnected: gone")->colour, kRed);
  EXPECT_EQ(text(s, "Couldn't update: no network")->colour, kGrey);
  ASSERT_TRUE(s.click("Connect again", kAccount));
  EXPECT_TRUE(account(s).reconnect_requested);

  ASSERT_TRUE(s.click("Settings…", kAccount));
  // The link just sets this flag in the session. The window itself is looked for after another
  // frame.
  EXPECT_TRUE(s.session().settings_open);
  s.frame();
  EXPECT_TRUE(s.shown().window("settings"));
  // The settings window, centred too, covers the link: its close button closes it.
  const Shown* settings = s.shown().window("settings");
  // Ten pixels in from the top right corner, where the close button is.
  s.click(ImVec2{settings->max.x - 10, settings->min.y + 10});
  EXPECT_FALSE(s.session().settings_open);
}

// The first loop checks the progress bar. The three Screens after it each take one way out of the
// prompt: skipping the download, putting off the installation, and restarting.
TEST(Screens, TheUpdatePrompt) {
  using updater::Status;
  struct Case {
    const char* what;
    Status::Downloading downloading;
    const char* overlay;
    float fraction;
  };
  // The fraction is the bytes received over the total, with a total of 0 taken as 1 to avoid
  // dividing by zero: 1500000 / 3000000 = 0.5, 0 / 1 = 0 and 1 / 1 = 1. The text counts 1000000
  // bytes as a MB, so a single byte reads 0.0.
  const Case cases[] = {
      {"half", {"1.4.0", 1500000, 3000000}, "1.5 of 3.0 MB", 0.5f},
      {"no total", {"1.4.0", 0, 0}, "0.0 of 0.0 MB", 0.0f},
      {"a total of 0 counts as 1", {"1.4.0", 1, 0}, "0.0 of 0.0 MB", 1.0f},
  };
  for (const Case& c : cases) {
    Screen s;
    updater(s).status.kind = c.downloading;
    s.frame(2);
    EXPECT_TRUE(s.shown().has_text("Updating Brymoral to 1.4.0…", "updating")) << c.what;
    const Shown* bar = s.shown().find(Shown::Kind::Bar, c.overlay, "updating");
    ASSERT_TRUE(bar) << c.what;
    EXPECT_FLOAT_EQ(bar->fraction, c.fraction) << c.what;
  }

  // Skipped for good: the finished download does not bring it back.
  Screen s;
  updater(s).status.kind = cases[0].downloading;
  s.frame(2);
  ASSERT_TRUE(s.click("Skip for now", "updating"));
  EXPECT_TRUE(updater(s).dismissed);
  // Only the status changes. The dismissed flag from the click stays set and keeps the prompt
  // away.
  updater(s).status.kind = Status::Ready{"1.4.0", {}, {}};
  s.frame();
  EXPECT_FALSE(s.shown().window("updating"));
  EXPECT_TRUE(s.shown().window(kAccount));

  // Ready without a valid target: the reason in red, no restart; "Later" hides it.
  Screen r;
  updater(r).status.kind = Status::Ready{"1.4.0", {}, {}};
  // The target holds either a place to install to or the reason there is none; here it is the
  // reason, which the prompt shows as it stands.
  updater(r).target = codec::fail(std::string("read-only folder"));
  r.frame(2);
  EXPECT_TRUE(r.shown().has_text("Brymoral 1.4.0 is ready to install.", "updating"));
  EXPECT_EQ(r.shown().find(Shown::Kind::Text, "read-only folder", "updating")->colour, kRed);
  EXPECT_FALSE(r.shown().button("Restart now", "updating")->enabled);
  EXPECT_TRUE(r.click("Restart now", "updating")) << "drawn, disabled";
  // The click above did find the button, so the unset flag shows that a disabled button has no
  // effect.
  EXPECT_FALSE(updater(r).restart);
  ASSERT_TRUE(r.click("Later", "updating"));
  EXPECT_TRUE(updater(r).dismissed);
  r.frame();
  EXPECT_TRUE(r.shown().window(kAccount));

  // With a target, the restart is asked for.
  Screen t;
  updater(t).status.kind = Status::Ready{"1.4.0", {}, {}};
  updater(t).target = updater::Target{"/opt/b", "/opt/b/client"};
  t.frame(2);
  EXPECT_FALSE(t.shown().has_text("read-only folder", "updating"));
  ASSERT_TRUE(t.click("Restart now", "updating"));
  // The button just raises a flag, so the test can go on running. Dismissed stays false:
  // restarting and putting off are kept apart.
  EXPECT_TRUE(updater(t).restart);
  EXPECT_FALSE(updater(t).dismissed);
}

}  // namespace
}  // namespace client::screens
