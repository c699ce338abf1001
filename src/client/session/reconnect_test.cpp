/*
 * Drives the reconnect system inside a real engine App against a local QUIC server, and checks
 * what survives each request and what the server receives. The fixture connects once, consumes the
 * greeting and fills the session with recognisable values; a test then raises a flag on the
 * account, runs a frame and looks at the session, the world and the peer. Separate tests cover the
 * start-up log line and a forked client that exits shortly after dropping its connection.
 */
#include "client/session/reconnect.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "client/shell/log_capture_testing.hpp"
#include "engine/engine.hpp"
#include "protocol/frame.hpp"
#include "quic_server.hpp"
#include "client/session/network_testing.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client::account::AccountState;
using client::network::Net;
using client::network::ServerAddress;
using client::session::Session;
using editor_plugin::view::ShownMap;
using protocol::ClientMsg;
using client::testing::threads_ended;

namespace {

// Component for bare entities that stand for players, monsters and ground items, so that the
// world's entity count shows whether they were despawned.
struct Marker {
  int n = 0;
};

// Gives nothing both when no frame comes and when the frame does not decode, so a comparison with
// an expected message fails in either case.
std::optional<ClientMsg> next_msg(quic_test::Peer& peer) {
  auto frame = peer.read_frame();
  if (!frame) return std::nullopt;
  auto msg = protocol::decode_client_msg(*frame);
  if (!msg) return std::nullopt;
  return *msg;
}

// Each test starts in the playing state, with one accepted connection whose greeting has already
// been read.
class Reconnect : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep runs that share the temporary folder apart.
    dir_ = fs::temp_directory_path() / ("reconnect-test-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    quic_test::ServerOptions o;
    o.cert_path = (dir_ / "server.der").string();
    auto s = quic_test::Server::start(std::move(o));
    ASSERT_TRUE(s) << s.error().text();
    server_ = std::move(*s);
    const auto a = server_->address();
    address_.cert = (dir_ / "server.der").string();
    // Only the path is set here. The file does not exist, so a reconnect finds no saved login
    // unless the test writes one.
    address_.login_file = dir_ / "servers" / "x" / "login.txt";
    address_.addr = {a.ip, a.port};

    app_.insert_resource(address_);
    app_.insert_resource(Net::start(address_.addr, address_.cert));
    peer_ = server_->accept();
    ASSERT_TRUE(peer_);
    // Reading the greeting here means the next message a test reads from this peer is one it
    // caused itself.
    ASSERT_EQ(next_msg(*peer_), (ClientMsg{ClientMsg::Hello{36}}));

    Session session;
    // A non-zero offset, so that a session which lost it can be told from one that kept it.
    session.utc_offset = 3600;
    protocol::MapPackage package;
    package.map.id.bytes[0] = 7;
    session.map_cache.remember(package);
    session.account.name = "typed name";
    session.account.state = AccountState::Playing;
    // Two characters tell a kept account from a newly started one, whose list is empty.
    session.account.characters.resize(2);
    auto& w = app_.world();
    // One entity in each of the three tables: the count falls from 3 to 0 only if all three are
    // forgotten.
    session.players[1] = w.spawn(Marker{1});
    session.monsters[2] = w.spawn(Marker{2});
    session.ground_items[3] = {w.spawn(Marker{3}), {}};
    app_.insert_resource(std::move(session));
    ShownMap shown;
    shown.map.emplace();
    app_.insert_resource(std::move(shown));
    app_.add_systems(engine::Update, client::session::reconnect);
  }
  void TearDown() override {
    // The client's Net goes first, then the peer and the server. Only then can the wait for the
    // network threads succeed, and the folder is removed last.
    app_.world().remove_resource<Net>();
    peer_.reset();
    server_.reset();
    EXPECT_TRUE(threads_ended());
    fs::remove_all(dir_);
  }

  Session& session() { return app_.world().resource<Session>(); }
  std::size_t markers() { return app_.world().entity_count(); }
  // What both requests have in common: the offset and the one cached map stay, while the entities,
  // their tables and the shown map are gone. The account is left to each test, because the two
  // paths treat it differently.
  void expect_fresh_except_kept() {
    EXPECT_EQ(session().utc_offset, 3600);
    EXPECT_EQ(session().map_cache.maps.size(), 1u);
    EXPECT_TRUE(session().players.empty());
    EXPECT_TRUE(session().monsters.empty());
    EXPECT_TRUE(session().ground_items.empty());
    EXPECT_EQ(markers(), 0u);
    EXPECT_FALSE(app_.world().resource<ShownMap>().map);
  }

  fs::path dir_;
  std::unique_ptr<quic_test::Server> server_;
  std::unique_ptr<quic_test::Peer> peer_;
  ServerAddress address_;
  engine::App app_;
};

TEST_F(Reconnect, NothingRequestedChangesNothing) {
  app_.update();
  EXPECT_EQ(session().account.name, "typed name");
  EXPECT_EQ(markers(), 3u);
  // The single attempt is the connection made in SetUp.
  EXPECT_EQ(server_->attempts(), 1u);
}

TEST_F(Reconnect, BackToTheCharactersKeepsAccountCacheOffsetAndConnection) {
  session().account.back_to_characters = true;
  // Set to a state other than the fixture's, so the check below shows that the account moved over
  // as it was.
  session().account.state = AccountState::ChooseCharacter;
  app_.update();
  expect_fresh_except_kept();
  EXPECT_FALSE(session().account.back_to_characters);
  EXPECT_EQ(session().account.name, "typed name");
  EXPECT_EQ(session().account.characters.size(), 2u);
  EXPECT_EQ(session().account.state, AccountState::ChooseCharacter);
  // The same connection goes on.
  app_.world().resource<Net>().send(ClientMsg{ClientMsg::ChooseLook{3}});
  EXPECT_EQ(next_msg(*peer_), (ClientMsg{ClientMsg::ChooseLook{3}}));
  EXPECT_EQ(server_->attempts(), 1u);
}

TEST_F(Reconnect, ReconnectWithoutSavedLoginKeepsTheTypedName) {
  session().account.reconnect_requested = true;
  // Queued on the old connection just before the frame that replaces it, to show that replacing
  // Net does not lose messages already sent.
  app_.world().resource<Net>().send(ClientMsg{ClientMsg::LogOut{std::nullopt}});
  app_.update();
  expect_fresh_except_kept();
  EXPECT_EQ(session().account.name, "typed name");
  EXPECT_EQ(session().account.state, AccountState::LogIn);
  EXPECT_FALSE(session().account.reconnect_requested);
  EXPECT_TRUE(session().account.characters.empty());
  EXPECT_EQ(session().account.login_file, address_.login_file);
  // The old connection still delivers the log-out, then ends.
  EXPECT_EQ(next_msg(*peer_), (ClientMsg{ClientMsg::LogOut{std::nullopt}}));
  // The client has ended its stream by now. The server ends its own side as well before waiting
  // for the close and its reason.
  EXPECT_TRUE(peer_->client_finished());
  peer_->finish();
  auto end = peer_->wait_end();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->reason, "bye");

  auto fresh = server_->accept();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(next_msg(*fresh), (ClientMsg{ClientMsg::Hello{36}}));
  // The resource now holds the new Net, so this message must arrive at the fresh peer and not at
  // the old one.
  app_.world().resource<Net>().send(ClientMsg{ClientMsg::ChooseLook{1}});
  EXPECT_EQ(next_msg(*fresh), (ClientMsg{ClientMsg::ChooseLook{1}}));
}

TEST_F(Reconnect, ReconnectLogsInWithTheSavedLoginRightAfterTheGreeting) {
  fs::create_directories(address_.login_file->parent_path());
  // The login file's two lines: the name, then the token in hexadecimal. Here 0a0b stands for the
  // bytes 0x0a and 0x0b, which the server must receive below.
  std::ofstream(*address_.login_file) << "alice\n0a0b\n";
  session().account.reconnect_requested = true;
  app_.update();
  expect_fresh_except_kept();
  // The name from the file replaces the "typed name" of the fixture.
  EXPECT_EQ(session().account.name, "alice");
  EXPECT_EQ(session().account.state, AccountState::SavedLogIn);
  auto fresh = server_->accept();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(next_msg(*fresh), (ClientMsg{ClientMsg::Hello{36}}));
  // Must be the second message, straight after the greeting, without the test sending anything
  // itself.
  EXPECT_EQ(next_msg(*fresh), (ClientMsg{ClientMsg::SavedLogIn{{0x0a, 0x0b}}}));
}

// With both flags up, the first frame takes the early return after going back, and the second flag
// travels along inside the moved account. The next frame then finds it and connects again.
TEST_F(Reconnect, BothRequestsGoBackFirstThenReconnectNextFrame) {
  session().account.back_to_characters = true;
  session().account.reconnect_requested = true;
  app_.update();
  EXPECT_EQ(server_->attempts(), 1u);
  // Still two characters, so the first frame did not start a new account.
  EXPECT_EQ(session().account.characters.size(), 2u);
  EXPECT_TRUE(session().account.reconnect_requested);
  app_.update();
  EXPECT_FALSE(session().account.reconnect_requested);
  EXPECT_TRUE(server_->accept());
  // One attempt from SetUp and one from the second frame.
  EXPECT_EQ(server_->attempts(), 2u);
}

TEST(LogSavedLogin, SaysWhetherTheSavedLoginIsUsed) {
  for (auto [state, line] : {std::pair{AccountState::SavedLogIn, "logging in with the saved login"},
                             std::pair{AccountState::LogIn, "no saved login"}}) {
    client::testing::LogCapture capture;
    engine::App app;
    Session s;
    s.account.state = state;
    app.insert_resource(std::move(s));
    app.add_systems(engine::Startup, client::session::log_saved_login);
    app.update();
    // A second frame must add no line: the expected list holds exactly one, which shows that the
    // system ran only at start-up.
    app.update();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{std::string("info client::session: ") + line}));
  }
}

// A client that exits, as the program does (flush, then a quick exit), while its dropped
// connection is in the grace after its stream: the process ends cleanly every time.
TEST(ExitDuringGrace, NeverCrashes) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  quic_test::ServerOptions o;
  o.cert_path = ::testing::TempDir() + info->name() + ".der";
  auto s = quic_test::Server::start(o);
  ASSERT_TRUE(s) << s.error().text();
  auto& server = **s;
  const auto a = server.address();
  // The round number sets both pauses, so the exit falls at a different moment each time: round 0
  // does not wait at all, round 4 waits 80 ms with the connection open and 20 ms after dropping
  // it.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      {
        // The inner scope drops Net at its closing brace, while the process goes on to the second
        // pause.
        Net net = Net::start({a.ip, a.port}, o.cert_path);
        net.send(ClientMsg{ClientMsg::LogOut{std::nullopt}});
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * round));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
      // quick_exit runs no static destructors and does not flush the stdio buffers, so they are
      // flushed by hand first.
      std::fflush(nullptr);
      std::quick_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status of its own, so the signal number is printed to
    // tell a crash from a wrong exit code.
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace

namespace {

// All three editors wait for an answer and an old reply lies ready. Going back must leave the
// waiting alone, and only the reconnect may clear it.
TEST_F(Reconnect, ANewConnectionForgetsTheContentEditorsRequests) {
  namespace ie = editor_plugin::item_editor;
  using game_core::content_edit::ContentKind;
  auto& w = app_.world();
  ie::ItemEditorWindow items;
  items.open_form(game_core::item::Item{}, std::nullopt, 0);
  items.waiting = true;
  // The pending request carries the open form's serial, so the form has to be opened first.
  items.pending = editor_plugin::content::Pending<game_core::item::Item>{ContentKind::Item, items.form->serial, {}, 0};
  editor_plugin::monster_editor::MonsterEditorWindow monsters;
  monsters.waiting = true;
  editor_plugin::shop_editor::ShopEditorWindow shops;
  shops.waiting = true;
  w.insert_resource(std::move(items));
  w.insert_resource(std::move(monsters));
  w.insert_resource(std::move(shops));
  w.insert_resource(ie::ContentReply{ie::ContentReply::Refused{"old"}});

  session().account.back_to_characters = true;
  app_.update();
  EXPECT_TRUE(w.resource<ie::ItemEditorWindow>().waiting) << "the same connection may still answer";

  session().account.reconnect_requested = true;
  app_.update();
  EXPECT_FALSE(w.resource<ie::ItemEditorWindow>().waiting);
  EXPECT_FALSE(w.resource<ie::ItemEditorWindow>().pending);
  // Only the request is dropped; what the user has typed into the form is not lost with the
  // connection.
  EXPECT_TRUE(w.resource<ie::ItemEditorWindow>().form) << "the form stays";
  EXPECT_FALSE(w.resource<editor_plugin::monster_editor::MonsterEditorWindow>().waiting);
  EXPECT_FALSE(w.resource<editor_plugin::shop_editor::ShopEditorWindow>().waiting);
  // The old refusal is gone too, so it cannot be taken for an answer to a later request.
  EXPECT_EQ(w.resource<ie::ContentReply>(), ie::ContentReply{});
  auto fresh = server_->accept();
  ASSERT_TRUE(fresh);
  EXPECT_EQ(next_msg(*fresh), (ClientMsg{ClientMsg::Hello{36}}));
}

}  // namespace
