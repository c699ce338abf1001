#pragma once
// STAND-IN for client::network (the network thread), to be replaced by the real module: only
// what the session needs of Net and NetEvent, with an in-memory channel that tests fill and read.

#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"

namespace client::network {

struct NetEvent {
  struct Messages {
    std::vector<protocol::ServerMsg> messages;
  };
  struct Closed {
    std::string reason;
  };
  std::variant<Messages, Closed> value;
};

class Net {
 public:
  Net() : channel_(std::make_shared<Channel>()) {}

  // Queues a message for the server; never blocks.
  void send(protocol::ClientMsg msg) const {
    std::lock_guard lock(channel_->mutex);
    channel_->sent.push_back(std::move(msg));
  }
  // Every event received so far, oldest first.
  std::vector<NetEvent> drain() const {
    std::lock_guard lock(channel_->mutex);
    return std::exchange(channel_->incoming, {});
  }

  // Test side of the channel: events as the network thread would hand them, and what was sent.
  void deliver(NetEvent event) const {
    std::lock_guard lock(channel_->mutex);
    channel_->incoming.push_back(std::move(event));
  }
  std::vector<protocol::ClientMsg> take_sent() const {
    std::lock_guard lock(channel_->mutex);
    return std::exchange(channel_->sent, {});
  }

 private:
  struct Channel {
    std::mutex mutex;
    std::vector<NetEvent> incoming;
    std::vector<protocol::ClientMsg> sent;
  };
  std::shared_ptr<Channel> channel_;
};

}  // namespace client::network
