#pragma once
// Errors of the transport: a text with the texts of its causes, outermost first.

#include <string>
#include <utility>
#include <vector>

#include "codec/result.hpp"

namespace net {

struct Error {
  std::vector<std::string> chain;

  Error() = default;
  explicit Error(std::string text) { chain.push_back(std::move(text)); }
  Error(std::string text, std::string cause) {
    chain.push_back(std::move(text));
    chain.push_back(std::move(cause));
  }

  // Puts an outer context text in front of this error.
  Error context(std::string outer) && {
    chain.insert(chain.begin(), std::move(outer));
    return std::move(*this);
  }

  // The texts joined with ": ".
  std::string text() const;

  bool operator==(const Error&) const = default;
};

template <class T>
using Result = codec::Result<T, Error>;
using Status = codec::Status<Error>;

}  // namespace net
