/*
 * Compiles the upper half of the server message filling, tried once the lower half has matched no
 * variant.
 */
#include "protocol/sample_values.hpp"
#include "protocol/server_msg.hpp"

namespace protocol::testing {

// The server message variants [36, 72).
bool fill_server_high(ServerMsg& msg, std::size_t index, std::uint32_t& seed) {
  return fill_in_range<36, std::variant_size_v<ServerMsg::Value>>(msg, index, seed);
}

}  // namespace protocol::testing
