/*
 * Runs Net against a QUIC server inside the test process and checks both ends: what the server's
 * peer reads, and which events drain returns. A test starts the server, connects a Net, accepts
 * the peer and consumes the greeting, then lets one side act. The connection's thread works at its
 * own pace, so events are polled with a timeout. The threads are detached, so the fixture waits
 * for them after each test and none runs on into the next.
 */
#include "client/session/network.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "protocol/frame.hpp"
#include "quic_server.hpp"
#include "client/session/network_testing.hpp"

namespace {

using namespace std::chrono_literals;
using client::network::Net;
using client::network::NetEvent;
using protocol::ClientMsg;
using client::testing::threads_ended;
using protocol::ServerMsg;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Bytes = std::vector<std::uint8_t>;

// Suite and test name are part of the path, so tests do not share a file. This works only while a
// test is current, since there is no test info to read otherwise.
std::string temp_path(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + info->test_suite_name() + "." + info->name() + "." + name;
}

// encode puts the length prefix in front, while send_frame takes only what follows it, so the
// prefix is cut off here.
Bytes payload(const protocol::ServerFrame& frame) {
  auto whole = protocol::encode(frame);
  EXPECT_TRUE(whole);
  return Bytes(whole->begin() + protocol::kPrefixSize, whole->end());
}

// Gives nothing both when no frame comes and when one cannot be decoded; the second case also
// fails the test. Comparing the result with an expected message fails either way.
std::optional<ClientMsg> next_msg(quic_test::Peer& peer) {
  auto frame = peer.read_frame();
  if (!frame) return std::nullopt;
  auto msg = protocol::decode_client_msg(*frame);
  EXPECT_TRUE(msg);
  if (!msg) return std::nullopt;
  return *msg;
}

// Null for a batch of messages, so it also serves as the test for an end. The pointer leads into
// the event and is valid only as long as that event is.
const std::string* closed_reason(const NetEvent& e) {
  const auto* closed = std::get_if<NetEvent::Closed>(&e.value);
  return closed ? &closed->reason : nullptr;
}

// Drains until `done` holds for what arrived, or the timeout.
template <class Done>
std::vector<NetEvent> collect(const Net& net, Done done, std::chrono::milliseconds timeout = 10s) {
  std::vector<NetEvent> all;
  const auto until = std::chrono::steady_clock::now() + timeout;
  // drain never blocks, hence the polling. A timeout is not reported: the caller gets what had
  // arrived and has to check it.
  while (!done(all) && std::chrono::steady_clock::now() < until) {
    for (auto& e : net.drain()) all.push_back(std::move(e));
    std::this_thread::sleep_for(2ms);
  }
  return all;
}

std::vector<NetEvent> until_closed(const Net& net, std::chrono::milliseconds timeout = 10s) {
  // The emptiness check must come first, as back() on an empty vector is undefined.
  auto all = collect(
      net, [](const auto& got) { return !got.empty() && closed_reason(got.back()); }, timeout);
  // Nothing ever follows the end.
  std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(net.drain().empty());
  return all;
}

// The one Closed, checked to be last and alone; its reason.
std::string the_end(const std::vector<NetEvent>& events) {
  int closes = 0;
  // The comparison adds 1 for each end and 0 for each batch.
  for (const auto& e : events) closes += closed_reason(e) != nullptr;
  EXPECT_EQ(closes, 1);
  // The check above does not stop the test, so a missing end gets a placeholder text instead of a
  // null pointer being read.
  if (events.empty() || !closed_reason(events.back())) return "<no end>";
  return *closed_reason(events.back());
}

class Network : public ::testing::Test {
 protected:
  // Runs after the test's local Nets are destroyed, which is what tells their threads to end. A
  // Net kept as a member of the fixture would still be alive here.
  void TearDown() override { EXPECT_TRUE(threads_ended()); }
  std::unique_ptr<quic_test::Server> serve(quic_test::ServerOptions::Cert cert =
                                               quic_test::ServerOptions::Cert::Trusted) {
    quic_test::ServerOptions o;
    // The server and connect share this path: the client trusts the certificate the server puts
    // there, so the server has to be started first.
    o.cert_path = cert_;
    o.cert = cert;
    auto s = quic_test::Server::start(std::move(o));
    EXPECT_TRUE(s) << s.error().text();
    return s ? std::move(*s) : nullptr;
  }
  Net connect(const quic_test::Server& server) {
    const auto a = server.address();
    return Net::start(client::install::SocketAddress{a.ip, a.port}, cert_);
  }
  // A connection already greeted, with the server's side.
  std::unique_ptr<quic_test::Peer> greeted(quic_test::Server& server, const Net&) {
    // Waits for a connection, so the Net must already have been started; the parameter is not
    // otherwise used.
    auto peer = server.accept();
    EXPECT_TRUE(peer);
    if (!peer) return nullptr;
    // Reading the greeting here means that the next message the test reads is one it queued
    // itself.
    EXPECT_EQ(next_msg(*peer), (ClientMsg{ClientMsg::Hello{36}}));
    return peer;
  }

  std::string cert_ = temp_path("server.der");
};

TEST_F(Network, GreetingThenEveryQueuedMessageInOrder) {
  auto server = serve();
  ASSERT_TRUE(server);
  Net net = connect(*server);
  // Queued before the handshake has finished, like the remembered login at start.
  net.send(ClientMsg{ClientMsg::SavedLogIn{{1, 2, 3}}});
  auto peer = server->accept();
  ASSERT_TRUE(peer);
  // Reads the raw frame instead of using next_msg, so the bytes on the wire are checked and not
  // just what the decoder makes of them.
  auto hello = peer->read_frame();
  ASSERT_TRUE(hello);
  EXPECT_EQ(*hello, (Bytes{0x00, 36}));  // variant 0, version 36
  EXPECT_EQ(next_msg(*peer), (ClientMsg{ClientMsg::SavedLogIn{{1, 2, 3}}}));
  // All fifty are queued without waiting for the peer, so they can pile up in the queue; the
  // numbers show any loss or change of order.
  for (std::uint16_t i = 0; i < 50; ++i) net.send(ClientMsg{ClientMsg::ChooseLook{i}});
  for (std::uint16_t i = 0; i < 50; ++i) EXPECT_EQ(next_msg(*peer), (ClientMsg{ClientMsg::ChooseLook{i}}));
}

TEST_F(Network, ServerFramesArriveAsEventsInOrder) {
  auto server = serve();
  ASSERT_TRUE(server);
  Net net = connect(*server);
  EXPECT_TRUE(net.drain().empty());
  auto peer = greeted(*server, net);
  ASSERT_TRUE(peer);
  const std::vector<ServerMsg> first = {ServerMsg{ServerMsg::AccountError{"one"}},
                                        ServerMsg{ServerMsg::LoginRefused{"two"}}};
  peer->send_frame(payload({first}));
  // A frame without messages still produces an event of its own, which is why three events are
  // expected and the middle one is empty.
  peer->send_frame(payload({}));
  peer->send_frame(payload({{ServerMsg{ServerMsg::EnteredGame{7}}}}));
  auto got = collect(net, [](const auto& all) { return all.size() >= 3; });
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (NetEvent{NetEvent::Messages{first}}));
  EXPECT_EQ(got[1], (NetEvent{NetEvent::Messages{}}));
  EXPECT_EQ(got[2], (NetEvent{NetEvent::Messages{{ServerMsg{ServerMsg::EnteredGame{7}}}}}));
  EXPECT_TRUE(net.drain().empty());
}

TEST_F(Network, EachEndHasItsReason) {
  struct Case {
    const char* name;
    void (*act)(quic_test::Peer&);
    std::string reason;  // a prefix of the end's reason
    bool bye;            // the client closes with 0 and "bye"
  };
  // The prefix is little-endian: 01 00 04 00 is 1 + 4 * 65536 = 262145, one byte over the limit,
  // and it is refused with no payload sent. Only the server that finishes its stream leads to the
  // client's "bye"; the failures end without that check.
  const Case cases[] = {
      {"server finishes", [](quic_test::Peer& p) { p.finish(); }, "the server closed the connection",
       true},
      {"server closes", [](quic_test::Peer& p) { p.close(9, "maintenance"); },
       "the server closed the connection", false},
      {"frame too large", [](quic_test::Peer& p) { p.send_raw(Bytes{0x01, 0x00, 0x04, 0x00}); },
       "frame of 262145 bytes exceeds the 262144-byte limit", false},
      {"undecodable frame", [](quic_test::Peer& p) { p.send_frame(Bytes{0x01, 0xff}); },
       "could not decode message: ", false},
      {"end inside a frame",
       [](quic_test::Peer& p) {
         // Announces five bytes but delivers one before the stream is finished, so the reader is
         // left in the middle of a frame.
         p.send_raw(Bytes{0x05, 0x00, 0x00, 0x00, 0x01});
         p.finish();
       },
       "the stream ended inside a frame", false},
  };
  auto server = serve();
  ASSERT_TRUE(server);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new connection to the same server, which also shows that one bad ending
    // does not disturb the next client.
    Net net = connect(*server);
    auto peer = greeted(*server, net);
    ASSERT_TRUE(peer);
    c.act(*peer);
    const auto events = until_closed(net);
    EXPECT_THAT(the_end(events), StartsWith(c.reason));
    if (c.bye) {
      auto end = peer->wait_end();
      ASSERT_TRUE(end);
      EXPECT_EQ(end->kind, quic_test::PeerEnd::Kind::ClientClosed);
      EXPECT_EQ(end->code, 0u);
      EXPECT_EQ(end->reason, "bye");
    }
    // Sending after the end is dropped without a report.
    net.send(ClientMsg{ClientMsg::LeaveGame{}});
    // The thread has ended by now, so send discards the message, and no second end may appear.
    EXPECT_TRUE(net.drain().empty());
  }
}

TEST_F(Network, HandshakeAndCertificateFailuresEndTheConnection) {
  using C = quic_test::ServerOptions::Cert;
  struct Case {
    const char* name;
    C cert;
    const char* expect;
  };
  // Only a word of each reason is compared, as the full text comes from the certificate check.
  const Case cases[] = {{"untrusted", C::Untrusted, "issuer"}, {"wrong name", C::WrongName, "name"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = serve(c.cert);
    ASSERT_TRUE(server);
    Net net = connect(*server);
    // Queued for a connection that never comes about. It must not hold up or replace the reported
    // end.
    net.send(ClientMsg{ClientMsg::LeaveGame{}});
    EXPECT_THAT(the_end(until_closed(net)), HasSubstr(c.expect));
  }

  // With the certificate file gone, the thread fails before it tries to connect, so it does not
  // matter whether anything listens on the port below.
  std::remove(cert_.c_str());
  Net net = Net::start(client::install::SocketAddress{"127.0.0.1", 9}, cert_);
  EXPECT_EQ(the_end(until_closed(net)),
            "reading " + cert_ + " (start the server first; it writes this file): No such file or directory");
}

// Dropping a Net must not lose what was queued: the peer reads every message, then the end of the
// stream, and only then the close.
TEST_F(Network, DroppedNetStillSendsItsQueueThenSaysBye) {
  auto server = serve();
  ASSERT_TRUE(server);
  enum class Then { Silent, SendsAFrame, Finishes };
  struct Case {
    const char* name;
    Then then;
  };
  for (const Case c : {Case{"silent server", Then::Silent}, Case{"frame nobody receives", Then::SendsAFrame},
                       Case{"finishing server", Then::Finishes}}) {
    SCOPED_TRACE(c.name);
    // The silent server meets the usual grace and waits it out; the others meet one far longer
    // than the test, so their end can only come from the reader's end.
    const int grace_ms = c.then == Then::Silent ? client::network::kGraceMs : 3'600'000;
    // Declared outside the inner block, because the peer has to outlive the Net that is dropped at
    // the block's closing brace.
    std::unique_ptr<quic_test::Peer> peer;
    std::chrono::steady_clock::time_point dropped;
    {
      const auto a = server->address();
      Net net = Net::start(client::install::SocketAddress{a.ip, a.port}, cert_, grace_ms);
      peer = greeted(*server, net);
      ASSERT_TRUE(peer);
      for (std::uint16_t i = 0; i < 20; ++i) net.send(ClientMsg{ClientMsg::ChooseLook{i}});
      net.send(ClientMsg{ClientMsg::LogOut{std::nullopt}});
      // Taken before the drop: the grace cannot start earlier.
      dropped = std::chrono::steady_clock::now();
    }
    // By now the Net is gone, so whatever was still queued is written by the thread alone, through
    // its own share of the link.
    for (std::uint16_t i = 0; i < 20; ++i) EXPECT_EQ(next_msg(*peer), (ClientMsg{ClientMsg::ChooseLook{i}}));
    EXPECT_EQ(next_msg(*peer), (ClientMsg{ClientMsg::LogOut{std::nullopt}}));
    EXPECT_TRUE(peer->client_finished());
    // A batch nobody receives any more is dropped and ends the reader.
    if (c.then == Then::SendsAFrame) peer->send_frame(payload({{ServerMsg{ServerMsg::EnteredGame{1}}}}));
    // Ends the client's reader cleanly, which cancels the grace timer and closes at once.
    if (c.then == Then::Finishes) peer->finish();
    auto end = peer->wait_end(30s);
    const auto waited = std::chrono::steady_clock::now() - dropped;
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, quic_test::PeerEnd::Kind::ClientClosed);
    EXPECT_EQ(end->code, 0u);
    EXPECT_EQ(end->reason, "bye");
    if (c.then == Then::Silent) {
      // Only a lower bound is checked, since a busy machine may take longer.
      EXPECT_GE(waited, std::chrono::milliseconds(grace_ms)) << "the whole grace";
    }
  }
}

TEST_F(Network, ReplacingTheNetEndsTheOldConnectionAndTheNewOneWorks) {
  auto server = serve();
  ASSERT_TRUE(server);
  Net net = connect(*server);
  auto old_peer = greeted(*server, net);
  ASSERT_TRUE(old_peer);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    net.send(ClientMsg{ClientMsg::LogOut{std::nullopt}});
    // The new connection is started before the assignment releases the old one, so both exist for
    // a moment. The LogOut queued just above belongs to the old link and must arrive there, not on
    // the new connection.
    net = connect(*server);
    EXPECT_EQ(next_msg(*old_peer), (ClientMsg{ClientMsg::LogOut{std::nullopt}}));
    EXPECT_TRUE(old_peer->client_finished());
    // Finishing the server's side ends the old reader, so a round does not have to wait out the
    // two-second grace.
    old_peer->finish();
    auto end = old_peer->wait_end();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->reason, "bye");

    auto peer = greeted(*server, net);
    ASSERT_TRUE(peer);
    net.send(ClientMsg{ClientMsg::ChooseLook{5}});
    EXPECT_EQ(next_msg(*peer), (ClientMsg{ClientMsg::ChooseLook{5}}));
    peer->send_frame(payload({{ServerMsg{ServerMsg::AccountError{"hi"}}}}));
    auto got = collect(net, [](const auto& all) { return !all.empty(); });
    ASSERT_EQ(got.size(), 1u);  // nothing of the old connection shows up here
    EXPECT_EQ(got[0], (NetEvent{NetEvent::Messages{{ServerMsg{ServerMsg::AccountError{"hi"}}}}}));
    // The connection made in this round is the one replaced in the next, so three rounds show that
    // replacing works repeatedly.
    old_peer = std::move(peer);
  }
}

}  // namespace
