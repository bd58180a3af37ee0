#pragma once
// A capture kept for the learning of the empty table as what it shows beyond a base picture: the
// balls of a frame take some kilobytes where the whole capture takes megabytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/image.h"

namespace recognition {

/// One capture as the runs of pixels where it differs from a base picture of its size, which many
/// captures share (the learner's first capture, say). Immutable once made, so that a learning on
/// another thread may read it while the next capture is kept.
class KeptCapture {
 public:
  /// `capture` as its differences from `base`, which has its size.
  KeptCapture(std::shared_ptr<const core::Image> base, const core::Image& capture);

  int32_t Width() const { return base_->width; }
  int32_t Height() const { return base_->height; }
  /// The capture whole, into `out`, whose buffer is reused when it has the size.
  void Restore(core::Image& out) const;
  /// The pixels in which `other` (of the same size) differs from the capture.
  int64_t ChangedPixels(const core::Image& other) const;
  /// The pixels in which the capture differs from its base.
  int64_t DifferingPixels() const { return static_cast<int64_t>(pixels_.size()); }
  /// The bytes of memory this capture holds of its own, the base left out.
  size_t OwnBytes() const;
  const std::shared_ptr<const core::Image>& Base() const { return base_; }

 private:
  struct Run {
    uint32_t start;   ///< index of its first pixel, row-major
    uint32_t length;  ///< pixels
  };
  std::shared_ptr<const core::Image> base_;
  std::vector<Run> runs_;          ///< in order, apart from each other
  std::vector<uint32_t> pixels_;   ///< the runs' colours, one after the other
};

}  // namespace recognition
