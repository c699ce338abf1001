/*
 * Compiles the filling of client messages, covering the variants from 0 to the last.
 */
#include "protocol/client_msg.hpp"
#include "protocol/sample_values.hpp"

namespace protocol::testing {

void fill_message(ClientMsg& msg, std::size_t index, std::uint32_t& seed) {
  fill_in_range<0, std::variant_size_v<ClientMsg::Value>>(msg, index, seed);
}

}  // namespace protocol::testing
