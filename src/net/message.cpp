/*
 * Joins the protocol's encoding to the framing: a message that cannot be encoded stops before the
 * stream is touched.
 */
#include "net/message.hpp"

#include "protocol/client_msg.hpp"
#include "protocol/server_msg.hpp"

namespace net {

Status write_msg(SendStream& out, const protocol::ClientMsg& msg) {
  auto frame = protocol::encode(msg);
  if (!frame) return codec::fail(frame_error(frame.error()));
  return write_frame(out, *frame);
}

Result<std::optional<protocol::ServerFrame>> read_msg(RecvStream& in) {
  auto body = read_frame(in);
  if (!body) return codec::fail(std::move(body).error());
  // Success with an empty optional means a clean end, so callers must test the result first and
  // the optional second.
  if (!*body) return std::optional<protocol::ServerFrame>{};
  auto batch = protocol::decode_server_frame(**body);
  if (!batch) return codec::fail(frame_error(batch.error()));
  return std::optional<protocol::ServerFrame>(std::move(*batch));
}

}  // namespace net
