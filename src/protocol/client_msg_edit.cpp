// Map and content editing, repairs and quests: the operations on ClientMsg variants 44 to 54.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA_SIZED(ClientMsg::Value, client_edit, 44, 55)

}  // namespace protocol::coding
