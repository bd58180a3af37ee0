#pragma once
// The pixel shape of a ball as the game draws it in each layout.
#include <cstdint>

#include "core/table_model.h"

namespace artwork {

/// A ball is the set of pixels (x + dx, y + dy) around its centre pixel (x, y) with
/// (2dx - offsetX2)^2 + (2dy - offsetY2)^2 <= diameterSquared: a disc measured in half pixels,
/// whose true centre may lie half a pixel beside the centre pixel.
///
/// The recognition ring test fixes the shape. Its inner ring must lie wholly on the ball, at
/// least four of its outer ring must lie off it, and a ring moved by one pixel in any direction
/// must leave the ball with some inner point, so that the test accepts the centre pixel only.
///
/// 800 layout: the rings are symmetric about the centre pixel, so the disc is centred on it.
/// The inner ring lies at dx^2 + dy^2 = 117 ((9, 6) and kin), the outer ring at 121 on the axes
/// and 128 on the diagonals. Moving the ring by one pixel takes an inner point to 136
/// ((10, 6) and kin). So 117 <= R^2 < 121 keeps all eight outer points off the ball (and
/// 121 <= R^2 < 128 would keep four): R^2 = 120, a ball 21 pixels across (R = 10.95),
/// (2dx)^2 + (2dy)^2 <= 480.
///
/// 1024 layout: every ring point is symmetric about (x + 0.5, y - 0.5), so the true centre lies
/// half a pixel right of and above the centre pixel: the ball is 28 pixels across (dx from -13
/// to +14, dy from -14 to +13). Around that centre the inner ring lies at (11.5, 7.5) and kin,
/// R^2 >= 188.5; the outer diagonals at (10.5, 9.5), 200.5, and the axis points at
/// (14.5, 0.5), 210.5, so R^2 < 210.5 keeps at least the four axis points off the ball; a ring
/// moved by one pixel takes an inner point to (12.5, 7.5), 212.5. R = 14 (R^2 = 196) lies inside:
/// (2dx - 1)^2 + (2dy + 1)^2 <= 784.
struct BallShape {
  int32_t offsetX2 = 0;          ///< true centre minus centre pixel, half pixels, x
  int32_t offsetY2 = 0;          ///< true centre minus centre pixel, half pixels, y
  int32_t diameterSquared = 0;   ///< (2R)^2 in half pixels squared
  int32_t minDx = 0, maxDx = 0;  ///< extent of the ball around its centre pixel, pixels
  int32_t minDy = 0, maxDy = 0;
};

inline constexpr BallShape kBallShape800{0, 0, 480, -10, 10, -10, 10};
inline constexpr BallShape kBallShape1024{1, -1, 784, -13, 14, -14, 13};

/// The ball shape of the layout.
constexpr const BallShape& BallShapeOf(const core::TableLayout& layout) {
  return layout.IsLargeLayout ? kBallShape1024 : kBallShape800;
}

/// True when the pixel (dx, dy) away from the centre pixel belongs to the ball.
constexpr bool InBall(const BallShape& shape, int32_t dx, int32_t dy) {
  const int32_t u = 2 * dx - shape.offsetX2;
  const int32_t v = 2 * dy - shape.offsetY2;
  return u * u + v * v <= shape.diameterSquared;
}

/// The diameter of the drawn balls in whole pixels: two of them touch when their centres lie this
/// far apart (800: 2 x 10.95 = 21.9 -> 22; 1024: 2 x 14 = 28).
constexpr double DrawnDiameter(bool largeLayout) { return largeLayout ? 28.0 : 22.0; }

}  // namespace artwork
