#include "client/session/network.hpp"

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "net/message.hpp"
#include "net/transport.hpp"
#include "protocol/frame.hpp"

namespace client::network {

namespace detail {

// Both channels between one Net and its thread. The thread owns a share of it, so nothing it
// touches goes away under it when the main side lets go.
struct Link {
  std::mutex mutex;
  std::deque<protocol::ClientMsg> out;
  std::deque<NetEvent> in;
  bool dropped = false;         // the Net is gone: no more messages, nobody receives events
  bool ended = false;           // the thread has ended: messages are dropped
  bool writer_waiting = false;  // the writer sleeps until `wake`
  int grace_ms = kGraceMs;      // set before the thread starts
  std::function<void()> wake;   // set while the thread's loop runs

  // Under the mutex.
  void wake_writer() {
    if (writer_waiting && wake) {
      writer_waiting = false;
      wake();
    }
  }
};

}  // namespace detail

namespace {

std::atomic<std::size_t> threads_running{0};

// The server name the certificate is made for.
constexpr std::string_view kServerName = "localhost";

// The running connection: the writer runs as handlers on the loop, the reader on a thread of
// its own (the transport's reads block), which hands its end back to the loop. Every decision
// is taken on the loop.
class Running : public std::enable_shared_from_this<Running> {
 public:
  Running(asio::io_context& io, std::shared_ptr<detail::Link> link, net::Connection conn,
          net::BiStream stream)
      : io_(io), link_(std::move(link)), conn_(std::move(conn)), stream_(std::move(stream)),
        grace_(io) {}

  net::Status run(net::Endpoint& endpoint) {
    auto guard = asio::make_work_guard(io_);
    std::weak_ptr<Running> weak = weak_from_this();
    {
      std::lock_guard lock(link_->mutex);
      link_->wake = [this, weak] {
        asio::post(io_, [weak] {
          if (auto self = weak.lock()) self->pump();
        });
      };
    }
    try {
      reader_ = std::thread([this, weak, recv = stream_.recv]() mutable { read_loop(recv, weak); });
    } catch (const std::system_error& e) {
      stop_waking();
      return codec::fail(net::Error(std::string(kCouldNotStart) + e.what()));
    }
    asio::post(io_, [weak] {
      if (auto self = weak.lock()) self->pump();
    });
    io_.run();
    stop_waking();
    if (!outcome_ || !*outcome_) {
      // An error drops everything at once; the close only lets the blocked read return.
      conn_.close(0, "");
      reader_.join();
      return outcome_ ? *outcome_ : codec::fail(net::Error("the network loop stopped"));
    }
    reader_.join();
    endpoint.wait_idle();
    return codec::Ok{};
  }

 private:
  void stop_waking() {
    std::lock_guard lock(link_->mutex);
    link_->wake = nullptr;
    link_->writer_waiting = false;
  }

  // The writer: one message per turn, so the reader's end is seen between messages.
  void pump() {
    if (outcome_ || writer_done_) return;
    std::optional<protocol::ClientMsg> msg;
    {
      std::lock_guard lock(link_->mutex);
      if (!link_->out.empty()) {
        msg = std::move(link_->out.front());
        link_->out.pop_front();
      } else if (!link_->dropped) {
        link_->writer_waiting = true;
        return;
      }
    }
    if (msg) {
      if (auto st = net::write_msg(stream_.send, *msg); !st) return writer_finished(std::move(st));
      std::weak_ptr<Running> weak = weak_from_this();
      asio::post(io_, [weak] {
        if (auto self = weak.lock()) self->pump();
      });
      return;
    }
    // The queue is closed and empty.
    writer_finished(stream_.send.finish());
  }

  void writer_finished(net::Status st) {
    writer_done_ = true;
    if (outcome_) return;
    if (!st) {
      // A write that failed because the reader already ended cleanly is that clean end.
      if (reader_ok_.load()) return close_bye();
      return give_up(std::move(st));
    }
    grace_.expires_after(std::chrono::milliseconds(link_->grace_ms));
    std::weak_ptr<Running> weak = weak_from_this();
    grace_.async_wait([weak](const asio::error_code& ec) {
      if (ec == asio::error::operation_aborted) return;
      if (auto self = weak.lock(); self && !self->outcome_) self->close_bye();
    });
  }

  void reader_finished(net::Status st) {
    if (outcome_) return;
    // In the grace after the writer's finish, how the reader ended no longer matters.
    if (!st && !writer_done_) return give_up(std::move(st));
    grace_.cancel();
    close_bye();
  }

  void close_bye() {
    outcome_ = codec::Ok{};
    conn_.close(0, "bye");
    io_.stop();
  }

  void give_up(net::Status st) {
    outcome_ = std::move(st);
    io_.stop();
  }

  // On the reader thread.
  void read_loop(net::RecvStream recv, std::weak_ptr<Running> weak) {
    net::Status result = codec::Ok{};
    for (;;) {
      auto frame = net::read_msg(recv);
      if (!frame) {
        result = codec::fail(std::move(frame).error());
        break;
      }
      if (!*frame) break;
      std::lock_guard lock(link_->mutex);
      if (link_->dropped) break;  // nobody receives: the batch is dropped
      link_->in.push_back(NetEvent{NetEvent::Messages{std::move((*frame)->messages)}});
    }
    if (result) reader_ok_.store(true);
    asio::post(io_, [weak, result = std::move(result)]() mutable {
      if (auto self = weak.lock()) self->reader_finished(std::move(result));
    });
  }

  asio::io_context& io_;
  std::shared_ptr<detail::Link> link_;
  net::Connection conn_;
  net::BiStream stream_;
  asio::steady_timer grace_;
  std::thread reader_;
  bool writer_done_ = false;
  std::atomic<bool> reader_ok_{false};
  std::optional<net::Status> outcome_;
};

void run_thread(const std::shared_ptr<detail::Link>& link, const install::SocketAddress& addr,
                const std::string& cert) {
  std::string reason;
  try {
    asio::io_context io(1);
    // The loop makes its I/O and timer machinery lazily; make it now, before any connection.
    asio::steady_timer{io};
    auto st = connect_and_run(io, addr, cert, link);
    reason = st ? std::string(kServerClosed) : st.error().text();
  } catch (const std::system_error& e) {
    reason = std::string(kCouldNotStart) + e.what();
  }
  std::lock_guard lock(link->mutex);
  if (!link->dropped) link->in.push_back(NetEvent{NetEvent::Closed{std::move(reason)}});
  link->ended = true;
  link->out.clear();
}

}  // namespace

net::Status connect_and_run(asio::io_context& io, const install::SocketAddress& addr,
                            const std::string& cert, const std::shared_ptr<detail::Link>& link) {
  auto endpoint = net::client_endpoint(cert, net::as_bytes(net::kAlpn));
  if (!endpoint) return codec::fail(std::move(endpoint).error());
  auto conn = endpoint->connect(net::SocketAddress{addr.ip, addr.port}, kServerName);
  if (!conn) return codec::fail(std::move(conn).error());
  auto stream = conn->open_bi();
  if (!stream) return codec::fail(std::move(stream).error());
  if (auto st = net::write_msg(stream->send, protocol::ClientMsg{protocol::ClientMsg::Hello{}}); !st)
    return st;
  auto running = std::make_shared<Running>(io, link, std::move(*conn), std::move(*stream));
  return running->run(*endpoint);
}

Net Net::start(install::SocketAddress addr, std::string cert, int grace_ms) {
  auto link = std::make_shared<detail::Link>();
  link->grace_ms = grace_ms;
  threads_running.fetch_add(1);
  try {
    std::thread([link, addr = std::move(addr), cert = std::move(cert)]() mutable {
      run_thread(link, addr, cert);
      link.reset();
      addr = {};
      cert = {};
      threads_running.fetch_sub(1);
    }).detach();
  } catch (const std::system_error& e) {
    threads_running.fetch_sub(1);
    std::lock_guard lock(link->mutex);
    link->in.push_back(NetEvent{NetEvent::Closed{std::string(kCouldNotStart) + e.what()}});
    link->ended = true;
  }
  return Net(std::move(link));
}

std::size_t running_threads() { return threads_running.load(); }

void Net::send(protocol::ClientMsg msg) const {
  if (!link_) return;
  std::lock_guard lock(link_->mutex);
  if (link_->ended) return;
  link_->out.push_back(std::move(msg));
  link_->wake_writer();
}

std::vector<NetEvent> Net::drain() const {
  if (!link_) return {};
  std::lock_guard lock(link_->mutex);
  std::vector<NetEvent> out(std::make_move_iterator(link_->in.begin()),
                            std::make_move_iterator(link_->in.end()));
  link_->in.clear();
  return out;
}

Net Net::offline() { return Net(std::make_shared<detail::Link>()); }

void Net::deliver(NetEvent event) const {
  if (!link_) return;
  std::lock_guard lock(link_->mutex);
  link_->in.push_back(std::move(event));
}

std::vector<protocol::ClientMsg> Net::take_sent() const {
  if (!link_) return {};
  std::lock_guard lock(link_->mutex);
  std::vector<protocol::ClientMsg> out(std::make_move_iterator(link_->out.begin()),
                                       std::make_move_iterator(link_->out.end()));
  link_->out.clear();
  return out;
}

void Net::release() noexcept {
  if (!link_) return;
  {
    std::lock_guard lock(link_->mutex);
    link_->dropped = true;
    link_->in.clear();
    link_->wake_writer();
  }
  link_.reset();
}

Net& Net::operator=(Net&& other) noexcept {
  if (this != &other) {
    release();
    link_ = std::move(other.link_);
  }
  return *this;
}

Net::~Net() { release(); }

}  // namespace client::network
