// client.ron as start-up reads it: the installation comes out, or an error text naming the
// file; what reads writes back to a text that reads the same.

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
