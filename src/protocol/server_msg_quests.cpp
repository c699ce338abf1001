// Quests, talk, signs and durability: the operations on ServerMsg variants 66 to 71.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA(ServerMsg::Value, server_quests, 66, 72)

}  // namespace protocol::coding
