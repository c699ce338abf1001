/*
 * Gives callers blocking calls over QUIC connections whose sockets live on one event-loop thread.
 * Connecting starts a link on that thread and waits on a promise that the handshake, or an earlier
 * end of the connection, fulfils. Writes are copied and posted to the loop, with a shared count of
 * unsent bytes holding back writers, while reads post a request and wait for its callback. The set
 * of links belongs to the loop thread; the send state and live count are shared under mutexes.
 * Connection and stream halves share a handle whose last owner closes the connection.
 */
#include "net/transport.hpp"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>

#include "net/quic.hpp"

namespace net {
namespace detail {

// Writes are handed to the loop without waiting for it, up to this many unsent bytes.
constexpr std::size_t kSendBuffer = 1 << 20;
// Reads smaller than this go through a buffer that takes whatever has arrived in one go.
constexpr std::size_t kReadChunk = 64 * 1024;

// The sending side shared by writing threads and the loop.
struct SendState {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t pending = 0;      // bytes handed over and not yet sent
  std::optional<Error> error;   // the first failure; every later write fails with it
  bool finished = false;
};

// One client connection with its own UDP socket.
struct ClientLink {
  explicit ClientLink(asio::io_context& io) : sock(io) {}
  asio::ip::udp::socket sock;
  std::shared_ptr<quic::Conn> conn;
  // As large as the 16-bit UDP length field can describe, so a datagram is not cut short on
  // arrival.
  std::array<std::uint8_t, 65536> rx{};
  std::function<void(Status)> on_connected;  // cleared once told
  std::shared_ptr<SendState> send = std::make_shared<SendState>();
};

// The local address a connection's socket binds: the wildcard of the server address's family
// with a port the system chooses, so that IPv6 servers are reachable as well as IPv4 ones.
asio::ip::udp::endpoint local_wildcard(const asio::ip::udp::endpoint& remote) {
  return asio::ip::udp::endpoint(remote.protocol(), 0);
}

// Records why sending is over and wakes the threads blocked in write_all(), whose wait also ends
// once an error is set. A cause already recorded is kept.
void fail_sends(SendState& s, Error error) {
  {
    std::lock_guard lock(s.mutex);
    if (!s.error) s.error = std::move(error);
  }
  s.changed.notify_all();
}

class EndpointImpl {
 public:
  EndpointImpl(TransportConfig config, std::string alpn, gnutls_certificate_credentials_t cred,
               gnutls_x509_crt_t anchor)
      : config_(config), alpn_(std::move(alpn)), cred_(cred), anchor_(anchor) {}

  ~EndpointImpl() {
    // The links are dropped on the loop thread, the only one that touches live_, and before the
    // loop stops. The credentials are freed last because start() set the sessions up with them.
    loop_.call([this] {
      for (const auto& link : live_) {
        link->conn->abandon();
        asio::error_code ec;
        link->sock.close(ec);
      }
      live_.clear();
    });
    loop_.stop();
    gnutls_certificate_free_credentials(cred_);
    gnutls_x509_crt_deinit(anchor_);
  }

  quic::Loop& loop() { return loop_; }

  // On the loop thread.
  Result<std::shared_ptr<ClientLink>> start(const asio::ip::udp::endpoint& remote,
                                            std::string_view server_name,
                                            std::function<void(Status)> on_connected) {
    auto link = std::make_shared<ClientLink>(loop_.io());
    asio::error_code ec;
    link->sock.open(remote.protocol(), ec);
    if (!ec) link->sock.bind(local_wildcard(remote), ec);
    // connect() limits the socket to this server's datagrams and makes the system choose a source
    // address, which is why local_endpoint() is asked only afterwards.
    if (!ec) link->sock.connect(remote, ec);
    asio::ip::udp::endpoint local;
    if (!ec) local = link->sock.local_endpoint(ec);
    if (ec) return codec::fail(Error(ec.message()));

    quic::ConnParams params;
    params.idle_timeout = config_.idle_timeout;
    params.initial_rtt = config_.initial_rtt;
    params.server_name = std::string(server_name);
    params.alpn = alpn_;
    link->conn = std::make_shared<quic::Conn>(loop_.io(), std::move(params));
    link->on_connected = std::move(on_connected);
    // The callbacks below are stored in the connection, which the link owns. They hold a plain or
    // weak pointer, since a shared_ptr back to the link would form a cycle that keeps both alive.
    ClientLink* raw = link.get();
    link->conn->send_datagram = [raw](const std::uint8_t* data, std::size_t n) {
      asio::error_code ignored;  // a lost datagram is the transport's to recover
      raw->sock.send(asio::buffer(data, n), 0, ignored);
    };
    link->conn->on_handshake = [raw] {
      // std::exchange empties on_connected before calling it. The callback sets a promise, which
      // throws when set twice, and on_end can follow a handshake that was already reported.
      if (raw->on_connected) std::exchange(raw->on_connected, nullptr)(codec::Ok{});
    };
    link->conn->on_end = [raw](const quic::Ending& e) {
      fail_sends(*raw->send, quic::closed_error(e));
      if (!raw->on_connected) return;
      Error error = e.kind == quic::Ending::Kind::Failed ? e.error
                                                          : Error("the connection was closed");
      std::exchange(raw->on_connected, nullptr)(codec::fail(std::move(error)));
    };
    link->conn->on_done = [this, weak = std::weak_ptr<ClientLink>(link)] {
      // Removal is posted so that the connection is not destroyed while its own callback is still
      // running. By the time the post runs the link may be gone, which the weak pointer reveals.
      asio::post(loop_.io(), [this, weak] {
        if (auto l = weak.lock()) remove(l.get());
      });
    };
    // Counted before the handshake begins, so wait_idle() also waits for connections that are
    // still being set up.
    live_.insert(link);
    set_live(live_.size());
    const ngtcp2_addr la{const_cast<ngtcp2_sockaddr*>(local.data()),
                         static_cast<ngtcp2_socklen>(local.size())};
    const ngtcp2_addr ra{const_cast<ngtcp2_sockaddr*>(remote.data()),
                         static_cast<ngtcp2_socklen>(remote.size())};
    if (auto st = link->conn->init_client(la, ra, cred_); !st) {
      link->conn->abandon();
      remove(raw);
      return codec::fail(std::move(st).error());
    }
    receive(link);
    return link;
  }

  // Waits on live_count_, a copy kept under the mutex, because live_ belongs to the loop thread.
  // Called on the loop thread, this would block the very removals it waits for.
  void wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return live_count_ == 0; });
  }

 private:
  // Keeps one read outstanding and rearms itself after each datagram. The handler owns a reference
  // to the link, so rx stays valid while a read is pending; returning without rearming lets that
  // reference go.
  static void receive(std::shared_ptr<ClientLink> link) {
    ClientLink& l = *link;
    l.sock.async_receive(asio::buffer(l.rx), [link](const asio::error_code& ec, std::size_t n) {
      if (ec == asio::error::operation_aborted || !link->sock.is_open()) return;
      // Errors such as an ICMP "port unreachable" are ignored: the idle time-out decides.
      if (!ec) link->conn->on_datagram({link->rx.data(), n});
      if (link->conn->done() || !link->sock.is_open()) return;
      receive(link);
    });
  }

  void remove(ClientLink* raw) {
    for (auto it = live_.begin(); it != live_.end(); ++it) {
      if (it->get() != raw) continue;
      asio::error_code ec;
      (*it)->sock.close(ec);
      live_.erase(it);
      break;
    }
    set_live(live_.size());
  }

  void set_live(std::size_t n) {
    {
      std::lock_guard lock(mutex_);
      live_count_ = n;
    }
    idle_.notify_all();
  }

  quic::Loop loop_;  // first member: stopped in the destructor, destroyed last
  TransportConfig config_;
  std::string alpn_;
  gnutls_certificate_credentials_t cred_;
  gnutls_x509_crt_t anchor_;
  std::set<std::shared_ptr<ClientLink>> live_;  // loop thread only
  std::mutex mutex_;
  std::condition_variable idle_;
  std::size_t live_count_ = 0;
};

struct ConnHandle {
  std::shared_ptr<EndpointImpl> ep;
  std::shared_ptr<ClientLink> link;
  // Bytes that arrived beyond what a read asked for (one reading thread at a time).
  std::vector<std::uint8_t> rbuf = std::vector<std::uint8_t>(kReadChunk);
  // The unread bytes are rbuf[rpos, rend); equal values mean there are none.
  std::size_t rpos = 0;
  std::size_t rend = 0;

  ~ConnHandle() {
    // The last handle gone closes a connection nobody closed.
    ep->loop().call([this] {
      if (!link->conn->ended()) link->conn->close(0, "");
      link.reset();
    });
  }

  // Runs an operation that completes through a callback on the loop and waits for it.
  template <class R, class Start>
  R await(Start start) {
    auto done = std::make_shared<std::promise<R>>();
    auto result = done->get_future();
    // Capturing this is enough, because the caller stays in result.get() until the operation has
    // completed.
    ep->loop().post([this, done, start = std::move(start)]() mutable {
      start(*link->conn, [done](R r) { done->set_value(std::move(r)); });
    });
    return result.get();
  }
};

}  // namespace detail

namespace {

std::string system_error_text(int err) { return std::strerror(err); }

Result<quic::Bytes> read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return codec::fail(Error(system_error_text(errno)));
  quic::Bytes out;
  std::array<std::uint8_t, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) out.insert(out.end(), buf.data(), buf.data() + n);
  const bool failed = std::ferror(f) != 0;
  // Saved first, because fclose() may overwrite errno.
  const int err = errno;
  std::fclose(f);
  if (failed) return codec::fail(Error(system_error_text(err)));
  return out;
}

}  // namespace

Result<Endpoint> client_endpoint(std::string_view cert_path, std::span<const std::uint8_t> alpn,
                                 TransportConfig config) {
  quic::init_once();
  const std::string path(cert_path);
  auto der = read_file(path);
  if (!der)
    return codec::fail(std::move(der).error().context(
        "reading " + path + " (start the server first; it writes this file)"));
  auto crt = quic::parse_der_certificate(*der);
  if (!crt) return codec::fail(std::move(crt).error());
  gnutls_certificate_credentials_t cred = nullptr;
  if (int rv = gnutls_certificate_allocate_credentials(&cred); rv < 0) {
    gnutls_x509_crt_deinit(*crt);
    return codec::fail(Error(quic::tls_text(rv)));
  }
  // The one certificate is the only trust anchor: no system roots are loaded.
  gnutls_x509_crt_t anchor = *crt;
  // GnuTLS returns the number of certificates processed on success, so only a negative value is a
  // failure.
  if (int rv = gnutls_certificate_set_x509_trust(cred, &anchor, 1); rv < 0) {
    gnutls_certificate_free_credentials(cred);
    gnutls_x509_crt_deinit(anchor);
    return codec::fail(Error(quic::tls_text(rv)));
  }
  std::string protocol(reinterpret_cast<const char*>(alpn.data()), alpn.size());
  try {
    return Endpoint(std::make_shared<detail::EndpointImpl>(config, std::move(protocol), cred, anchor));
  } catch (const std::system_error& e) {  // the event-loop thread did not start
    // An object whose constructor throws gets no destructor call, so both resources still have to
    // be freed here.
    gnutls_certificate_free_credentials(cred);
    gnutls_x509_crt_deinit(anchor);
    return codec::fail(Error(e.what()));
  }
}

Result<Connection> Endpoint::connect(const SocketAddress& server, std::string_view server_name) {
  asio::error_code ec;
  // Only literal addresses are accepted; a host name fails here because no lookup is made.
  const auto ip = asio::ip::make_address(server.ip, ec);
  if (ec) return codec::fail(Error("invalid server address " + server.ip, ec.message()));
  const asio::ip::udp::endpoint remote(ip, server.port);
  auto connected = std::make_shared<std::promise<Status>>();
  auto handshake = connected->get_future();
  auto link = impl_->loop().call([&] {
    return impl_->start(remote, server_name,
                        [connected](Status st) { connected->set_value(std::move(st)); });
  });
  if (!link) return codec::fail(std::move(link).error());
  // Built before the handshake is awaited, so that after a failed one the handle's destructor
  // releases the link on the loop thread.
  auto handle = std::make_shared<detail::ConnHandle>();
  handle->ep = impl_;
  handle->link = std::move(*link);
  if (auto st = handshake.get(); !st) return codec::fail(std::move(st).error());
  return Connection(std::move(handle));
}

void Endpoint::wait_idle() { impl_->wait_idle(); }

Result<BiStream> Connection::open_bi() {
  auto st = h_->ep->loop().call([this] { return h_->link->conn->open_stream(); });
  if (!st) return codec::fail(std::move(st).error());
  return BiStream{SendStream(h_), RecvStream(h_)};
}

void Connection::close(std::uint64_t code, std::string_view reason) {
  h_->ep->loop().call([&] { h_->link->conn->close(code, reason); });
}

Status SendStream::write_all(std::span<const std::uint8_t> bytes) {
  auto send = h_->link->send;
  {
    std::unique_lock lock(send->mutex);
    // The test looks at what is already pending, not at the size of this write. With 1,000,000
    // bytes pending, a write of 500,000 is admitted at once and leaves 1,500,000; the next one
    // waits until the count is below 1,048,576 again.
    send->changed.wait(lock, [&] { return send->pending < detail::kSendBuffer || send->error; });
    if (send->error) return codec::fail(*send->error);
    if (send->finished) return codec::fail(Error("the stream is finished"));
    send->pending += bytes.size();
  }
  // The loop takes the copy as the chunk the stack sends from.
  h_->ep->loop().post([link = h_->link, data = quic::Bytes(bytes.begin(), bytes.end())]() mutable {
    // Taken before the move empties data; the callback must subtract exactly what was added to
    // pending, on failure as well as on success.
    const std::size_t n = data.size();
    link->conn->write_owned(std::move(data), [send = link->send, n](Status st) {
      {
        std::lock_guard lock(send->mutex);
        send->pending -= n;
        if (!st && !send->error) send->error = std::move(st).error();
      }
      send->changed.notify_all();
    });
  });
  return codec::Ok{};
}

Status SendStream::finish() {
  {
    auto& send = *h_->link->send;
    std::lock_guard lock(send.mutex);
    if (send.error) return codec::fail(*send.error);
    if (send.finished) return codec::fail(Error("the stream is finished"));
    // Marked before the loop is asked, so a write that starts later is refused instead of
    // following the end of the stream.
    send.finished = true;
  }
  return h_->await<Status>(
      [](quic::Conn& c, std::function<void(Status)> done) { c.finish(std::move(done)); });
}

// Serves leftovers in rbuf first and asks the loop only for the rest. When the loop below is
// entered rbuf is used up, so refilling it from the start loses nothing. An empty request returns
// at once with zero bytes and no end.
Result<ReadExact> RecvStream::read_exact(std::span<std::uint8_t> into) {
  auto& h = *h_;
  std::size_t got = std::min(into.size(), h.rend - h.rpos);
  std::copy_n(h.rbuf.begin() + static_cast<std::ptrdiff_t>(h.rpos), got, into.begin());
  h.rpos += got;
  while (got < into.size()) {
    const std::size_t want = into.size() - got;
    // Large reads land in place; small ones take whatever is there into the buffer.
    const bool direct = want >= detail::kReadChunk;
    const std::span<std::uint8_t> dst = direct ? into.subspan(got) : std::span<std::uint8_t>(h.rbuf);
    auto r = h.await<Result<ReadExact>>(
        [dst](quic::Conn& c, std::function<void(Result<ReadExact>)> done) {
          c.read_some(dst, std::move(done));
        });
    if (!r) return codec::fail(std::move(r).error());
    if (r->got == 0) return ReadExact{got, r->end};
    if (direct) {
      got += r->got;
      continue;
    }
    const std::size_t take = std::min(want, r->got);
    std::copy_n(h.rbuf.begin(), take, into.begin() + static_cast<std::ptrdiff_t>(got));
    got += take;
    // What the caller did not need stays for the next read. If 10 bytes were wanted and 100
    // arrived, rpos is 10 and rend 100, and the next 90 bytes need no trip to the loop.
    h.rpos = take;
    h.rend = r->got;
  }
  return ReadExact{got, std::nullopt};
}

}  // namespace net
