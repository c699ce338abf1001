/*
 * Runs one acceptor thread that gives each incoming peer a thread of its own, which reads a frame,
 * decodes and records it, and sends the answer before it reads the next. A test's hook may supply
 * the answer; otherwise play() does, from the connection's login and character state. The log,
 * accounts, tokens, hook, counters and connection list are shared with the test's thread behind
 * one mutex, while login and position belong to the connection's thread. Shutdown raises a flag
 * that the loops check between short waits, then joins the threads.
 */
#include "game_server.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "protocol/frame.hpp"
#include "quic_server.hpp"

namespace game_server {

namespace world {

// Builds equal values on each call, so the id offered at login, the check in play() and a test's
// own copy agree.
protocol::ClassInfo only_class() {
  protocol::ClassInfo info;
  info.id.bytes = {0xc1, 0xa5, 0x5e, 0x00, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 1};
  info.name = "Wanderer";
  info.description = "Walks the field and talks to everyone.";
  info.looks = {0, 1, 2};
  return info;
}

protocol::MapPackage map_package() {
  protocol::MapPackage package;
  auto& map = package.map;
  map = game_core::map::Map::blank(20, 15);
  map.id.bytes = {0x3a, 0x90, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0, 0, 0, 0, 0, 1};
  map.label = "field";
  map.name = "The Field";
  map.tile_sheet = "field";
  map.max_players = 50;
  map.music = "meadow.wav";
  for (std::uint16_t y = 0; y < map.height; ++y) {
    for (std::uint16_t x = 0; x < map.width; ++x) {
      const std::size_t i = *map.index_of(x, y);
      // On the 20 x 15 field the border is columns 0 and 19 and rows 0 and 14, leaving 1 to 18 by
      // 1 to 13 to walk on.
      const bool border = x == 0 || y == 0 || x + 1 == map.width || y + 1 == map.height;
      map.ground[i] = static_cast<std::uint16_t>((x + y) % 2);
      if (border) {
        map.object[i] = 2;
        map.walls[i] = true;
      }
    }
  }
  package.sheet = {"tiles/field.png", 32, 4, 1, 1};
  return package;
}

protocol::EditorLists editor_lists() {
  // Taken from the package itself, so the listed id, name and sheet cannot drift from the map that
  // is served.
  const auto package = map_package();
  protocol::EditorLists lists;
  lists.maps = {{package.map.id, package.map.name, std::nullopt}};
  lists.max_players = 100;
  lists.max_width = 200;
  lists.max_height = 200;
  lists.palette = {{package.map.tile_sheet, {game_core::tile_group::TileGroup{"Field", {{0, 0}}, {}, {}}}}};
  return lists;
}

}  // namespace world

namespace {

using protocol::ClientMsg;
using protocol::ServerMsg;
using Token = std::vector<std::uint8_t>;

// Kept behind a unique_ptr in the list, so the reference its thread holds stays good when the list
// grows.
struct Connection {
  std::unique_ptr<quic_test::Peer> peer;
  std::thread thread;
  // Touched only by the connection's own thread.
  std::string account;
  std::optional<protocol::CharacterSummary> playing;
  game_core::PlayerId player = 0;
  game_core::map::TilePos pos = world::kStart;
};

}  // namespace

// The mutex guards the members declared after it. Those before it, apart from the atomic flag, are
// set before the acceptor starts and stay unchanged until stop(), so threads read them without
// locking.
struct GameServer::Impl {
  Options options;
  std::unique_ptr<quic_test::Server> server;
  protocol::MapPackage package = world::map_package();
  // Must stay declared after package, which its initializer reads.
  std::uint64_t revision = package.revision();
  std::atomic<bool> stopping{false};
  std::thread acceptor;

  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::vector<ClientMsg> received;
  std::map<std::string, std::vector<protocol::CharacterSummary>> accounts;
  std::map<Token, std::string> tokens;
  std::vector<std::unique_ptr<Connection>> connections;
  Answer answer;
  std::int64_t next_character = 1;
  game_core::PlayerId next_player = 1;
  std::uint32_t next_token = 1;

  void accept_loop() {
    while (!stopping) {
      auto peer = server->accept(100ms);
      if (!peer) continue;
      // Held until the thread is stored too, so that send() or close() on a test's thread cannot
      // find a connection without its peer.
      std::lock_guard lock(mutex);
      auto& c = connections.emplace_back(std::make_unique<Connection>());
      c->peer = std::move(peer);
      // Captures the Connection's own address, not c, which refers to a list slot that moves when
      // the list grows.
      c->thread = std::thread([this, conn = c.get()] { serve(*conn); });
    }
  }

  void serve(Connection& c) {
    bool finished = false;
    while (!stopping) {
      auto frame = c.peer->read_frame(100ms);
      if (!frame) {
        // No frame may only mean 100 ms of quiet, so the loop goes on unless the connection has
        // ended.
        if (c.peer->wait_end(0ms)) return;
        // A client that is done sending is leaving: end our half too, so that it need not wait.
        if (!finished && c.peer->client_finished(0ms)) {
          finished = true;
          c.peer->finish();
        }
        continue;
      }
      auto msg = protocol::decode_client_msg(codec::ByteView(*frame));
      if (!msg) {
        c.peer->close(1, "undecodable message");
        return;
      }
      // Copied under the lock but called after it is released: a hook may then use the server's
      // own methods, which take this mutex, and set_answer() can replace the stored one during the
      // call.
      Answer hook;
      {
        std::lock_guard lock(mutex);
        received.push_back(*msg);
        hook = answer;
      }
      // Recording comes before answering, so a client that has read its reply can count on finding
      // its message in received().
      arrived.notify_all();
      std::optional<std::vector<ServerMsg>> reply;
      // A hook's answer bypasses play(), so connection state stays as it was: a LogIn answered
      // here leaves the account unset.
      if (hook) reply = hook(*msg);
      if (!reply) reply = play(c, *msg);
      if (!reply->empty()) send_to(c, *reply);
    }
  }

  // Takes no lock, because serve() calls it without the mutex and GameServer::send() while holding
  // it.
  static void send_to(Connection& c, const std::vector<ServerMsg>& messages) {
    protocol::ServerFrame frame{messages};
    auto bytes = protocol::encode(frame);
    if (!bytes) return;
    c.peer->send_raw(*bytes);
  }

  // Locks the mutex itself, so callers must not hold it. A new name gets an empty character list
  // from the map lookup, which is why logging in and making an account share this code.
  std::vector<ServerMsg> logged_in(Connection& c, const std::string& account, bool remember) {
    std::lock_guard lock(mutex);
    c.account = account;
    ServerMsg::LoggedIn answer;
    answer.characters = accounts[account];
    answer.classes = {world::only_class()};
    if (remember) {
      // Four counter bytes, lowest first, then up to 12 bytes of the name. The first token, for
      // "ada", is 01 00 00 00 61 64 61 and nine zeros; the counter keeps tokens for the same name
      // apart.
      Token token(16, 0);
      const std::uint32_t n = next_token++;
      for (std::size_t i = 0; i < 4; ++i) token[i] = static_cast<std::uint8_t>(n >> (8 * i));
      for (std::size_t i = 0; i < account.size() && i < 12; ++i) token[4 + i] = static_cast<std::uint8_t>(account[i]);
      tokens[token] = account;
      answer.token = token;
    }
    return {answer};
  }

  // Checks run in stages: logins at any time, character choice once an account is set, the rest
  // only while playing. A message that fits no stage yields an empty list, and nothing is sent.
  std::vector<ServerMsg> play(Connection& c, const ClientMsg& msg) {
    if (auto* m = msg.get_if<ClientMsg::LogIn>()) return logged_in(c, m->login_name, m->remember);
    if (auto* m = msg.get_if<ClientMsg::MakeAccount>()) return logged_in(c, m->login_name, m->remember);
    if (auto* m = msg.get_if<ClientMsg::SavedLogIn>()) {
      std::string account;
      {
        // This scope ends before logged_in() locks the same non-recursive mutex, hence the copied
        // account name.
        std::lock_guard lock(mutex);
        auto it = tokens.find(m->token);
        if (it == tokens.end()) return {ServerMsg::LoginRefused{"that saved login has expired"}};
        account = it->second;
      }
      return logged_in(c, account, false);
    }
    if (c.account.empty()) return {};
    if (auto* m = msg.get_if<ClientMsg::MakeCharacter>()) {
      std::lock_guard lock(mutex);
      const auto only = world::only_class();
      if (m->class_id != only.id) return {ServerMsg::AccountError{"no such class"}};
      protocol::CharacterSummary summary;
      summary.id = next_character++;
      summary.name = m->name;
      summary.look = m->look;
      summary.class_name = only.name;
      summary.level = 1;
      summary.role = options.role;
      accounts[c.account].push_back(summary);
      return {ServerMsg::CharacterCreated{summary}};
    }
    if (auto* m = msg.get_if<ClientMsg::PlayCharacter>()) {
      std::lock_guard lock(mutex);
      const auto& list = accounts[c.account];
      // Searches this account's list only, so another account's character id is refused.
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.id == m->character; });
      if (it == list.end()) return {ServerMsg::AccountError{"no such character"}};
      // A copy, so that chat can later use the name without the lock. The player id below is new
      // for each entry, even with the same character.
      c.playing = *it;
      c.player = next_player++;
      c.pos = world::kStart;
      protocol::PlayerInfo self;
      self.id = c.player;
      self.name = it->name;
      self.look = it->look;
      self.pos = c.pos;
      self.facing = game_core::movement::Direction::Down;
      protocol::CharacterSheet sheet;
      sheet.name = it->name;
      sheet.level = it->level;
      sheet.hp = sheet.max_hp = 30;
      sheet.mp = sheet.max_mp = 10;
      sheet.next_level = 100;
      sheet.base_stats = world::only_class().start_stats;
      std::vector<ServerMsg> entering{ServerMsg::EnteredGame{c.player},
                                      ServerMsg::EnterMap{package.map.id, revision, {self}, {}, {}},
                                      ServerMsg::CharacterSheet{sheet}};
      if (it->role >= protocol::Role::Mapper)
        entering.emplace_back(ServerMsg::EditorLists{codec::Box<protocol::EditorLists>(world::editor_lists())});
      return entering;
    }
    if (!c.playing) return {};
    if (auto* m = msg.get_if<ClientMsg::RequestMap>()) {
      if (m->map != package.map.id) return {ServerMsg::Rejected{"no such map"}};
      return {ServerMsg::MapPackage{codec::Box<protocol::MapPackage>(package)}};
    }
    if (auto* m = msg.get_if<ClientMsg::Step>()) {
      const auto outcome = package.map.try_step(c.pos.x, c.pos.y, m->direction);
      // A blocked step leaves the position alone but is still answered, with the old position and
      // the new direction.
      if (auto to = outcome.moved()) c.pos = *to;
      return {ServerMsg::PlayerMoved{c.player, c.pos, m->direction, m->run}};
    }
    if (auto* m = msg.get_if<ClientMsg::Chat>()) {
      return {ServerMsg::Chat{protocol::ChatKind::Say, c.playing->name, m->text}};
    }
    if (msg.is<ClientMsg::LeaveGame>()) {
      // The account stays set, so the client can pick a character again without logging in.
      c.playing.reset();
      std::lock_guard lock(mutex);
      return {ServerMsg::Characters{accounts[c.account]}};
    }
    return {};
  }

  // The acceptor is joined first, after which the list no longer grows and needs no lock. Holding
  // the mutex while joining could deadlock, since a connection's thread may be waiting for it.
  // Peers go before the server they came from.
  void stop() {
    stopping = true;
    if (acceptor.joinable()) acceptor.join();
    for (auto& c : connections) {
      if (c->thread.joinable()) c->thread.join();
    }
    connections.clear();
    server.reset();
  }
};

net::Result<std::unique_ptr<GameServer>> GameServer::start(Options options) {
  auto impl = std::make_unique<Impl>();
  quic_test::ServerOptions quic;
  quic.cert_path = options.cert_path;
  quic.port = options.port;
  quic.lifetime = options.lifetime;
  auto server = quic_test::Server::start(quic);
  if (!server) return codec::fail(server.error());
  impl->options = std::move(options);
  impl->server = std::move(*server);
  // The Impl stays at this heap address when its unique_ptr moves into the GameServer, so the
  // thread's pointer remains good.
  Impl* raw = impl.get();
  impl->acceptor = std::thread([raw] { raw->accept_loop(); });
  return std::unique_ptr<GameServer>(new GameServer(std::move(impl)));
}

GameServer::GameServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GameServer::~GameServer() { impl_->stop(); }

net::SocketAddress GameServer::address() const { return impl_->server->address(); }

void GameServer::remember(std::vector<std::uint8_t> token, std::string account) {
  std::lock_guard lock(impl_->mutex);
  impl_->tokens[std::move(token)] = std::move(account);
}

void GameServer::set_answer(Answer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->answer = std::move(answer);
}

std::vector<protocol::ClientMsg> GameServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

// Looks through the whole log at once and again after each arrival, so earlier messages count too.
// The test runs under the mutex and must not call this server's methods.
bool GameServer::wait_for(const std::function<bool(const protocol::ClientMsg&)>& test,
                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->arrived.wait_for(lock, timeout, [&] {
    return std::any_of(impl_->received.begin(), impl_->received.end(), test);
  });
}

// Ended connections stay listed until shutdown, so this counts those accepted, not those still
// open.
std::size_t GameServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections.size();
}

bool GameServer::send(const std::vector<protocol::ServerMsg>& messages) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->connections.empty()) return false;
  Impl::send_to(*impl_->connections.back(), messages);
  return true;
}

bool GameServer::close(std::uint64_t code, std::string_view reason) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->connections.empty()) return false;
  impl_->connections.back()->peer->close(code, reason);
  return true;
}

}  // namespace game_server
