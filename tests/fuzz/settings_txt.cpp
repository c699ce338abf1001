// settings.txt as the session reads it from the settings folder: the volumes stay within
// 0 to 100, the settings write back to a file that reads the same, and lines written after
// any text override it.

#include "client/shell/settings.hpp"
#include "codec/codec.hpp"
#include "fuzz.hpp"

namespace {

using client::settings::Settings;

// Without its path, so that loaded settings compare by their values.
Settings load_text(std::string_view text) {
  Settings s = Settings::load(fuzz::scratch_file("settings.txt", text));
  s.path.reset();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::text({data, size});
  const Settings loaded = load_text(text);
  FUZZ_CHECK(loaded.music_volume <= 100 && loaded.effects_volume <= 100);
  if (!codec::valid_utf8(text)) FUZZ_CHECK(loaded == Settings{});

  FUZZ_CHECK(load_text(loaded.to_text()) == loaded);

  Settings other = loaded;
  other.decline_trades = !loaded.decline_trades;
  other.fullscreen = !loaded.fullscreen;
  other.music_volume = static_cast<std::uint8_t>((loaded.music_volume + 37) % 101);
  other.effects_volume = static_cast<std::uint8_t>((loaded.effects_volume + 59) % 101);
  const Settings after = load_text(std::string(text) + "\n" + other.to_text());
  FUZZ_CHECK(!codec::valid_utf8(text) || after == other);
  return 0;
}
