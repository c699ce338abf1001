/*
 * Runs a QUIC connection that carries one bidirectional stream, using ngtcp2, GnuTLS and an asio
 * loop. While the connection is healthy, incoming datagrams, timer expiries and posted writes lead
 * to after_io, which serves the pending read and the writers, sends what it can and sets the timer
 * again. The library's stream callbacks only update buffers and flags, which after_io acts on
 * afterwards. The state moves from Open to Closing or Done, and the first recorded ending stays.
 * Connection methods take no lock, so calls on one connection must not overlap.
 */
#include "net/quic.hpp"

#include <gnutls/crypto.h>
#include <ngtcp2/ngtcp2_crypto_gnutls.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace net::quic {

namespace {

// Flow-control windows in bytes: 1048576 for the stream and four times that for the connection.
// They bound what the peer may have sent without being read, because serve_read grants new credit
// only for bytes it has handed out.
constexpr std::uint64_t kStreamWindow = 1 << 20;
constexpr std::uint64_t kConnWindow = 4 << 20;
constexpr std::size_t kMaxDatagram = NGTCP2_MAX_PMTUD_UDP_PAYLOAD_SIZE;

// The longest result is "0x", 16 digits and the terminator, 19 characters, so the buffer cannot
// cut a value short.
std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Made on first use and then kept for the life of the process. Stateless reset tokens are derived
// from it, so a changing secret would give the same connection ID different tokens.
const std::array<std::uint8_t, 32>& reset_secret() {
  static const std::array<std::uint8_t, 32> secret = [] {
    std::array<std::uint8_t, 32> s{};
    gnutls_rnd(GNUTLS_RND_RANDOM, s.data(), s.size());
    return s;
  }();
  return secret;
}

void debug_log(void*, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stderr, format, ap);
  va_end(ap);
  std::fputc('\n', stderr);
}

bool debug_enabled() {
  // The environment is read once; setting the variable after the first call has no effect.
  static const bool on = std::getenv("BRYMORAL_QUIC_DEBUG") != nullptr;
  return on;
}

}  // namespace

void init_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    // GnuTLS is initialised before the secret is drawn, because the secret comes from its random
    // generator.
    gnutls_global_init();
    (void)reset_secret();
  });
}

// Must read the same steady clock as the timer: arm_timer turns the library's deadlines, which are
// based on these values, straight back into time points of that clock.
std::uint64_t now_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

Bytes random_bytes(std::size_t n) {
  Bytes out(n);
  if (n) gnutls_rnd(GNUTLS_RND_RANDOM, out.data(), n);
  return out;
}

// ---------------------------------------------------------------------------------------------

Loop::Loop() : work_(asio::make_work_guard(io_)), thread_([this] { io_.run(); }) {}

Loop::~Loop() { stop(); }

// Dropping the work guard lets run() return once the remaining work is done, and the join waits
// for that. A second call finds no joinable thread and returns. It must not be called on the
// loop's own thread, which cannot join itself.
void Loop::stop() {
  if (!thread_.joinable()) return;
  work_.reset();
  thread_.join();
}

// ---------------------------------------------------------------------------------------------

std::string tls_text(int code) { return gnutls_strerror(code); }

// On success the caller owns the certificate and must release it with gnutls_x509_crt_deinit; a
// failed import releases it here.
Result<gnutls_x509_crt_t> parse_der_certificate(std::span<const std::uint8_t> der) {
  init_once();
  gnutls_x509_crt_t crt = nullptr;
  if (int rv = gnutls_x509_crt_init(&crt); rv < 0) return codec::fail(Error(tls_text(rv)));
  gnutls_datum_t d{const_cast<unsigned char*>(der.data()), static_cast<unsigned>(der.size())};
  if (int rv = gnutls_x509_crt_import(crt, &d, GNUTLS_X509_FMT_DER); rv < 0) {
    gnutls_x509_crt_deinit(crt);
    return codec::fail(Error(tls_text(rv)));
  }
  return crt;
}

// Leaves null handles in the source, so each handle has one owner and the source's destructor
// frees nothing.
Identity::Identity(Identity&& o) noexcept
    : cert(std::exchange(o.cert, nullptr)), key(std::exchange(o.key, nullptr)),
      der(std::move(o.der)) {}

Identity& Identity::operator=(Identity&& o) noexcept {
  if (this != &o) {
    // Destroying first releases the handles held so far; the move constructor then takes over the
    // new ones in the same storage. The self-assignment test above is needed because the
    // destructor would otherwise free the very handles being moved.
    this->~Identity();
    new (this) Identity(std::move(o));
  }
  return *this;
}

Identity::~Identity() {
  if (cert) gnutls_x509_crt_deinit(cert);
  if (key) gnutls_x509_privkey_deinit(key);
}

Result<Identity> make_self_signed(const std::string& host_name) {
  init_once();
  // `id` owns the handles from the moment they are made, so each early return below releases what
  // exists so far.
  Identity id;
  auto check = [](int rv) { return rv < 0 ? std::optional<Error>(Error(tls_text(rv))) : std::nullopt; };
  if (auto e = check(gnutls_x509_privkey_init(&id.key))) return codec::fail(*e);
  if (auto e = check(gnutls_x509_privkey_generate(
          id.key, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0)))
    return codec::fail(*e);
  if (auto e = check(gnutls_x509_crt_init(&id.cert))) return codec::fail(*e);
  auto serial = random_bytes(16);
  // Clears the sign bit so that the serial reads as a positive integer in DER: a first byte of
  // 0xFF becomes 0x7F.
  serial[0] &= 0x7f;
  // Validity starts an hour before this time, so a peer whose clock runs slightly behind accepts
  // the certificate at once, and ends 30 days after it.
  const std::time_t now = std::time(nullptr);
  const unsigned name_len = static_cast<unsigned>(host_name.size());
  // A braced list evaluates its calls from left to right, and all of them run before the first
  // result is checked. Signing has to stay last because the signature covers the fields set before
  // it. The certificate is passed as its own issuer, which makes it self-signed.
  for (int rv : {gnutls_x509_crt_set_version(id.cert, 3),
                 gnutls_x509_crt_set_serial(id.cert, serial.data(), serial.size()),
                 gnutls_x509_crt_set_activation_time(id.cert, now - 3600),
                 gnutls_x509_crt_set_expiration_time(id.cert, now + 30 * 86400),
                 gnutls_x509_crt_set_dn_by_oid(id.cert, GNUTLS_OID_X520_COMMON_NAME, 0,
                                               host_name.data(), name_len),
                 gnutls_x509_crt_set_subject_alt_name(id.cert, GNUTLS_SAN_DNSNAME,
                                                      host_name.data(), name_len,
                                                      GNUTLS_FSAN_SET),
                 gnutls_x509_crt_set_basic_constraints(id.cert, 0, -1),
                 gnutls_x509_crt_set_key_usage(id.cert, GNUTLS_KEY_DIGITAL_SIGNATURE),
                 gnutls_x509_crt_set_key_purpose_oid(id.cert, GNUTLS_KP_TLS_WWW_SERVER, 0),
                 gnutls_x509_crt_set_key(id.cert, id.key),
                 gnutls_x509_crt_sign2(id.cert, id.cert, id.key, GNUTLS_DIG_SHA256, 0)}) {
    if (auto e = check(rv)) return codec::fail(*e);
  }
  gnutls_datum_t out{};
  if (auto e = check(gnutls_x509_crt_export2(id.cert, GNUTLS_X509_FMT_DER, &out)))
    return codec::fail(*e);
  // The bytes are copied because GnuTLS allocated the buffer and it must go back through
  // gnutls_free.
  id.der.assign(out.data, out.data + out.size);
  gnutls_free(out.data);
  return id;
}

// ---------------------------------------------------------------------------------------------

Conn::Conn(asio::io_context& io, ConnParams params)
    : io_(io), params_(std::move(params)), timer_(io) {}

// ngtcp2 does not own the TLS session it was given, so both are released here; either may be null
// after a failed setup.
Conn::~Conn() {
  if (conn_) ngtcp2_conn_del(conn_);
  if (tls_) gnutls_deinit(tls_);
}

// The TLS session reaches the connection through ref_, which points back at this object, so the
// object must stay at its address once setup_tls has run.
ngtcp2_conn* Conn::get_conn(ngtcp2_crypto_conn_ref* ref) {
  return static_cast<Conn*>(ref->user_data)->conn_;
}

// Holds the callbacks both roles share; init_client and init_server add the ones for the first
// packets of their role.
ngtcp2_callbacks Conn::callbacks() {
  ngtcp2_callbacks cb{};
  cb.recv_crypto_data = ngtcp2_crypto_recv_crypto_data_cb;
  cb.encrypt = ngtcp2_crypto_encrypt_cb;
  cb.decrypt = ngtcp2_crypto_decrypt_cb;
  cb.hp_mask = ngtcp2_crypto_hp_mask_cb;
  cb.update_key = ngtcp2_crypto_update_key_cb;
  cb.delete_crypto_aead_ctx = ngtcp2_crypto_delete_crypto_aead_ctx_cb;
  cb.delete_crypto_cipher_ctx = ngtcp2_crypto_delete_crypto_cipher_ctx_cb;
  cb.get_path_challenge_data = ngtcp2_crypto_get_path_challenge_data_cb;
  cb.version_negotiation = ngtcp2_crypto_version_negotiation_cb;
  cb.handshake_completed = cb_handshake_completed;
  cb.recv_stream_data = cb_recv_stream_data;
  cb.acked_stream_data_offset = cb_acked;
  cb.stream_reset = cb_stream_reset;
  cb.extend_max_stream_data = cb_extend_stream;
  cb.rand = cb_rand;
  cb.get_new_connection_id = cb_new_cid;
  cb.remove_connection_id = cb_remove_cid;
  return cb;
}

int Conn::cb_handshake_completed(ngtcp2_conn*, void* ud) {
  Conn* c = self(ud);
  // Only the client checks here; a server has already refused a missing protocol in
  // tls_client_hello_hook. The library reports just a callback failure, so the real reason is kept
  // in handshake_error_ for on_datagram to pick up.
  if (!c->params_.server) {
    gnutls_datum_t got{};
    const bool alpn_ok = gnutls_alpn_get_selected_protocol(c->tls_, &got) == 0 &&
                         std::string_view(reinterpret_cast<const char*>(got.data), got.size) ==
                             c->params_.alpn;
    if (!alpn_ok) {
      c->handshake_error_ =
          Error("the server did not agree to the application protocol \"" + c->params_.alpn + "\"");
      return NGTCP2_ERR_CALLBACK_FAILURE;
    }
    if (gnutls_protocol_get_version(c->tls_) != GNUTLS_TLS1_3) {
      c->handshake_error_ = Error("the server did not negotiate TLS 1.3");
      return NGTCP2_ERR_CALLBACK_FAILURE;
    }
  }
  // Only a flag is set, since this runs inside a library call; after_io tells the owner once that
  // call has returned.
  c->handshake_seen_ = true;
  return 0;
}

int Conn::cb_recv_stream_data(ngtcp2_conn*, std::uint32_t flags, std::int64_t sid, std::uint64_t,
                              const std::uint8_t* data, std::size_t len, void* ud, void*) {
  Conn* c = self(ud);
  // Only the client-opened bidirectional stream 0 carries anything; a server takes it as it
  // arrives.
  if (c->sid_ < 0 && c->params_.server && sid == 0) c->sid_ = sid;
  if (sid != c->sid_) return 0;
  c->rx_.insert(c->rx_.end(), data, data + len);
  // The end of the stream may come with no data, in which case the insert adds nothing and only
  // this flag changes.
  if (flags & NGTCP2_STREAM_DATA_FLAG_FIN) c->rx_fin_ = true;
  return 0;
}

int Conn::cb_acked(ngtcp2_conn*, std::int64_t sid, std::uint64_t offset, std::uint64_t len,
                   void* ud, void*) {
  Conn* c = self(ud);
  if (sid != c->sid_) return 0;
  // ngtcp2 refers to stream data without copying it and may send it again, so a chunk stays in tx_
  // until it is wholly acknowledged. With chunks covering bytes 0 to 99 and 100 to 149, an
  // acknowledgement up to 120 frees only the first.
  c->tx_acked_ = std::max(c->tx_acked_, offset + len);
  while (!c->tx_.empty() && c->tx_.front().offset + c->tx_.front().data.size() <= c->tx_acked_)
    c->tx_.pop_front();
  return 0;
}

int Conn::cb_stream_reset(ngtcp2_conn*, std::int64_t sid, std::uint64_t, std::uint64_t code,
                          void* ud, void*) {
  Conn* c = self(ud);
  // Only noted here; serve_read reports the reset after the bytes already received have been
  // handed out.
  if (sid == c->sid_) c->rx_reset_ = code;
  return 0;
}

int Conn::cb_extend_stream(ngtcp2_conn*, std::int64_t, std::uint64_t, void*, void*) {
  return 0;  // the write loop retries blocked data every time
}

void Conn::cb_rand(std::uint8_t* dest, std::size_t len, const ngtcp2_rand_ctx*) {
  // The library asks for this randomness where it need not be secret, so the cheaper nonce level
  // is enough; connection IDs use the stronger one.
  gnutls_rnd(GNUTLS_RND_NONCE, dest, len);
}

int Conn::cb_new_cid(ngtcp2_conn*, ngtcp2_cid* cid, std::uint8_t* token, std::size_t len,
                     void* ud) {
  if (gnutls_rnd(GNUTLS_RND_RANDOM, cid->data, len) != 0) return NGTCP2_ERR_CALLBACK_FAILURE;
  cid->datalen = len;
  const auto& secret = reset_secret();
  // The token depends only on the process secret and the ID, so it can be worked out again from
  // the ID. The hook below is told only after this has succeeded.
  if (ngtcp2_crypto_generate_stateless_reset_token(token, secret.data(), secret.size(), cid) != 0)
    return NGTCP2_ERR_CALLBACK_FAILURE;
  Conn* c = self(ud);
  if (c->on_new_cid) c->on_new_cid({cid->data, cid->datalen});
  return 0;
}

int Conn::cb_remove_cid(ngtcp2_conn*, const ngtcp2_cid* cid, void* ud) {
  Conn* c = self(ud);
  if (c->on_retire_cid) c->on_retire_cid({cid->data, cid->datalen});
  return 0;
}

int Conn::tls_client_hello_hook(gnutls_session_t s, unsigned, unsigned, unsigned,
                                const gnutls_datum_t*) {
  // GnuTLS lets a server go on without a common protocol; this one refuses.
  gnutls_datum_t got{};
  if (gnutls_alpn_get_selected_protocol(s, &got) != 0) return GNUTLS_E_NO_APPLICATION_PROTOCOL;
  return 0;
}

void Conn::make_settings(ngtcp2_settings& s, ngtcp2_transport_params& p) const {
  ngtcp2_settings_default(&s);
  s.initial_ts = now_ns();
  // ngtcp2 counts time in nanoseconds while the parameters count milliseconds: 100 becomes
  // 100000000.
  s.initial_rtt = static_cast<ngtcp2_duration>(params_.initial_rtt.count()) * NGTCP2_MILLISECONDS;
  const auto idle = static_cast<ngtcp2_duration>(params_.idle_timeout.count()) * NGTCP2_MILLISECONDS;
  // One limit serves both the handshake and later silence; on_timer reports either as a time-out.
  s.handshake_timeout = idle;
  if (debug_enabled()) s.log_printf = debug_log;
  ngtcp2_transport_params_default(&p);
  p.initial_max_stream_data_bidi_local = kStreamWindow;
  p.initial_max_stream_data_bidi_remote = kStreamWindow;
  p.initial_max_stream_data_uni = 0;
  p.initial_max_data = kConnWindow;
  // Only the client opens a stream, and only one: a server grants a single bidirectional stream, a
  // client none, and neither side grants unidirectional ones.
  p.initial_max_streams_bidi = params_.server ? 1 : 0;
  p.initial_max_streams_uni = 0;
  p.max_idle_timeout = idle;
}

// Needs conn_ to exist already, because the last step attaches the session to it. After a failure
// tls_ may stay set; the destructor releases it.
Status Conn::setup_tls(gnutls_certificate_credentials_t cred, const std::vector<std::string>& alpn) {
  const unsigned flags = (params_.server ? GNUTLS_SERVER : GNUTLS_CLIENT) |
                         GNUTLS_ENABLE_EARLY_DATA | GNUTLS_NO_END_OF_EARLY_DATA;
  if (int rv = gnutls_init(&tls_, flags); rv < 0) return codec::fail(Error(tls_text(rv)));
  if (int rv = gnutls_priority_set_direct(tls_, kTlsPriority, nullptr); rv < 0)
    return codec::fail(Error(tls_text(rv)));
  const int conf = params_.server ? ngtcp2_crypto_gnutls_configure_server_session(tls_)
                                  : ngtcp2_crypto_gnutls_configure_client_session(tls_);
  if (conf != 0) return codec::fail(Error("could not set up TLS for QUIC"));
  // The crypto helpers find the connection through this reference, so it must be in place before
  // any handshake data is processed.
  ref_.get_conn = get_conn;
  ref_.user_data = this;
  gnutls_session_set_ptr(tls_, &ref_);
  if (int rv = gnutls_credentials_set(tls_, GNUTLS_CRD_CERTIFICATE, cred); rv < 0)
    return codec::fail(Error(tls_text(rv)));
  std::vector<gnutls_datum_t> protos;
  for (const auto& a : alpn)
    protos.push_back({reinterpret_cast<unsigned char*>(const_cast<char*>(a.data())),
                      static_cast<unsigned>(a.size())});
  // When both sides offer several protocols, the flag makes the server's order of preference
  // decide.
  if (int rv = gnutls_alpn_set_protocols(tls_, protos.data(), static_cast<unsigned>(protos.size()),
                                         params_.server ? GNUTLS_ALPN_SERVER_PRECEDENCE : 0);
      rv < 0)
    return codec::fail(Error(tls_text(rv)));
  if (params_.server) {
    // The hook runs after the ClientHello has been processed, when the outcome of the protocol
    // selection is known.
    gnutls_handshake_set_hook_function(tls_, GNUTLS_HANDSHAKE_CLIENT_HELLO, GNUTLS_HOOK_POST,
                                       tls_client_hello_hook);
  } else {
    const auto& name = params_.server_name;
    if (int rv = gnutls_server_name_set(tls_, GNUTLS_NAME_DNS, name.data(), name.size()); rv < 0)
      return codec::fail(Error(tls_text(rv)));
    // Verifies the chain against the credentials' trust list and the host name.
    gnutls_session_set_verify_cert(tls_, name.c_str(), 0);
  }
  ngtcp2_conn_set_tls_native_handle(conn_, tls_);
  return codec::Ok{};
}

Status Conn::init_client(const ngtcp2_addr& local, const ngtcp2_addr& remote,
                         gnutls_certificate_credentials_t cred) {
  ngtcp2_path_storage_init(&ps_, local.addr, local.addrlen, remote.addr, remote.addrlen, nullptr);
  // A client invents both IDs. The random destination serves only for its first packets, until the
  // server answers with an ID of its own.
  ngtcp2_cid dcid{}, scid{};
  dcid.datalen = kCidLen;
  scid.datalen = kCidLen;
  gnutls_rnd(GNUTLS_RND_RANDOM, dcid.data, dcid.datalen);
  gnutls_rnd(GNUTLS_RND_RANDOM, scid.data, scid.datalen);
  ngtcp2_settings s;
  ngtcp2_transport_params p;
  make_settings(s, p);
  ngtcp2_callbacks client_cb = callbacks();
  client_cb.client_initial = ngtcp2_crypto_client_initial_cb;
  client_cb.recv_retry = ngtcp2_crypto_recv_retry_cb;
  if (int rv = ngtcp2_conn_client_new(&conn_, &dcid, &scid, &ps_.path, NGTCP2_PROTO_VER_V1,
                                      &client_cb, &s, &p, nullptr, this);
      rv != 0)
    return codec::fail(Error(ngtcp2_strerror(rv)));
  if (auto st = setup_tls(cred, {params_.alpn}); !st) return st;
  // The client speaks first, so this sends the opening packet and arms the timer. send_datagram
  // must therefore be set before this call, or flush returns without sending, and the object must
  // be held by a shared_ptr for the timer's weak reference to work.
  after_io();
  return codec::Ok{};
}

Status Conn::init_server(const ngtcp2_addr& local, const ngtcp2_addr& remote,
                         const ngtcp2_pkt_hd& hd, gnutls_certificate_credentials_t cred,
                         std::vector<std::string> alpn) {
  ngtcp2_path_storage_init(&ps_, local.addr, local.addrlen, remote.addr, remote.addrlen, nullptr);
  ngtcp2_cid scid{};
  scid.datalen = kCidLen;
  gnutls_rnd(GNUTLS_RND_RANDOM, scid.data, scid.datalen);
  ngtcp2_settings s;
  ngtcp2_transport_params p;
  make_settings(s, p);
  // The server has to repeat the destination ID of the client's first packet in its transport
  // parameters; the client checks it and ends the handshake if it differs.
  p.original_dcid = hd.dcid;
  auto cb = callbacks();
  cb.recv_client_initial = ngtcp2_crypto_recv_client_initial_cb;
  if (int rv = ngtcp2_conn_server_new(&conn_, &hd.scid, &scid, &ps_.path, hd.version, &cb, &s, &p,
                                      nullptr, this);
      rv != 0)
    return codec::fail(Error(ngtcp2_strerror(rv)));
  // Zero or less leaves keep-alive packets off.
  if (params_.keep_alive.count() > 0)
    ngtcp2_conn_set_keep_alive_timeout(
        conn_, static_cast<ngtcp2_duration>(params_.keep_alive.count()) * NGTCP2_MILLISECONDS);
  // The first ID is chosen here and does not pass through cb_new_cid, so the hook is told of it
  // separately.
  if (on_new_cid) on_new_cid({scid.data, scid.datalen});
  return setup_tls(cred, alpn);
}

Error Conn::tls_failure() const {
  std::string detail;
  unsigned n = 0;
  // A client looks at the certificate first, since a refused certificate explains more than the
  // general alert it leads to. A status of 0 means no complaint, and the search goes on below.
  if (!params_.server && gnutls_certificate_get_peers(tls_, &n) != nullptr && n > 0) {
    const unsigned status = gnutls_session_get_verify_cert_status(tls_);
    if (status != 0) {
      gnutls_datum_t out{};
      if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &out, 0) == 0) {
        detail.assign(reinterpret_cast<const char*>(out.data), out.size);
        gnutls_free(out.data);
      }
      return Error("the server's certificate was refused", detail);
    }
  }
  // The library's error and the alert are both optional; when both are present they are joined by
  // "; ".
  if (const int liberr = ngtcp2_conn_get_tls_error(conn_); liberr < 0) detail = tls_text(liberr);
  if (const auto alert = ngtcp2_conn_get_tls_alert(conn_); alert != 0) {
    const char* name = gnutls_alert_get_name(static_cast<gnutls_alert_description_t>(alert));
    if (!detail.empty()) detail += "; ";
    detail += std::string("alert: ") + (name ? name : hex(alert));
  }
  if (detail.empty()) return Error("the TLS handshake failed");
  return Error("the TLS handshake failed", detail);
}

void Conn::on_datagram(std::span<const std::uint8_t> data) {
  if (state_ == State::Closing) {
    // While closing, each late datagram is answered with the stored close packet, in case the peer
    // missed the first one. Nothing is decrypted any more.
    if (!close_packet_.empty() && send_datagram)
      send_datagram(close_packet_.data(), close_packet_.size());
    return;
  }
  if (state_ == State::Done || !conn_) return;
  ngtcp2_pkt_info pi{};
  const int rv = ngtcp2_conn_read_pkt(conn_, &ps_.path, &pi, data.data(), data.size(), now_ns());
  if (rv == 0) {
    after_io();
    return;
  }
  // Draining means that the peer has closed. QUIC forbids sending anything more in this state, so
  // the connection goes straight to Done without a closing period.
  if (rv == NGTCP2_ERR_DRAINING) {
    ngtcp2_connection_close_error cc;
    ngtcp2_conn_get_connection_close_error(conn_, &cc);
    // The reason is copied because the ending outlives the library's buffer.
    std::string reason =
        cc.reason ? std::string(reinterpret_cast<const char*>(cc.reason), cc.reasonlen) : std::string();
    const char* who = params_.server ? "the client closed the connection"
                                     : "the server closed the connection";
    Ending e;
    if (cc.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_APPLICATION) {
      e = {Ending::Kind::PeerAppClose, cc.error_code, std::move(reason), {}};
    } else if (cc.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_TRANSPORT &&
               cc.error_code == NGTCP2_APPLICATION_ERROR) {
      // An application close sent before the handshake was confirmed, its code withheld.
      e = {Ending::Kind::PeerAppClose, 0, {}, {}};
    } else if (cc.type == NGTCP2_CONNECTION_CLOSE_ERROR_CODE_TYPE_TRANSPORT &&
               cc.error_code >= NGTCP2_CRYPTO_ERROR && cc.error_code < NGTCP2_CRYPTO_ERROR + 0x100) {
      // QUIC carries a TLS alert as 0x100 plus its number: code 0x178 is alert 120,
      // no_application_protocol.
      const auto alert = static_cast<gnutls_alert_description_t>(cc.error_code - NGTCP2_CRYPTO_ERROR);
      const char* name = gnutls_alert_get_name(alert);
      e.error = Error(who, std::string("TLS alert: ") + (name ? name : hex(cc.error_code)));
    } else {
      std::string text = "transport error " + hex(cc.error_code);
      if (!reason.empty()) text += " (" + reason + ")";
      e.error = Error(who, text);
    }
    end(std::move(e));
    finish_done();
    return;
  }
  ngtcp2_connection_close_error cc;
  ngtcp2_connection_close_error_default(&cc);
  Error error;
  if (rv == NGTCP2_ERR_CRYPTO) {
    error = tls_failure();
    ngtcp2_connection_close_error_set_transport_error_tls_alert(
        &cc, ngtcp2_conn_get_tls_alert(conn_), nullptr, 0);
  } else if (rv == NGTCP2_ERR_CALLBACK_FAILURE && handshake_error_) {
    error = *handshake_error_;
    ngtcp2_connection_close_error_set_transport_error_liberr(&cc, rv, nullptr, 0);
  } else if (rv == NGTCP2_ERR_DROP_CONN || rv == NGTCP2_ERR_RETRY) {
    end({Ending::Kind::Failed, 0, {}, Error(ngtcp2_strerror(rv))});
    finish_done();
    return;
  } else {
    fail_with_library_error(rv);
    return;
  }
  std::array<std::uint8_t, kMaxDatagram> buf;
  // The close packet is built before end(), which runs the owner's callbacks. If none could be
  // written there is nothing to repeat to the peer, and the closing period is skipped.
  const auto n = ngtcp2_conn_write_connection_close(conn_, &ps_.path, &pi, buf.data(), buf.size(),
                                                    &cc, now_ns());
  end({Ending::Kind::Failed, 0, {}, std::move(error)});
  if (n > 0) {
    enter_closing(Bytes(buf.data(), buf.data() + n));
  } else {
    finish_done();
  }
}

// Ends the connection for a failure with no better text than the library's own. The state test
// makes a repeated call harmless once closing has begun.
void Conn::fail_with_library_error(int rv) {
  if (state_ != State::Open) return;
  ngtcp2_connection_close_error cc;
  ngtcp2_connection_close_error_default(&cc);
  ngtcp2_connection_close_error_set_transport_error_liberr(&cc, rv, nullptr, 0);
  std::array<std::uint8_t, kMaxDatagram> buf;
  ngtcp2_pkt_info pi{};
  const auto n = ngtcp2_conn_write_connection_close(conn_, &ps_.path, &pi, buf.data(), buf.size(),
                                                    &cc, now_ns());
  end({Ending::Kind::Failed, 0, {}, Error(ngtcp2_strerror(rv))});
  if (n > 0) {
    enter_closing(Bytes(buf.data(), buf.data() + n));
  } else {
    finish_done();
  }
}

// The order matters: reading first grants the peer credit that the flush can carry, the second
// pass over the writers completes those whose bytes have just gone out, and the timer comes last
// because sending changes the next deadline.
void Conn::after_io() {
  if (handshake_seen_ && !handshake_told_) {
    // Set before the callback, so that a callback that leads back into after_io is not told twice.
    handshake_told_ = true;
    if (on_handshake) on_handshake();
  }
  serve_read();
  serve_writers();
  flush();
  serve_writers();
  arm_timer();
}

void Conn::flush() {
  if (state_ != State::Open || !conn_ || !send_datagram) return;
  std::array<std::uint8_t, kMaxDatagram> buf;
  ngtcp2_pkt_info pi{};
  const auto ts = now_ns();
  const std::size_t quantum = ngtcp2_conn_get_send_quantum(conn_);
  std::size_t sent = 0;
  bool blocked = false;
  // Each round offers unsent stream data and whatever control frames are due, until there is
  // nothing to write or the send quantum is used up.
  for (;;) {
    std::array<ngtcp2_vec, 16> vec;
    std::size_t nvec = 0;
    std::int64_t sid = -1;
    std::uint32_t flags = NGTCP2_WRITE_STREAM_FLAG_MORE;
    std::uint64_t offered_end = tx_sent_;
    // Stream data waits for the completed handshake. Until then sid stays -1 and the library
    // writes only its own packets.
    if (sid_ >= 0 && !blocked && !stream_shut_ && ngtcp2_conn_get_handshake_completed(conn_)) {
      for (auto& c : tx_) {
        if (nvec == vec.size()) break;
        const std::uint64_t end = c.offset + c.data.size();
        if (end <= offered_end) continue;
        // Skips what has already been sent of a chunk kept for retransmission: with offset 100, 50
        // bytes and tx_sent_ at 120, the first 20 are skipped and 30 offered.
        const std::size_t skip = static_cast<std::size_t>(offered_end - c.offset);
        vec[nvec++] = {c.data.data() + skip, c.data.size() - skip};
        offered_end = end;
      }
      // The end mark is offered only when this round reaches the last queued byte; with more than
      // 16 unsent chunks it waits for a later round.
      if (fin_wanted_ && !fin_sent_ && offered_end == tx_end_) flags |= NGTCP2_WRITE_STREAM_FLAG_FIN;
      if (nvec > 0 || (flags & NGTCP2_WRITE_STREAM_FLAG_FIN)) sid = sid_;
    }
    ngtcp2_ssize ndatalen = -1;
    const auto nwrite =
        ngtcp2_conn_writev_stream(conn_, &ps_.path, &pi, buf.data(), buf.size(), &ndatalen, flags,
                                  sid, nvec ? vec.data() : nullptr, nvec, ts);
    // ndatalen says how many of the offered bytes the library took, or stays negative if the
    // stream got no frame. The end mark counts as sent only when all queued bytes went with it.
    auto account = [&] {
      if (sid < 0 || ndatalen < 0) return;
      tx_sent_ += static_cast<std::uint64_t>(ndatalen);
      if ((flags & NGTCP2_WRITE_STREAM_FLAG_FIN) && tx_sent_ == tx_end_) fin_sent_ = true;
    };
    if (nwrite < 0) {
      if (nwrite == NGTCP2_ERR_STREAM_DATA_BLOCKED) {
        // Flow control allows no more stream data now. The stream is left out for the rest of this
        // flush, so that acknowledgements and other frames still go out; the next flush tries it
        // again.
        blocked = true;
        continue;
      }
      if (nwrite == NGTCP2_ERR_STREAM_SHUT_WR || nwrite == NGTCP2_ERR_STREAM_NOT_FOUND) {
        // Unlike a blocked stream, this is permanent: later writes are refused.
        stream_shut_ = true;
        continue;
      }
      // The packet still has room because of the MORE flag. Its beginning is already in buf, so
      // the next round must pass the same buffer to complete it.
      if (nwrite == NGTCP2_ERR_WRITE_MORE) {
        account();
        continue;
      }
      fail_with_library_error(static_cast<int>(nwrite));
      return;
    }
    account();
    // Zero means that nothing is due or that congestion control or pacing holds it back;
    // acknowledgements or the timer bring the next attempt.
    if (nwrite == 0) break;
    send_datagram(buf.data(), static_cast<std::size_t>(nwrite));
    sent += static_cast<std::size_t>(nwrite);
    if (sent >= quantum) break;
  }
  // Pacing starts once a burst fills the send quantum; marking every small write as a burst would
  // hold the next small frame back by a pacing interval.
  if (sent >= quantum) ngtcp2_conn_update_pkt_tx_time(conn_, ts);
}

void Conn::arm_timer() {
  if (state_ != State::Open || !conn_) return;
  const auto expiry = ngtcp2_conn_get_expiry(conn_);
  // A handler that was already queued when the timer is set again can still run without an error.
  // Its older number then no longer matches and it does nothing.
  ++timer_gen_;
  // The largest value means that the library has no deadline, so no wait is started.
  if (expiry == UINT64_MAX) {
    timer_.cancel();
    return;
  }
  timer_.expires_at(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(expiry)));
  // A weak reference keeps the pending wait from prolonging the connection's life.
  std::weak_ptr<Conn> weak = weak_from_this();
  timer_.async_wait([weak, gen = timer_gen_](const asio::error_code& ec) {
    if (ec) return;
    if (auto c = weak.lock(); c && c->timer_gen_ == gen) c->on_timer();
  });
}

void Conn::on_timer() {
  // In this state the timer marks the end of the closing period, not a deadline of the library.
  if (state_ == State::Closing) {
    finish_done();
    return;
  }
  if (state_ != State::Open) return;
  const int rv = ngtcp2_conn_handle_expiry(conn_, now_ns());
  // Both time-outs end the connection silently: no close packet is built and the closing period is
  // skipped.
  if (rv == NGTCP2_ERR_IDLE_CLOSE || rv == NGTCP2_ERR_HANDSHAKE_TIMEOUT) {
    end({Ending::Kind::Failed, 0, {}, Error("the connection timed out")});
    finish_done();
    return;
  }
  if (rv != 0) {
    fail_with_library_error(rv);
    return;
  }
  after_io();
}

Status Conn::open_stream() {
  if (ending_) return codec::fail(Error("the connection is closed"));
  if (sid_ >= 0) return codec::fail(Error("the stream is already open"));
  std::int64_t sid = -1;
  // Fails with the library's text while the peer's stream limit does not allow a stream, as before
  // its transport parameters have arrived.
  if (int rv = ngtcp2_conn_open_bidi_stream(conn_, &sid, nullptr); rv != 0)
    return codec::fail(Error(ngtcp2_strerror(rv)));
  sid_ = sid;
  return codec::Ok{};
}

Error closed_error(const Ending& e) {
  switch (e.kind) {
    case Ending::Kind::LocalClose: return Error("the connection was closed");
    case Ending::Kind::PeerAppClose: return Error("the peer closed the connection");
    case Ending::Kind::Failed: break;
  }
  return e.error;
}

// Copies the bytes, so the caller's buffer need not outlive the call, unlike the target of a read.
void Conn::write(std::span<const std::uint8_t> bytes, StatusCb done) {
  write_owned(Bytes(bytes.begin(), bytes.end()), std::move(done));
}

void Conn::write_owned(Bytes bytes, StatusCb done) {
  // Refusals call `done` at once, inside this call; accepted writes complete later from after_io.
  if (ending_) return done(codec::fail(closed_error(*ending_)));
  // A server may write before the client's stream has appeared; the bytes wait in tx_ until
  // cb_recv_stream_data sets sid_.
  if (sid_ < 0 && !params_.server) return done(codec::fail(Error("the stream is not open")));
  if (fin_wanted_ || stream_shut_) return done(codec::fail(Error("the stream is finished")));
  if (!bytes.empty()) {
    Chunk c;
    c.offset = tx_end_;
    tx_end_ += bytes.size();
    c.data = std::move(bytes);
    tx_.push_back(std::move(c));
  }
  // The writer waits for tx_sent_ to reach the end of its bytes: writes of 10 and 5 bytes complete
  // at 10 and 15. Success means handed to the library, not acknowledged by the peer. An empty
  // write completes once all earlier ones have.
  writers_.emplace_back(tx_end_, std::move(done));
  schedule();
}

void Conn::schedule() {
  // Several writes made in one turn of the loop share a single after_io, which lets small pieces
  // travel in one packet.
  if (scheduled_) return;
  scheduled_ = true;
  std::weak_ptr<Conn> weak = weak_from_this();
  asio::post(io_, [weak] {
    if (auto c = weak.lock()) {
      // Cleared first, so that a callback run by after_io can schedule another round.
      c->scheduled_ = false;
      c->after_io();
    }
  });
}

void Conn::finish(StatusCb done) {
  if (ending_) return done(codec::fail(closed_error(*ending_)));
  if (fin_wanted_ || stream_shut_) return done(codec::fail(Error("the stream is finished")));
  fin_wanted_ = true;
  finish_cb_ = std::move(done);
  schedule();
}

void Conn::reset_stream(std::uint64_t code) {
  if (ending_ || sid_ < 0 || stream_shut_) return;
  ngtcp2_conn_shutdown_stream_write(conn_, sid_, code);
  stream_shut_ = true;
  tx_.clear();
  const Error err("the stream was reset");
  // The list is moved out before its callbacks run, so they can call back into the connection
  // without disturbing this loop. New writes are already refused, as stream_shut_ is set.
  auto writers = std::move(writers_);
  writers_.clear();
  for (auto& w : writers) w.second(codec::fail(err));
  if (finish_cb_) std::exchange(finish_cb_, nullptr)(codec::fail(err));
  after_io();
}

// The memory behind `into` must stay valid until `done` is called, and only one read may be
// pending.
void Conn::read_exact(std::span<std::uint8_t> into, ReadCb done) {
  if (read_) return done(codec::fail(Error("a read is already in progress")));
  read_ = PendingRead{into, 0, false, std::move(done)};
  // When called from a read callback, the loop in serve_read that ran the callback picks up the
  // new read, so a long chain of reads does not deepen the stack.
  if (serving_read_) return;
  serve_read();
  schedule();  // credit for what was taken
}

void Conn::read_some(std::span<std::uint8_t> into, ReadCb done) {
  if (read_) return done(codec::fail(Error("a read is already in progress")));
  // The `true` lets this read complete with whatever has arrived, as soon as there is at least one
  // byte.
  read_ = PendingRead{into, 0, true, std::move(done)};
  if (serving_read_) return;
  serve_read();
  schedule();
}

void Conn::serve_read() {
  if (serving_read_) return;
  serving_read_ = true;
  while (read_) {
    auto& r = *read_;
    // Takes what is buffered, but no more than the read still lacks; the rest stays in rx_ for the
    // next one.
    const std::size_t n = std::min(rx_.size(), r.into.size() - r.got);
    if (n > 0) {
      std::copy_n(rx_.begin(), n, r.into.begin() + static_cast<std::ptrdiff_t>(r.got));
      rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(n));
      r.got += n;
      if (!ending_ && conn_ && sid_ >= 0) {
        // Credit must be given back for both the stream and the whole connection, or the peer
        // stalls when either window runs out. It covers only bytes handed out, so a slow reader
        // slows the sender.
        ngtcp2_conn_extend_max_stream_offset(conn_, sid_, n);
        ngtcp2_conn_extend_max_offset(conn_, n);
      }
    }
    std::optional<Result<ReadExact>> outcome;
    // A read into an empty span completes here at once with 0 bytes.
    if (r.got == r.into.size() || (r.some && r.got > 0)) {
      outcome.emplace(ReadExact{r.got, std::nullopt});
    } else if (rx_.empty()) {
      // An end is reported only once rx_ is empty, so bytes that came before it are still
      // delivered. A reset goes before a finish, and both before the connection's own ending.
      // `got` may be above zero with an end, which is how read_frame tells a broken frame from a
      // clean end.
      if (rx_reset_) {
        outcome.emplace(codec::fail(
            Error("the stream was reset by the peer (code " + std::to_string(*rx_reset_) + ")")));
      } else if (rx_fin_) {
        outcome.emplace(ReadExact{r.got, StreamEnd::Finished});
      } else if (ending_) {
        switch (ending_->kind) {
          case Ending::Kind::LocalClose:
            outcome.emplace(ReadExact{r.got, StreamEnd::LocallyClosed});
            break;
          case Ending::Kind::PeerAppClose:
            outcome.emplace(ReadExact{r.got, StreamEnd::PeerClosed});
            break;
          case Ending::Kind::Failed: outcome.emplace(codec::fail(ending_->error)); break;
        }
      }
    }
    if (!outcome) break;
    // The callback is moved out and read_ cleared before the call, because the callback may start
    // the next read. `r` must not be used after the reset.
    auto cb = std::move(r.done);
    read_.reset();
    cb(std::move(*outcome));
  }
  serving_read_ = false;
}

void Conn::serve_writers() {
  while (!writers_.empty() && writers_.front().first <= tx_sent_) {
    // Taken off the queue before the call, so that a callback that writes again or closes the
    // connection finds a consistent list.
    auto cb = std::move(writers_.front().second);
    writers_.pop_front();
    cb(codec::Ok{});
  }
  if (finish_cb_ && fin_sent_) std::exchange(finish_cb_, nullptr)(codec::Ok{});
}

void Conn::end(Ending ending) {
  // The first ending wins; later ones are ignored and their callbacks are not run.
  if (ending_) return;
  ending_ = std::move(ending);
  // ending_ is set before any callback runs, so a callback that tries to write gets an error
  // instead of queueing bytes. Pending writers fail first, then the finish, then the owner is
  // told, and last the pending read gets the remaining bytes or the ending.
  const Error err = closed_error(*ending_);
  auto writers = std::move(writers_);
  writers_.clear();
  for (auto& w : writers) w.second(codec::fail(err));
  if (finish_cb_) std::exchange(finish_cb_, nullptr)(codec::fail(err));
  if (on_end) on_end(*ending_);
  serve_read();
}

void Conn::close(std::uint64_t code, std::string_view reason) {
  // Closing twice, or after the peer has closed, does nothing and keeps the earlier ending.
  if (ending_ || !conn_ || state_ != State::Open) return;
  ngtcp2_connection_close_error cc;
  ngtcp2_connection_close_error_default(&cc);
  ngtcp2_connection_close_error_set_application_error(
      &cc, code, reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size());
  std::array<std::uint8_t, kMaxDatagram> buf;
  ngtcp2_pkt_info pi{};
  const auto n = ngtcp2_conn_write_connection_close(conn_, &ps_.path, &pi, buf.data(), buf.size(),
                                                    &cc, now_ns());
  end({Ending::Kind::LocalClose, code, std::string(reason), {}});
  if (n > 0) {
    enter_closing(Bytes(buf.data(), buf.data() + n));
  } else {
    finish_done();
  }
}

void Conn::enter_closing(Bytes packet) {
  if (state_ != State::Open) return;
  state_ = State::Closing;
  close_packet_ = std::move(packet);
  if (send_datagram) send_datagram(close_packet_.data(), close_packet_.size());
  // Stay for three probe time-outs to answer late packets with the close again.
  const auto pto = std::chrono::nanoseconds(ngtcp2_conn_get_pto(conn_));
  // Invalidates the wait set by arm_timer. As the state is now Closing, arm_timer returns early
  // and cannot replace this wait. With a probe time-out of 100 ms the connection stays for 300 ms.
  ++timer_gen_;
  timer_.expires_after(3 * pto);
  std::weak_ptr<Conn> weak = weak_from_this();
  timer_.async_wait([weak, gen = timer_gen_](const asio::error_code& ec) {
    if (ec) return;
    if (auto c = weak.lock(); c && c->timer_gen_ == gen) c->on_timer();
  });
}

void Conn::finish_done() {
  // Makes on_done run at most once, whichever path ends the connection.
  if (state_ == State::Done) return;
  state_ = State::Done;
  ++timer_gen_;
  timer_.cancel();
  if (on_done) on_done();
}

// Ends without sending anything to the peer or calling on_done; pending writers, reads and on_end
// are still served if no ending was recorded before.
void Conn::abandon() {
  if (!ending_) end({Ending::Kind::Failed, 0, {}, Error("the endpoint was shut down")});
  state_ = State::Done;
  ++timer_gen_;
  timer_.cancel();
}

}  // namespace net::quic
