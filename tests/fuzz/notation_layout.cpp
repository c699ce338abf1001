// layout.ron as the layout keeper reads it from the settings folder: loading never fails, a
// file that reads restores its panels, and the text the keeper writes reads back the same.

#include "client/shell/layout.hpp"
#include "codec/codec.hpp"
#include "fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using client::layout::Layout;
  using client::layout::Saved;
  const std::string_view text = fuzz::text({data, size});
  fuzz::scratch_file("layout.ron", text);
  const Layout layout = Layout::load(fuzz::scratch());
  FUZZ_CHECK(layout.path == fuzz::scratch() / "layout.ron");

  auto saved = notation::read<Saved>(text);
  if (!saved || !codec::valid_utf8(text)) {
    FUZZ_CHECK(!layout.restore && !layout.window);
    if (!saved && codec::valid_utf8(text)) FUZZ_CHECK(codec::valid_utf8(saved.error().text()));
    return 0;
  }
  FUZZ_CHECK(notation::write(layout.restore).value() == notation::write(saved->panels).value());
  if (layout.window) {
    FUZZ_CHECK(std::isfinite(layout.window->width) && std::isfinite(layout.window->height));
    const auto opening = client::layout::opening_window(layout.window);
    FUZZ_CHECK(opening.width > 0 && opening.height > 0);
  }

  // Written as the keeper writes it, compared as text: a saved side may be NaN.
  auto written = client::layout::layout_text(saved->window, saved->panels.value_or(engine::gui::Memory{}));
  FUZZ_CHECK(written.has_value());
  auto again = notation::read<Saved>(*written);
  FUZZ_CHECK(again.has_value());
  auto rewritten = client::layout::layout_text(again->window, again->panels.value_or(engine::gui::Memory{}));
  FUZZ_CHECK(rewritten && *rewritten == *written);
  return 0;
}
