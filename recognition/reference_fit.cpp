/*
 * Counts the pixels where a capture and its reference differ and weighs them against the area of a
 * full set of balls. The scan result must be ready first: many object balls without a cue ball
 * halve the tolerated count. A misfit also gets a message for the user.
 */
#include "recognition/reference_fit.h"

#include <algorithm>

#include "core/ball_geometry.h"
#include "recognition/reference_picture.h"

namespace recognition {
namespace {

constexpr int64_t kBallsInAFrame = 22;
constexpr int16_t kManyBalls = 15;  // HighestIndex of 16 object balls

int64_t PixelsOfOneBall(const core::TableLayout& layout) {
  const core::BallShape& shape = core::BallShapeOf(layout);
  return static_cast<int64_t>(core::DiscPixels(shape, core::Across(shape)).size());
}

}  // namespace

ReferenceFit AssessReference(const ScanInput& in, const core::BallTable& found) {
  ReferenceFit fit;
  // Only the overlap is compared, so pictures of unequal size are never read out of bounds.
  const int32_t width = std::min(in.capture.width, in.reference.width);
  const int32_t height = std::min(in.capture.height, in.reference.height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      fit.differingPixels += ColorDiffers(in.capture.At(x, y), in.reference.At(x, y)) ? 1 : 0;
    }
  }
  fit.ballPixels = kBallsInAFrame * PixelsOfOneBall(in.layout);
  // With discs of 300 pixels, ballPixels is 6600: 13201 differing pixels always fail, 6601 to
  // 13200 only as phantom balls.
  const bool farTooMany = fit.differingPixels > 2 * fit.ballPixels;
  const bool phantomBalls =
      !found.Cue.OnTable && found.HighestIndex >= kManyBalls && fit.differingPixels > fit.ballPixels;
  fit.fits = !farTooMany && !phantomBalls;
  if (!fit.fits) {
    fit.advice = "the picture of the empty table does not fit this capture: " + std::to_string(fit.differingPixels) +
                 " pixels differ, and 22 balls cover at most " + std::to_string(fit.ballPixels) +
                 ". Recognition compares pixel for pixel: use a capture of this table's own empty picture, at the "
                 "window's exact size and saved without loss (PNG or BMP, not JPEG), as --reference or as " +
                 LearnedTableFileName(in.layout) + " beside the program";
  }
  return fit;
}

}  // namespace recognition
