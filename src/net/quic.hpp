#pragma once
// The QUIC machinery beneath the transport: an event-loop thread, one ngtcp2 connection with
// its GnuTLS session and its single bidirectional stream, and the TLS helpers. Only the
// transport and the loopback test server include this header; everything on a Conn runs on its
// loop's thread.

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <ngtcp2/ngtcp2.h>
#include <ngtcp2/ngtcp2_crypto.h>

#include <asio.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "net/error.hpp"
#include "net/transport.hpp"

namespace net::quic {

using Bytes = std::vector<std::uint8_t>;

// Process-wide library set-up; safe to call any number of times from any thread.
void init_once();

std::uint64_t now_ns();
Bytes random_bytes(std::size_t n);

// A thread running one single-threaded Asio event loop until stop().
class Loop {
 public:
  Loop();
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  asio::io_context& io() { return io_; }
  bool in_loop() const { return std::this_thread::get_id() == thread_.get_id(); }
  void post(std::function<void()> f) { asio::post(io_, std::move(f)); }

  // Runs f on the loop thread and returns its result.
  template <class F>
  auto call(F f) -> decltype(f()) {
    if (in_loop()) return f();
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto done = task.get_future();
    post([&task] { task(); });
    return done.get();
  }

  // Lets the loop run out of work and joins it. Everything must have been shut down first.
  void stop();

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

// The TLS stack's text for a GnuTLS error code.
std::string tls_text(int code);

// Parses one DER certificate; the error is the TLS stack's.
Result<gnutls_x509_crt_t> parse_der_certificate(std::span<const std::uint8_t> der);

// A self-signed certificate with its key, made with GnuTLS.
struct Identity {
  gnutls_x509_crt_t cert = nullptr;
  gnutls_x509_privkey_t key = nullptr;
  Bytes der;
  Identity() = default;
  Identity(const Identity&) = delete;
  Identity& operator=(const Identity&) = delete;
  Identity(Identity&& o) noexcept;
  Identity& operator=(Identity&& o) noexcept;
  ~Identity();
};
Result<Identity> make_self_signed(const std::string& host_name);

inline constexpr const char* kTlsPriority =
    "%DISABLE_TLS13_COMPAT_MODE:NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:"
    "+AES-256-GCM:+CHACHA20-POLY1305:+AES-128-CCM:-GROUP-ALL:+GROUP-X25519:+GROUP-SECP256R1:"
    "+GROUP-SECP384R1";

// The fixed length of connection ids this side issues (a server routes short headers by it).
inline constexpr std::size_t kCidLen = 18;

// How a connection ended.
struct Ending {
  enum class Kind : std::uint8_t { LocalClose, PeerAppClose, Failed };
  Kind kind = Kind::Failed;
  std::uint64_t code = 0;  // the application code of a close
  std::string reason;      // the reason bytes of a close
  Error error;             // for Failed
};

// The error of an operation on a connection that has ended this way.
Error closed_error(const Ending& e);

struct ConnParams {
  bool server = false;
  std::chrono::milliseconds idle_timeout{30000};
  std::chrono::milliseconds initial_rtt{10};
  std::chrono::milliseconds keep_alive{0};  // 0: none
  // Client only: the server name to send and verify, and the one protocol to insist on.
  std::string server_name;
  std::string alpn;
  // Server only: the QUIC version of the client's first Initial.
  std::uint32_t version = NGTCP2_PROTO_VER_V1;
};

// One QUIC connection and its single client-opened bidirectional stream.
class Conn : public std::enable_shared_from_this<Conn> {
 public:
  using StatusCb = std::function<void(Status)>;
  using ReadCb = std::function<void(Result<ReadExact>)>;

  Conn(asio::io_context& io, ConnParams params);
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // Set before init: sends one datagram to the peer.
  std::function<void(const std::uint8_t*, std::size_t)> send_datagram;
  // Called once when the handshake has completed (after the client's protocol check).
  std::function<void()> on_handshake;
  // Called once when the connection has ended, for whatever reason.
  std::function<void(const Ending&)> on_end;
  // Called once when nothing more is to be sent or received (after a close's closing period).
  std::function<void()> on_done;
  // Connection ids issued or retired by this side (a server routes by them).
  std::function<void(std::span<const std::uint8_t>)> on_new_cid;
  std::function<void(std::span<const std::uint8_t>)> on_retire_cid;

  // Client: starts the handshake. `cred` must outlive the connection.
  Status init_client(const ngtcp2_addr& local, const ngtcp2_addr& remote,
                     gnutls_certificate_credentials_t cred);
  // Server: takes a client's first Initial. `alpn` lists the protocols the server accepts.
  Status init_server(const ngtcp2_addr& local, const ngtcp2_addr& remote, const ngtcp2_pkt_hd& hd,
                     gnutls_certificate_credentials_t cred, std::vector<std::string> alpn);

  // Feeds one received datagram.
  void on_datagram(std::span<const std::uint8_t> data);

  // Client: opens the stream; needs a completed handshake.
  Status open_stream();
  void write(std::span<const std::uint8_t> bytes, StatusCb done);
  // Takes the buffer over; its bytes stay where they are until acknowledged.
  void write_owned(Bytes bytes, StatusCb done);
  void finish(StatusCb done);
  void reset_stream(std::uint64_t code);
  // One read at a time. read_exact fills the buffer unless the stream ends first; read_some
  // completes as soon as any bytes are there (got 0 only at an end).
  void read_exact(std::span<std::uint8_t> into, ReadCb done);
  void read_some(std::span<std::uint8_t> into, ReadCb done);
  void close(std::uint64_t code, std::string_view reason);
  // Ends everything at once without sending anything (program shutdown).
  void abandon();

  bool ended() const { return ending_.has_value(); }
  bool done() const { return state_ == State::Done; }
  const std::optional<Ending>& ending() const { return ending_; }
  ngtcp2_conn* raw() { return conn_; }

 private:
  enum class State : std::uint8_t { Open, Closing, Done };
  struct Chunk {
    Bytes data;  // never resized while queued
    std::uint64_t offset = 0;
  };
  struct PendingRead {
    std::span<std::uint8_t> into;
    std::size_t got = 0;
    bool some = false;
    ReadCb done;
  };

  static Conn* self(void* user_data) { return static_cast<Conn*>(user_data); }
  static ngtcp2_conn* get_conn(ngtcp2_crypto_conn_ref* ref);
  static ngtcp2_callbacks callbacks();
  static int cb_handshake_completed(ngtcp2_conn*, void* ud);
  static int cb_recv_stream_data(ngtcp2_conn*, std::uint32_t flags, std::int64_t sid,
                                 std::uint64_t offset, const std::uint8_t* data, std::size_t len,
                                 void* ud, void*);
  static int cb_acked(ngtcp2_conn*, std::int64_t sid, std::uint64_t offset, std::uint64_t len,
                      void* ud, void*);
  static int cb_stream_reset(ngtcp2_conn*, std::int64_t sid, std::uint64_t, std::uint64_t code,
                             void* ud, void*);
  static int cb_extend_stream(ngtcp2_conn*, std::int64_t, std::uint64_t, void* ud, void*);
  static void cb_rand(std::uint8_t* dest, std::size_t len, const ngtcp2_rand_ctx*);
  static int cb_new_cid(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token, std::size_t len,
                        void* ud);
  static int cb_remove_cid(ngtcp2_conn*, const ngtcp2_cid* cid, void* ud);
  static int tls_client_hello_hook(gnutls_session_t, unsigned, unsigned, unsigned,
                                   const gnutls_datum_t*);

  void make_settings(ngtcp2_settings& s, ngtcp2_transport_params& p) const;
  Status setup_tls(gnutls_certificate_credentials_t cred, const std::vector<std::string>& alpn);
  void after_io();  // serve reads and writes, send, re-arm the timer
  void schedule();  // after_io once the calls already queued on the loop have run
  void flush();
  void arm_timer();
  void on_timer();
  void serve_read();
  void serve_writers();
  void fail_io(const Error& error);
  void fail_with_library_error(int rv);
  void end(Ending ending);
  void enter_closing(Bytes packet);
  void finish_done();
  Error tls_failure() const;

  asio::io_context& io_;
  ConnParams params_;
  ngtcp2_conn* conn_ = nullptr;
  gnutls_session_t tls_ = nullptr;
  ngtcp2_crypto_conn_ref ref_{};
  ngtcp2_path_storage ps_{};
  asio::steady_timer timer_;
  std::uint64_t timer_gen_ = 0;
  State state_ = State::Open;
  std::optional<Ending> ending_;
  std::optional<Error> handshake_error_;  // set when the client refuses a completed handshake
  Bytes close_packet_;
  bool handshake_seen_ = false;   // set inside the stack's callback, reported after it
  bool handshake_told_ = false;
  bool serving_read_ = false;
  bool scheduled_ = false;

  std::int64_t sid_ = -1;
  // Receiving half.
  std::deque<std::uint8_t> rx_;
  bool rx_fin_ = false;
  std::optional<std::uint64_t> rx_reset_;
  std::optional<PendingRead> read_;
  // Sending half: chunks stay put until acknowledged.
  std::deque<Chunk> tx_;
  std::uint64_t tx_end_ = 0;    // offset after the last byte written by the application
  std::uint64_t tx_sent_ = 0;   // offset after the last byte handed to the stack
  std::uint64_t tx_acked_ = 0;  // offset up to which chunks may be freed
  bool fin_wanted_ = false;
  bool fin_sent_ = false;
  bool stream_shut_ = false;
  std::deque<std::pair<std::uint64_t, StatusCb>> writers_;
  StatusCb finish_cb_;
};

}  // namespace net::quic
