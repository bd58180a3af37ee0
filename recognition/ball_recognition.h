#pragma once
// Ball recognition: finds the balls of a capture by exact comparison with the empty table.
#include <array>
#include <cstdint>
#include <vector>

#include "core/image.h"
#include "core/table_model.h"

namespace recognition {

/// What one scan reads: the capture of the game window, the empty table of the same layout and
/// the active layout. Both pictures are normally LayoutWidth x LayoutHeight; a sample that lies
/// outside either picture counts as differing from the empty table.
struct ScanInput {
  const core::Image& capture;    ///< the copied game window, window pixels
  const core::Image& reference;  ///< the empty table of the layout
  const core::TableLayout& layout;
  /// The reference may hold balls' shadows that the capture lacks (a table still being learned):
  /// the disc fit then takes a reference pixel that is a darker copy of the capture's for a shadow
  /// too, not for something on the cloth.
  bool shadowsEitherWay = false;
};

/// True when the two colours are not exactly equal.
constexpr bool ColorDiffers(uint32_t a, uint32_t b) { return a != b; }

/// The ring test at candidate centre (x, y): all eight inner points differ from the empty table
/// (read in order, stopping at the first that does not) and more than three of the eight outer
/// points equal it. Uses the rings of the layout's ball (core::BallGeometryOf).
bool TestBallRing(const ScanInput& in, int16_t x, int16_t y);

/// The 15 x 15 colour census around a ball's centre pixel.
struct BallCensus {
  int32_t white = 0;     ///< pixels with R, G, B > 128 and spread < 32
  int32_t dark = 0;      ///< other pixels with R, G, B < 100 and spread < 32
  int32_t coloured = 0;  ///< the rest
  int32_t sumR = 0, sumG = 0, sumB = 0;  ///< component sums of the coloured pixels
};

/// The census of the capture around (x, y): rows y - half ... y + half, columns x - half ...
/// x + half (15 x 15 pixels by default); spread = |R - G| + |R - B| + |G - B|. Pixels outside the
/// capture are not counted.
BallCensus CensusAt(const core::Image& capture, int32_t x, int32_t y, int32_t half = 7);

/// The colour a census gives: white 0xFFFFFF with at least 100 white pixels, else black 0 with
/// at least 100 dark pixels, else the average of the coloured pixels (halves to even).
int32_t BallColour(const BallCensus& census);

/// True when `table` already holds a ball within D of (x, y): the cue ball when it is on the
/// table, and every object ball up to HighestIndex; D^2 > (x - X)^2 + (y - Y)^2 with both sides
/// rounded to single precision, so a point at exactly D is not near.
bool NearKnownBall(const core::BallTable& table, double diameter, int32_t x, int32_t y);

/// Classifies the ball centred at (x, y) by the 15 x 15 census of the capture and stores it: a
/// white ball (0xFFFFFF) in `table.Cue`, any other in the next entry of `table.Balls` (the
/// 22nd and later object balls overwrite entry 20). Census pixels outside the capture are not
/// counted. Returns the record's Number: -1 for the cue ball, else its index in `Balls`.
int16_t RecordBallAt(const core::Image& capture, core::BallTable& table, int16_t x, int16_t y);

/// Stores a ball of `colour` centred at (x, y) as RecordBallAt does, and returns its Number.
int16_t StoreBall(core::BallTable& table, int16_t x, int16_t y, int32_t colour);

/// The grid scan with the ring test alone, into `table`, which the caller has emptied: rows of
/// the inner rectangle (to 10 pixels past its right and bottom lines) in steps of 1.4 r; at each
/// grid point that differs from the empty table and lies D or more from every ball found, the
/// (2r + 1)^2 window around it, columns outer, records every position that passes TestBallRing
/// and lies D or more from every ball found. ScanTable starts with it.
void RingTestScan(const ScanInput& in, core::BallTable& table);

/// Which pass of the scan found a ball.
enum class ScanPass : uint8_t {
  None = 0,        ///< no ball in that entry
  RingTest = 1,    ///< the grid scan with the ring test
  Unexplained = 2, ///< the second pass over what the first left unexplained
  DiscFit = 3,     ///< the disc fit, for balls drawn otherwise (recognition/disc_fit.h)
};

/// Which pass found the cue ball and each entry of `Balls` (the pass of the ball that an entry
/// holds last).
struct ScanPasses {
  ScanPass cue = ScanPass::None;
  std::array<ScanPass, core::kObjectBallSlots> balls{};
  /// The diameter of the balls as the frame draws them, pixels: the median of those that the disc
  /// fit measured (the first seven it fitted, of those its edge let it measure), when it fitted
  /// every ball recorded; 0 when it did not.
  double seenDiameter = 0;
  int32_t measured = 0;  ///< balls whose diameter the disc fit measured
};

/// The whole scan of the capture into `table`, which the caller has emptied (core::ResetTable).
/// Afterwards `table.Cue.OnTable` tells whether the cue ball was found.
///
/// First RingTestScan. A ball with neighbours on three sides, or inside the rack, fails the ring
/// test: too few of its outer points show the empty table. Then a ball of the ring test whose body
/// (the ball a pixel and a half in from its edge) shows the empty table at more than a few pixels
/// is taken back: a point between three balls with gaps between them can pass the ring test,
/// and so can a ring drawn on the cloth. Then a second
/// pass looks at the grid points that differ from the empty table off every recorded ball: in the
/// window around each, a position whose eight inner points and body lie on such pixels (off the
/// core of every recorded ball) and whose outer points show the empty table or a recorded ball,
/// four of them at least, is a ball; of several, the one with the most such outer points. It
/// repeats while that finds more; when it finds none, one last round lets a position have one
/// inner point that shows the empty table (a shaded edge pixel can equal the cloth) if all eight
/// outer points show the empty table or a recorded ball, and what that finds lets it go on. Its
/// balls come after the first pass's in the table. Where the ring test finds every ball, the
/// result is RingTestScan's. Last, the disc fit (recognition/disc_fit.h) finds the balls drawn
/// otherwise; where the first two passes explain the frame, it changes nothing.
ScanPasses ScanTable(const ScanInput& in, core::BallTable& table);

/// The centre pixels of every ball the scan finds, in the order found, without the table's limit
/// of 21 object balls (up to 64). For learning the empty table, where a capture may differ from a
/// provisional one by more than the balls of a frame.
std::vector<core::IntPoint> FindBallCentres(const ScanInput& in);

}  // namespace recognition
