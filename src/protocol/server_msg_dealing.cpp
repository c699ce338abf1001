// Shop, bank, trade, party, guild and door messages: the operations on ServerMsg variants 15
// to 29.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA(ServerMsg::Value, server_dealing, 15, 30)

}  // namespace protocol::coding
