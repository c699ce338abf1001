#pragma once
// The fixture of the scripted server's tests: bare clients on the transport that send client
// messages and read server batches, and a server started per test.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "game_server.hpp"
#include "net/frame.hpp"
#include "net/transport.hpp"
#include "protocol/frame.hpp"

namespace game_server::testing {

using namespace std::chrono_literals;
using protocol::ClientMsg;
using protocol::ServerMsg;

// A bare client on the transport: sends client messages, reads server batches.
class Client {
 public:
  explicit Client(const game_server::GameServer& server, const std::string& cert) {
    auto ep = net::client_endpoint(cert, net::as_bytes(net::kAlpn));
    EXPECT_TRUE(ep) << ep.error().text();
    endpoint_.emplace(std::move(*ep));
    auto conn = endpoint_->connect(server.address(), "localhost");
    EXPECT_TRUE(conn) << conn.error().text();
    conn_.emplace(std::move(*conn));
    auto bi = conn_->open_bi();
    EXPECT_TRUE(bi) << bi.error().text();
    stream_.emplace(std::move(*bi));
    send(ClientMsg::Hello{});
  }
  ~Client() { conn_->close(0, "bye"); }

  void send(const ClientMsg& msg) {
    auto frame = protocol::encode(msg);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(net::write_frame(stream_->send, *frame));
  }
  std::vector<ServerMsg> read() {
    auto payload = net::read_frame(stream_->recv);
    if (!payload || !*payload) return {};
    auto frame = protocol::decode_server_frame(codec::ByteView(**payload));
    EXPECT_TRUE(frame) << frame.error().text();
    return frame ? frame->messages : std::vector<ServerMsg>{};
  }
  std::vector<ServerMsg> ask(const ClientMsg& msg) {
    send(msg);
    return read();
  }
  void finish() { ASSERT_TRUE(stream_->send.finish()); }
  // Whether reading meets the end of the stream, with no frame before it.
  bool ends() {
    auto payload = net::read_frame(stream_->recv);
    return payload && !*payload;
  }

 private:
  std::optional<net::Endpoint> endpoint_;
  std::optional<net::Connection> conn_;
  std::optional<net::BiStream> stream_;
};

class GameServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    cert_ = ::testing::TempDir() + "game_server." + info->name() + ".der";
    auto started = game_server::GameServer::start({cert_, 0, 60s});
    ASSERT_TRUE(started) << started.error().text();
    server_ = std::move(*started);
  }

  // Logs in as `name`, makes a character and plays it; returns the entering batch.
  std::vector<ServerMsg> enter(Client& client, const std::string& name) {
    auto in = client.ask(ClientMsg::LogIn{name, "any password", false});
    EXPECT_EQ(in.size(), 1u);
    auto made = client.ask(ClientMsg::MakeCharacter{name + "'s hero", game_server::world::only_class().id, 1});
    EXPECT_EQ(made.size(), 1u);
    const auto* created = made.empty() ? nullptr : made[0].get_if<ServerMsg::CharacterCreated>();
    EXPECT_NE(created, nullptr);
    if (!created) return {};
    return client.ask(ClientMsg::PlayCharacter{created->character.id});
  }

  std::string cert_;
  std::unique_ptr<game_server::GameServer> server_;
};

// The first message of type T in a batch, or null.
template <class T>
const T* first_of(const std::vector<ServerMsg>& batch) {
  for (const auto& m : batch) {
    if (auto* p = m.get_if<T>()) return p;
  }
  return nullptr;
}

}  // namespace game_server::testing
