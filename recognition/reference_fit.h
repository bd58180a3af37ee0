#pragma once
// Whether a picture of the empty table plausibly belongs to a capture. Recognition is exact by
// design, so a reference of another table (or a capture saved lossily, shifted or brightened)
// gives phantom balls or none; this says so instead of leaving the user with a wrong list.
#include <cstdint>
#include <string>

#include "core/table_model.h"
#include "recognition/ball_recognition.h"

namespace recognition {

/// The verdict on one scan.
struct ReferenceFit {
  int64_t differingPixels = 0;  ///< capture pixels that differ from the reference
  int64_t ballPixels = 0;       ///< the most pixels that the 22 balls of a frame can cover
  bool fits = true;             ///< false when the reference plainly does not fit
  std::string advice;           ///< what is wrong and what to do; empty when it fits
};

/// Plainly does not fit: more than twice as many pixels differ as 22 balls can cover, or no cue
/// ball was found among 16 or more balls while more pixels differ than 22 balls can cover.
/// `found` is the table that ScanTable filled from `in`.
ReferenceFit AssessReference(const ScanInput& in, const core::BallTable& found);

}  // namespace recognition
