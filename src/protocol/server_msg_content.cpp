// Content saved and refused, and the records: the operations on ServerMsg variants 62 to 65.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA(ServerMsg::Value, server_content, 62, 66)

}  // namespace protocol::coding
