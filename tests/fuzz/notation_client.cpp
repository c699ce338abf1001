// client.ron as start-up reads it: the installation comes out, or an error text naming the
// file; what reads writes back to a text that reads the same; the server text resolves only
// as "host:port" with a port of at most 65535, the host looked up without its brackets.

#include "client/shell/install.hpp"
#include "codec/codec.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using client::install::ClientFile;
  const std::string_view text = fuzz::text({data, size});
  const std::filesystem::path resources = "/resources";
  auto installation = client::install::install(resources, text, std::nullopt);

  notation::Options options;
  options.extensions = notation::kImplicitSome;
  options.deny_unknown_fields = true;
  auto file = notation::read<ClientFile>(text, options);
  if (!file) {
    FUZZ_CHECK(!installation);
    FUZZ_CHECK(installation.error().starts_with("/resources/client.ron has a mistake: "));
    if (codec::valid_utf8(text)) FUZZ_CHECK(codec::valid_utf8(installation.error()));
    return 0;
  }
  if (installation) {
    FUZZ_CHECK(installation->server == file->server.value_or(std::string(client::install::kDefaultServer)));
    FUZZ_CHECK(installation->updates.has_value() == file->updates.has_value());
    if (installation->updates) FUZZ_CHECK(installation->updates->ends_with('/'));

    const std::string& server = installation->server;
    std::optional<std::pair<std::string, std::uint16_t>> looked_up;
    auto address = client::install::resolve(server, [&](const std::string& host, std::uint16_t port) {
      looked_up.emplace(host, port);
      return codec::Result<std::vector<client::install::SocketAddress>, std::string>(
          std::vector{client::install::SocketAddress{"192.0.2.1", port}});
    });
    FUZZ_CHECK(address.has_value() == looked_up.has_value());
    if (address) {
      const auto& [host, port] = *looked_up;
      FUZZ_CHECK(address->port == port);
      const bool bracketed = server.starts_with("[" + host + "]:");
      FUZZ_CHECK(bracketed || server.starts_with(host + ":"));
      const std::string digits = server.substr(host.size() + (bracketed ? 3 : 1));
      FUZZ_CHECK(!digits.empty() && digits.size() <= 5 &&
                 digits.find_first_not_of("0123456789") == std::string::npos && std::stoul(digits) == port);
    } else {
      FUZZ_CHECK(codec::valid_utf8(address.error()));
    }
  } else {
    FUZZ_CHECK(file->updates.has_value());  // only the updates address is checked further
  }

  auto written = notation::write(*file);
  FUZZ_CHECK(written.has_value());
  auto again = notation::read<ClientFile>(*written, options);
  FUZZ_CHECK(again && *again == *file);
  FUZZ_CHECK(notation::write(*again).value() == *written);
  return 0;
}
