#include "main/capture/own_drawing.h"

#include <algorithm>

namespace vantelo::capture {

void OwnDrawingRecord::Drew(platform::WindowHandle window) {
  if (!window) return;
  // Every frame of the aim marks its window: the common case is the latest entry.
  if (!windows_.empty() && windows_.back() == window) return;
  std::erase(windows_, window);
  if (windows_.size() == kMaxWindows) windows_.erase(windows_.begin());
  windows_.push_back(window);
}

bool OwnDrawingRecord::MayShowOn(platform::WindowHandle window) const {
  return window && std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

void OwnDrawingRecord::Repainted(platform::WindowHandle window) { std::erase(windows_, window); }

}  // namespace vantelo::capture
