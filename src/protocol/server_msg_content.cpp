// Content, records, quests, talk and signs: the operations on ServerMsg variants 62 to 71.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA(ServerMsg::Value, server_content, 62, 72)

}  // namespace protocol::coding
