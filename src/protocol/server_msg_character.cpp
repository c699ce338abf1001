// Account and character messages: the operations on ServerMsg variants 0 to 14.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA(ServerMsg::Value, server_character, 0, 15)

}  // namespace protocol::coding
