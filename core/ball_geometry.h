#pragma once
// The ball as the game draws it in each layout, and what recognition expects of that drawing:
// one definition for the table model, the artwork, the scan, the learning and the settings.
#include <array>
#include <cstdint>
#include <vector>

#include "core/table_model.h"

namespace core {

/// A ball is the set of pixels (x + dx, y + dy) around its centre pixel (x, y) with
/// (2dx - offsetX2)^2 + (2dy - offsetY2)^2 <= diameterSquared: a disc measured in half pixels,
/// whose true centre may lie half a pixel beside the centre pixel. Its radius in half pixels is
/// its diameter in pixels, so diameterSquared is the square of the diameter in pixels.
struct BallShape {
  int32_t offsetX2 = 0;          ///< true centre minus centre pixel, half pixels, x
  int32_t offsetY2 = 0;          ///< true centre minus centre pixel, half pixels, y
  int32_t diameterSquared = 0;   ///< (2R)^2 in half pixels squared
  int32_t minDx = 0, maxDx = 0;  ///< extent of the ball around its centre pixel, pixels
  int32_t minDy = 0, maxDy = 0;
};

/// True when the pixel (dx, dy) away from the centre pixel belongs to the ball.
constexpr bool InBall(const BallShape& shape, int32_t dx, int32_t dy) {
  const int32_t u = 2 * dx - shape.offsetX2;
  const int32_t v = 2 * dy - shape.offsetY2;
  return u * u + v * v <= shape.diameterSquared;
}

/// The shape of a ball with its true centre at (offsetX2, offsetY2) half pixels from its centre
/// pixel and diameterSquared as above; its extent is worked out here.
constexpr BallShape MakeBallShape(int32_t offsetX2, int32_t offsetY2, int32_t diameterSquared) {
  BallShape shape{offsetX2, offsetY2, diameterSquared, 0, 0, 0, 0};
  for (int32_t d = -64; d <= 64; ++d) {
    for (int32_t e = -64; e <= 64; ++e) {
      if (!InBall(shape, d, e)) continue;
      shape.minDx = d < shape.minDx ? d : shape.minDx, shape.maxDx = d > shape.maxDx ? d : shape.maxDx;
      shape.minDy = e < shape.minDy ? e : shape.minDy, shape.maxDy = e > shape.maxDy ? e : shape.maxDy;
    }
  }
  return shape;
}

/// One point of a ring of the ring test, pixels from the candidate centre.
struct RingOffset {
  int8_t dx;
  int8_t dy;
};
/// The eight points of one ring, in the order they are read.
using Ring = std::array<RingOffset, 8>;

/// A layout's ball. The rings fix the drawn shape: core/ball_geometry.cpp checks at compile time
/// what the ring test needs of it.
struct BallGeometry {
  int16_t radius = 0;           ///< BallRadius: the scan's grid step and window, the markers, pixels
  BallShape shape;              ///< the pixels of a drawn ball
  double drawnDiameter = 0;     ///< the drawn ball across in whole pixels: two drawn balls touch
                                ///< when their centres lie this far apart
  double startingDiameter = 0;  ///< the diameter D in force until a settings file gives one, pixels
  Ring inner{};                 ///< the ring test's inner ring: every point must differ from the table
  Ring outer{};                 ///< its outer ring: four or more must show the empty table
};

/// The ball of each layout. 800: centred on its centre pixel, R^2 = 120 (10.95 pixels). 1024:
/// its true centre half a pixel right of and above the centre pixel, R = 14. The starting
/// diameters lie in the middle of what the rings allow, rounded to a tenth; their ratio, 1.280, is
/// that of the two inner table widths (938 / 733), as one ball scaled with the table should be.
inline constexpr PerLayout<BallGeometry> kBallGeometry{
    BallGeometry{10, MakeBallShape(0, 0, 480), 22.0, 21.8,
                 Ring{{{-9, -6}, {9, 6}, {6, -9}, {-6, 9}, {9, -6}, {-9, 6}, {-6, -9}, {6, 9}}},
                 Ring{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-11, 0}, {0, -11}, {11, 0}, {0, 11}}}},
    BallGeometry{13, MakeBallShape(1, -1, 784), 28.0, 27.9,
                 Ring{{{-11, -8}, {12, 7}, {8, -12}, {-7, 11}, {12, -8}, {-11, 7}, {-7, -12}, {8, 11}}},
                 Ring{{{-10, -10}, {11, -10}, {11, 9}, {-10, 9}, {-14, 0}, {0, -15}, {15, 0}, {0, 14}}}},
};

/// The ball of the layout.
constexpr const BallGeometry& BallGeometryOf(const TableLayout& layout) { return kBallGeometry.Of(layout); }
constexpr const BallShape& BallShapeOf(const TableLayout& layout) { return BallGeometryOf(layout).shape; }

/// True when two balls whose centre pixels lie at `a` and `b` share a pixel.
bool BallsOverlap(const BallShape& shape, IntPoint a, IntPoint b);

/// The drawn ball's diameter in pixels, which is its radius in half pixels: sqrt(diameterSquared).
double Across(const BallShape& shape);

/// The pixels (dx, dy) around a ball's centre pixel whose distance from the ball's true centre,
/// in half pixels, lies between `hole` and `across`: hole^2 <= (2dx - offsetX2)^2 +
/// (2dy - offsetY2)^2 <= across^2, row by row from the top and left to right. With
/// across = Across(shape) and no hole they are the drawn ball; a larger or smaller `across` grows
/// or shrinks it around the same centre, and a hole makes a ring of it.
std::vector<IntPoint> DiscPixels(const BallShape& shape, double across, double hole = 0);

}  // namespace core
