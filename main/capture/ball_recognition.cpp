#include "main/capture/ball_recognition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/rounding.h"

namespace vantelo::capture {
namespace {

struct Offset {
  int8_t dx;
  int8_t dy;
};
using RingTable = std::array<Offset, 8>;

// Sampled in this order; the inner ring stops at its first point that shows the empty table.
constexpr RingTable kInner800{{{-9, -6}, {9, 6}, {6, -9}, {-6, 9}, {9, -6}, {-9, 6}, {-6, -9}, {6, 9}}};
constexpr RingTable kOuter800{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-11, 0}, {0, -11}, {11, 0}, {0, 11}}};
constexpr RingTable kInner1024{{{-11, -8}, {12, 7}, {8, -12}, {-7, 11}, {12, -8}, {-11, 7}, {-7, -12}, {8, 11}}};
constexpr RingTable kOuter1024{{{-10, -10}, {11, -10}, {11, 9}, {-10, 9}, {-14, 0}, {0, -15}, {15, 0}, {0, 14}}};

constexpr int kCensusHalf = 7;        // 15 x 15 pixels
constexpr int kWhiteOrDarkCount = 100;
constexpr int kMaxSpread = 32;
constexpr int32_t kGridOvershoot = 10;
constexpr int32_t kRingReach = 15;      // the farthest ring offset of either table  // the grid runs 10 pixels past the right and bottom lines

// Direct pixel access to both pictures; a point outside either counts as differing.
class Sampler {
 public:
  explicit Sampler(const ScanInput& in)
      : cap_(in.capture.pixels.data()),
        ref_(in.reference.pixels.data()),
        capWidth_(in.capture.width),
        refWidth_(in.reference.width),
        width_(in.capture.width < in.reference.width ? in.capture.width : in.reference.width),
        height_(in.capture.height < in.reference.height ? in.capture.height : in.reference.height),
        inner_(in.layout.IsLargeLayout ? kInner1024 : kInner800),
        outer_(in.layout.IsLargeLayout ? kOuter1024 : kOuter800) {}

  bool Equal(int32_t x, int32_t y) const {
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(width_) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(height_)) {
      return false;
    }
    return !ColorDiffers(cap_[static_cast<size_t>(y) * static_cast<size_t>(capWidth_) + static_cast<size_t>(x)],
                         ref_[static_cast<size_t>(y) * static_cast<size_t>(refWidth_) + static_cast<size_t>(x)]);
  }

  // Asks for the cache lines of both pictures in the rectangle, so that the many dependent reads
  // that follow find them near instead of waiting for each in turn.
  void Prefetch(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
#if defined(__GNUC__)
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, width_ - 1), bottom = std::min(bottom, height_ - 1);
    for (int32_t y = top; y <= bottom; ++y) {
      for (int32_t x = left; x <= right + 15; x += 16) {
        const int32_t xx = std::min(x, right);
        __builtin_prefetch(cap_ + static_cast<size_t>(y) * static_cast<size_t>(capWidth_) + static_cast<size_t>(xx));
        __builtin_prefetch(ref_ + static_cast<size_t>(y) * static_cast<size_t>(refWidth_) + static_cast<size_t>(xx));
      }
    }
#else
    (void)left, (void)top, (void)right, (void)bottom;
#endif
  }

  bool RingTest(int32_t x, int32_t y) const {
    for (const Offset& o : inner_) {
      if (Equal(x + o.dx, y + o.dy)) return false;
    }
    int equal = 0;
    for (const Offset& o : outer_) equal += Equal(x + o.dx, y + o.dy) ? 1 : 0;
    return equal > 3;
  }

 private:
  const uint32_t* cap_;
  const uint32_t* ref_;
  int32_t capWidth_, refWidth_;
  int32_t width_, height_;
  const RingTable& inner_;
  const RingTable& outer_;
};

// The near-a-known-ball test for one ball: D^2 > (x - X)^2 + (y - Y)^2, both sides rounded to
// single precision, strict.
bool Within(float diameterSquared, const core::BallRecord& ball, int32_t x, int32_t y) {
  const double dx = x - static_cast<double>(ball.X);
  const double dy = y - static_cast<double>(ball.Y);
  return diameterSquared > core::ToSingle(dx * dx + dy * dy);
}

bool NearBall(const core::BallTable& table, float diameterSquared, int32_t x, int32_t y) {
  if (table.Cue.OnTable && Within(diameterSquared, table.Cue, x, y)) return true;
  for (int i = 0; i <= table.HighestIndex; ++i) {
    if (Within(diameterSquared, table.Balls[static_cast<size_t>(i)], x, y)) return true;
  }
  return false;
}

// The refinement window (2r + 1)^2 around grid point (gx, gy), columns outer, rows inner. Only
// the object balls that can lie within D of some pixel of the window are tested pixel by pixel:
// for the others the exact squared distance to every pixel is at least D^2, and rounding to
// single keeps that order, so their test is false anyway. Balls recorded in the window join
// the list; the cue ball, whose place a later white ball may take, is always tested.
void Refine(const ScanInput& in, const Sampler& sampler, core::BallTable& table, float diameterSquared,
            int32_t gx, int32_t gy, int32_t r) {
  const double d = in.layout.BallDiameter;
  std::array<int16_t, core::kObjectBallSlots> nearby{};
  std::array<bool, core::kObjectBallSlots> listed{};
  int count = 0;
  const auto consider = [&](int index) {
    if (listed[static_cast<size_t>(index)]) return;
    listed[static_cast<size_t>(index)] = true;
    nearby[static_cast<size_t>(count++)] = static_cast<int16_t>(index);
  };
  for (int i = 0; i <= table.HighestIndex; ++i) {
    const core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    const double ax = std::fmax(0.0, std::fabs(b.X - static_cast<double>(gx)) - r);
    const double ay = std::fmax(0.0, std::fabs(b.Y - static_cast<double>(gy)) - r);
    if (!(ax * ax + ay * ay >= d * d)) consider(i);
  }
  sampler.Prefetch(gx - r - kRingReach, gy - r - kRingReach, gx + r + kRingReach, gy + r + kRingReach);
  for (int32_t xx = gx - r; xx <= gx + r; ++xx) {
    for (int32_t yy = gy - r; yy <= gy + r; ++yy) {
      if (table.Cue.OnTable && Within(diameterSquared, table.Cue, xx, yy)) continue;
      bool skip = false;
      for (int k = 0; k < count && !skip; ++k) {
        skip = Within(diameterSquared, table.Balls[static_cast<size_t>(nearby[static_cast<size_t>(k)])], xx, yy);
      }
      if (skip || !sampler.RingTest(xx, yy)) continue;
      RecordBallAt(in.capture, table, static_cast<int16_t>(xx), static_cast<int16_t>(yy));
      // Listing the latest entry after a white ball too only adds a ball to test.
      if (table.HighestIndex >= 0) consider(table.HighestIndex);
    }
  }
}

}  // namespace

bool TestBallRing(const ScanInput& in, int16_t x, int16_t y) { return Sampler(in).RingTest(x, y); }

BallCensus CensusAt(const core::Image& capture, int32_t x, int32_t y) {
  // Local sums: the result's fields could alias the picture's size for the compiler.
  int32_t white = 0, dark = 0, coloured = 0, sumR = 0, sumG = 0, sumB = 0;
  const int32_t left = std::max(x - kCensusHalf, 0);
  const int32_t right = std::min(x + kCensusHalf, capture.width - 1);
  const int32_t top = std::max(y - kCensusHalf, 0);
  const int32_t bottom = std::min(y + kCensusHalf, capture.height - 1);
  for (int32_t yy = top; yy <= bottom; ++yy) {
    const uint32_t* row = capture.pixels.data() + static_cast<size_t>(yy) * static_cast<size_t>(capture.width);
    for (int32_t xx = left; xx <= right; ++xx) {
      const uint32_t c = row[xx];
      const int32_t r = static_cast<int32_t>(core::RedOf(c));
      const int32_t g = static_cast<int32_t>(core::GreenOf(c));
      const int32_t b = static_cast<int32_t>(core::BlueOf(c));
      // |R - G| + |R - B| + |G - B| is twice the largest minus the smallest. Counted without
      // branches: the classes of the pixels at a ball's rim are unpredictable.
      const int32_t hi = std::max(r, std::max(g, b));
      const int32_t lo = std::min(r, std::min(g, b));
      const int32_t neutral = 2 * (hi - lo) < kMaxSpread;
      const int32_t isWhite = neutral & (lo > 128);
      const int32_t isDark = neutral & (hi < 100);  // never together with white
      const int32_t isColoured = 1 - isWhite - isDark;
      white += isWhite;
      dark += isDark;
      coloured += isColoured;
      sumR += r & -isColoured;
      sumG += g & -isColoured;
      sumB += b & -isColoured;
    }
  }
  return BallCensus{white, dark, coloured, sumR, sumG, sumB};
}

int32_t BallColour(const BallCensus& census) {
  if (census.white >= kWhiteOrDarkCount) return core::kWhite;
  if (census.dark >= kWhiteOrDarkCount) return 0;
  // With every census pixel inside the capture at least 27 are coloured; a census cut off by
  // the picture's edge may have none, which gives black rather than a division by zero.
  const int32_t n = census.coloured;
  const auto average = [n](int32_t sum) {
    return n == 0 ? 0 : static_cast<int32_t>(core::RoundHalfEven(static_cast<double>(sum) / n));
  };
  return average(census.sumR) | (average(census.sumG) << 8) | (average(census.sumB) << 16);
}

bool NearKnownBall(const core::BallTable& table, double diameter, int32_t x, int32_t y) {
  return NearBall(table, core::ToSingle(diameter * diameter), x, y);
}

void RecordBallAt(const core::Image& capture, core::BallTable& table, int16_t x, int16_t y) {
  const int32_t colour = BallColour(CensusAt(capture, x, y));
  core::BallRecord* ball;
  if (colour == core::kWhite) {
    ball = &table.Cue;
    ball->Number = core::kCueNumber;
  } else {
    if (table.HighestIndex > core::kObjectBallSlots - 2) table.HighestIndex = core::kObjectBallSlots - 2;
    ++table.HighestIndex;
    ball = &table.Balls[static_cast<size_t>(table.HighestIndex)];
    ball->Number = table.HighestIndex;
  }
  ball->X = ball->SegStartX = ball->SegEndX = x;
  ball->Y = ball->SegStartY = ball->SegEndY = y;
  ball->Colour = colour;
  ball->OnTable = true;
}

void ScanTable(const ScanInput& in, core::BallTable& table) {
  table.HighestIndex = -1;
  const core::TableLayout& layout = in.layout;
  const int32_t r = layout.BallRadius;
  // A layout that was never set has radius 0: a step of at least one keeps the grid finite.
  const int32_t step = std::max<int32_t>(1, core::RoundToInt32(r * 1.4).value_or(1));
  const float diameterSquared = core::ToSingle(layout.BallDiameter * layout.BallDiameter);
  const Sampler sampler(in);
  for (int32_t y = layout.InnerTop; y <= layout.InnerBottom + kGridOvershoot; y += step) {
    for (int32_t x = layout.InnerLeft; x <= layout.InnerRight + kGridOvershoot; x += step) {
      // The colour test comes before the near-ball test: both only read, and most grid points
      // show the empty table, so this order costs least and decides the same.
      if (sampler.Equal(x, y)) continue;
      if (NearBall(table, diameterSquared, x, y)) continue;
      Refine(in, sampler, table, diameterSquared, x, y, r);
    }
  }
}

}  // namespace vantelo::capture
