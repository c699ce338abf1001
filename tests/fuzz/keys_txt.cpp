// keys.txt as start-up reads it from the settings folder: every action gets a key of the
// table, the bindings write back to a file that reads the same, and lines written after any
// text override it.

#include <algorithm>

#include "client/shell/keys.hpp"
#include "codec/codec.hpp"
#include "fuzz.hpp"

namespace {

using client::keys::KeyBindings;

KeyBindings load_text(std::string_view text) {
  return KeyBindings::load(fuzz::scratch_file("keys.txt", text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text({data, size});
  const KeyBindings loaded = load_text(text);
  const auto table = client::keys::key_table();
  for (const auto& key : loaded.keys) {
    FUZZ_CHECK(std::find(table.begin(), table.end(), key) != table.end());
  }
  if (!codec::valid_utf8(text)) FUZZ_CHECK(loaded.keys == KeyBindings::defaults(std::nullopt).keys);

  const std::string written = loaded.to_text();
  FUZZ_CHECK(load_text(written).keys == loaded.keys);

  // Every action bound to the table key after its default, written after the input.
  KeyBindings shifted = KeyBindings::defaults(std::nullopt);
  for (auto& key : shifted.keys) {
    const auto at = std::find(table.begin(), table.end(), key);
    key = table[static_cast<std::size_t>(at - table.begin() + 1) % table.size()];
  }
  const KeyBindings after = load_text(std::string(text) + "\n" + shifted.to_text());
  FUZZ_CHECK(!codec::valid_utf8(text) || after.keys == shifted.keys);
  return 0;
}
