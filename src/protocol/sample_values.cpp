#include "protocol/sample_values.hpp"

#include "protocol/server_msg.hpp"

namespace protocol::testing {

// The server message variants [0, 36); the rest in sample_values_server.cpp and the client
// messages in sample_values_client.cpp.
bool fill_server_low(ServerMsg& msg, std::size_t index, std::uint32_t& seed) {
  return fill_in_range<0, 36>(msg, index, seed);
}
bool fill_server_high(ServerMsg& msg, std::size_t index, std::uint32_t& seed);

void fill_message(ServerMsg& msg, std::size_t index, std::uint32_t& seed) {
  if (!fill_server_low(msg, index, seed)) fill_server_high(msg, index, seed);
}

}  // namespace protocol::testing
