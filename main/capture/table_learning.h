#pragma once
// Learning the picture of the empty table from ordinary captures of one layout: where the balls
// stand in different places, most captures show the bare table at every pixel.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/image.h"

namespace vantelo::capture {

/// The fewest captures that can outvote a ball: with two, one ball over a pixel already leaves it
/// without a majority.
inline constexpr size_t kFewestLearningCaptures = 3;

/// The empty table as the captures show it.
struct LearnedTable {
  /// Per pixel the colour that more than half of the captures show; where no colour has that
  /// many, the colour most captures show (of equally frequent ones, the one seen first).
  core::Image table;
  /// Per pixel (row-major, as the image) 1 where no colour had a strict majority.
  std::vector<uint8_t> noMajority;
  int64_t noMajorityCount = 0;  ///< pixels without a strict majority
};

/// Supplies capture `index` (0 <= index < count). Every capture has the same size.
using CaptureSupplier = std::function<core::Image(size_t index)>;

/// Learns the empty table from `count` captures of `width` x `height` pixels. Each capture is
/// asked for twice, and a third time only when some pixel has no majority, so that the captures
/// need not all be held at once. Throws std::runtime_error when a supplied picture has another
/// size (a file that changed between the passes); the caller checks the sizes first. Without
/// captures every pixel is black and without a majority.
LearnedTable LearnEmptyTable(int32_t width, int32_t height, size_t count, const CaptureSupplier& capture);

/// A picture of the pixels without a majority: those in magenta, the rest as the learned table
/// in dim grey, so that they stand out.
core::Image NoMajorityPicture(const LearnedTable& learned);

}  // namespace vantelo::capture
