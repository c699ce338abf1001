// Ground items, combat, chat and map edits: the operations on ServerMsg variants 40 to 50.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA(ServerMsg::Value, server_combat, 40, 51)

}  // namespace protocol::coding
