// Messages of playing: the operations on ClientMsg variants 0 to 43.
#include "protocol/coding.hpp"

namespace protocol::coding {

PROTOCOL_CODING_AREA_SIZED(ClientMsg::Value, client_play, 0, 44)

}  // namespace protocol::coding
