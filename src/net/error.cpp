/*
 * Joins an error's chain into one line for display.
 */
#include "net/error.hpp"

namespace net {

std::string Error::text() const {
  std::string out;
  for (const auto& part : chain) {
    if (!out.empty()) out += ": ";
    out += part;
  }
  return out;
}

}  // namespace net
