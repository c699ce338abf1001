#pragma once
// The QUIC client transport: an endpoint that trusts exactly one certificate, connections to a
// server, and the one bidirectional stream a connection carries.
//
// Every call is safe from any thread and blocks the caller until it is done; the transport runs
// its own event loop on a thread of the endpoint. A blocked read on one thread and writes or a
// close on another may run at the same time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/error.hpp"

namespace net {

namespace detail {
class EndpointImpl;
struct ConnHandle;
}  // namespace detail

// An IP address (text, IPv4 or IPv6) and a port.
struct SocketAddress {
  std::string ip;
  std::uint16_t port = 0;
  bool operator==(const SocketAddress&) const = default;
};

struct TransportConfig {
  // A connection with no traffic for this long (also a server that never answers) ends with a
  // time-out error.
  std::chrono::milliseconds idle_timeout{30000};
  // The round-trip estimate before the first measurement. The stack's usual 333 ms lets pacing
  // hold the end of the handshake back for tens of milliseconds even on loopback.
  std::chrono::milliseconds initial_rtt{10};
};

// How a stream's receiving half ended cleanly.
enum class StreamEnd : std::uint8_t {
  Finished,       // the peer finished its sending half
  PeerClosed,     // the peer application closed the connection
  LocallyClosed,  // this side closed the connection
};

// What an exact read got: all the bytes asked for, or fewer and a clean end.
struct ReadExact {
  std::size_t got = 0;
  std::optional<StreamEnd> end;
  bool operator==(const ReadExact&) const = default;
};

class SendStream {
 public:
  // Writes every byte, waiting while flow control holds data back.
  Status write_all(std::span<const std::uint8_t> bytes);
  // Finishes the sending half after everything written so far.
  Status finish();

 private:
  friend class Connection;
  explicit SendStream(std::shared_ptr<detail::ConnHandle> h) : h_(std::move(h)) {}
  std::shared_ptr<detail::ConnHandle> h_;
};

class RecvStream {
 public:
  // Fills the whole buffer, or stops early at a clean end of the stream. A reset stream, a
  // transport close or a lost connection is an error.
  Result<ReadExact> read_exact(std::span<std::uint8_t> into);

 private:
  friend class Connection;
  explicit RecvStream(std::shared_ptr<detail::ConnHandle> h) : h_(std::move(h)) {}
  std::shared_ptr<detail::ConnHandle> h_;
};

struct BiStream {
  SendStream send;
  RecvStream recv;
};

class Connection {
 public:
  // Opens the connection's bidirectional stream.
  Result<BiStream> open_bi();
  // Closes the connection with an application error code and reason. Reads in progress end
  // cleanly; later operations fail.
  void close(std::uint64_t code, std::string_view reason);

 private:
  friend class Endpoint;
  explicit Connection(std::shared_ptr<detail::ConnHandle> h) : h_(std::move(h)) {}
  std::shared_ptr<detail::ConnHandle> h_;
};

class Endpoint {
 public:
  // Connects under a TLS server name and waits for the handshake. Each connection has a UDP
  // socket bound to the wildcard address of the server address's family.
  Result<Connection> connect(const SocketAddress& server, std::string_view server_name);
  // Waits until every connection of the endpoint has ended, closes included.
  void wait_idle();

 private:
  friend Result<Endpoint> client_endpoint(std::string_view, std::span<const std::uint8_t>,
                                          TransportConfig);
  explicit Endpoint(std::shared_ptr<detail::EndpointImpl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<detail::EndpointImpl> impl_;
};

// A client endpoint trusting only the DER certificate in the file at `cert_path` and offering
// `alpn` as its only application protocol; TLS 1.3 only, no client certificate.
Result<Endpoint> client_endpoint(std::string_view cert_path, std::span<const std::uint8_t> alpn,
                                 TransportConfig config = {});

// The game's application protocol name.
inline constexpr std::string_view kAlpn = "talveri/1";

inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace net
