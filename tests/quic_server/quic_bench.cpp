// Loopback figures of the QUIC transport beside TLS 1.3 over TCP (GnuTLS), in one run:
// connection set-up to the first echoed frame, one-at-a-time round trips of small frames, and
// frames per second with many in flight.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "net/frame.hpp"
#include "net/quic.hpp"
#include "net/transport.hpp"
#include "quic_server.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSetupRuns = 30;
constexpr int kPingPong = 10000;
constexpr int kPipelined = 10000;
// Payload bytes, not counting the frame's length prefix.
constexpr std::size_t kSmall = 32;

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Stats {
  double median = 0, p99 = 0, total_ms = 0;
};

// Needs at least one sample, and sorts its own copy. The median is the upper of the two middle
// values when the count is even: index 15 of 30.
Stats summarize(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  Stats s;
  s.median = samples[samples.size() / 2];
  // With 10000 samples this is index 9900. With 30 it is 30 * 99 / 100 = 29, the largest sample,
  // which is why print() labels the set-up figure as a maximum.
  s.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  for (double v : samples) s.total_ms += v / 1000.0;
  return s;
}

// A framed echo channel under test.
struct Channel {
  virtual ~Channel() = default;
  virtual void write(const Bytes& frame) = 0;
  virtual Bytes read() = 0;
};

struct Figures {
  Stats setup;
  Stats rtt;
  double frames_per_s = 0;
};

// Runs the same three measurements on whatever channel connect() returns, so both transports are
// timed by identical code. Set-up uses a new channel per run; round trips and throughput share one
// further channel, whose set-up is not timed.
template <class Connect>
Figures measure(Connect connect) {
  Figures f;
  const Bytes frame = *net::make_frame(Bytes(kSmall, 0x5A));
  std::vector<double> setup;
  for (int i = 0; i < kSetupRuns; ++i) {
    // The clock starts before connect(), so the handshake is part of the sample. The channel is
    // torn down after the sample is taken, and so outside it.
    const auto t0 = Clock::now();
    auto ch = connect();
    ch->write(frame);
    ch->read();
    setup.push_back(us(Clock::now() - t0));
  }
  f.setup = summarize(setup);

  auto ch = connect();
  std::vector<double> rtt;
  rtt.reserve(kPingPong);
  for (int i = 0; i < kPingPong; ++i) {
    const auto t0 = Clock::now();
    ch->write(frame);
    ch->read();
    rtt.push_back(us(Clock::now() - t0));
  }
  f.rtt = summarize(rtt);

  const auto t0 = Clock::now();
  // Writing on a second thread lets the echoes be read meanwhile. If one thread wrote everything
  // first, unread echoes could fill the buffers in both directions and block both sides.
  std::thread writer([&] {
    for (int i = 0; i < kPipelined; ++i) ch->write(frame);
  });
  for (int i = 0; i < kPipelined; ++i) ch->read();
  writer.join();
  // The time runs until the last echo is read and the writer has joined: 10000 frames in 0.5 s
  // give 20000 frames/s.
  f.frames_per_s = kPipelined / std::chrono::duration<double>(Clock::now() - t0).count();
  return f;
}

// ---------------------------------------------------------------------------------------------
// QUIC through the project's transport and the loopback test server.

struct QuicChannel : Channel {
  std::optional<net::Connection> conn;
  std::optional<net::BiStream> stream;
  void write(const Bytes& frame) override {
    // A failure aborts the whole run, since figures from a broken channel would mean nothing.
    if (!net::write_frame(stream->send, frame)) std::abort();
  }
  Bytes read() override {
    auto got = net::read_frame(stream->recv);
    // The outer check is for a failed read, the inner one for a read that gave no frame; both end
    // the run.
    if (!got || !*got) std::abort();
    return std::move(**got);
  }
  ~QuicChannel() override {
    // conn is empty if connecting failed before it was filled in. The close comes before the
    // members go, stream first and then conn.
    if (conn) conn->close(0, "bye");
  }
};

// ---------------------------------------------------------------------------------------------
// TLS 1.3 over TCP with GnuTLS.

bool send_all(gnutls_session_t s, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    // GnuTLS may take fewer bytes than offered, so the pointer and the count move on by what it
    // reports. An interrupted call is repeated with the same arguments.
    const auto r = gnutls_record_send(s, p, n);
    if (r == GNUTLS_E_AGAIN || r == GNUTLS_E_INTERRUPTED) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool recv_all(gnutls_session_t s, std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const auto r = gnutls_record_recv(s, p, n);
    if (r == GNUTLS_E_AGAIN || r == GNUTLS_E_INTERRUPTED) continue;
    // Zero means the peer has ended the connection, which counts as failure here because n bytes
    // were still owed.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// Reads one frame and keeps its prefix in out, so the server can echo the buffer unchanged.
bool read_frame(gnutls_session_t s, Bytes& out) {
  std::uint8_t prefix[4];
  if (!recv_all(s, prefix, 4)) return false;
  // The length is little-endian: 20 00 00 00 in hex is 32, and out becomes 36 bytes. The cast
  // keeps the top byte from being shifted into the sign bit of an int.
  const std::uint32_t len = prefix[0] | prefix[1] << 8 | prefix[2] << 16 |
                            static_cast<std::uint32_t>(prefix[3]) << 24;
  out.resize(4 + len);
  std::copy(prefix, prefix + 4, out.begin());
  return recv_all(s, out.data() + 4, len);
}

// Removes every protocol version from the defaults and adds TLS 1.3 back, so neither side can
// settle on an older one.
const char* kTcpPriority = "NORMAL:-VERS-ALL:+VERS-TLS1.3";

// The TCP counterpart of the QUIC echo server: one thread accepts, and each connection is served
// on a detached thread that sends back the frames it reads.
class TlsServer {
 public:
  explicit TlsServer(const net::quic::Identity& id) {
    gnutls_certificate_allocate_credentials(&cred_);
    gnutls_x509_crt_t chain = id.cert;
    gnutls_certificate_set_x509_key(cred_, &chain, 1, id.key);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 64);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
  }
  ~TlsServer() {
    // The flag is set before shutdown() makes the blocked accept() fail, which lets run() return
    // and the join finish.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    gnutls_certificate_free_credentials(cred_);
  }
  std::uint16_t port() const { return port_; }

 private:
  void run() {
    while (!stop_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      // Without TCP_NODELAY small frames could be held back until earlier data is acknowledged,
      // and the round trips would measure that delay. The client sets it too.
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::thread([this, c] { serve(c); }).detach();
    }
  }
  void serve(int c) {
    gnutls_session_t s;
    gnutls_init(&s, GNUTLS_SERVER);
    gnutls_priority_set_direct(s, kTcpPriority, nullptr);
    gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, cred_);
    // The 9 is the length of the protocol name without its terminating zero.
    gnutls_datum_t proto{reinterpret_cast<unsigned char*>(const_cast<char*>("talveri/1")), 9};
    gnutls_alpn_set_protocols(s, &proto, 1, 0);
    gnutls_transport_set_int(s, c);
    int rv;
    // Errors that are not fatal, such as an interruption, only mean that the handshake has to be
    // called again.
    do rv = gnutls_handshake(s);
    while (rv < 0 && !gnutls_error_is_fatal(rv));
    Bytes frame;
    // A failed handshake skips the loop; otherwise it ends when the client closes or a read or
    // send fails.
    while (rv >= 0 && read_frame(s, frame) && send_all(s, frame.data(), frame.size())) {
    }
    gnutls_deinit(s);
    ::close(c);
  }

  gnutls_certificate_credentials_t cred_ = nullptr;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct TlsChannel : Channel {
  int fd = -1;
  gnutls_session_t s = nullptr;
  gnutls_certificate_credentials_t cred = nullptr;
  // Kept between reads so that its storage can be reused; read() returns a copy.
  Bytes buf;

  TlsChannel(std::uint16_t port, const Bytes& der) {
    gnutls_certificate_allocate_credentials(&cred);
    gnutls_datum_t d{const_cast<unsigned char*>(der.data()), static_cast<unsigned>(der.size())};
    // The server's self-signed certificate is the one trust anchor, so the system's certificate
    // store plays no part.
    gnutls_certificate_set_x509_trust_mem(cred, &d, GNUTLS_X509_FMT_DER);
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    gnutls_init(&s, GNUTLS_CLIENT);
    gnutls_priority_set_direct(s, kTcpPriority, nullptr);
    gnutls_credentials_set(s, GNUTLS_CRD_CERTIFICATE, cred);
    gnutls_server_name_set(s, GNUTLS_NAME_DNS, "localhost", 9);
    // Makes the handshake itself fail if the certificate is not trusted or not made out to this
    // name.
    gnutls_session_set_verify_cert(s, "localhost", 0);
    gnutls_datum_t proto{reinterpret_cast<unsigned char*>(const_cast<char*>("talveri/1")), 9};
    gnutls_alpn_set_protocols(s, &proto, 1, 0);
    gnutls_transport_set_int(s, fd);
    int rv;
    do rv = gnutls_handshake(s);
    while (rv < 0 && !gnutls_error_is_fatal(rv));
    if (rv < 0) {
      std::fprintf(stderr, "TLS handshake: %s\n", gnutls_strerror(rv));
      std::abort();
    }
  }
  ~TlsChannel() override {
    // Sends the closing alert without waiting for the server's, so teardown does not depend on an
    // answer.
    gnutls_bye(s, GNUTLS_SHUT_WR);
    gnutls_deinit(s);
    ::close(fd);
    gnutls_certificate_free_credentials(cred);
  }
  void write(const Bytes& frame) override {
    if (!send_all(s, frame.data(), frame.size())) std::abort();
  }
  Bytes read() override {
    if (!read_frame(s, buf)) std::abort();
    return buf;
  }
};

void print(const char* name, const Figures& f) {
  std::printf("%-12s set-up to first echo: median %7.0f us (max of %d runs %7.0f us)\n", name,
              f.setup.median, kSetupRuns, f.setup.p99);
  std::printf("%-12s ping-pong %d x %zu B: median %5.1f us, p99 %6.1f us, total %6.0f ms\n", name,
              kPingPong, kSmall, f.rtt.median, f.rtt.p99, f.rtt.total_ms);
  std::printf("%-12s pipelined %d x %zu B: %9.0f frames/s\n", name, kPipelined, kSmall,
              f.frames_per_s);
}

}  // namespace

int main() {
  net::quic::init_once();
  // The process id keeps two runs at once from overwriting each other's certificate.
  const std::string cert = "/tmp/quic_bench_" + std::to_string(::getpid()) + ".der";
  quic_test::ServerOptions o;
  o.cert_path = cert;
  o.echo = true;
  auto server = quic_test::Server::start(o);
  if (!server) {
    std::fprintf(stderr, "%s\n", server.error().text().c_str());
    return 1;
  }
  // Must follow the server's start, which writes the certificate file that this endpoint is given.
  auto ep = net::client_endpoint(cert, net::as_bytes(net::kAlpn));
  if (!ep) {
    std::fprintf(stderr, "%s\n", ep.error().text().c_str());
    return 1;
  }
  const auto address = (*server)->address();
  // The return type is spelled out because measure() works on the base class, while the lambda
  // builds a derived one.
  const Figures quic = measure([&]() -> std::unique_ptr<Channel> {
    auto ch = std::make_unique<QuicChannel>();
    auto conn = ep->connect(address, "localhost");
    if (!conn) {
      std::fprintf(stderr, "%s\n", conn.error().text().c_str());
      std::abort();
    }
    // The connection is moved to its final place before the stream is opened from it.
    ch->conn.emplace(std::move(*conn));
    ch->stream.emplace(std::move(*ch->conn->open_bi()));
    return ch;
  });

  auto id = net::quic::make_self_signed("localhost");
  if (!id) return 1;
  TlsServer tls_server(*id);
  const Figures tls = measure([&]() -> std::unique_ptr<Channel> {
    return std::make_unique<TlsChannel>(tls_server.port(), id->der);
  });

  print("QUIC", quic);
  print("TLS/TCP", tls);
  // For the times, a value above 1 means QUIC was slower: 300 us against 200 us prints 1.50. For
  // throughput, above 1 means it was faster.
  std::printf("ratios QUIC/TLS: set-up %.2f, round trip median %.2f, p99 %.2f, throughput %.2f\n",
              quic.setup.median / tls.setup.median, quic.rtt.median / tls.rtt.median,
              quic.rtt.p99 / tls.rtt.p99, quic.frames_per_s / tls.frames_per_s);
  ep->wait_idle();
  std::remove(cert.c_str());
  return 0;
}
