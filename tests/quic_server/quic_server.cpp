/*
 * Runs a QUIC server on a loopback port for tests, with its network work on one loop thread and a
 * blocking interface for the test's thread. Datagrams are routed by connection id to a PeerState,
 * whose connection reads length-prefixed frames and either echoes them or queues them. Test
 * threads wait on condition variables for accepted peers, frames and endings, and reach the
 * connection through calls onto the loop. The socket, the routes and the live set belong to the
 * loop once it is receiving, while mutexes guard what both sides touch.
 */
#include "quic_server.hpp"

#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "net/frame.hpp"
#include "net/quic.hpp"

namespace quic_test {

namespace q = net::quic;

// Shared between the loop, which fills it, and a Peer, which waits on it. The fields below the
// mutex are guarded by it; those above belong to the loop side.
struct PeerState {
  std::shared_ptr<q::Conn> conn;
  asio::ip::udp::endpoint remote;
  std::set<std::string> cids;  // loop thread only
  std::array<std::uint8_t, 4> prefix{};
  // Target of the read in progress, so it holds one frame at a time and must stay in place until
  // that read completes.
  Bytes body;
  bool echo = false;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Bytes> frames;
  bool stream_ended = false;
  bool finished = false;  // the client finished its sending half
  std::optional<PeerEnd> end;
};

class ServerImpl : public std::enable_shared_from_this<ServerImpl> {
 public:
  explicit ServerImpl(ServerOptions options) : options_(std::move(options)), sock_(loop_.io()), life_(loop_.io()) {}

  // Connections are abandoned on the loop and the loop is stopped before the credentials are
  // freed, so no handler is left that could use them or this object.
  ~ServerImpl() {
    loop_.call([this] { shut_down(); });
    loop_.stop();
    if (cred_) gnutls_certificate_free_credentials(cred_);
  }

  net::Status start() {
    auto trusted = q::make_self_signed(options_.cert == ServerOptions::Cert::WrongName
                                           ? "not-localhost.invalid"
                                           : "localhost");
    if (!trusted) return codec::fail(std::move(trusted).error());
    written_ = std::move(*trusted);
    // The file gets one certificate and the server presents another for the same name, so a client
    // that trusts the file has to refuse the connection.
    if (options_.cert == ServerOptions::Cert::Untrusted) {
      auto other = q::make_self_signed("localhost");
      if (!other) return codec::fail(std::move(other).error());
      shown_ = std::move(*other);
    }
    // shown_ is filled for the untrusted case alone; otherwise the certificate presented is the
    // one written.
    const q::Identity& shown = shown_.cert ? shown_ : written_;
    if (int rv = gnutls_certificate_allocate_credentials(&cred_); rv < 0)
      return codec::fail(net::Error(q::tls_text(rv)));
    gnutls_x509_crt_t chain = shown.cert;
    if (int rv = gnutls_certificate_set_x509_key(cred_, &chain, 1, shown.key); rv < 0)
      return codec::fail(net::Error(q::tls_text(rv)));

    // The certificate is written once the port is ours, so a server that cannot listen leaves
    // another server's certificate alone.
    asio::error_code ec;
    const auto ip = options_.ipv6 ? asio::ip::make_address("::1") : asio::ip::make_address("127.0.0.1");
    const asio::ip::udp::endpoint bind_to(ip, options_.port);
    sock_.open(bind_to.protocol(), ec);
    // Each step runs only if the one before it worked, so ec still holds the first error at the
    // check below.
    if (!ec) sock_.bind(bind_to, ec);
    // Asks the socket for its address, because a requested port of 0 is replaced by one the system
    // picks.
    if (!ec) local_ = sock_.local_endpoint(ec);
    if (ec) return codec::fail(net::Error(ec.message()));

    if (std::FILE* f = std::fopen(options_.cert_path.c_str(), "wb")) {
      const bool ok = std::fwrite(written_.der.data(), 1, written_.der.size(), f) == written_.der.size();
      // Buffered bytes may reach the disk only at fclose, so its result counts as well as
      // fwrite's.
      if (std::fclose(f) != 0 || !ok) return codec::fail(net::Error("could not write " + options_.cert_path));
    } else {
      return codec::fail(net::Error("could not write " + options_.cert_path));
    }
    // From here on the socket is used on the loop. The timer caps the server's life even if nobody
    // stops it, and a cancelled timer arrives with an error and does nothing.
    loop_.call([this] {
      receive();
      life_.expires_after(options_.lifetime);
      life_.async_wait([this](const asio::error_code& e) {
        if (!e) shut_down();
      });
    });
    return codec::Ok{};
  }

  net::SocketAddress address() const { return {local_.address().to_string(), local_.port()}; }

  std::shared_ptr<PeerState> accept(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!accepted_cv_.wait_for(lock, timeout, [this] { return !accepted_.empty(); })) return nullptr;
    auto p = accepted_.front();
    accepted_.pop_front();
    return p;
  }

  std::size_t attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
  }

  q::Loop& loop() { return loop_; }
  void stop() { loop_.call([this] { shut_down(); }); }

 private:
  void receive() {
    sock_.async_receive_from(asio::buffer(rx_), from_, [this](const asio::error_code& ec, std::size_t n) {
      // Closing the socket ends the chain of receives. Other errors fall through and the next
      // receive is started, so one bad datagram does not silence the server.
      if (ec == asio::error::operation_aborted || !sock_.is_open()) return;
      if (!ec) on_datagram({rx_.data(), n});
      if (sock_.is_open()) receive();
    });
  }

  void on_datagram(std::span<const std::uint8_t> data) {
    ngtcp2_version_cid vc{};
    // Short-header packets do not state the length of their connection id, so the length this
    // server uses has to be passed in.
    if (ngtcp2_pkt_decode_version_cid(&vc, data.data(), data.size(), q::kCidLen) != 0) return;
    const std::string dcid(reinterpret_cast<const char*>(vc.dcid), vc.dcidlen);
    if (auto it = routes_.find(dcid); it != routes_.end()) {
      auto peer = it->second;  // the connection may drop its routes while it reads
      peer->conn->on_datagram(data);
      return;
    }
    ngtcp2_pkt_hd hd{};
    // An unknown id may open a connection only with an acceptable Initial packet; anything else is
    // dropped.
    if (ngtcp2_accept(&hd, data.data(), data.size()) != 0) return;
    {
      // Counted before the handshake, so attempts that later fail are included.
      std::lock_guard lock(mutex_);
      ++attempts_;
    }
    auto peer = std::make_shared<PeerState>();
    peer->remote = from_;
    peer->echo = options_.echo;
    q::ConnParams params;
    params.server = true;
    params.idle_timeout = options_.idle_timeout;
    params.keep_alive = options_.keep_alive;
    params.version = hd.version;
    peer->conn = std::make_shared<q::Conn>(loop_.io(), params);
    // The callbacks hold a plain pointer, because a shared one would form a cycle: peer,
    // connection, callback, peer.
    PeerState* raw = peer.get();
    peer->conn->send_datagram = [this, raw](const std::uint8_t* d, std::size_t n) {
      asio::error_code ignored;
      sock_.send_to(asio::buffer(d, n), raw->remote, 0, ignored);
    };
    peer->conn->on_new_cid = [this, raw](std::span<const std::uint8_t> cid) {
      std::string key(cid.begin(), cid.end());
      raw->cids.insert(key);
      routes_[key] = find_owner(raw);
    };
    peer->conn->on_retire_cid = [this, raw](std::span<const std::uint8_t> cid) {
      std::string key(cid.begin(), cid.end());
      raw->cids.erase(key);
      routes_.erase(key);
    };
    peer->conn->on_handshake = [this, raw] {
      // The peer is handed to accept() only after its handshake, under the mutex that accept()
      // waits with.
      std::lock_guard lock(mutex_);
      accepted_.push_back(find_owner(raw));
      accepted_cv_.notify_all();
    };
    peer->conn->on_end = [raw](const q::Ending& e) {
      // Built before the lock is taken, which keeps the locked part down to the move and the
      // wake-up.
      PeerEnd end;
      switch (e.kind) {
        case q::Ending::Kind::LocalClose: end.kind = PeerEnd::Kind::ServerClosed; break;
        case q::Ending::Kind::PeerAppClose: end.kind = PeerEnd::Kind::ClientClosed; break;
        case q::Ending::Kind::Failed: end.kind = PeerEnd::Kind::Failed; break;
      }
      end.code = e.code;
      end.reason = e.reason;
      end.error = e.error.text();
      std::lock_guard lock(raw->mutex);
      raw->end = std::move(end);
      raw->changed.notify_all();
    };
    peer->conn->on_done = [this, raw] {
      // The drop is posted because it may release the connection, which is still running this
      // callback. The weak pointer covers a peer that has gone by the time the post runs.
      std::weak_ptr<PeerState> weak = find_owner(raw);
      asio::post(loop_.io(), [this, weak] {
        if (auto p = weak.lock()) drop(p.get());
      });
    };
    // The client's original destination id routes its repeated Initials.
    const std::string original(reinterpret_cast<const char*>(hd.dcid.data), hd.dcid.datalen);
    // The peer goes into routes_ and live_ before init_server and on_datagram, since the callbacks
    // find their owner by searching live_.
    peer->cids.insert(original);
    routes_[original] = peer;
    live_.insert(peer);
    const auto local = local_;
    const ngtcp2_addr la{const_cast<ngtcp2_sockaddr*>(local.data()), static_cast<ngtcp2_socklen>(local.size())};
    const ngtcp2_addr ra{const_cast<ngtcp2_sockaddr*>(from_.data()), static_cast<ngtcp2_socklen>(from_.size())};
    if (auto st = peer->conn->init_server(la, ra, hd, cred_, {options_.alpn}); !st) {
      peer->conn->abandon();
      drop(raw);
      return;
    }
    // The first read is set up before the first datagram is handed over, so it is waiting when
    // stream data arrives.
    read_next(peer);
    peer->conn->on_datagram(data);
  }

  // Turns a callback's plain pointer back into a shared one; null once the peer has left live_.
  std::shared_ptr<PeerState> find_owner(PeerState* raw) {
    for (const auto& p : live_)
      if (p.get() == raw) return p;
    return nullptr;
  }

  static void deliver_end(PeerState& p, bool finished) {
    std::lock_guard lock(p.mutex);
    p.stream_ended = true;
    p.finished = finished;
    p.changed.notify_all();
  }

  // Reads one frame, passes it on and calls itself for the next. The lambdas hold a shared
  // pointer, which keeps the prefix and body buffers alive while a read is pending.
  static void read_next(std::shared_ptr<PeerState> p) {
    p->conn->read_exact(p->prefix, [p](net::Result<net::ReadExact> head) {
      if (!head || head->end) {
        // Finished counts only on a frame boundary: an end after 0 prefix bytes does, one after 2
        // of the 4 does not.
        deliver_end(*p, head && head->got == 0 && head->end == net::StreamEnd::Finished);
        return;
      }
      const std::uint32_t len = static_cast<std::uint32_t>(p->prefix[0]) |
                                static_cast<std::uint32_t>(p->prefix[1]) << 8 |
                                static_cast<std::uint32_t>(p->prefix[2]) << 16 |
                                static_cast<std::uint32_t>(p->prefix[3]) << 24;
      // Checked before the body is sized, so a false length cannot cause a huge allocation.
      if (len > net::kFrameLimit) {
        p->conn->close(1, "frame too large");
        return;
      }
      p->body.assign(len, 0);
      auto got_body = [p](net::Result<net::ReadExact> body) {
        if (!body || body->end) {
          deliver_end(*p, false);
          return;
        }
        if (p->echo) {
          auto frame = net::make_frame(p->body);
          p->conn->write(*frame, [](net::Status) {});
        } else {
          std::lock_guard lock(p->mutex);
          // The move leaves body in an unspecified state; assign() sets it anew for the next
          // frame.
          p->frames.push_back(std::move(p->body));
          p->changed.notify_all();
        }
        read_next(p);
      };
      // An empty frame has no body to read, so the handler is called at once with a result of 0
      // bytes and no end.
      if (len == 0) {
        got_body(net::ReadExact{0, std::nullopt});
      } else {
        p->conn->read_exact(p->body, std::move(got_body));
      }
    });
  }

  void drop(PeerState* raw) {
    // cids mirrors this peer's keys in routes_, which makes it possible to remove them without
    // searching the map.
    for (const auto& cid : raw->cids) routes_.erase(cid);
    raw->cids.clear();
    for (auto it = live_.begin(); it != live_.end(); ++it) {
      if (it->get() == raw) {
        // This may release the last reference, so raw must not be used afterwards. A Peer that
        // still holds the state can go on reading queued frames and the ending.
        live_.erase(it);
        break;
      }
    }
  }

  // Can run more than once, from the timer, stop() and the destructor; later runs find the
  // containers empty.
  void shut_down() {
    // on_done posts its drop instead of running it here, so live_ is not changed under this loop.
    for (const auto& p : live_) p->conn->abandon();
    routes_.clear();
    live_.clear();
    asio::error_code ec;
    sock_.close(ec);
    life_.cancel();
  }

  q::Loop loop_;  // first member: destroyed last
  ServerOptions options_;
  asio::ip::udp::socket sock_;
  asio::steady_timer life_;
  asio::ip::udp::endpoint local_;
  // Sender of the datagram being handled. The next receive overwrites it, so a new peer copies it
  // into remote.
  asio::ip::udp::endpoint from_;
  std::array<std::uint8_t, 65536> rx_{};
  q::Identity written_;
  q::Identity shown_;
  gnutls_certificate_credentials_t cred_ = nullptr;
  std::map<std::string, std::shared_ptr<PeerState>> routes_;  // loop thread only
  std::set<std::shared_ptr<PeerState>> live_;                 // loop thread only

  mutable std::mutex mutex_;
  std::condition_variable accepted_cv_;
  std::deque<std::shared_ptr<PeerState>> accepted_;
  std::size_t attempts_ = 0;
};

// ---------------------------------------------------------------------------------------------

net::Result<std::unique_ptr<Server>> Server::start(ServerOptions options) {
  q::init_once();
  auto impl = std::make_shared<ServerImpl>(std::move(options));
  if (auto st = impl->start(); !st) return codec::fail(std::move(st).error());
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

// Closes the socket and the connections now, even if a Peer still keeps the implementation alive.
Server::~Server() { impl_->stop(); }

net::SocketAddress Server::address() const { return impl_->address(); }

std::unique_ptr<Peer> Server::accept(std::chrono::milliseconds timeout) {
  auto state = impl_->accept(timeout);
  if (!state) return nullptr;
  // The Peer shares ownership of the implementation, so the loop it calls into outlives the Server
  // object if need be.
  return std::make_unique<Peer>(impl_, std::move(state));
}

std::size_t Server::attempts() const { return impl_->attempts(); }

Peer::Peer(std::shared_ptr<ServerImpl> server, std::shared_ptr<PeerState> state)
    : server_(std::move(server)), state_(std::move(state)) {}

Peer::~Peer() {
  // The connection's state is released on the server's thread.
  server_->loop().call([this] { state_.reset(); });
}

// Frames already queued are handed out before an ended stream is reported. An empty result means a
// timeout, an ended stream or an ended connection.
std::optional<Bytes> Peer::read_frame(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, timeout, [this] {
    return !state_->frames.empty() || state_->stream_ended || state_->end;
  });
  if (state_->frames.empty()) return std::nullopt;
  Bytes frame = std::move(state_->frames.front());
  state_->frames.pop_front();
  return frame;
}

std::optional<protocol::ClientMsg> Peer::read_msg(std::chrono::milliseconds timeout) {
  auto frame = read_frame(timeout);
  if (!frame) return std::nullopt;
  // A frame that does not decode also gives an empty result, and has been taken from the queue.
  auto msg = protocol::decode_client_msg(*frame);
  if (!msg) return std::nullopt;
  return std::move(*msg);
}

void Peer::send_batch(const protocol::ServerFrame& batch) {
  auto frame = protocol::encode(batch);
  if (frame) send_raw(*frame);
}

bool Peer::client_finished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, timeout, [this] { return state_->stream_ended || state_->end; });
  // False on a timeout as well, and when the stream ended inside a frame.
  return state_->finished;
}

// Adds the prefix itself and checks no limit, so a test can send payloads that are not valid
// messages.
void Peer::send_frame(std::span<const std::uint8_t> payload) {
  Bytes frame(payload.size() + 4);
  const auto n = static_cast<std::uint32_t>(payload.size());
  // Lowest byte first: a payload of 300 bytes gets the prefix 2C 01 00 00 in hex.
  for (std::size_t i = 0; i < 4; ++i) frame[i] = static_cast<std::uint8_t>(n >> (8 * i));
  std::copy(payload.begin(), payload.end(), frame.begin() + 4);
  send_raw(frame);
}

void Peer::send_raw(std::span<const std::uint8_t> bytes) {
  // The lambda refers to the caller's bytes, so it must have run before call() returns.
  server_->loop().call([&] { state_->conn->write(bytes, [](net::Status) {}); });
}

void Peer::finish() {
  server_->loop().call([&] { state_->conn->finish([](net::Status) {}); });
}

void Peer::reset(std::uint64_t code) {
  server_->loop().call([&] { state_->conn->reset_stream(code); });
}

void Peer::close(std::uint64_t code, std::string_view reason) {
  server_->loop().call([&] { state_->conn->close(code, reason); });
}

std::optional<PeerEnd> Peer::wait_end(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, timeout, [this] { return state_->end.has_value(); });
  // Still empty if the time ran out first. The ending is copied, so it can be asked for again.
  return state_->end;
}

}  // namespace quic_test
