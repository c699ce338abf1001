/*
 * Checks the client's framing, stream, endpoint and message code against a QUIC server running in
 * the same process. Two tests look at frame bytes alone; the others use a fixture that brings up a
 * server, a client connection and the server's view of it, then plays one side against the other.
 * The client writes and reads through its stream while the peer object scripts and observes the
 * server. Setup order matters: the server writes the certificate that the client endpoint then
 * loads, and one greeting frame is exchanged before a linked test begins. Set-up helpers assert
 * fatally, so tests wrap linking in ASSERT_NO_FATAL_FAILURE to stop when it fails.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "net/frame.hpp"
#include "net/message.hpp"
#include "net/transport.hpp"
#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"
#include "quic_server.hpp"

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// The shift term keeps the data from repeating every 256 bytes, since 31 * 256 is 0 modulo 256.
// With seed 1, byte 0 is 1, byte 1 is 32 and byte 256 is 2, so a block lost or moved by 256 bytes
// shows up. Another seed changes every byte.
Bytes pattern(std::size_t n, std::uint8_t seed = 1) {
  Bytes out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 31 + (i >> 8));
  return out;
}

// Suite and test name keep the files of different tests apart, for example
// "Transport.HandshakeRefusals.untrusted". Call it only while a test runs, because
// current_test_info() is null otherwise.
std::string temp_path(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + info->test_suite_name() + "." + info->name() + "." + name;
}

// A server, a client endpoint trusting its certificate, one connection, its stream and the
// server's side of it.
struct Linked {
  // Members are destroyed in reverse order, so the peer goes before the server it must not
  // outlive, and the stream goes before its connection and endpoint. Keep this order when adding
  // members.
  std::unique_ptr<quic_test::Server> server;
  std::optional<net::Endpoint> endpoint;
  std::optional<net::Connection> conn;
  std::optional<net::BiStream> stream;
  std::unique_ptr<quic_test::Peer> peer;
};

class Transport : public ::testing::Test {
 protected:
  // A test that starts several servers passes a different name for each, so that no server
  // overwrites another's certificate.
  quic_test::ServerOptions options(const std::string& name = "server.der") {
    quic_test::ServerOptions o;
    o.cert_path = temp_path(name);
    return o;
  }

  // A fatal assertion cannot be used in a function that returns a value, so a failure is recorded
  // and null returned. Callers have to check the pointer.
  std::unique_ptr<quic_test::Server> start(quic_test::ServerOptions o) {
    auto s = quic_test::Server::start(std::move(o));
    EXPECT_TRUE(s) << s.error().text();
    return s ? std::move(*s) : nullptr;
  }

  // Connects, opens the stream and sends one frame so the server sees the stream.
  void link(Linked& l, quic_test::ServerOptions o) {
    // The path and the echo flag are copied out first because the options are moved into start()
    // below.
    const std::string cert = o.cert_path;
    const bool echo = o.echo;
    l.server = start(std::move(o));
    ASSERT_TRUE(l.server);
    // This loads the certificate file, so it has to come after the server's start.
    auto ep = net::client_endpoint(cert, net::as_bytes(net::kAlpn));
    ASSERT_TRUE(ep) << ep.error().text();
    l.endpoint.emplace(std::move(*ep));
    auto conn = l.endpoint->connect(l.server->address(), "localhost");
    ASSERT_TRUE(conn) << conn.error().text();
    l.conn.emplace(std::move(*conn));
    auto bi = l.conn->open_bi();
    ASSERT_TRUE(bi) << bi.error().text();
    l.stream.emplace(std::move(*bi));
    l.peer = l.server->accept();
    ASSERT_TRUE(l.peer);
    send(l, {0x00, 0x24});
    // An echoing server sends the greeting back. It is read here, or each later read in the test
    // would be one frame behind.
    if (echo) {
      auto back = read(l);
      ASSERT_TRUE(back && *back);
      EXPECT_EQ(**back, (Bytes{0x00, 0x24}));
      return;
    }
    // Without echo the greeting waits at the server. Taking it here makes the test's own first
    // frame the next one the peer returns.
    auto got = l.peer->read_frame();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (Bytes{0x00, 0x24}));
  }

  // A failed assertion returns from this helper only; the calling test goes on unless it checks
  // for fatal failures.
  static void send(Linked& l, const Bytes& payload) {
    auto frame = net::make_frame(payload);
    ASSERT_TRUE(frame);
    auto st = net::write_frame(l.stream->send, *frame);
    ASSERT_TRUE(st) << st.error().text();
  }

  // There are three outcomes: an error, a value holding no payload when reading ended cleanly, and
  // a value holding a payload. That is why tests check the result first and then the optional
  // inside it.
  static net::Result<std::optional<Bytes>> read(Linked& l) { return net::read_frame(l.stream->recv); }

  // Returns "connected" or the error text. Failures before the connection attempt carry a "server:
  // " or "endpoint: " prefix, so a broken setup can be told from a refused handshake.
  static std::string connect_error(quic_test::ServerOptions o, std::chrono::milliseconds idle = 30s) {
    const std::string cert = o.cert_path;
    auto server = quic_test::Server::start(std::move(o));
    if (!server) return "server: " + server.error().text();
    net::TransportConfig config;
    config.idle_timeout = idle;
    auto ep = net::client_endpoint(cert, net::as_bytes(net::kAlpn), config);
    if (!ep) return "endpoint: " + ep.error().text();
    auto conn = ep->connect((*server)->address(), "localhost");
    if (conn) return "connected";
    return conn.error().text();
  }
};

// ---------------------------------------------------------------------------------------------
// Frames without a network.

TEST(Frame, PrefixIsLittleEndianPayloadLength) {
  auto greeting = net::make_frame(Bytes{0x00, 0x24});
  ASSERT_TRUE(greeting);
  EXPECT_EQ(*greeting, (Bytes{0x02, 0x00, 0x00, 0x00, 0x00, 0x24}));

  // 300 is 0x012C, so the low byte 2C comes first, then 01; the four prefix bytes make the total
  // 304.
  auto f300 = net::make_frame(Bytes(300, 0xAB));
  ASSERT_TRUE(f300);
  ASSERT_EQ(f300->size(), 304u);
  EXPECT_EQ((Bytes(f300->begin(), f300->begin() + 4)), (Bytes{0x2C, 0x01, 0x00, 0x00}));

  // An empty payload is valid and gives a frame of just the prefix.
  auto empty = net::make_frame({});
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, (Bytes{0, 0, 0, 0}));
}

TEST(Frame, LimitIsInclusive) {
  // The limit counts the payload without its prefix: 262144 is 0x040000, written as 00 00 04 00,
  // and the whole frame is 262148 bytes.
  auto full = net::make_frame(Bytes(net::kFrameLimit, 7));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), net::kFrameLimit + 4);
  EXPECT_EQ((Bytes(full->begin(), full->begin() + 4)), (Bytes{0x00, 0x00, 0x04, 0x00}));

  auto over = net::make_frame(Bytes(net::kFrameLimit + 1, 7));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "frame of 262145 bytes exceeds the 262144-byte limit");
}

// ---------------------------------------------------------------------------------------------
// Traffic.

TEST_F(Transport, FramesArriveByteForByteBothWays) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  // The sizes run from an empty frame to one larger than any single UDP datagram: 1500 bytes plus
  // prefix no longer fit a usual Ethernet packet, and 70000 exceed the 65535-byte datagram
  // maximum. The reader therefore has to join pieces.
  const std::vector<Bytes> payloads = {
      {}, {0x09, 0x00, 0x00}, {0x0A, 0x02, 0x68, 0x69}, pattern(1500), pattern(70000, 9)};
  for (const auto& p : payloads) {
    send(l, p);
    auto got = l.peer->read_frame();
    ASSERT_TRUE(got) << "payload of " << p.size();
    EXPECT_EQ(*got, p);
  }
  // Several server frames queued before the client reads any of them keep their order.
  for (const auto& p : payloads) l.peer->send_frame(p);
  for (const auto& p : payloads) {
    auto got = read(l);
    ASSERT_TRUE(got) << got.error().text();
    ASSERT_TRUE(*got);
    EXPECT_EQ(**got, p);
  }
}

TEST_F(Transport, FullSizeFrameBothWays) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  const Bytes big = pattern(net::kFrameLimit, 3);
  send(l, big);
  auto at_server = l.peer->read_frame(10s);
  ASSERT_TRUE(at_server);
  EXPECT_EQ(*at_server, big);
  l.peer->send_frame(big);
  auto at_client = read(l);
  ASSERT_TRUE(at_client) << at_client.error().text();
  ASSERT_TRUE(*at_client);
  EXPECT_EQ(**at_client, big);
}

// More data than the initial flow-control windows (1 MiB per stream, 4 MiB per connection)
// passes only if consumed data is credited back to the peer.
TEST_F(Transport, BulkTransferBeyondTheInitialWindows) {
  auto o = options();
  o.echo = true;
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, o));
  const int frames = 24;  // 6 MiB each way
  // Writing has its own thread because the echoes need credit from reading while frames are still
  // going out. Both threads use the same stream but opposite halves: this one only sends, the loop
  // below only receives.
  std::thread writer([&] {
    for (int i = 0; i < frames; ++i) send(l, pattern(net::kFrameLimit, static_cast<std::uint8_t>(i)));
  });
  for (int i = 0; i < frames; ++i) {
    auto got = read(l);
    ASSERT_TRUE(got) << got.error().text();
    ASSERT_TRUE(*got);
    // The frame index is the seed, so a lost, repeated or swapped frame fails the comparison even
    // though all have the same size.
    ASSERT_EQ(**got, pattern(net::kFrameLimit, static_cast<std::uint8_t>(i))) << "frame " << i;
  }
  writer.join();
}

// ---------------------------------------------------------------------------------------------
// Clean ends of reading, and the close.

TEST_F(Transport, ServerFinishBetweenFramesEndsReadingCleanly) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  l.peer->send_frame(Bytes{1, 2, 3});
  l.peer->finish();
  auto first = read(l);
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(*first);
  EXPECT_EQ(**first, (Bytes{1, 2, 3}));
  // The finish comes after the queued frame, so the frame is delivered first and the next read
  // succeeds with no payload.
  auto end = read(l);
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_FALSE(*end);
}

TEST_F(Transport, ServerApplicationCloseBetweenFramesEndsReadingCleanly) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  l.peer->send_frame(Bytes{4, 5});
  // The frame is read before the server closes, since closing a QUIC connection can discard stream
  // data not yet delivered.
  auto first = read(l);
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(*first);
  l.peer->close(7, "server going down");
  // A close by the server's application counts as a clean end even with a non-zero code such as 7.
  auto end = read(l);
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_FALSE(*end);
  // Writing after the end fails.
  EXPECT_FALSE(l.stream->send.write_all(Bytes{0, 0, 0, 0}));
}

TEST_F(Transport, OwnCloseEndsABlockedReadCleanlyAndArrivesAsByeWithCodeZero) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  auto reading = std::async(std::launch::async, [&] { return read(l); });
  // Still waiting after 100 ms shows that the read is blocked before the close; otherwise the test
  // would not cover waking it.
  ASSERT_EQ(reading.wait_for(100ms), std::future_status::timeout);
  l.conn->close(0, "bye");
  auto end = reading.get();
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_FALSE(*end);

  auto seen = l.peer->wait_end();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, quic_test::PeerEnd::Kind::ClientClosed);
  EXPECT_EQ(seen->code, 0u);
  EXPECT_EQ(seen->reason, "bye");
  l.endpoint->wait_idle();
}

TEST_F(Transport, ClientFinishReachesTheServer) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  send(l, Bytes{9});
  ASSERT_TRUE(l.stream->send.finish());
  // The frame written before finish() still arrives; the finished state is asked for after it has
  // been taken.
  auto got = l.peer->read_frame();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, Bytes{9});
  EXPECT_TRUE(l.peer->client_finished());
  EXPECT_FALSE(l.stream->send.write_all(Bytes{1}));
}

// ---------------------------------------------------------------------------------------------
// Errors of reading.

TEST_F(Transport, StreamResetIsAnError) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  // Unlike finish(), a reset abandons the stream, so the reader must get an error and not an empty
  // optional.
  l.peer->reset(5);
  auto got = read(l);
  ASSERT_FALSE(got);
  EXPECT_THAT(got.error().text(), HasSubstr("reset"));
}

TEST_F(Transport, FinishInsideAFrameIsAnError) {
  struct Case {
    const char* name;
    Bytes raw;
  };
  // The first case stops after two of the four prefix bytes. The second announces five payload
  // bytes and delivers two.
  const std::vector<Case> cases = {
      {"inside the prefix", {0x05, 0x00}},
      {"inside the body", {0x05, 0x00, 0x00, 0x00, 0x01, 0x02}},
  };
  for (const auto& c : cases) {
    Linked l;
    ASSERT_NO_FATAL_FAILURE(link(l, options(c.name)));
    // Raw bytes go out without a prefix being added, which is what makes a truncated frame
    // possible here.
    l.peer->send_raw(c.raw);
    l.peer->finish();
    auto got = read(l);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().text(), "the stream ended inside a frame") << c.name;
  }
}

TEST_F(Transport, OversizedPrefixFailsWithoutReadingTheBody) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  // 262145 announced, no body follows: waiting for one would hang until the idle time-out.
  l.peer->send_raw(Bytes{0x01, 0x00, 0x04, 0x00});
  // The prefix decodes as 1 + 4 * 65536 = 262145, one over the limit. The expected text matches
  // the one make_frame gives for an outgoing payload of that size.
  auto got = read(l);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(), "frame of 262145 bytes exceeds the 262144-byte limit");
}

// ---------------------------------------------------------------------------------------------
// Endpoint and handshake failures.

TEST_F(Transport, MissingCertificateFileNamesThePath) {
  const std::string path = temp_path("absent.der");
  // Removes a file left by an earlier run, so the path is really absent.
  std::remove(path.c_str());
  auto ep = net::client_endpoint(path, net::as_bytes(net::kAlpn));
  ASSERT_FALSE(ep);
  EXPECT_EQ(ep.error().text(),
            "reading " + path + " (start the server first; it writes this file): No such file or directory");
}

TEST_F(Transport, FileThatIsNotACertificateFailsBeforeAnyTraffic) {
  const std::string path = temp_path("garbage.der");
  // The file exists and can be read, so the failure comes from its content. The hint about
  // starting the server belongs to a missing file and must not appear.
  std::ofstream(path, std::ios::binary) << "-----BEGIN NOTHING-----\nnot a certificate\n";
  auto ep = net::client_endpoint(path, net::as_bytes(net::kAlpn));
  ASSERT_FALSE(ep);
  EXPECT_FALSE(ep.error().text().empty());
  EXPECT_THAT(ep.error().text(), ::testing::Not(HasSubstr("start the server first")));
}

TEST_F(Transport, HandshakeRefusals) {
  struct Case {
    const char* name;
    quic_test::ServerOptions::Cert cert;
    std::string alpn;
    const char* expect;
  };
  using C = quic_test::ServerOptions::Cert;
  // The client asks for "localhost" and its own protocol each time; only the server's certificate
  // or protocol changes. Each expected word ties the error to its cause, so a refusal for another
  // reason fails the test.
  const std::vector<Case> cases = {
      {"untrusted", C::Untrusted, "talveri/1", "issuer"},
      {"wrong-name", C::WrongName, "talveri/1", "name"},
      {"wrong-protocol", C::Trusted, "other/1", "application protocol"},
  };
  for (const auto& c : cases) {
    auto o = options(c.name);
    o.cert = c.cert;
    o.alpn = c.alpn;
    const std::string error = connect_error(o);
    EXPECT_NE(error, "connected") << c.name;
    EXPECT_THAT(error, HasSubstr(c.expect)) << c.name;
  }
}

TEST_F(Transport, PortWithoutServerTimesOut) {
  // Take a free port from a server that is gone again.
  net::SocketAddress address;
  const std::string cert = temp_path("gone.der");
  {
    // The server is destroyed at the end of this block and gives up its port, while its
    // certificate file stays for the endpoint to load. The address is copied out before that.
    auto o = options("gone.der");
    auto s = start(o);
    ASSERT_TRUE(s);
    address = s->address();
  }
  net::TransportConfig config;
  // Nobody answers the handshake, so this short idle time-out is what ends the attempt.
  config.idle_timeout = 300ms;
  auto ep = net::client_endpoint(cert, net::as_bytes(net::kAlpn), config);
  ASSERT_TRUE(ep) << ep.error().text();
  auto conn = ep->connect(address, "localhost");
  ASSERT_FALSE(conn);
  EXPECT_THAT(conn.error().text(), HasSubstr("timed out"));
}

// ---------------------------------------------------------------------------------------------
// Endpoints.

TEST_F(Transport, SecondEndpointInTheSameProcessWorksLikeTheFirst) {
  for (int round = 0; round < 2; ++round) {
    // Declared inside the loop, so the first endpoint is gone before the second is made, and the
    // second round would show state left behind in the process.
    Linked l;
    ASSERT_NO_FATAL_FAILURE(link(l, options("round" + std::to_string(round))));
    l.peer->send_frame(Bytes{static_cast<std::uint8_t>(round)});
    auto got = read(l);
    ASSERT_TRUE(got) << got.error().text();
    ASSERT_TRUE(*got);
    EXPECT_EQ(**got, Bytes{static_cast<std::uint8_t>(round)});
    l.conn->close(0, "bye");
    l.endpoint->wait_idle();
  }
}

TEST_F(Transport, ReachesAnIpv6Server) {
  auto o = options();
  // Only the address changes: the client still checks the certificate against "localhost", not
  // against the IP it connects to.
  o.ipv6 = true;
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, o));
  EXPECT_EQ(l.server->address().ip, "::1");
}

TEST_F(Transport, DroppedConnectionIsClosedForTheServer) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  // No close() is called. Dropping the handles must itself tell the server, which then sees
  // ClientClosed and not a Failed end. The endpoint stays alive meanwhile.
  l.stream.reset();
  l.conn.reset();
  auto seen = l.peer->wait_end();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->kind, quic_test::PeerEnd::Kind::ClientClosed);
  l.endpoint->wait_idle();
}

// ---------------------------------------------------------------------------------------------
// Messages over the stream.

TEST_F(Transport, ClientMessagesGoOutAsOneFrameEach) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  ASSERT_TRUE(net::write_msg(l.stream->send, protocol::ClientMsg(protocol::ClientMsg::Hello{})));
  ASSERT_TRUE(net::write_msg(l.stream->send, protocol::ClientMsg(protocol::ClientMsg::Chat{"hi"})));
  // The Hello has the same bytes as the greeting from link(), which was already taken, so this is
  // the newly written one. The Chat below is variant 0A, length 02, then "hi".
  EXPECT_EQ(l.peer->read_frame(), (Bytes{0x00, 0x24}));
  EXPECT_EQ(l.peer->read_frame(), (Bytes{0x0A, 0x02, 0x68, 0x69}));
  const protocol::ClientMsg step(protocol::ClientMsg::Chat{"again"});
  ASSERT_TRUE(net::write_msg(l.stream->send, step));
  EXPECT_EQ(l.peer->read_msg(), step);
}

TEST_F(Transport, OversizedMessageIsNotWritten) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  // Variant byte, a three-byte count and the text: 262148 bytes of payload.
  const protocol::ClientMsg big(protocol::ClientMsg::Chat{std::string(net::kFrameLimit, 'x')});
  auto st = net::write_msg(l.stream->send, big);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "frame of 262148 bytes exceeds the 262144-byte limit");
  // The stream stays usable after the refusal. The server's next frame is this Hello, which shows
  // that no byte of the big message went out.
  ASSERT_TRUE(net::write_msg(l.stream->send, protocol::ClientMsg(protocol::ClientMsg::Hello{})));
  EXPECT_EQ(l.peer->read_frame(), (Bytes{0x00, 0x24}));
}

TEST_F(Transport, ServerFramesArriveAsBatches) {
  Linked l;
  ASSERT_NO_FATAL_FAILURE(link(l, options()));
  protocol::ServerFrame two;
  two.messages.emplace_back(protocol::ServerMsg::LoginRefused{"no"});
  two.messages.emplace_back(protocol::ServerMsg::PlayerLeft{7});
  const Bytes two_frame = *protocol::encode(two);
  // The encoded batch begins with its four-byte prefix. It is cut off because send_frame adds one
  // that also counts the extra byte.
  Bytes with_tail(two_frame.begin() + 4, two_frame.end());
  with_tail.push_back(0xEE);  // after the last counted message: ignored

  l.peer->send_batch(two);
  l.peer->send_frame(Bytes{0x00});  // a count of zero
  l.peer->send_frame(with_tail);
  l.peer->finish();

  auto first = net::read_msg(l.stream->recv);
  ASSERT_TRUE(first) << first.error().text();
  ASSERT_TRUE(*first);
  EXPECT_EQ(**first, two);
  // A batch of zero messages still arrives as a value with an empty list; only the finished stream
  // gives an empty optional, as the last read checks.
  auto empty = net::read_msg(l.stream->recv);
  ASSERT_TRUE(empty) << empty.error().text();
  ASSERT_TRUE(*empty);
  EXPECT_TRUE((*empty)->messages.empty());
  auto tail = net::read_msg(l.stream->recv);
  ASSERT_TRUE(tail) << tail.error().text();
  ASSERT_TRUE(*tail);
  EXPECT_EQ(**tail, two);
  auto end = net::read_msg(l.stream->recv);
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_FALSE(*end);
}

TEST_F(Transport, UndecodableServerFramesAreErrors) {
  // The first body lacks even a count, the second announces one message of an unknown kind, and
  // the third announces two but ends after the first, whose text is "no".
  const std::vector<std::pair<const char*, Bytes>> bodies = {
      {"empty", {}},
      {"unknown message", {0x01, 0x7F}},
      {"count beyond the body", {0x02, 0x01, 0x02, 'n', 'o'}},
  };
  for (const auto& [name, body] : bodies) {
    Linked l;
    ASSERT_NO_FATAL_FAILURE(link(l, options(name)));
    l.peer->send_frame(body);
    // The frames themselves are well formed, so reading them succeeds and the error has to come
    // from decoding, as its prefix shows.
    auto got = net::read_msg(l.stream->recv);
    ASSERT_FALSE(got) << name;
    EXPECT_THAT(got.error().text(), ::testing::StartsWith("could not decode message: ")) << name;
  }
}

}  // namespace
