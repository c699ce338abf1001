#pragma once
// Messages on the stream: one encoded value per frame.

#include <optional>

#include "net/error.hpp"
#include "net/frame.hpp"
#include "net/transport.hpp"
#include "protocol/frame.hpp"

namespace protocol {
struct ClientMsg;
struct ServerFrame;
}  // namespace protocol

namespace net {

// Writes one client message as one whole frame; the stream is neither flushed nor finished. A
// message whose payload exceeds the frame limit is not written.
Status write_msg(SendStream& out, const protocol::ClientMsg& msg);

// Reads one server frame and decodes its batch; nothing at a clean end of the stream between
// frames. Framing and decoding failures are errors, and so is every other end.
Result<std::optional<protocol::ServerFrame>> read_msg(RecvStream& in);

}  // namespace net
