#pragma once
// Learning the picture of the empty table from ordinary captures of one layout. Most pixels show
// the bare cloth in most captures; where a ball stood in most of them (a colour on its spot, the
// rack, a ball that stayed put), the captures in which it had left tell the cloth.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/image.h"
#include "core/table_model.h"
#include "recognition/kept_capture.h"

namespace recognition {

/// The fewest captures that can outvote a ball: with two, one ball over a pixel already leaves it
/// without a majority.
inline constexpr size_t kFewestLearningCaptures = 3;

/// Supplies capture `index` (0 <= index < count). Every capture has the same size. Shared, so that
/// captures already held in memory are read in place rather than copied for every pass. The
/// learning lets go of each capture before it asks for the next, so that a supplier may hand out
/// one buffer every time.
using CaptureSupplier = std::function<std::shared_ptr<const core::Image>(size_t index)>;

/// The colour most captures show at each pixel.
struct PixelVote {
  /// Per pixel the colour that more than half of the captures show; where no colour has that
  /// many, the colour most captures show (of equally frequent ones, the one seen first).
  core::Image table;
  std::vector<uint16_t> support;    ///< per pixel, the captures that show that colour
  std::vector<uint8_t> noMajority;  ///< per pixel, 1 where no colour had a strict majority
  int64_t noMajorityCount = 0;
};

/// The vote of `count` captures of `width` x `height` pixels. Each capture is asked for twice, and
/// a third time only when some pixel has no majority, so that the captures need not all be held
/// at once. Throws std::runtime_error when a supplied picture has another size (a file that
/// changed between the passes); the caller checks the sizes first. Without captures every pixel
/// is black, without a majority and without support.
PixelVote VotePerPixel(int32_t width, int32_t height, size_t count, const CaptureSupplier& capture);

/// What the learning learned of a pixel.
enum class PixelKnowledge : uint8_t {
  Agreed = 0,      ///< the colour most captures show
  BallLeft = 1,    ///< a ball stood there in most captures; learned from those where it had left
  Unknown = 2,     ///< the cloth showed in fewer than two captures: a ball stood there (nearly) always
};

/// An area of the table where the cloth showed in fewer than two captures.
struct UnknownArea {
  int32_t x = 0, y = 0;           ///< its middle, window pixels
  int32_t width = 0, height = 0;  ///< its bounding box, pixels
  uint32_t colour = 0;            ///< the colour seen there, 0x00BBGGRR: the census of the learned picture
};

/// The empty table as the captures show it.
struct LearnedTable {
  core::Image table;                    ///< the learned picture; in an unknown area, what stood there
  std::vector<PixelKnowledge> knowledge;  ///< per pixel, row-major as the picture
  std::vector<UnknownArea> unknown;     ///< in reading order of their top rows
  int64_t ballLeftCount = 0;            ///< pixels learned from the captures where a ball had left
  int64_t unknownCount = 0;             ///< pixels of the unknown areas
};

/// Learns the empty table of `layout` (LayoutWidth x LayoutHeight captures) from `count`
/// captures. The vote of VotePerPixel first. Then each capture is recognised against that
/// picture: where the picture holds a ball that the capture lacks, the capture shows the cloth
/// there, and it is the one of the two that continues the cloth around it. Where two such captures
/// agree, their colour is the cloth's; where only one or none showed it, the pixel stays unknown.
/// Last, a ball that never left (or left once) is still in the learned picture, however close its
/// colour comes to the cloth's: where half the pairs of pixels across a disc's edge stand out or
/// more, and nearly all do or three in five of the disc's pixels stray from the cloth round it,
/// the ball's pixels are unknown too, at the centre where the disc fits best. Each capture is
/// asked for three or four times (twice or three times by the vote, once more for the cloth where
/// balls had left); none is held longer than its pass needs. Throws as VotePerPixel does.
LearnedTable LearnEmptyTable(const core::TableLayout& layout, size_t count, const CaptureSupplier& capture);

/// A picture of what the learning knows: the unknown areas in magenta, the pixels learned where a
/// ball had left in cyan, the rest as the learned table in dim grey, so that they stand out.
core::Image LearningReport(const LearnedTable& learned);

/// LearnEmptyTable over the kept captures, oldest first, as Vantelo learns its table, each made
/// whole in one buffer in turn: fewer than kFewestLearningCaptures give none; so does a result that
/// leaves an area unknown, or one against which the newest capture shows no cue ball or plainly
/// does not fit. Throws std::runtime_error when `stop` is set before the captures have all been
/// read.
std::optional<core::Image> LearnFromCaptures(const core::TableLayout& layout,
                                             const std::vector<std::shared_ptr<const KeptCapture>>& captures,
                                             const std::atomic<bool>& stop);

}  // namespace recognition
