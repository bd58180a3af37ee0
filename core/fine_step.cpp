#include "core/fine_step.h"

#include <algorithm>
#include <cmath>

#include "core/geometry.h"

namespace core {

double MinimumFineTurn(const TableLayout& layout) {
  return AngleOf(static_cast<float>(layout.InnerRight - layout.InnerLeft), 1) / 3;
}

IntPoint FindFineStep(const TableLayout& layout, int16_t px, int16_t py, int16_t cx, int16_t cy,
                      int16_t r, bool clockwise) {
  const double a0 = AngleOf(static_cast<float>(px - cx), static_cast<float>(py - cy));
  const double u = MinimumFineTurn(layout);
  IntPoint best{px, py};
  double bestTurn = kPi;
  // The square clipped to the aim area up front: pixels outside it are never taken, and the scan
  // order of the rest is unchanged. The area's bounds are exclusive, so its outermost whole
  // pixels lie one short of the margin.
  constexpr int kReach = kAimAreaMargin - 1;
  const int iFirst = std::max(px - r, layout.InnerLeft - kReach);
  const int iLast = std::min(px + r, layout.InnerRight + kReach);
  const int jFirst = std::max(py - r, layout.InnerTop - kReach);
  const int jLast = std::min(py + r, layout.InnerBottom + kReach);
  for (int i = iFirst; i <= iLast; ++i) {
    for (int j = jFirst; j <= jLast; ++j) {
      double t = AngleOf(static_cast<float>(i - cx), static_cast<float>(j - cy)) - a0;
      WrapSigned(t);
      const bool take = clockwise ? (std::fabs(t) < bestTurn && t > u)
                                  : (t < -u && std::fabs(t) < bestTurn);
      if (take) {
        bestTurn = std::fabs(t);
        best = {i, j};
      }
    }
  }
  return best;
}

}  // namespace core
