// Editor and staff lists, looks, rankings and progress: the operations on ServerMsg variants
// 51 to 61.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA(ServerMsg::Value, server_staff, 51, 62)

}  // namespace protocol::coding
