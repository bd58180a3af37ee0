#include "recognition/ball_recognition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ball_geometry.h"
#include "core/rounding.h"
#include "recognition/disc_fit.h"
#include "recognition/picture_pair.h"

namespace recognition {
namespace {

using core::RingOffset;

constexpr int kWhiteOrDarkCount = 100;
constexpr int kMaxSpread = 32;
constexpr int32_t kGridOvershoot = 10;  // the grid runs 10 pixels past the right and bottom lines
constexpr int32_t kReach = 15;          // the farthest ring or body offset of either layout
constexpr int32_t kMaxSpan = 64 - 2 * kReach;  // candidate positions a window row can hold

// The rows of a window reach kReach beyond its candidates: far enough for every ring point and
// every pixel of the ball.
constexpr bool WithinReach(const core::BallGeometry& g) {
  const auto near = [](int32_t d) { return d >= -kReach && d <= kReach; };
  for (const core::Ring* ring : {&g.inner, &g.outer}) {
    for (const RingOffset& o : *ring) {
      if (!near(o.dx) || !near(o.dy)) return false;
    }
  }
  return near(g.shape.minDx) && near(g.shape.maxDx) && near(g.shape.minDy) && near(g.shape.maxDy);
}
static_assert(WithinReach(core::kBallGeometry.for800) && WithinReach(core::kBallGeometry.for1024));

// Direct pixel access to both pictures; a point outside either counts as differing.
class Pictures {
 public:
  explicit Pictures(const ScanInput& in) : pair_(in) {}

  bool Equal(int32_t x, int32_t y) const {
    return pair_.Inside(x, y) && !ColorDiffers(pair_.CaptureRow(y)[x], pair_.ReferenceRow(y)[x]);
  }

  /// Bit i set where (left + i, y) differs from the empty table, for 0 <= i < 64. Inlined: the
  /// call would cost a tenth of the row.
  [[gnu::always_inline]] uint64_t DifferRow(int32_t left, int32_t y) const { return DifferBits<64>(left, y); }
  /// The same for 0 <= i < 32, the higher bits clear.
  [[gnu::always_inline]] uint64_t DifferHalfRow(int32_t left, int32_t y) const { return DifferBits<32>(left, y); }

 private:
  template <int32_t kCount>
  [[gnu::always_inline]] uint64_t DifferBits(int32_t left, int32_t y) const {
    constexpr uint64_t kAll = ~uint64_t{0} >> (64 - kCount);  // bits 0 ... kCount - 1
    if (static_cast<uint32_t>(y) >= static_cast<uint32_t>(pair_.Height())) return kAll;
    const int32_t from = std::max(left, 0), to = std::min(left + kCount, pair_.Width());  // columns inside
    if (from >= to) return kAll;
    const uint32_t* cap = pair_.CaptureRow(y);
    const uint32_t* ref = pair_.ReferenceRow(y);
    uint64_t equal = 0;
    int32_t x = from;
#if defined(__SSE2__)
    if (to - from == kCount) {
      for (int32_t k = 0; k < kCount; k += 16) equal |= Same16(cap + x + k, ref + x + k) << k;
      return kAll & ~equal;
    }
    for (; x + 16 <= to; x += 16) equal |= Same16(cap + x, ref + x) << (x - left);
    for (; x + 4 <= to; x += 4) {
      const __m128i same = _mm_cmpeq_epi32(Load(cap + x), Load(ref + x));
      equal |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) << (x - left);
    }
#endif
    for (; x < to; ++x) equal |= static_cast<uint64_t>(!ColorDiffers(cap[x], ref[x])) << (x - left);
    return kAll & ~equal;
  }

#if defined(__SSE2__)
  static __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  // Bit i set where a[i] == b[i], 0 <= i < 16: the lanes of all ones or zeros packed to a byte each.
  static uint64_t Same16(const uint32_t* a, const uint32_t* b) {
    const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(Load(a), Load(b)), _mm_cmpeq_epi32(Load(a + 4), Load(b + 4)));
    const __m128i high = _mm_packs_epi32(_mm_cmpeq_epi32(Load(a + 8), Load(b + 8)), _mm_cmpeq_epi32(Load(a + 12), Load(b + 12)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
  }
#endif

  PicturePair pair_;
};

// Bits lo ... hi of a row (clipped to 0 ... 63).
uint64_t SpanBits(int32_t lo, int32_t hi) {
  lo = std::max(lo, 0), hi = std::min(hi, 63);
  if (lo > hi) return 0;
  const uint64_t upTo = hi == 63 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
  return upTo & ~((uint64_t{1} << lo) - 1);
}

bool Bit(uint64_t row, int32_t i) { return ((row >> i) & 1) != 0; }

// A disc around a ball's centre pixel, row by row: the columns dx = lo ... hi of row dy, and the
// same as bits from dx = left.
struct DiscRows {
  int32_t top = 0;   ///< dy of the first row
  int32_t left = 0;  ///< dx of bit 0 of the masks
  std::vector<std::pair<int32_t, int32_t>> spans;
  std::vector<uint64_t> masks;
};

// The drawn ball's shape grown or shrunk to `across` half pixels (core::DiscPixels), up to two
// pixels beyond the drawn ball on every side.
DiscRows MakeDisc(const core::BallShape& shape, double across) {
  // Every disc has the same rows and the same left: a ball is far narrower than 64 pixels.
  DiscRows disc;
  disc.top = shape.minDy - 2;
  disc.left = shape.minDx - 2;
  disc.spans.assign(static_cast<size_t>(shape.maxDy - shape.minDy + 5), {1, 0});
  for (const core::IntPoint& p : core::DiscPixels(shape, across)) {
    auto& [lo, hi] = disc.spans.at(static_cast<size_t>(p.y - disc.top));
    if (lo > hi) lo = p.x;
    hi = p.x;
  }
  for (const auto& [lo, hi] : disc.spans) disc.masks.push_back(SpanBits(lo - disc.left, hi - disc.left));
  return disc;
}

// What the scan knows of a layout's balls.
struct ScanGeometry {
  const core::Ring& inner;
  const core::Ring& outer;
  const core::BallShape& shape;
  DiscRows ball;  ///< the drawn ball
  DiscRows core;  ///< two pixels in from its edge: a neighbour's inner ring never reaches it
  DiscRows rim;   ///< a pixel beyond its edge, where a game blends the ball with the cloth
  DiscRows body;  ///< a pixel and a half in from its edge: the ball's own pixels wherever its
                  ///< neighbours stand
  size_t bodyPixels = 0;

  explicit ScanGeometry(const core::BallGeometry& layoutBall)
      : inner(layoutBall.inner), outer(layoutBall.outer), shape(layoutBall.shape) {
    const double across = core::Across(shape);  // 2R, half pixels
    ball = MakeDisc(shape, across);
    core = MakeDisc(shape, across - 4);
    rim = MakeDisc(shape, across + 2);
    body = MakeDisc(shape, across - 3);
    for (const auto& [lo, hi] : body.spans) bodyPixels += hi >= lo ? static_cast<size_t>(hi - lo + 1) : 0;
  }

  static const ScanGeometry& Of(const core::TableLayout& layout) {
    static const core::PerLayout<ScanGeometry> kScanGeometry{ScanGeometry(core::kBallGeometry.for800),
                                                              ScanGeometry(core::kBallGeometry.for1024)};
    return kScanGeometry.Of(layout);
  }
};

// The centre pixels of the balls recorded so far. Every record counts, also one that a later ball
// overwrote in the full table, so that no ball is found twice.
class Recorded {
 public:
  void Add(int32_t x, int32_t y) {
    if (count_ < kCapacity) centres_[static_cast<size_t>(count_++)] = {x, y};
  }
  bool Full() const { return count_ == kCapacity; }
  int Count() const { return count_; }
  const core::IntPoint* begin() const { return centres_.data(); }
  const core::IntPoint* end() const { return centres_.data() + count_; }

  /// True when (x, y) lies on a recorded ball.
  bool OnBall(const core::BallShape& shape, int32_t x, int32_t y) const {
    for (const core::IntPoint& c : *this) {
      if (std::abs(x - c.x) <= kReach && std::abs(y - c.y) <= kReach && core::InBall(shape, x - c.x, y - c.y)) {
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr int kCapacity = 64;
  std::array<core::IntPoint, kCapacity> centres_{};
  int count_ = 0;
};

// Where the rows of bits around one centre lie: bit i of row k stands for the pixel (left + i,
// top + k). The candidate centres are the span x span positions from (left + kReach, top +
// kReach); the rows reach kReach further on every side, for their rings and bodies.
struct WindowPlace {
  int32_t left = 0, top = 0;
  int32_t span = 0;

  WindowPlace(int32_t cx, int32_t cy, int32_t radius)
      : left(cx - radius - kReach), top(cy - radius - kReach), span(2 * radius + 1) {}
  int32_t Rows() const { return span + 2 * kReach; }
  // Where bit 0 of a disc mask around `c` goes, and the row of the disc's first row (MakeDisc:
  // the discs share both).
  int32_t DiscShift(const ScanGeometry& geometry, const core::IntPoint& c) const { return c.x + geometry.rim.left - left; }
  int32_t DiscFirstRow(const ScanGeometry& geometry, const core::IntPoint& c) const { return c.y + geometry.rim.top - top; }
  // False when no disc around `c` can reach the rows.
  bool DiscsMayReach(const ScanGeometry& geometry, const core::IntPoint& c) const {
    const int32_t shift = DiscShift(geometry, c), first = DiscFirstRow(geometry, c);
    return shift < 64 && shift > -64 && first < Rows() && first + static_cast<int32_t>(geometry.rim.masks.size()) > 0;
  }
};

// The rows of bits around one centre that tell where the capture differs from the empty table.
struct Window : WindowPlace {
  std::array<uint64_t, 64> differ;  ///< rows 0 ... Rows() - 1; the rest zero

  /// `above`, when given, is a window of the same columns and radius further up: its rows that
  /// this one shares are copied. `beside`, when given, is one of the same rows and radius at most
  /// 32 columns further left: of the other rows, only the half that it lacks is compared, the
  /// rest shifted over from it.
  Window(const Pictures& pictures, int32_t cx, int32_t cy, int32_t radius, const Window* above = nullptr,
         const Window* beside = nullptr)
      : WindowPlace(cx, cy, radius) {
    int32_t k = 0;
    if (above != nullptr && above->left == left && above->span == span && above->top < top) {
      const int32_t down = top - above->top;
      for (; k + down < Rows(); ++k) differ[static_cast<size_t>(k)] = above->differ[static_cast<size_t>(k + down)];
    }
    if (beside != nullptr && beside->top == top && beside->span == span && beside->left < left && left - beside->left <= 32) {
      const int32_t shift = left - beside->left;
      constexpr uint64_t kLowHalf = (uint64_t{1} << 32) - 1;
      for (; k < Rows(); ++k) {
        const uint64_t shared = (beside->differ[static_cast<size_t>(k)] >> shift) & kLowHalf;
        differ[static_cast<size_t>(k)] = shared | pictures.DifferHalfRow(left + 32, top + k) << 32;
      }
    }
    for (; k < Rows(); ++k) differ[static_cast<size_t>(k)] = pictures.DifferRow(left, top + k);
    std::fill(differ.begin() + Rows(), differ.end(), uint64_t{0});
  }
  uint64_t SpanMask() const { return SpanBits(0, span - 1); }
  // The row of ring or body point (dx, dy) for the candidates of candidate row `row`, shifted so
  // that bit j stands for candidate j.
  static uint64_t At(const std::array<uint64_t, 64>& rows, int32_t row, int32_t dx, int32_t dy) {
    return rows[static_cast<size_t>(row + kReach + dy)] >> (kReach + dx);
  }
  // True when the disc of any recorded centre reaches the rows.
  bool Reached(const Recorded& recorded, const ScanGeometry& geometry) const {
    return std::any_of(recorded.begin(), recorded.end(), [&](const core::IntPoint& c) { return DiscsMayReach(geometry, c); });
  }
  // Stamps the core, the ball and the rim around each recorded centre into their rows.
  void StampBalls(const Recorded& recorded, const ScanGeometry& geometry, std::array<uint64_t, 64>& core,
                  std::array<uint64_t, 64>& ball, std::array<uint64_t, 64>& rim) const {
    const auto discRows = static_cast<int32_t>(geometry.rim.masks.size());
    for (const core::IntPoint& c : recorded) {
      if (!DiscsMayReach(geometry, c)) continue;
      const int32_t shift = DiscShift(geometry, c), first = DiscFirstRow(geometry, c);
      const auto place = [shift](uint64_t mask) { return shift >= 0 ? mask << shift : mask >> -shift; };
      for (int32_t k = std::max(0, -first); k < std::min(discRows, Rows() - first); ++k) {
        const auto row = static_cast<size_t>(first + k);
        core[row] |= place(geometry.core.masks[static_cast<size_t>(k)]);
        ball[row] |= place(geometry.ball.masks[static_cast<size_t>(k)]);
        rim[row] |= place(geometry.rim.masks[static_cast<size_t>(k)]);
      }
    }
  }
};

// The window of each grid point, made once when first asked for: the ring test and every round of
// the second pass look at the same windows. The window of the grid point above, if made, has
// the same columns and most of the rows; that of the grid point to the left, the same rows and
// most of the columns.
class GridWindows {
 public:
  GridWindows(const Pictures& pictures, const std::vector<core::IntPoint>& points, int32_t radius, int32_t step)
      : pictures_(pictures), points_(points), radius_(radius), step_(step), windows_(points.size()) {}
  const Window& Of(size_t point) {
    std::optional<Window>& w = windows_[point];
    if (w) return *w;
    const core::IntPoint p = points_[point];
    const Window* above = nullptr;
    // Rows outer, columns inner: the point above comes earlier.
    const auto up = std::lower_bound(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(point),
                                     core::IntPoint{p.x, p.y - step_}, [](const core::IntPoint& a, const core::IntPoint& b) {
                                       return a.y != b.y ? a.y < b.y : a.x < b.x;
                                     });
    if (up != points_.begin() + static_cast<std::ptrdiff_t>(point) && *up == core::IntPoint{p.x, p.y - step_}) {
      const std::optional<Window>& a = windows_[static_cast<size_t>(up - points_.begin())];
      if (a) above = &*a;
    }
    const Window* beside = nullptr;
    if (point > 0 && points_[point - 1] == core::IntPoint{p.x - step_, p.y} && windows_[point - 1]) beside = &*windows_[point - 1];
    w.emplace(pictures_, p.x, p.y, radius_, above, beside);
    return *w;
  }

 private:
  const Pictures& pictures_;
  const std::vector<core::IntPoint>& points_;
  int32_t radius_, step_;
  std::vector<std::optional<Window>> windows_;
};

// Counts, bit by bit, how many of the rows added have the bit set; `reached` holds the bits set
// in four or more (a two-bit counter whose carry sticks).
struct FourOrMore {
  uint64_t ones = 0, twos = 0, reached = 0;
  void Add(uint64_t row) {
    const uint64_t carry = ones & row;
    ones ^= row;
    reached |= twos & carry;
    twos ^= carry;
  }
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

// The refinement window (2r + 1)^2 around grid point (gx, gy): every position that passes the
// ring test and lies D or more from every ball found is recorded, columns outer, rows inner. The
// ring test of a position does not depend on the balls recorded, so the window's positions are
// tested together, row by row on the bits, and only the few that pass are then taken in that
// order through the near-ball test. Only the object balls that can lie within D of some position
// of the window are tested: for the others the exact squared distance to every position is at
// least D^2, and rounding to single keeps that order. The cue ball, whose place a later white
// ball may take, is always tested.
// Returns false when no position of the window passes the ring test (before the near-ball test).
bool Refine(const ScanInput& in, const Window& window, const ScanGeometry& geometry, core::BallTable& table,
            float diameterSquared, int32_t gx, int32_t gy, int32_t r, Recorded& recorded) {
  std::array<uint64_t, kMaxSpan> passing{};  // per candidate row, the positions that pass
  uint64_t columns = 0;
  for (int32_t row = 0; row < window.span; ++row) {
    uint64_t candidates = window.SpanMask();
    for (const RingOffset& o : geometry.inner) {
      candidates &= Window::At(window.differ, row, o.dx, o.dy);
      if (candidates == 0) break;
    }
    if (candidates != 0) {
      FourOrMore equal;
      for (const RingOffset& o : geometry.outer) equal.Add(~Window::At(window.differ, row, o.dx, o.dy));
      candidates &= equal.reached;
    }
    passing[static_cast<size_t>(row)] = candidates;
    columns |= candidates;
  }
  if (columns == 0) return false;

  const double d = in.layout.BallDiameter;
  std::array<int16_t, core::kObjectBallSlots> nearby{};
  std::array<bool, core::kObjectBallSlots> listed{};
  int near = 0;
  const auto consider = [&](int index) {
    if (listed[static_cast<size_t>(index)]) return;
    listed[static_cast<size_t>(index)] = true;
    nearby[static_cast<size_t>(near++)] = static_cast<int16_t>(index);
  };
  for (int i = 0; i <= table.HighestIndex; ++i) {
    const core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    const double ax = std::fmax(0.0, std::fabs(b.X - static_cast<double>(gx)) - r);
    const double ay = std::fmax(0.0, std::fabs(b.Y - static_cast<double>(gy)) - r);
    if (!(ax * ax + ay * ay >= d * d)) consider(i);
  }
  const auto recordUnlessNear = [&](int32_t x, int32_t y) {
    if (table.Cue.OnTable && Within(diameterSquared, table.Cue, x, y)) return;
    for (int k = 0; k < near; ++k) {
      if (Within(diameterSquared, table.Balls[static_cast<size_t>(nearby[static_cast<size_t>(k)])], x, y)) return;
    }
    RecordBallAt(in.capture, table, static_cast<int16_t>(x), static_cast<int16_t>(y));
    recorded.Add(x, y);
    // Listing the latest entry after a white ball too only adds a ball to test.
    if (table.HighestIndex >= 0) consider(table.HighestIndex);
  };
  for (; columns != 0; columns &= columns - 1) {
    const int32_t j = std::countr_zero(columns);
    for (int32_t row = 0; row < window.span; ++row) {
      if (Bit(passing[static_cast<size_t>(row)], j)) recordUnlessNear(gx - r + j, gy - r + row);
    }
  }
  return true;
}

// Pixels of the body of a candidate (bit j of candidate row `row`) missing from `rows`.
size_t MissingFromBody(const std::array<uint64_t, 64>& rows, const DiscRows& body, int32_t row, int32_t j) {
  size_t missing = 0;
  for (size_t k = 0; k < body.spans.size(); ++k) {
    const auto [lo, hi] = body.spans[k];
    if (lo > hi) continue;
    const int32_t dy = body.top + static_cast<int32_t>(k);
    const uint64_t want = SpanBits(j + kReach + lo, j + kReach + hi);
    missing += static_cast<size_t>(std::popcount(want & ~rows[static_cast<size_t>(row + kReach + dy)]));
  }
  return missing;
}

// A ball's shading may meet the cloth's colour at a few of its pixels.
size_t BodyPixelsAllowedAmiss(const ScanGeometry& geometry) { return geometry.bodyPixels / 32; }

// Takes back the balls of the ring test that are no balls: a point between three balls with gaps
// between them can pass the ring test while its body holds cloth. Only a ball whose outer ring
// is not all cloth can be one. The table keeps the order of the others. True when any went.
bool DropHollowBalls(const Pictures& pictures, const ScanGeometry& geometry, core::BallTable& table) {
  const auto hollow = [&](const core::BallRecord& b) {
    const auto x = static_cast<int32_t>(b.X), y = static_cast<int32_t>(b.Y);
    int equal = 0;
    for (const RingOffset& o : geometry.outer) equal += pictures.Equal(x + o.dx, y + o.dy) ? 1 : 0;
    if (equal == static_cast<int>(geometry.outer.size())) return false;
    const Window window(pictures, x, y, 0);
    return MissingFromBody(window.differ, geometry.body, 0, 0) > BodyPixelsAllowedAmiss(geometry);
  };
  bool dropped = false;
  if (table.Cue.OnTable && hollow(table.Cue)) table.Cue = core::BallTable{}.Cue, dropped = true;
  int16_t kept = 0;
  for (int16_t i = 0; i <= table.HighestIndex; ++i) {
    core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    if (hollow(b)) {
      b = core::BallRecord{};
      dropped = true;
      continue;
    }
    if (kept != i) {
      table.Balls[static_cast<size_t>(kept)] = b;
      table.Balls[static_cast<size_t>(kept)].Number = kept;
      b = core::BallRecord{};
    }
    ++kept;
  }
  table.HighestIndex = static_cast<int16_t>(kept - 1);
  return dropped;
}

// The second pass in the window (2r + 1)^2 around grid point (gx, gy): a position off every
// recorded ball whose eight inner points and body (all but a few pixels) differ from the empty
// table off the core of every recorded ball, and whose outer points show the empty table or a
// recorded ball, four at least. Of several, the one with the most such outer points: a position
// beside a ball's centre moves outer points onto the ball itself. Of equally good ones, the one
// nearest to their middle.
//
// As a last resort one inner point may show the empty table: a shaded edge pixel can equal the
// cloth beneath it. Then all eight outer points must show the empty table or a recorded ball; with
// four, rings drawn round and beside balls leave such places.
std::optional<core::IntPoint> FindUnexplainedBall(const Window& window, const ScanGeometry& geometry,
                                                  const Recorded& recorded, int32_t gx, int32_t gy, int32_t r,
                                                  bool lastResort) {
  // Differing off the cores, and the cloth or a ball's rim, row by row. Where no recorded ball
  // reaches the window (most windows, and every one of a frame the ring test found nothing in),
  // they are the window's own rows and their complement, read in place rather than copied.
  const bool reached = window.Reached(recorded, geometry);
  std::array<uint64_t, 64> own, accounted, ball;
  if (reached) {
    const auto rows = static_cast<size_t>(window.Rows());
    std::array<uint64_t, 64> core{}, rim{};
    ball.fill(0);
    window.StampBalls(recorded, geometry, core, ball, rim);
    for (size_t k = 0; k < rows; ++k) {
      own[k] = window.differ[k] & ~core[k];
      accounted[k] = ~window.differ[k] | rim[k];
    }
  }
  const std::array<uint64_t, 64>& ownRows = reached ? own : window.differ;
  const auto accountedAt = [&](int32_t row, const RingOffset& o) {
    return reached ? Window::At(accounted, row, o.dx, o.dy) : ~Window::At(window.differ, row, o.dx, o.dy);
  };
  constexpr int kFewestAccounted = 4;
  int best = lastResort ? static_cast<int>(geometry.outer.size()) : kFewestAccounted;
  std::array<core::IntPoint, 64> tied;
  size_t ties = 0;
  for (int32_t row = 0; row < window.span; ++row) {
    uint64_t candidates = window.SpanMask() & (reached ? ~Window::At(ball, row, 0, 0) : ~uint64_t{0});
    // Only a candidate with `best` accounted outer points or more can be taken: those are
    // counted together first, four or all eight of them, and mostly leave no candidate.
    if (lastResort) {
      for (const RingOffset& o : geometry.outer) {
        candidates &= accountedAt(row, o);
        if (candidates == 0) break;
      }
    } else {
      FourOrMore accountedOuter;
      for (const RingOffset& o : geometry.outer) accountedOuter.Add(accountedAt(row, o));
      candidates &= accountedOuter.reached;
    }
    uint64_t onCloth = 0, twice = 0;  // candidates with one inner point on the empty table, with two
    for (const RingOffset& o : geometry.inner) {
      if ((candidates & ~twice) == 0) break;
      const uint64_t mine = Window::At(ownRows, row, o.dx, o.dy);
      if (!lastResort) {
        candidates &= mine;
        continue;
      }
      const uint64_t cloth = ~Window::At(window.differ, row, o.dx, o.dy);
      candidates &= mine | cloth;
      twice |= onCloth & cloth;
      onCloth |= cloth;
    }
    candidates &= ~twice;
    for (; candidates != 0; candidates &= candidates - 1) {
      const int32_t j = std::countr_zero(candidates);
      int score = 0;
      for (const RingOffset& o : geometry.outer) score += Bit(accountedAt(row, o), j) ? 1 : 0;
      if (score < best || MissingFromBody(ownRows, geometry.body, row, j) > BodyPixelsAllowedAmiss(geometry)) continue;
      if (score > best) best = score, ties = 0;
      if (ties < tied.size()) tied[ties++] = {gx - r + j, gy - r + row};
    }
  }
  if (ties == 0) return std::nullopt;
  int64_t sumX = 0, sumY = 0;
  for (size_t i = 0; i < ties; ++i) sumX += tied[i].x, sumY += tied[i].y;
  const auto n = static_cast<int64_t>(ties);
  size_t pick = 0;
  int64_t nearest = INT64_MAX;
  for (size_t i = 0; i < ties; ++i) {
    const int64_t dx = n * tied[i].x - sumX, dy = n * tied[i].y - sumY;
    if (dx * dx + dy * dy < nearest) nearest = dx * dx + dy * dy, pick = i;
  }
  return tied[pick];
}

// The grid's step, 1.4 r. A layout that was never set has radius 0: a step of at least one keeps
// the grid finite.
int32_t GridStep(const core::TableLayout& layout) {
  return std::max<int32_t>(1, core::RoundToInt32(layout.BallRadius * 1.4).value_or(1));
}

// The grid, rows outer and columns inner, at the grid points that differ from the empty table
// (most show it: that test comes first).
std::vector<core::IntPoint> DifferingGridPoints(const core::TableLayout& layout, const Pictures& pictures) {
  std::vector<core::IntPoint> points;
  const int32_t step = GridStep(layout);
  for (int32_t y = layout.InnerTop; y <= layout.InnerBottom + kGridOvershoot; y += step) {
    for (int32_t x = layout.InnerLeft; x <= layout.InnerRight + kGridOvershoot; x += step) {
      if (!pictures.Equal(x, y)) points.push_back({x, y});
    }
  }
  return points;
}

// The window's half-width: the layout's ball radius, within what a row of bits holds.
int32_t WindowRadius(const core::TableLayout& layout) {
  return std::clamp<int32_t>(layout.BallRadius, 0, (kMaxSpan - 1) / 2);
}

// Marks in `passless` the grid points whose window has no position that passes the ring test.
void RingTestPass(const ScanInput& in, const std::vector<core::IntPoint>& gridPoints, GridWindows& windows,
                  core::BallTable& table, Recorded& recorded, std::vector<bool>& passless) {
  table.HighestIndex = -1;
  const ScanGeometry& geometry = ScanGeometry::Of(in.layout);
  const float diameterSquared = core::ToSingle(in.layout.BallDiameter * in.layout.BallDiameter);
  const int32_t r = WindowRadius(in.layout);
  passless.assign(gridPoints.size(), false);
  for (size_t i = 0; i < gridPoints.size(); ++i) {
    const core::IntPoint& p = gridPoints[i];
    if (NearBall(table, diameterSquared, p.x, p.y)) continue;
    passless[i] = !Refine(in, windows.Of(i), geometry, table, diameterSquared, p.x, p.y, r, recorded);
  }
}

// The census counts, pixel by pixel.
struct CensusSums {
  int32_t white = 0, dark = 0, coloured = 0, sumR = 0, sumG = 0, sumB = 0;
  void Add(uint32_t c) {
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
};

#if defined(__SSE2__)
// The census counts four pixels at a time, one pixel a 32-bit lane.
class CensusLanes {
 public:
  /// Counts the last `count` (1 ... 4) of the four pixels from `pixels`.
  void Add(const uint32_t* pixels, int32_t count) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i keep = _mm_cmpgt_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(3 - count));
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i g = _mm_srli_epi32(px, 8), b = _mm_srli_epi32(px, 16);
    // The lowest byte of a lane: of px red, of g green, of b blue.
    const __m128i hi = _mm_and_si128(_mm_max_epu8(px, _mm_max_epu8(g, b)), byte);
    const __m128i lo = _mm_and_si128(_mm_min_epu8(px, _mm_min_epu8(g, b)), byte);
    static_assert(kMaxSpread % 2 == 0, "2 (hi - lo) < kMaxSpread is hi - lo < kMaxSpread / 2");
    const __m128i neutral = _mm_cmplt_epi32(_mm_sub_epi32(hi, lo), _mm_set1_epi32(kMaxSpread / 2));
    const __m128i white = _mm_and_si128(_mm_and_si128(neutral, keep), _mm_cmpgt_epi32(lo, _mm_set1_epi32(128)));
    const __m128i dark = _mm_and_si128(_mm_and_si128(neutral, keep), _mm_cmplt_epi32(hi, _mm_set1_epi32(100)));
    const __m128i coloured = _mm_andnot_si128(_mm_or_si128(white, dark), keep);
    white_ = _mm_sub_epi32(white_, white);  // a mask lane is -1
    dark_ = _mm_sub_epi32(dark_, dark);
    coloured_ = _mm_sub_epi32(coloured_, coloured);
    sumR_ = _mm_add_epi32(sumR_, _mm_and_si128(_mm_and_si128(px, byte), coloured));
    sumG_ = _mm_add_epi32(sumG_, _mm_and_si128(_mm_and_si128(g, byte), coloured));
    sumB_ = _mm_add_epi32(sumB_, _mm_and_si128(_mm_and_si128(b, byte), coloured));
  }
  void AddTo(CensusSums& sums) const {
    sums.white += Total(white_), sums.dark += Total(dark_), sums.coloured += Total(coloured_);
    sums.sumR += Total(sumR_), sums.sumG += Total(sumG_), sums.sumB += Total(sumB_);
  }

 private:
  static int32_t Total(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(v);
  }
  __m128i white_ = _mm_setzero_si128(), dark_ = _mm_setzero_si128(), coloured_ = _mm_setzero_si128();
  __m128i sumR_ = _mm_setzero_si128(), sumG_ = _mm_setzero_si128(), sumB_ = _mm_setzero_si128();
};
#endif

}  // namespace

bool TestBallRing(const ScanInput& in, int16_t x, int16_t y) {
  const Pictures pictures(in);
  const ScanGeometry& geometry = ScanGeometry::Of(in.layout);
  for (const RingOffset& o : geometry.inner) {
    if (pictures.Equal(x + o.dx, y + o.dy)) return false;
  }
  int equal = 0;
  for (const RingOffset& o : geometry.outer) equal += pictures.Equal(x + o.dx, y + o.dy) ? 1 : 0;
  return equal > 3;
}

BallCensus CensusAt(const core::Image& capture, int32_t x, int32_t y, int32_t half) {
  CensusSums sums;  // local: the result's fields could alias the picture's size for the compiler
  const int32_t left = std::max(x - half, 0);
  const int32_t right = std::min(x + half, capture.width - 1);
  const int32_t top = std::max(y - half, 0);
  const int32_t bottom = std::min(y + half, capture.height - 1);
#if defined(__SSE2__)
  CensusLanes lanes;
#endif
  for (int32_t yy = top; yy <= bottom; ++yy) {
    const uint32_t* row = capture.pixels.data() + static_cast<size_t>(yy) * static_cast<size_t>(capture.width);
    int32_t xx = left;
#if defined(__SSE2__)
    if (right - left + 1 >= 4) {
      for (; xx + 3 <= right; xx += 4) lanes.Add(row + xx, 4);
      // The last one to three pixels: the four ending at `right`, the lanes counted already left out.
      if (xx <= right) lanes.Add(row + right - 3, right - xx + 1);
      continue;
    }
#endif
    for (; xx <= right; ++xx) sums.Add(row[xx]);
  }
#if defined(__SSE2__)
  lanes.AddTo(sums);
#endif
  return BallCensus{sums.white, sums.dark, sums.coloured, sums.sumR, sums.sumG, sums.sumB};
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

int16_t RecordBallAt(const core::Image& capture, core::BallTable& table, int16_t x, int16_t y) {
  return StoreBall(table, x, y, BallColour(CensusAt(capture, x, y)));
}

int16_t StoreBall(core::BallTable& table, int16_t x, int16_t y, int32_t colour) {
  if (colour == core::kWhite) {
    core::PlaceBall(table.Cue, core::kCueNumber, x, y, colour);
    return core::kCueNumber;
  }
  if (table.HighestIndex > core::kObjectBallSlots - 2) table.HighestIndex = core::kObjectBallSlots - 2;
  ++table.HighestIndex;
  core::PlaceBall(table.Balls[static_cast<size_t>(table.HighestIndex)], table.HighestIndex, x, y, colour);
  return table.HighestIndex;
}

void RingTestScan(const ScanInput& in, core::BallTable& table) {
  Recorded recorded;
  const Pictures pictures(in);
  const std::vector<core::IntPoint> gridPoints = DifferingGridPoints(in.layout, pictures);
  GridWindows windows(pictures, gridPoints, WindowRadius(in.layout), GridStep(in.layout));
  std::vector<bool> passless;
  RingTestPass(in, gridPoints, windows, table, recorded, passless);
}

namespace {

// The whole scan; `centres` ends with every ball recorded, also those that a later one
// overwrote in the full table.
ScanPasses Scan(const ScanInput& in, core::BallTable& table, std::vector<core::IntPoint>& centres) {
  Recorded recorded;
  const Pictures pictures(in);
  const ScanGeometry& geometry = ScanGeometry::Of(in.layout);
  const std::vector<core::IntPoint> gridPoints = DifferingGridPoints(in.layout, pictures);
  GridWindows windows(pictures, gridPoints, WindowRadius(in.layout), GridStep(in.layout));
  std::vector<bool> passless;
  RingTestPass(in, gridPoints, windows, table, recorded, passless);
  if (DropHollowBalls(pictures, geometry, table)) {
    recorded = Recorded{};
    if (table.Cue.OnTable) recorded.Add(static_cast<int32_t>(table.Cue.X), static_cast<int32_t>(table.Cue.Y));
    for (int i = 0; i <= table.HighestIndex; ++i) {
      const core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
      recorded.Add(static_cast<int32_t>(b.X), static_cast<int32_t>(b.Y));
    }
  }
  ScanPasses passes;
  if (table.Cue.OnTable) passes.cue = ScanPass::RingTest;
  for (int i = 0; i <= table.HighestIndex; ++i) passes.balls[static_cast<size_t>(i)] = ScanPass::RingTest;

  // The grid points on no recorded ball wait for the second pass. A ball it finds can account
  // for the outer points of a neighbour whose window found nothing yet, so those are tried again
  // while the last round found any; when one finds none, a last-resort round follows, and what
  // that finds lets the rounds go on. A window finds nothing again unless a ball recorded since
  // reaches it: the recorded balls enter a window only by their discs.
  struct Seed {
    core::IntPoint at;
    size_t point = 0;          ///< its index among the grid points
    int tried = -1;            ///< the balls recorded when its window last found none; -1: not tried
    int triedLastResort = -1;  ///< the same for the last resort
  };
  std::vector<Seed> waiting;
  for (size_t i = 0; i < gridPoints.size(); ++i) {
    if (!recorded.OnBall(geometry.shape, gridPoints[i].x, gridPoints[i].y)) waiting.push_back({gridPoints[i], i});
  }
  const int32_t r = WindowRadius(in.layout);
  for (bool found = true, lastResort = false; !waiting.empty();) {
    if (!found && lastResort) break;
    lastResort = !found;
    found = false;
    std::vector<Seed> still;
    for (Seed& seed : waiting) {
      if (recorded.OnBall(geometry.shape, seed.at.x, seed.at.y) || recorded.Full()) continue;
      int& tried = lastResort ? seed.triedLastResort : seed.tried;
      if (tried >= 0) {
        const WindowPlace place(seed.at.x, seed.at.y, r);
        if (std::none_of(recorded.begin() + tried, recorded.end(),
                         [&](const core::IntPoint& c) { return place.DiscsMayReach(geometry, c); })) {
          still.push_back(seed);
          continue;
        }
      }
      // Where no recorded ball reaches a window, a position of it that the first rounds take
      // passes the ring test too; where none did, they take none.
      const Window& window = windows.Of(seed.point);
      const std::optional<core::IntPoint> ball =
          !lastResort && passless[seed.point] && !window.Reached(recorded, geometry)
              ? std::nullopt
              : FindUnexplainedBall(window, geometry, recorded, seed.at.x, seed.at.y, r, lastResort);
      if (!ball) {
        tried = recorded.Count();
        still.push_back(seed);
        continue;
      }
      const int16_t number = RecordBallAt(in.capture, table, static_cast<int16_t>(ball->x), static_cast<int16_t>(ball->y));
      recorded.Add(ball->x, ball->y);
      (number == core::kCueNumber ? passes.cue : passes.balls[static_cast<size_t>(number)]) = ScanPass::Unexplained;
      found = true;
    }
    waiting = std::move(still);
  }
  centres.assign(recorded.begin(), recorded.end());
  FitDiscs(in, gridPoints, table, passes, centres);
  return passes;
}

}  // namespace

ScanPasses ScanTable(const ScanInput& in, core::BallTable& table) {
  std::vector<core::IntPoint> centres;
  return Scan(in, table, centres);
}

std::vector<core::IntPoint> FindBallCentres(const ScanInput& in) {
  core::BallTable table;
  std::vector<core::IntPoint> centres;
  Scan(in, table, centres);
  return centres;
}

}  // namespace recognition
