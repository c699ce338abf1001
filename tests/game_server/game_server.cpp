/*
 * Runs a game server inside the process and lets its owner script or observe it. One thread
 * accepts connections, one ticks the game's timed tasks, and each connection has a thread that
 * reads its messages. They all change the one game under a single mutex. Replies collect in each
 * client's outbox, and flush sends them as one frame per client before the lock is released.
 */
#include "game_server.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "play.hpp"
#include "protocol/frame.hpp"
#include "quic_server.hpp"

namespace game_server {

// The match is exact and case-sensitive: "admin" gives Admin, while "Admin" gives `otherwise`.
protocol::Role role_for_login(std::string_view login_name, protocol::Role otherwise) {
  if (login_name == "admin") return protocol::Role::Admin;
  if (login_name == "developer") return protocol::Role::Developer;
  if (login_name == "mapper") return protocol::Role::Mapper;
  if (login_name == "moderator") return protocol::Role::Moderator;
  return otherwise;
}

// A null `except` leaves nobody out. Clients that left stay in the list marked gone, so they must
// be skipped here.
void Game::to_map(const MapId& map, const ServerMsg& msg, const Client* except) {
  for (auto& c : clients) {
    if (c.get() != except && !c->gone && c->playing && c->playing->map == map) send(*c, msg);
  }
}

void Game::to_playing(const ServerMsg& msg, const Client* except) {
  for (auto& c : clients) {
    if (c.get() != except && !c->gone && c->playing) send(*c, msg);
  }
}

Client* Game::playing_as(game_core::PlayerId player) {
  for (auto& c : clients) {
    if (!c->gone && c->playing && c->player == player) return c.get();
  }
  return nullptr;
}

std::optional<TilePos> Game::front(const Character& c) const {
  const auto to = game_core::movement::step(c.pos.x, c.pos.y, c.facing);
  if (!to || !places.at(c.map).package.map.contains(*to)) return std::nullopt;
  return to;
}

void Game::after(std::chrono::milliseconds delay, std::function<void(Game&)> task) {
  // The task runs on the first tick at or after this time, so with ticks some 20 ms apart a delay
  // may run over by about that much.
  later.emplace(Clock::now() + delay, std::move(task));
}

void Game::run_due(Clock::time_point now) {
  // A task may queue further tasks; those due at once wait for the next tick.
  std::vector<std::function<void(Game&)>> due;
  // Due tasks are moved out before the first one runs, since a task may call after and change
  // `later`.
  while (!later.empty() && later.begin()->first <= now) {
    due.push_back(std::move(later.begin()->second));
    later.erase(later.begin());
  }
  for (auto& task : due) task(*this);
}

namespace {

// Held by pointer, so that its address stays the same for its thread while the list of connections
// grows.
struct Connection {
  std::unique_ptr<quic_test::Peer> peer;
  std::thread thread;
  Client* client = nullptr;  // owned by the game
};

void send_frame(quic_test::Peer& peer, const std::vector<ServerMsg>& messages) {
  protocol::ServerFrame frame{messages};
  // A batch that does not encode is dropped whole.
  auto bytes = protocol::encode(frame);
  if (!bytes) return;
  peer.send_raw(*bytes);
}

}  // namespace

struct GameServer::Impl {
  std::unique_ptr<quic_test::Server> server;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::thread ticker;

  // Guards the game, the received messages, the connections and the answer; `stopping` is atomic
  // because the loops read it without the lock.
  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  Game game;
  std::vector<ClientMsg> received;
  std::vector<std::unique_ptr<Connection>> connections;
  Answer answer;

  void accept_loop() {
    while (!stopping) {
      // The short wait lets the loop notice `stopping`.
      auto peer = server->accept(100ms);
      if (!peer) continue;
      std::lock_guard lock(mutex);
      auto& client = game.clients.emplace_back(std::make_unique<Client>());
      // The size already counts the new client, so the first one gets id 1.
      client->id = game.clients.size();
      auto& c = connections.emplace_back(std::make_unique<Connection>());
      c->peer = std::move(peer);
      c->client = client.get();
      c->thread = std::thread([this, conn = c.get()] { serve(*conn); });
    }
  }

  void tick_loop() {
    while (!stopping) {
      std::this_thread::sleep_for(20ms);
      std::lock_guard lock(mutex);
      game.run_due(Clock::now());
      flush();
    }
  }

  // Sends every client's queued messages, each client's as one frame. Called under the lock.
  void flush() {
    for (auto& c : connections) {
      auto& outbox = c->client->outbox;
      if (outbox.empty()) continue;
      // What is queued for a client that is gone is discarded unsent.
      if (!c->client->gone) send_frame(*c->peer, outbox);
      outbox.clear();
    }
  }

  void serve(Connection& c) {
    bool finished = false;
    while (!stopping) {
      auto frame = c.peer->read_frame(100ms);
      if (!frame) {
        // No frame means either that the wait ran out or that the connection ended; only the end
        // leaves the loop.
        if (c.peer->wait_end(0ms)) break;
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
        break;
      }
      Answer hook;
      {
        std::lock_guard lock(mutex);
        received.push_back(*msg);
        // Copied so that the hook runs without the lock: it may then call the server's own
        // methods, which take the same non-recursive mutex.
        hook = answer;
      }
      arrived.notify_all();
      std::optional<std::vector<ServerMsg>> reply;
      if (hook) reply = hook(*msg);
      std::lock_guard lock(mutex);
      // An empty list still counts as a reply: nothing is sent and the game does not see the
      // message. Only nullopt passes it on to play.
      if (reply) {
        auto& outbox = c.client->outbox;
        outbox.insert(outbox.end(), reply->begin(), reply->end());
      } else {
        play(*c.client, *msg);
      }
      flush();
    }
    std::lock_guard lock(mutex);
    // The client is marked gone only after left has run, and flush comes last to send what that
    // queued for the others.
    left(game, *c.client);
    c.client->gone = true;
    flush();
  }

  void play(Client& client, const ClientMsg& msg) {
    if (play_account(game, client, msg)) return;
    if (client.account.empty() || !client.playing) return;
    // The handlers are tried in order until one returns true.
    play_items(game, client, msg) || play_combat(game, client, msg) || play_social(game, client, msg) ||
        play_staff(game, client, msg) || play_map(game, client, msg);
  }

  void stop() {
    stopping = true;
    // The acceptor ends first, as it alone adds connections; after that the list can be walked
    // without the lock, which the serving threads still need in order to finish.
    if (acceptor.joinable()) acceptor.join();
    if (ticker.joinable()) ticker.join();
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
  impl->game.options = std::move(options);
  // The world is filled before any thread starts, so no lock is needed.
  populate(impl->game);
  populate_people(impl->game);
  start_world_clock(impl->game);
  impl->server = std::move(*server);
  // The object stays in place when its unique_ptr moves into the GameServer, so the threads can
  // keep this pointer.
  Impl* raw = impl.get();
  impl->acceptor = std::thread([raw] { raw->accept_loop(); });
  impl->ticker = std::thread([raw] { raw->tick_loop(); });
  return std::unique_ptr<GameServer>(new GameServer(std::move(impl)));
}

GameServer::GameServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GameServer::~GameServer() { impl_->stop(); }

net::SocketAddress GameServer::address() const { return impl_->server->address(); }

void GameServer::remember(std::vector<std::uint8_t> token, std::string account) {
  std::lock_guard lock(impl_->mutex);
  impl_->game.tokens[std::move(token)] = std::move(account);
}

void GameServer::set_answer(Answer answer) {
  std::lock_guard lock(impl_->mutex);
  impl_->answer = std::move(answer);
}

std::vector<protocol::ClientMsg> GameServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

bool GameServer::wait_for(const std::function<bool(const protocol::ClientMsg&)>& test,
                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Messages that came before the call count too. The test runs under the lock, so it must not
  // call this server's methods.
  return impl_->arrived.wait_for(lock, timeout, [&] {
    return std::any_of(impl_->received.begin(), impl_->received.end(), test);
  });
}

std::size_t GameServer::connections() const {
  std::lock_guard lock(impl_->mutex);
  // Ended connections are included, since entries are removed only in stop.
  return impl_->connections.size();
}

bool GameServer::send(const std::vector<protocol::ServerMsg>& messages) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->connections.empty()) return false;
  // Goes straight to the newest connection, past the outbox; true means only that there was a
  // connection.
  send_frame(*impl_->connections.back()->peer, messages);
  return true;
}

bool GameServer::close(std::uint64_t code, std::string_view reason) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->connections.empty()) return false;
  impl_->connections.back()->peer->close(code, reason);
  return true;
}

}  // namespace game_server
