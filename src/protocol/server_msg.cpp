/*
 * Joins the seven area tables into one constant and passes it to the macro that sets up coding for
 * ServerMsg.
 */
#include "protocol/server_msg.hpp"

#include "protocol/coding.hpp"

namespace protocol {
namespace {

constexpr coding::Areas<ServerMsg::Value, 7> kAreas{
    &coding::server_character, &coding::server_dealing, &coding::server_map,
    &coding::server_combat,    &coding::server_staff,   &coding::server_content,
    &coding::server_quests};

}  // namespace

PROTOCOL_CODING_MESSAGE(ServerMsg, kAreas)

}  // namespace protocol
