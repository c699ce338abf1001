#include <gtest/gtest.h>

#include "net/frame.hpp"
#include "net/transport.hpp"
#include "quic_server.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Smoke, Echo) {
  quic_test::ServerOptions opt;
  opt.cert_path = ::testing::TempDir() + "smoke.der";
  auto server = quic_test::Server::start(opt);
  ASSERT_TRUE(server) << server.error().text();
  auto ep = net::client_endpoint(opt.cert_path, net::as_bytes(net::kAlpn));
  ASSERT_TRUE(ep) << ep.error().text();
  auto conn = ep->connect((*server)->address(), "localhost");
  ASSERT_TRUE(conn) << conn.error().text();
  auto peer = (*server)->accept();
  ASSERT_TRUE(peer);
  auto bi = conn->open_bi();
  ASSERT_TRUE(bi);
  const std::vector<std::uint8_t> hello{0x00, 0x24};
  auto frame = net::make_frame(hello);
  ASSERT_TRUE(net::write_frame(bi->send, *frame));
  auto got = peer->read_frame();
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, hello);
  peer->send_frame(hello);
  auto back = net::read_frame(bi->recv);
  ASSERT_TRUE(back) << back.error().text();
  ASSERT_TRUE(*back);
  EXPECT_EQ(**back, hello);
  conn->close(0, "bye");
  auto end = peer->wait_end();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, quic_test::PeerEnd::Kind::ClientClosed);
  EXPECT_EQ(end->reason, "bye");
  ep->wait_idle();
}

}  // namespace
