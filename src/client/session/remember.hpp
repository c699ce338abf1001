#pragma once
// The remembered login of one server: the login name and the server's token in `login.txt`,
// readable by the owner only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace client::remember {

struct Remembered {
  std::string name;
  std::vector<std::uint8_t> token;
  bool operator==(const Remembered&) const = default;
};

// Reads the file leniently: anything missing or malformed gives nothing, without a log line.
std::optional<Remembered> load(const std::filesystem::path& path);

// Writes "name\nhex\n" through an owner-only temporary file and a rename; failures are warnings.
void save(const std::filesystem::path& path, const Remembered& login);

// Deletes the file; a missing file is not an error.
void forget(const std::filesystem::path& path);

// Lower-case hexadecimal, two digits per byte.
std::string to_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace client::remember
