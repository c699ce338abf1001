#pragma once
// The connection to the game server, run on a detached thread of its own per connection.
//
// `Net` holds the main thread's ends of two unbounded channels: client messages go out with
// `send`, which only appends, and whatever the thread reports comes back with `drain`. The
// thread greets the server, writes every queued message in order and turns every server frame
// into one `NetEvent::Messages`; each connection ends with exactly one `NetEvent::Closed`, its
// last event. Dropping `Net` tells the thread to end: the messages already queued still go out,
// then the stream is finished and the connection closed with code 0 and "bye".

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "client/shell/install.hpp"
#include "net/error.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"

namespace asio {
class io_context;
}

namespace client::network {

// What the network thread hands to the main thread.
struct NetEvent {
  // One decoded server frame, its messages in frame order.
  struct Messages {
    std::vector<protocol::ServerMsg> messages;
    bool operator==(const Messages&) const = default;
  };
  // The end of the connection with its reason.
  struct Closed {
    std::string reason;
    bool operator==(const Closed&) const = default;
  };
  std::variant<Messages, Closed> value;
  bool operator==(const NetEvent&) const = default;
};

// The resolved server with the certificate to trust and the remembered-login file of this
// server (none without a cache folder). Made once at start and kept for reconnects.
struct ServerAddress {
  std::string cert;
  std::optional<std::filesystem::path> login_file;
  install::SocketAddress addr;
};

// The reason texts of a connection's end.
inline constexpr const char* kServerClosed = "the server closed the connection";
inline constexpr const char* kCouldNotStart = "could not start networking: ";

// How long the reader may go on after the client finished its stream.
inline constexpr int kGraceMs = 2000;

namespace detail {
struct Link;
}

class Net {
 public:
  // Starts the connection's thread and returns at once. `grace_ms` is how long the reader may
  // go on once the dropped Net's stream is finished.
  static Net start(install::SocketAddress addr, std::string cert, int grace_ms = kGraceMs);

  // Queues a message; never blocks. Dropped without a report once the thread has ended.
  void send(protocol::ClientMsg msg) const;
  // Every event received so far, oldest first; empty when nothing arrived.
  std::vector<NetEvent> drain() const;

  Net(Net&& other) noexcept = default;
  // Replacing a Net ends the connection it held.
  Net& operator=(Net&& other) noexcept;
  ~Net();

  explicit Net(std::shared_ptr<detail::Link> link) : link_(std::move(link)) {}

  // A Net with no connection behind it, for tests and tools: `send` queues for `take_sent`, and
  // `deliver` hands events to `drain` as the network thread would.
  static Net offline();
  void deliver(NetEvent event) const;
  std::vector<protocol::ClientMsg> take_sent() const;

 private:
  void release() noexcept;
  std::shared_ptr<detail::Link> link_;
};

// How many network threads are still running; lets a test end only after its own threads.
std::size_t running_threads();

// The connection routine of the network thread, run on its single-threaded loop `io`: connect,
// greet, then write the queued messages and read server frames until the connection ends.
// Success means the connection ended without error.
net::Status connect_and_run(asio::io_context& io, const install::SocketAddress& addr,
                            const std::string& cert, const std::shared_ptr<detail::Link>& link);

}  // namespace client::network
