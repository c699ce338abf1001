#pragma once
// A scripted game server for end-to-end runs and for playing the client locally: the loopback
// QUIC test server playing a small, fixed world (world.hpp). Any name and password logs in or
// makes an account; every client message is answered as a game server would, and clients on the
// same map see each other. A client that finishes sending gets the server's finish at once.
// Every client message is recorded, and tests may answer a message themselves or send frames of
// their own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game_core/map.hpp"
#include "net/error.hpp"
#include "net/transport.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/editor.hpp"
#include "protocol/map_package.hpp"
#include "protocol/role.hpp"
#include "protocol/server_msg.hpp"
#include "world.hpp"

namespace game_server {

using namespace std::chrono_literals;

struct Options {
  std::string cert_path;           // where the certificate the client trusts is written
  std::uint16_t port = 0;          // on 127.0.0.1; 0 picks a free port
  std::chrono::milliseconds lifetime = 120s;
  protocol::Role role = protocol::Role::Player;  // of the characters made, but by the staff login names
};

// The role of the characters a login makes: the login names "admin", "developer", "mapper" and
// "moderator" play those roles, any other name `otherwise` (the server's Options.role).
protocol::Role role_for_login(std::string_view login_name, protocol::Role otherwise);

// What a test answer hook decides: its messages replace the scripted answer (an empty list
// sends nothing), or nothing keeps the scripted answer.
using Answer = std::function<std::optional<std::vector<protocol::ServerMsg>>(const protocol::ClientMsg&)>;

class GameServer {
 public:
  static net::Result<std::unique_ptr<GameServer>> start(Options options);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  net::SocketAddress address() const;

  // A remembered-login token the server accepts, for the given account name.
  void remember(std::vector<std::uint8_t> token, std::string account);
  // Asked first about every client message, on a connection's thread.
  void set_answer(Answer answer);

  // Every client message received so far, over all connections, in arrival order.
  std::vector<protocol::ClientMsg> received() const;
  // Waits until a received message satisfies the test; false after the timeout.
  bool wait_for(const std::function<bool(const protocol::ClientMsg&)>& test,
                std::chrono::milliseconds timeout = 10s) const;
  // Connections whose handshake completed.
  std::size_t connections() const;

  // Sends one frame to the newest connection; false when there is none.
  bool send(const std::vector<protocol::ServerMsg>& messages);
  // Closes the newest connection with this application code and reason; false when there is none.
  bool close(std::uint64_t code, std::string_view reason);

  struct Impl;

 private:
  explicit GameServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace game_server
