/*
 * Drives the client's Account by hand: the tests set its fields, call its submit and log_out
 * methods, feed server answers to apply, and check the resulting state and returned messages. No
 * connection is involved, so each test plays both the form and the server. The tests on
 * AccountFile add the remembered-login file, which Account::start reads and later answers write,
 * keep or delete. What an answer does depends on the state the account is in when it arrives, so
 * the tests set that state before calling apply.
 */
#include "client/session/account.hpp"
#include "client/shell/folder_testing.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "client/shell/log_capture_testing.hpp"
#include "client/session/remember.hpp"

namespace fs = std::filesystem;
using client::account::Account;
using client::account::AccountState;
using protocol::ClientMsg;
using protocol::ServerMsg;

namespace {

// Fields not named here keep their defaults. Whole summaries are compared in places, so two calls
// with the same arguments must give equal values.
protocol::CharacterSummary summary(std::int64_t id, std::string name,
                                   protocol::Role role = protocol::Role::Player) {
  protocol::CharacterSummary s;
  s.id = id;
  s.name = std::move(name);
  s.role = role;
  return s;
}

// The tag goes into one byte of the id, so classes with different tags have different ids.
// to_string widens the tag to an int: tag 1 gives "class1", not a control character.
protocol::ClassInfo class_info(std::uint8_t tag, std::vector<std::uint16_t> looks) {
  protocol::ClassInfo c;
  c.id.bytes[15] = tag;
  c.name = "class" + std::to_string(tag);
  c.looks = std::move(looks);
  return c;
}

// The token comes before the classes here, but last in the message. Leaving it out means an answer
// without a token, which is not the same as one with an empty token.
ServerMsg logged_in(std::vector<protocol::CharacterSummary> characters,
                    std::optional<std::vector<std::uint8_t>> token = std::nullopt,
                    std::vector<protocol::ClassInfo> classes = {}) {
  return ServerMsg{ServerMsg::LoggedIn{std::move(characters), std::move(classes), std::move(token)}};
}

// Hands Account the same path that the tests write and read back, two folders below dir_, so one
// test can check both the account and what is on disk.
class AccountFile : public client::testing::FolderTest {
 protected:
  fs::path file() const override { return dir_ / "servers" / "127.0.0.1_7001" / "login.txt"; }
  // An account that logged in with the remembered login "alice" / 0a0b.
  Account saved_start() {
    // The first line is the name and the second the token in hex, two digits a byte: 0a0b becomes
    // the bytes 0x0a and 0x0b.
    write("alice\n0a0b\n");
    auto [account, msg] = Account::start(file());
    // An ASSERT cannot stand here, because it returns without a value and this function must
    // return an Account.
    EXPECT_TRUE(msg);
    // The name comes from a structured binding, which a return statement does not move from by
    // itself, so the move is spelled out.
    return std::move(account);
  }

};

TEST(Account, StartsOnTheEmptyFormWithoutAFile) {
  // No path at all and a path whose folders do not exist must look the same to the player: the
  // empty form, with no message to send.
  for (const auto& path : {std::optional<fs::path>{}, std::optional<fs::path>{"/nonexistent/x/login.txt"}}) {
    auto [account, msg] = Account::start(path);
    EXPECT_FALSE(msg);
    EXPECT_EQ(account.state, AccountState::LogIn);
    EXPECT_FALSE(account.busy);
    EXPECT_FALSE(account.remember);
    EXPECT_TRUE(account.name.empty());
    // The path is kept even though nothing could be read from it, so a later log-in still knows
    // where to save.
    EXPECT_EQ(account.login_file, path);
  }
}

// The name loses the blanks at both ends, while the password goes out exactly as typed, blanks
// included.
TEST(Account, SubmitLoginSendsTrimmedNameAndPasswordAsTyped) {
  struct Case {
    bool making_account;
    bool remember;
    std::string again;
    std::optional<ClientMsg> want;  // none: refused with the passwords text
  };
  // The repeated password counts only when an account is being made, so "other" passes in the
  // second row. The last two rows differ from the password by one capital letter and by the
  // missing trailing blank, so the comparison must neither fold case nor trim.
  const Case cases[] = {
      {false, false, "", ClientMsg{ClientMsg::LogIn{"alice", "  pa ss ", false}}},
      {false, true, "other", ClientMsg{ClientMsg::LogIn{"alice", "  pa ss ", true}}},
      {true, true, "  pa ss ", ClientMsg{ClientMsg::MakeAccount{"alice", "  pa ss ", true}}},
      {true, false, "  pa sS ", std::nullopt},
      {true, false, "  pa ss", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.again);
    Account a;
    a.name = " \talice  ";
    a.password = "  pa ss ";
    a.password_again = c.again;
    a.making_account = c.making_account;
    a.remember = c.remember;
    // An accepted submit clears this old error. A refused one hands its text back as the result
    // and leaves the field alone, so the caller decides how to show it.
    a.error = "old";
    auto got = a.submit_login();
    if (c.want) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, *c.want);
      EXPECT_TRUE(a.busy);
      EXPECT_FALSE(a.error);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "The two passwords are different.");
      EXPECT_FALSE(a.busy);
      EXPECT_EQ(a.error, "old");
    }
  }
}

// Goes through three situations on one account: no classes, an index outside the list, and a valid
// choice. Only the last may set busy, since only then is an answer on its way.
TEST(Account, NewCharacterNeedsAnOfferedClass) {
  Account a;
  a.new_name = "  Hero ";
  auto refused = a.submit_new_character();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The server offers no classes.");
  EXPECT_FALSE(a.busy);

  a.classes = {class_info(1, {3, 4}), class_info(2, {7})};
  // The second class has the single look 7, so choosing it moves the look there.
  a.choose_class(1);
  EXPECT_EQ(a.look, 7);
  // The index is written directly because choose_class would ignore it. With two classes the valid
  // indexes are 0 and 1, so submit_new_character has to check the range itself.
  a.class_index = 2;  // beyond the offered classes
  EXPECT_FALSE(a.submit_new_character());

  a.class_index = 1;
  auto sent = a.submit_new_character();
  ASSERT_TRUE(sent);
  // The message carries the id of the class, not its index, along with the trimmed name and the
  // look set by choose_class.
  EXPECT_EQ(*sent, (ClientMsg{ClientMsg::MakeCharacter{"Hero", a.classes[1].id, 7}}));
  EXPECT_TRUE(a.busy);
}

// Class and look must stay a valid pair, because a new character is sent with both.
TEST(Account, ChooseClassKeepsALookOfTheClass) {
  struct Case {
    std::uint16_t look_before;
    std::size_t index;
    std::size_t want_index;
    std::uint16_t want_look;
  };
  // With looks {3, 4} in class 0, a look of 4 survives choosing it, while 9 falls back to 3. Index
  // 3 equals the number of classes, so that call changes neither field and the index stays at its
  // initial 0.
  const Case cases[] = {
      {4, 0, 0, 4},  // a look of the class stays
      {9, 0, 0, 3},  // else the class's first look
      {9, 2, 2, 0},  // a class without looks gives 0
      {4, 3, 0, 4},  // beyond the classes: nothing
  };
  for (const auto& c : cases) {
    Account a;
    a.classes = {class_info(1, {3, 4}), class_info(2, {7}), class_info(3, {})};
    a.look = c.look_before;
    a.choose_class(c.index);
    EXPECT_EQ(a.class_index, c.want_index) << c.index;
    EXPECT_EQ(a.look, c.want_look) << c.index;
  }
}

TEST(Account, ApplyMovesThroughTheFlow) {
  struct Case {
    const char* what;
    AccountState before;
    ServerMsg msg;
    AccountState after;
  };
  const Case cases[] = {
      {"log-in with characters", AccountState::LogIn, logged_in({summary(1, "a")}),
       AccountState::ChooseCharacter},
      {"log-in without characters", AccountState::LogIn, logged_in({}), AccountState::NewCharacter},
      {"saved log-in", AccountState::SavedLogIn, logged_in({summary(1, "a")}),
       AccountState::ChooseCharacter},
      {"refused by name", AccountState::LogIn, ServerMsg{ServerMsg::LoginRefused{"no"}},
       AccountState::LogIn},
      {"refused saved", AccountState::SavedLogIn, ServerMsg{ServerMsg::LoginRefused{"no"}},
       AccountState::LogIn},
      {"created", AccountState::NewCharacter,
       ServerMsg{ServerMsg::CharacterCreated{summary(2, "b")}}, AccountState::ChooseCharacter},
      {"account error", AccountState::NewCharacter, ServerMsg{ServerMsg::AccountError{"taken"}},
       AccountState::NewCharacter},
      {"new list", AccountState::Playing, ServerMsg{ServerMsg::Characters{{summary(1, "a")}}},
       AccountState::ChooseCharacter},
      {"empty new list", AccountState::Playing, ServerMsg{ServerMsg::Characters{}},
       AccountState::NewCharacter},
      {"other message", AccountState::ChooseCharacter, ServerMsg{ServerMsg::EnteredGame{5}},
       AccountState::ChooseCharacter},
      // A connection that ended stays ended, whatever arrives late.
      {"late log-in", AccountState::Disconnected, logged_in({summary(1, "a")}),
       AccountState::Disconnected},
      {"late list", AccountState::Disconnected, ServerMsg{ServerMsg::Characters{}},
       AccountState::Disconnected},
      {"late creation", AccountState::Disconnected,
       ServerMsg{ServerMsg::CharacterCreated{summary(2, "b")}}, AccountState::Disconnected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Account a;
    // The state is set directly, so a row can begin anywhere without playing through the steps
    // before it.
    a.state = c.before;
    // Busy starts out true so that clearing it shows. Every row expects it to be cleared, even
    // those where the state does not move.
    a.busy = true;
    a.apply(c.msg);
    EXPECT_EQ(a.state, c.after);
    EXPECT_FALSE(a.busy);
  }
}

// One account receives all the messages in turn, so each step builds on the lists and fields left
// by the one before. Moving a step changes what the later ones see.
TEST(Account, ApplyCarriesTheMessagesValues) {
  Account a;
  a.password = "secret";
  a.password_again = "secret";
  a.role = protocol::Role::Admin;
  // 99 is no look of the first class, so the log-in must replace it with that class's first look,
  // 5. The role set above must likewise fall back to Player.
  a.look = 99;
  a.apply(logged_in({summary(1, "a"), summary(2, "b")}, std::nullopt,
                    {class_info(1, {5, 6}), class_info(2, {})}));
  EXPECT_EQ(a.characters.size(), 2u);
  EXPECT_EQ(a.classes.size(), 2u);
  EXPECT_EQ(a.class_index, 0u);
  EXPECT_EQ(a.look, 5);
  EXPECT_TRUE(a.password.empty());
  EXPECT_TRUE(a.password_again.empty());
  EXPECT_EQ(a.role, protocol::Role::Player);

  // Both kinds of refusal put their text into the same field, the later one replacing the earlier.
  a.apply(ServerMsg{ServerMsg::LoginRefused{"Wrong password."}});
  EXPECT_EQ(a.error, "Wrong password.");
  a.apply(ServerMsg{ServerMsg::AccountError{"Name taken."}});
  EXPECT_EQ(a.error, "Name taken.");

  a.new_name = "c";
  // A created character goes to the end of the list, and the typed name is cleared for the next
  // one.
  a.apply(ServerMsg{ServerMsg::CharacterCreated{summary(3, "c")}});
  ASSERT_EQ(a.characters.size(), 3u);
  EXPECT_EQ(a.characters[2].name, "c");
  EXPECT_TRUE(a.new_name.empty());

  a.rename = "typed";
  // The character is found by its id, not its position: id 2 sits at index 1.
  a.apply(ServerMsg{ServerMsg::CharacterChanged{summary(2, "renamed")}});
  EXPECT_EQ(a.characters[1].name, "renamed");
  EXPECT_TRUE(a.rename.empty());
  a.rename = "typed";
  // An unknown id neither adds nor changes a character, but the rename field is still cleared.
  a.apply(ServerMsg{ServerMsg::CharacterChanged{summary(77, "stranger")}});
  EXPECT_EQ(a.characters.size(), 3u);
  EXPECT_EQ(a.characters[1].name, "renamed");
  EXPECT_TRUE(a.rename.empty());

  a.role = protocol::Role::Mapper;
  // A fresh list replaces the old one instead of being merged into it. It also raises
  // back_to_characters and drops the role to Player, as the character that held the role is no
  // longer being played.
  a.apply(ServerMsg{ServerMsg::Characters{{summary(9, "z")}}});
  EXPECT_EQ(a.characters, (std::vector{summary(9, "z")}));
  EXPECT_FALSE(a.error);
  EXPECT_TRUE(a.back_to_characters);
  EXPECT_EQ(a.role, protocol::Role::Player);
}

TEST_F(AccountFile, StartWithARememberedLoginSendsItsToken) {
  // Blanks around the name, Windows line ends and hex digits of either case are all accepted: AB0c
  // reads as 0xab, 0x0c.
  write("  alice \r\nAB0c\r\n");
  auto [account, msg] = Account::start(file());
  ASSERT_TRUE(msg);
  EXPECT_EQ(*msg, (ClientMsg{ClientMsg::SavedLogIn{{0xab, 0x0c}}}));
  EXPECT_EQ(account.state, AccountState::SavedLogIn);
  EXPECT_EQ(account.name, "alice");
  EXPECT_TRUE(account.remember);
  EXPECT_TRUE(account.busy);
  EXPECT_EQ(account.token, (std::vector<std::uint8_t>{0xab, 0x0c}));
}

TEST_F(AccountFile, BrokenFileGivesTheFormAndStays) {
  // In turn: an odd number of hex digits, characters that are not hex, no token line, and an empty
  // name. Each gives the plain form, and start does not delete the file.
  for (const char* text : {"alice\nabc\n", "alice\nzz\n", "alice\n", "\n0a\n"}) {
    write(text);
    auto [account, msg] = Account::start(file());
    EXPECT_FALSE(msg) << text;
    EXPECT_EQ(account.state, AccountState::LogIn) << text;
    EXPECT_TRUE(fs::exists(file())) << text;
  }
}

TEST_F(AccountFile, TokenAnswerIsSavedOwnerOnly) {
  // Nothing was written before, so this start gives the form, but the account holds the path that
  // the answer below saves to.
  auto [a, msg] = Account::start(file());
  a.name = "  bob ";
  a.remember = true;
  ASSERT_TRUE(a.submit_login());
  a.apply(logged_in({}, std::vector<std::uint8_t>{0x00, 0x7f, 0xff}));
  // The trimmed name is stored, and each byte takes two lowercase digits. The leading 00 must not
  // be lost, or the token would read back shorter.
  EXPECT_EQ(read(), "bob\n007fff\n");
  struct stat st {};
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  // The mask strips the file type from the mode. 0600 lets the owner read and write and gives
  // group and others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(a.token, (std::vector<std::uint8_t>{0x00, 0x7f, 0xff}));

  // The next start logs in with it.
  auto [next, saved] = Account::start(file());
  EXPECT_EQ(saved, (ClientMsg{ClientMsg::SavedLogIn{{0x00, 0x7f, 0xff}}}));
  EXPECT_EQ(next.name, "bob");
}

// The same answer has opposite effects depending on how the log-in was made. Without a token in
// it, success keeps the file after a saved log-in and deletes it after one by name; a refusal does
// the reverse.
TEST_F(AccountFile, WhatEachAnswerDoesToTheRememberedLogin) {
  struct Case {
    const char* what;
    bool saved_start;  // else a log-in by name over an existing file
    ServerMsg msg;
    bool file_stays;
    bool token_held;
    AccountState after;
  };
  const Case cases[] = {
      {"saved log-in answered without a token", true, logged_in({summary(1, "a")}), true, true,
       AccountState::ChooseCharacter},
      {"saved log-in refused", true, ServerMsg{ServerMsg::LoginRefused{"expired"}}, false, false,
       AccountState::LogIn},
      {"log-in by name without Remember me", false, logged_in({summary(1, "a")}), false, false,
       AccountState::ChooseCharacter},
      {"log-in by name refused", false, ServerMsg{ServerMsg::LoginRefused{"no"}}, true, true,
       AccountState::LogIn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Account a = saved_start();
    // Only the state changes here. The file and the held token from the saved start remain, which
    // is what the answer must then keep or remove.
    if (!c.saved_start) a.state = AccountState::LogIn;
    a.apply(c.msg);
    EXPECT_EQ(fs::exists(file()), c.file_stays);
    EXPECT_EQ(a.token.has_value(), c.token_held);
    EXPECT_EQ(a.state, c.after);
  }
}

TEST_F(AccountFile, TokenWithoutACacheFolderIsOnlyHeld) {
  // No login_file is given, so the token can live only in memory, yet log_out must still be able
  // to send it.
  Account a;
  a.name = "carol";
  a.apply(logged_in({}, std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(a.token, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(a.log_out(), (ClientMsg{ClientMsg::LogOut{std::vector<std::uint8_t>{1, 2}}}));
  EXPECT_FALSE(a.token);
}

TEST_F(AccountFile, LogOutForgetsAndAsksForAReconnect) {
  Account a = saved_start();
  // The answer brings no token, so the one read from the file stays held for log_out to send.
  a.apply(logged_in({summary(1, "a")}));
  const auto msg = a.log_out();
  EXPECT_EQ(msg, (ClientMsg{ClientMsg::LogOut{std::vector<std::uint8_t>{0x0a, 0x0b}}}));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_FALSE(a.token);
  EXPECT_TRUE(a.reconnect_requested);
  // log_out only asks for the reconnect through its flag and leaves the state as it was.
  EXPECT_EQ(a.state, AccountState::ChooseCharacter);

  // Without a held token the message carries none.
  EXPECT_EQ(a.log_out(), (ClientMsg{ClientMsg::LogOut{std::nullopt}}));
}

TEST_F(AccountFile, SecretsNeverReachTheLog) {
  // Set up before the account does anything, so that lines logged by any of the calls below are
  // captured.
  client::testing::LogCapture capture;
  Account a;
  a.login_file = file();
  a.name = "dave";
  a.password = "hunter2-pass";
  a.remember = true;
  ASSERT_TRUE(a.submit_login());
  a.apply(logged_in({}, std::vector<std::uint8_t>{0xde, 0xad, 0xbe, 0xef}));
  a.log_out();
  const auto lines = capture.lines();
  // Without this check the loop below would pass on an empty log and prove nothing.
  EXPECT_FALSE(lines.empty());
  for (const auto& line : lines) {
    // Searching for part of the password also catches a shortened one. The token is looked for as
    // hex in both cases, the form in which the file stores it.
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find("deadbeef"), std::string::npos) << line;
    EXPECT_EQ(line.find("DEADBEEF"), std::string::npos) << line;
  }
  // This being the first line also shows that submit_login put nothing into the captured log
  // before it.
  EXPECT_EQ(lines.front(), "info client::account: logged in; saving the new saved login");
}

}  // namespace
