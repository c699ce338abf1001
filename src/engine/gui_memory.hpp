#pragma once
// The GUI's memory of its windows as plain data, so it can be saved and restored.

#include <string>
#include <vector>

namespace engine::gui {

struct WindowPlace {
  std::string name;  // the window's id text (the part after "###" when the title has one)
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool collapsed = false;
  bool operator==(const WindowPlace&) const = default;
};

struct Memory {
  std::vector<WindowPlace> windows;
  bool operator==(const Memory&) const = default;
};

}  // namespace engine::gui
