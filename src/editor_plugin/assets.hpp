#pragma once
// The asset server: loads files from the installation's asset folder.
// Stand-in until the drawing engine's asset loading lands; it only knows its folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace editor_plugin::assets {

struct AssetServer {
  std::filesystem::path root;  // the installation's asset folder

  // The file for a path given by the server: only a relative path of plain segments (no root,
  // no "..", no "." and no empty segment) names a file inside the asset folder; absent otherwise.
  std::optional<std::filesystem::path> inside(std::string_view relative) const;
};

}  // namespace editor_plugin::assets
