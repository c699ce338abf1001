// The map, figures appearing and moving: the operations on ServerMsg variants 30 to 39.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA(ServerMsg::Value, server_map, 30, 40)

}  // namespace protocol::coding
