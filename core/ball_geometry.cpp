#include "core/ball_geometry.h"

#include <cmath>

namespace core {
namespace {

// What the ring test needs of a layout's ball, checked at compile time. Distances are squared and
// in half pixels from the ball's true centre, as InBall measures them.
constexpr int32_t Distance2(const BallShape& shape, int32_t dx, int32_t dy) {
  const int32_t u = 2 * dx - shape.offsetX2, v = 2 * dy - shape.offsetY2;
  return u * u + v * v;
}

// Every inner point lies on the ball, so that a ball's own centre passes.
constexpr bool InnerRingOnBall(const BallGeometry& g) {
  for (const RingOffset& o : g.inner) {
    if (!InBall(g.shape, o.dx, o.dy)) return false;
  }
  return true;
}

// Four outer points or more lie off the ball, on the cloth beside a lone ball.
constexpr bool FourOuterPointsOffBall(const BallGeometry& g) {
  int off = 0;
  for (const RingOffset& o : g.outer) off += InBall(g.shape, o.dx, o.dy) ? 0 : 1;
  return off >= 4;
}

// The rings moved by one pixel in any direction leave an inner point off the ball, so that the
// test accepts the centre pixel only, and a ball is recorded once.
constexpr bool CentrePixelOnly(const BallGeometry& g) {
  for (int32_t sy = -1; sy <= 1; ++sy) {
    for (int32_t sx = -1; sx <= 1; ++sx) {
      if (sx == 0 && sy == 0) continue;
      bool off = false;
      for (const RingOffset& o : g.inner) off = off || !InBall(g.shape, o.dx + sx, o.dy + sy);
      if (!off) return false;
    }
  }
  return true;
}

// The starting diameter lies between the rings: the drawn ball reaches every inner point, and
// the nearest outer point lies beyond it (two touching balls have their centres a diameter apart,
// so D is twice the radius that the rings bound).
constexpr bool StartingDiameterBetweenTheRings(const BallGeometry& g) {
  int32_t farthestInner = 0, nearestOuter = INT32_MAX;
  for (const RingOffset& o : g.inner) {
    const int32_t d2 = Distance2(g.shape, o.dx, o.dy);
    farthestInner = d2 > farthestInner ? d2 : farthestInner;
  }
  for (const RingOffset& o : g.outer) {
    const int32_t d2 = Distance2(g.shape, o.dx, o.dy);
    nearestOuter = d2 < nearestOuter ? d2 : nearestOuter;
  }
  const double d2 = g.startingDiameter * g.startingDiameter;
  return farthestInner < d2 && d2 < nearestOuter;
}

// The drawn diameter is the drawn ball's, sqrt(diameterSquared), rounded to a whole pixel.
constexpr bool DrawnDiameterIsTheShapes(const BallGeometry& g) {
  const auto d = static_cast<int32_t>(g.drawnDiameter);
  return d == g.drawnDiameter && (2 * d - 1) * (2 * d - 1) <= 4 * g.shape.diameterSquared &&
         4 * g.shape.diameterSquared < (2 * d + 1) * (2 * d + 1);
}

constexpr bool FitsTheRingTest(const BallGeometry& g) {
  return InnerRingOnBall(g) && FourOuterPointsOffBall(g) && CentrePixelOnly(g) &&
         StartingDiameterBetweenTheRings(g) && DrawnDiameterIsTheShapes(g);
}

static_assert(FitsTheRingTest(kBallGeometry.for800));
static_assert(FitsTheRingTest(kBallGeometry.for1024));

}  // namespace

bool BallsOverlap(const BallShape& shape, IntPoint a, IntPoint b) {
  const int64_t ox = static_cast<int64_t>(b.x) - a.x, oy = static_cast<int64_t>(b.y) - a.y;
  if (ox < shape.minDx - shape.maxDx || ox > shape.maxDx - shape.minDx || oy < shape.minDy - shape.maxDy ||
      oy > shape.maxDy - shape.minDy) {
    return false;
  }
  // Every ball has the same shape, so a pixel of a's lies on b's when it lies on a's moved back.
  for (int32_t dy = shape.minDy; dy <= shape.maxDy; ++dy) {
    for (int32_t dx = shape.minDx; dx <= shape.maxDx; ++dx) {
      if (InBall(shape, dx, dy) && InBall(shape, dx - static_cast<int32_t>(ox), dy - static_cast<int32_t>(oy))) return true;
    }
  }
  return false;
}

double Across(const BallShape& shape) { return std::sqrt(static_cast<double>(shape.diameterSquared)); }

std::vector<IntPoint> DiscPixels(const BallShape& shape, double across, double hole) {
  std::vector<IntPoint> pixels;
  // |2dx - offsetX2| <= across, and the offsets are at most one half pixel.
  const int32_t reach = static_cast<int32_t>(across / 2) + 1;
  for (int32_t dy = -reach; dy <= reach; ++dy) {
    for (int32_t dx = -reach; dx <= reach; ++dx) {
      const double u = 2 * dx - shape.offsetX2, v = 2 * dy - shape.offsetY2;
      const double d2 = u * u + v * v;
      if (d2 >= hole * hole && d2 <= across * across) pixels.push_back({dx, dy});
    }
  }
  return pixels;
}

}  // namespace core
