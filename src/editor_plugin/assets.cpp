/*
 * Turns a slash-separated relative path into one under root, segment by segment, giving up at the
 * first segment it does not accept. It only joins names and does not check that the file exists.
 */
#include "editor_plugin/assets.hpp"

namespace editor_plugin::assets {

std::optional<std::filesystem::path> AssetServer::inside(std::string_view relative) const {
  if (relative.empty()) return std::nullopt;
  std::filesystem::path out = root;
  std::size_t start = 0;
  // The <= lets "a/" yield a last empty segment, which is refused; for "a", start becomes 2 and
  // the loop ends.
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view segment = relative.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    for (char c : segment) {
      if (c == '\\' || c == ':' || c == '\0') return std::nullopt;
    }
    out /= std::string(segment);
    start = end + 1;
  }
  return out;
}

}  // namespace editor_plugin::assets
