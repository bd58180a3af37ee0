#pragma once
// The windows on which Vantelo's own drawing may still show.
#include <cstddef>
#include <vector>

#include "platform/ports/handles.h"

namespace vantelo::capture {

/// Marked by every line and circle that the aim draws on a window, cleared once a copy of that
/// window was confirmed free of it. A window keeps what we drew until it paints itself, which the
/// game may do seldom or only when asked.
class OwnDrawingRecord {
 public:
  /// Our drawing reached the client area of `window`.
  void Drew(platform::WindowHandle window);
  /// True when our drawing may still show on `window`.
  bool MayShowOn(platform::WindowHandle window) const;
  /// A copy of `window` was confirmed to show none of it.
  void Repainted(platform::WindowHandle window);

 private:
  /// Game windows drawn on in one run are few; beyond this the oldest, long gone, is forgotten.
  static constexpr size_t kMaxWindows = 8;
  std::vector<platform::WindowHandle> windows_;  ///< the latest last
};

}  // namespace vantelo::capture
