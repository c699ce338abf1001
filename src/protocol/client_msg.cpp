/*
 * Connects ClientMsg to its encoding through two area tables; the variant index picks the one that
 * handles a message.
 */
#include "protocol/client_msg.hpp"

#include "protocol/coding.hpp"

namespace protocol {
namespace {

constexpr coding::Areas<ClientMsg::Value, 2> kAreas{&coding::client_play, &coding::client_edit};

}  // namespace

PROTOCOL_CODING_MESSAGE(ClientMsg, kAreas)

std::size_t codec_size(const ClientMsg& msg) {
  // Index first, then the fields.
  return codec::varint_size(msg.index()) + coding::area_of(kAreas, msg.index()).size(msg.value);
}

}  // namespace protocol
