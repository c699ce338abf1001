#pragma once
// The "Appearance Orb" window: the offered looks as pictures, a walking preview of the selected
// one and the button that chooses it.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace client::network {
class Net;
}

namespace client::look_picker {

// The offered looks and the selected index.
using Offer = std::pair<std::vector<std::uint16_t>, std::size_t>;

// The figure sheet's cell of a look facing `direction` (0 up, 1 down, 2 left, 3 right) in
// animation frame `frame`.
constexpr std::uint32_t cell(std::uint16_t look, std::uint32_t direction, std::uint32_t frame) {
  return 12u * look + 3u * direction + frame;
}
// The walking frame at this GUI time: 1 while the whole number of quarter seconds is even.
std::uint32_t frame_at(double seconds);

// Nothing without an offer; choosing sends the look and drops the offer, closing drops it.
void window(std::optional<Offer>& offer, ImTextureID figures, const network::Net& net);
// The scrolling list of pictures; a click selects.
void look_list(Offer& offer, ImTextureID figures);
void preview(ImTextureID figures, std::uint16_t look, std::uint32_t frame);

}  // namespace client::look_picker
