#pragma once
// A loopback QUIC server for tests: its own thread and event loop, a self-signed certificate
// made at start and written as DER where the test asks, one stream per connection carrying
// length-prefixed frames. Tests read the client's frames and script what the server sends.
// It stops when destroyed, and by itself once its lifetime is over.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/error.hpp"
#include "net/transport.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"

namespace quic_test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

struct ServerOptions {
  // Where the certificate the client should trust is written.
  std::string cert_path;
  enum class Cert : std::uint8_t {
    Trusted,    // shows the written certificate, made for "localhost"
    Untrusted,  // writes one certificate and shows another, both for "localhost"
    WrongName,  // writes and shows a certificate made for another host name
  };
  Cert cert = Cert::Trusted;
  // The one application protocol the server accepts.
  std::string alpn = "talveri/1";
  bool ipv6 = false;  // listen on ::1 instead of 127.0.0.1
  std::uint16_t port = 0;  // 0: a free port chosen by the system
  // Sends every client frame straight back, on the server's own thread.
  bool echo = false;
  std::chrono::milliseconds idle_timeout = 30s;
  std::chrono::milliseconds keep_alive = 1s;  // PINGs keep quiet test connections up
  std::chrono::milliseconds lifetime = 120s;  // then every connection is dropped
};

// How a connection ended, seen from the server.
struct PeerEnd {
  enum class Kind : std::uint8_t { ClientClosed, ServerClosed, Failed };
  Kind kind = Kind::Failed;
  std::uint64_t code = 0;
  std::string reason;
  std::string error;  // for Failed
};

class ServerImpl;
struct PeerState;

// One accepted connection. Must not outlive its server.
class Peer {
 public:
  // The payload of the next client frame; nothing once the stream or connection has ended, or
  // after the timeout.
  std::optional<Bytes> read_frame(std::chrono::milliseconds timeout = 5s);
  // The next client frame decoded as a client message; nothing at an end, after the timeout, or
  // when the frame does not decode.
  std::optional<protocol::ClientMsg> read_msg(std::chrono::milliseconds timeout = 5s);
  // True when the client finished its sending half after its last frame.
  bool client_finished(std::chrono::milliseconds timeout = 5s);

  void send_frame(std::span<const std::uint8_t> payload);
  // One server frame carrying this batch.
  void send_batch(const protocol::ServerFrame& batch);
  void send_raw(std::span<const std::uint8_t> bytes);
  void finish();
  void reset(std::uint64_t code);
  void close(std::uint64_t code, std::string_view reason);

  // Waits for the end of the connection; nothing after the timeout.
  std::optional<PeerEnd> wait_end(std::chrono::milliseconds timeout = 5s);

  Peer(std::shared_ptr<ServerImpl> server, std::shared_ptr<PeerState> state);
  ~Peer();

 private:
  std::shared_ptr<ServerImpl> server_;
  std::shared_ptr<PeerState> state_;
};

class Server {
 public:
  static net::Result<std::unique_ptr<Server>> start(ServerOptions options);
  ~Server();

  net::SocketAddress address() const;
  // The next connection whose handshake completed; nothing after the timeout.
  std::unique_ptr<Peer> accept(std::chrono::milliseconds timeout = 5s);
  // Connections that reached the server at all (handshake or not).
  std::size_t attempts() const;

 private:
  explicit Server(std::shared_ptr<ServerImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<ServerImpl> impl_;
};

}  // namespace quic_test
