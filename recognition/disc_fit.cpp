#include "recognition/disc_fit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/ball_geometry.h"
#include "core/rounding.h"
#include "recognition/picture_pair.h"

namespace recognition {
namespace {

constexpr double kPi = 3.14159265358979;

// The sizes a game's balls may have: up to 2 pixels smaller or larger in radius than the layout's
// drawn ball, with an edge blended over up to 2 pixels, which moves where the cloth starts by a
// pixel; and a little more for the rounding of edge pixels.
constexpr double kSmallerBy = 2.6;
constexpr double kLargerBy = 3.2;
// Balls lie within the inner rectangle; a smaller one against a cushion a little beyond it.
constexpr int32_t kBeyondInner = 3;

// The nearest whole pixel of a coordinate of the picture or near it (far above -32768).
int32_t Nearest(double v) { return static_cast<int32_t>(v + 32768.5) - 32768; }

// What a pixel of the capture shows against the empty table.
enum class Seen : uint8_t {
  Cloth,   ///< the empty table's own pixel, or outside the pictures
  Shadow,  ///< the empty table's pixel darkened: each channel scaled down by one factor
  Object,  ///< anything else: a ball, its blended edge, a cue stick, a line
};

}  // namespace

// No channel brighter, and all three scaled by the same factor k < 1 up to the rounding of each:
// c = k t + e with |e| <= 1/2 gives |c1 t2 - c2 t1| <= (t1 + t2) / 2. No looser: the shaded side
// of a ball whose colour is close to the cloth's can come within a few levels of a darker copy
// of it.
bool DarkerCopy(uint32_t capture, uint32_t table) {
  const auto c = [capture](int k) { return static_cast<int32_t>((capture >> (8 * k)) & 0xFF); };
  const auto t = [table](int k) { return static_cast<int32_t>((table >> (8 * k)) & 0xFF); };
  if (c(0) > t(0) || c(1) > t(1) || c(2) > t(2)) return false;
  const auto agree = [&](int i, int j) { return 2 * std::abs(c(i) * t(j) - c(j) * t(i)) <= t(i) + t(j) + 1; };
  return agree(0, 1) && agree(1, 2) && agree(0, 2);
}

namespace {

class Pixels {
 public:
  explicit Pixels(const ScanInput& in) : pair_(in), eitherWay_(in.shadowsEitherWay) {}

  bool Inside(int32_t x, int32_t y) const { return pair_.Inside(x, y); }
  uint32_t Capture(int32_t x, int32_t y) const { return pair_.CaptureRow(y)[x]; }
  Seen At(int32_t x, int32_t y) const {
    if (!Inside(x, y)) return Seen::Cloth;
    const uint32_t c = Capture(x, y), r = pair_.ReferenceRow(y)[x];
    if (c == r) return Seen::Cloth;
    return DarkerCopy(c, r) || (eitherWay_ && DarkerCopy(r, c)) ? Seen::Shadow : Seen::Object;
  }

 private:
  PicturePair pair_;
  bool eitherWay_;
};

// A ball recorded: the true centre of its disc and its radius, pixels; a radius of 0 holds
// nothing (a ball set aside while it is fitted anew).
struct Disc {
  double x = 0, y = 0, radius = 0;
  bool Holds(int32_t px, int32_t py) const {
    const double dx = px - x, dy = py - y;
    return radius > 0 && dx * dx + dy * dy <= radius * radius;
  }
};

// Beyond a ball's disc, its blended edge and the rounding of the centre.
constexpr double kEdgeOfAKnownBall = 2.5;

// The balls recorded, with an index of 32 x 32 pixel cells to find those near a point: each cell
// lists every ball whose disc with its edge reaches it (also where it was before it moved, which
// the test of the disc itself leaves out).
class KnownBalls {
 public:
  KnownBalls(int32_t width, int32_t height)
      : columns_((std::max(width, 1) >> kCellShift) + 1), rows_((std::max(height, 1) >> kCellShift) + 1),
        head_(static_cast<size_t>(columns_ * rows_), -1) {}

  size_t Add(const Disc& d) {
    discs_.push_back(d);
    Index(discs_.size() - 1);
    return discs_.size() - 1;
  }
  void Set(size_t i, const Disc& d) {
    discs_[i] = d;
    Index(i);
  }
  const Disc& operator[](size_t i) const { return discs_[i]; }

  /// True when (x, y) lies on the disc or the blended edge of a ball other than `skip`.
  bool Explains(int32_t x, int32_t y, size_t skip) const {
    const int32_t cx = x >> kCellShift, cy = y >> kCellShift;
    if (cx < 0 || cy < 0 || cx >= columns_ || cy >= rows_) return false;
    for (int32_t e = head_[static_cast<size_t>(cy * columns_ + cx)]; e >= 0; e = links_[static_cast<size_t>(e)].next) {
      const size_t i = links_[static_cast<size_t>(e)].disc;
      const Disc& d = discs_[i];
      const double dx = x - d.x, dy = y - d.y, r = d.radius + kEdgeOfAKnownBall;
      if (i != skip && d.radius > 0 && dx * dx + dy * dy <= r * r) return true;
    }
    return false;
  }

  /// The balls whose discs lie within `reach` of (x, y), into `out`.
  void Near(double x, double y, double reach, std::vector<Disc>& out) const {
    out.clear();
    for (const Disc& d : discs_) {
      if (NearTo(d, x, y, reach)) out.push_back(d);
    }
  }

  /// True when (px, py) lies on the disc of one of the balls that Near(x, y, reach) gives: found
  /// through the pixel's cell, which lists every ball whose disc reaches it.
  bool HeldByNear(int32_t px, int32_t py, double x, double y, double reach) const {
    const int32_t cx = px >> kCellShift, cy = py >> kCellShift;
    if (cx < 0 || cy < 0 || cx >= columns_ || cy >= rows_) return false;
    for (int32_t e = head_[static_cast<size_t>(cy * columns_ + cx)]; e >= 0; e = links_[static_cast<size_t>(e)].next) {
      const Disc& d = discs_[links_[static_cast<size_t>(e)].disc];
      if (NearTo(d, x, y, reach) && d.Holds(px, py)) return true;
    }
    return false;
  }

  /// A count that grows with every ball added or set, for NewNear.
  size_t Changes() const { return changes_.size(); }
  /// True when a ball added or set since Changes() gave `since` lies within `reach` of (x, y).
  bool NewNear(size_t since, double x, double y, double reach) const {
    for (size_t k = since; k < changes_.size(); ++k) {
      const Disc& d = discs_[changes_[k]];
      if (d.radius > 0 && std::fabs(d.x - x) <= reach && std::fabs(d.y - y) <= reach) return true;
    }
    return false;
  }

 private:
  static constexpr int32_t kCellShift = 5;
  static bool NearTo(const Disc& d, double x, double y, double reach) {
    return d.radius > 0 && std::fabs(d.x - x) <= reach && std::fabs(d.y - y) <= reach;
  }
  struct Link {
    size_t disc;
    int32_t next;
  };
  void Index(size_t i) {
    changes_.push_back(i);
    const Disc& d = discs_[i];
    if (d.radius <= 0) return;
    const double r = d.radius + kEdgeOfAKnownBall + 1;
    const int32_t left = std::max(0, Nearest(d.x - r) >> kCellShift), right = std::min(columns_ - 1, Nearest(d.x + r) >> kCellShift);
    const int32_t top = std::max(0, Nearest(d.y - r) >> kCellShift), bottom = std::min(rows_ - 1, Nearest(d.y + r) >> kCellShift);
    for (int32_t cy = top; cy <= bottom; ++cy) {
      for (int32_t cx = left; cx <= right; ++cx) {
        int32_t& head = head_[static_cast<size_t>(cy * columns_ + cx)];
        links_.push_back({i, head});
        head = static_cast<int32_t>(links_.size() - 1);
      }
    }
  }
  int32_t columns_, rows_;
  std::vector<int32_t> head_;  ///< per cell, its first link, or -1
  std::vector<Link> links_;
  std::vector<Disc> discs_;
  std::vector<size_t> changes_;
};

// The rays a fit walks out along from a centre pixel: 32 directions, one pixel a step, each step
// rounded to the pixel it falls in; and 16 directions for the points round a disc.
constexpr int kRays = 32;
constexpr int kMaxSteps = 48;
constexpr int kRound = 16;
struct Rays {
  std::array<std::array<std::array<int8_t, 2>, kMaxSteps>, kRays> step{};
  std::array<double, kRays> cosine{}, sine{};
  std::array<double, kRound> roundCos{}, roundSin{};
  Rays() {
    for (int k = 0; k < kRays; ++k) {
      const double a = 2 * kPi * k / kRays;
      cosine[static_cast<size_t>(k)] = std::cos(a), sine[static_cast<size_t>(k)] = std::sin(a);
      for (int t = 0; t < kMaxSteps; ++t) {
        step[static_cast<size_t>(k)][static_cast<size_t>(t)] = {static_cast<int8_t>(Nearest(t * std::cos(a))),
                                                                static_cast<int8_t>(Nearest(t * std::sin(a)))};
      }
    }
    for (int k = 0; k < kRound; ++k) {
      roundCos[static_cast<size_t>(k)] = std::cos(2 * kPi * k / kRound), roundSin[static_cast<size_t>(k)] = std::sin(2 * kPi * k / kRound);
    }
  }
};
const Rays& TheRays() {
  static const Rays rays;
  return rays;
}

// A circle fitted to edge points.
struct Circle {
  double x = 0, y = 0, radius = 0;
  int inliers = 0;             ///< edge points within 1.5 pixels of it
  double widestGap = 2 * kPi;  ///< the widest angle between neighbouring inliers, radians
  double rms = 0;              ///< of the inliers' distances from it, pixels
};

// One edge point: where ray `ray` left the ball.
struct EdgePoint {
  double x = 0, y = 0;
  int ray = 0;
};

// The circle through the points of `use` (a bit per point) by least squares on
// x^2 + y^2 + Dx + Ey + F (Kasa), the points taken relative to the first, so that the sums stay
// small; empty when they lie on a line.
std::optional<Circle> FitCircle(const std::array<EdgePoint, kRays>& points, uint32_t use) {
  if (std::popcount(use) < 3) return std::nullopt;
  const EdgePoint& o = points[static_cast<size_t>(std::countr_zero(use))];
  double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, n = 0, sxz = 0, syz = 0, sz = 0;
  for (uint32_t bits = use; bits != 0; bits &= bits - 1) {
    const EdgePoint& p = points[static_cast<size_t>(std::countr_zero(bits))];
    const double x = p.x - o.x, y = p.y - o.y, z = x * x + y * y;
    sxx += x * x, sxy += x * y, syy += y * y, sx += x, sy += y, n += 1, sxz += x * z, syz += y * z, sz += z;
  }
  // [sxx sxy sx; sxy syy sy; sx sy n] (D, E, F) = -(sxz, syz, sz), by Cramer's rule.
  const auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const double det = det3(sxx, sxy, sx, sxy, syy, sy, sx, sy, n);
  if (std::fabs(det) < 1e-9) return std::nullopt;
  const double d = det3(-sxz, sxy, sx, -syz, syy, sy, -sz, sy, n) / det;
  const double e = det3(sxx, -sxz, sx, sxy, -syz, sy, sx, -sz, n) / det;
  const double f = det3(sxx, sxy, -sxz, sxy, syy, -syz, sx, sy, -sz) / det;
  const double r2 = d * d / 4 + e * e / 4 - f;
  if (!(r2 > 0)) return std::nullopt;
  return Circle{o.x - d / 2, o.y - e / 2, std::sqrt(r2)};
}

// Whether a point at squared distance `q` from a circle's centre lies within `off` of its
// radius: |sqrt(q) - radius| <= off. Most points lie plainly inside or outside that band, which
// the squares of its edges tell without the root; the root is taken only close to them, where
// the rounding could matter (the margin is far wider than the rounding of the squares or the
// root), so the answer is always the root's.
bool WithinBand(double q, double radius, double off) {
  constexpr double kMargin = 1e-9;
  const double lo = radius - off, hi = radius + off;
  const bool belowHi = q < hi * hi * (1 - kMargin), aboveHi = q > hi * hi * (1 + kMargin);
  const bool belowLo = lo > 0 && q < lo * lo * (1 - kMargin), aboveLo = lo <= 0 || q > lo * lo * (1 + kMargin);
  if (aboveHi || belowLo) return false;
  if (belowHi && aboveLo) return true;
  return std::fabs(std::sqrt(q) - radius) <= off;
}

// The median of the n values from `v`, which it reorders.
double MedianOf(double* v, size_t n) {
  std::nth_element(v, v + n / 2, v + n);
  const double upper = v[n / 2];
  return n % 2 == 1 ? upper : (*std::max_element(v, v + n / 2) + upper) / 2;
}
double Median(std::vector<double> v) { return MedianOf(v.data(), v.size()); }

// What the pass knows of the layout's balls.
struct Sizes {
  double drawn = 0;  ///< the layout's drawn radius, pixels
  double least = 0, most = 0;
  double offsetX = 0, offsetY = 0;  ///< the true centre minus the centre pixel, pixels
  explicit Sizes(const core::TableLayout& layout) {
    const core::BallShape& shape = core::BallShapeOf(layout);
    drawn = core::Across(shape) / 2;
    least = drawn - kSmallerBy, most = drawn + kLargerBy;
    offsetX = shape.offsetX2 / 2.0, offsetY = shape.offsetY2 / 2.0;
  }
};

// A disc that the fit accepts.
struct Ball {
  Disc disc;
  core::IntPoint pixel;  ///< its centre pixel, as the ring test would report it
  double diameter = 0;   ///< measured, pixels; 0 when its edge gave no measure
  double fitted = 0;     ///< the radius of the circle fitted to where its pixels end
};

// Balls of one frame differ in fitted radius by rounding and neighbours only.
constexpr double kSameSize = 1.0;

class DiscFitter {
 public:
  DiscFitter(const ScanInput& in, const KnownBalls& known)
      : in_(in), pixels_(in), sizes_(in.layout), rays_(TheRays()), known_(known) {}

  /// The ball whose disc holds `seed`, fitted from there. `centre`: the seed is a ball's centre
  /// as an earlier pass found it, which may be a few pixels off.
  std::optional<Ball> FitFrom(core::IntPoint seed, bool centre) {
    nearFrom_ = seed;
    known_.Near(seed.x, seed.y, NearReach(), nearby_);
    anySize_ = centre;
    core::IntPoint at = seed;
    double radius = sizes_.drawn;
    if (!centre && !StartFrom(seed, at, radius)) return std::nullopt;
    // The first walk allows for a start some pixels off the centre; another follows from its
    // circle's centre only while that lies more than a pixel away.
    std::optional<Circle> circle = CircleFrom(at, radius, 4);
    for (int walk = 1; circle && walk < 3; ++walk) {
      const core::IntPoint next{Nearest(circle->x), Nearest(circle->y)};
      if (std::abs(next.x - at.x) <= 1 && std::abs(next.y - at.y) <= 1) break;
      at = next;
      circle = CircleFrom(at, circle->radius, 0);
    }
    if (!circle || !Accepts(*circle)) return std::nullopt;
    Ball ball;
    ball.pixel = {static_cast<int32_t>(core::RoundHalfEven(circle->x - sizes_.offsetX)),
                  static_cast<int32_t>(core::RoundHalfEven(circle->y - sizes_.offsetY))};
    if (measure_) ball.diameter = MeasureDiameter(at, *circle);
    // The fitted edge is where the ball's pixels end, half a blended edge (up to two pixels) out
    // from where it is half covered; the rays of a neighbour that touches it stop there.
    ball.fitted = circle->radius;
    ball.disc = {circle->x, circle->y,
                 ball.diameter > 0 ? ball.diameter / 2 : (measuredRadius_ > 0 ? measuredRadius_ : circle->radius - 0.5)};
    return ball;
  }

  /// The colour of the ball: the census of the largest square within its disc less a pixel and a
  /// half, white and dark counted against 100 in the 225 pixels of the ring test's census.
  int32_t ColourOf(const Ball& ball) const {
    const double off = std::max(std::fabs(ball.pixel.x - ball.disc.x), std::fabs(ball.pixel.y - ball.disc.y));
    const auto half = std::max<int32_t>(1, static_cast<int32_t>((ball.disc.radius - 1) / std::sqrt(2.0) - off));
    BallCensus census = CensusAt(in_.capture, ball.pixel.x, ball.pixel.y, half);
    const int32_t counted = census.white + census.dark + census.coloured;
    constexpr int32_t kCensusPixels = 225;
    if (counted > 0) {
      // floor(count x 225 / counted) >= 100 exactly when count x 225 >= 100 x counted.
      census.white = census.white * kCensusPixels / counted;
      census.dark = census.dark * kCensusPixels / counted;
    }
    return BallColour(census);
  }

  /// Something other than the cloth or a shadow lies at (x, y), off every known ball (but
  /// `skip`) and its blended edge.
  bool Unexplained(int32_t x, int32_t y, size_t skip = SIZE_MAX) const {
    return pixels_.At(x, y) == Seen::Object && !known_.Explains(x, y, skip);
  }

  /// Something other than the cloth or a shadow lies at (x, y).
  bool Object(int32_t x, int32_t y) const { return pixels_.At(x, y) == Seen::Object; }

  /// From now on a disc fits only within kSameSize of `radius` (the fitted radius of the balls
  /// found in this frame), and a ball whose size was not measured is taken `measured` in radius
  /// (0: not known).
  void Expect(double radius, double measured) { seen_ = radius, measuredRadius_ = measured; }
  /// Whether the balls fitted from now on are measured (a frame's first few tell its size).
  void Measure(bool on) { measure_ = on; }

  const Sizes& sizes() const { return sizes_; }
  const Rays& rays() const { return rays_; }

 private:
  // How far from the seed the balls a fit may meet lie.
  double NearReach() const { return 2 * sizes_.most + kMaxSteps; }

  // On one of the `nearby_` balls: looked up through the index of the balls, since a frame of
  // many balls puts several near each seed and the fit asks this of nearly every pixel it reads.
  bool OnKnown(int32_t x, int32_t y) const { return known_.HeldByNear(x, y, nearFrom_.x, nearFrom_.y, NearReach()); }

  bool OnBall(int32_t x, int32_t y) const { return pixels_.At(x, y) == Seen::Object && !OnKnown(x, y); }

  // A start near the ball's centre from a seed on it, and its radius: the middle of the row
  // through the seed, then of the column through that, then of the row again. A side that runs on
  // past a ball's width (into a neighbour) is left out: the middle lies a drawn radius in from
  // the other end. False when the seed is no ball's.
  bool StartFrom(core::IntPoint seed, core::IntPoint& centre, double& radius) const {
    if (!OnBall(seed.x, seed.y)) return false;
    const auto reach = static_cast<int32_t>(2 * sizes_.most + 2);
    const auto r = static_cast<int32_t>(sizes_.drawn);
    int32_t across = 0, chords = 0;
    const auto middle = [&](core::IntPoint from, int32_t dx, int32_t dy) {
      int32_t lo = 0, hi = 0;
      while (lo < reach && OnBall(from.x - dx * (lo + 1), from.y - dy * (lo + 1))) ++lo;
      while (hi < reach && OnBall(from.x + dx * (hi + 1), from.y + dy * (hi + 1))) ++hi;
      if (lo + hi + 1 > 2 * r + 6) return lo < hi ? r - lo : hi - r;
      across += lo + hi + 1, ++chords;
      return (hi - lo) / 2;
    };
    centre = seed;
    centre.x += middle(centre, 1, 0);
    centre.y += middle(centre, 0, 1);
    across = 0, chords = 0;
    centre.x += middle(centre, 1, 0);
    radius = chords > 0 ? across / 2.0 : sizes_.drawn;
    return true;
  }

  // Where each ray from `centre` leaves the ball, looked for from `radius` out or in, and the
  // circle through those points. `slack` widens the range for a centre that may lie that far off.
  // A ray that runs on through the ball's pixels past the range (into a neighbour, along a cue
  // stick) gives no point.
  std::optional<Circle> CircleFrom(core::IntPoint centre, double radius, int32_t slack) {
    const int32_t from = std::max<int32_t>(1, static_cast<int32_t>(sizes_.least - 2.5) - slack);
    const int32_t to = std::min<int32_t>(kMaxSteps - 2, static_cast<int32_t>(std::ceil(sizes_.most + 2.5)) + slack);
    const int32_t start = std::clamp<int32_t>(Nearest(radius), from, to);
    size_t n = 0;
    for (int k = 0; k < kRays; ++k) {
      const auto& steps = rays_.step[static_cast<size_t>(k)];
      const auto ball = [&](int32_t t) {
        return OnBall(centre.x + steps[static_cast<size_t>(t)][0], centre.y + steps[static_cast<size_t>(t)][1]);
      };
      int32_t t = start;
      if (ball(t)) {
        while (t <= to && ball(t)) ++t;
        if (t > to) continue;
      } else {
        while (t > from && !ball(t - 1)) --t;
      }
      // Between the last pixel of the ball and the first beyond it.
      const auto& in = steps[static_cast<size_t>(t - 1)];
      const auto& out = steps[static_cast<size_t>(t)];
      points_[n++] = {centre.x + (in[0] + out[0]) / 2.0, centre.y + (in[1] + out[1]) / 2.0, k};
    }
    count_ = n;
    return RobustCircle();
  }

  // The circle through the edge points, fitted again without those far off it (where a ray
  // slipped through a gap, or stopped at a stray pixel), twice.
  std::optional<Circle> RobustCircle() const {
    const uint32_t all = count_ >= 32 ? ~uint32_t{0} : (uint32_t{1} << count_) - 1;
    const auto within = [&](const Circle& c, double off) {
      uint32_t use = 0;
      for (size_t i = 0; i < count_; ++i) {
        const double dx = points_[i].x - c.x, dy = points_[i].y - c.y;
        use |= (WithinBand(dx * dx + dy * dy, c.radius, off) ? uint32_t{1} : 0) << i;
      }
      return use;
    };
    std::optional<Circle> c = FitCircle(points_, all);
    for (const double off : {3.0, 1.5}) {
      if (!c) return std::nullopt;
      const uint32_t use = within(*c, off);
      if (use == all) break;  // no point far off: the fit stands
      c = FitCircle(points_, use);
    }
    if (!c) return std::nullopt;
    constexpr double kInlier = 1.5;
    double squares = 0;
    uint32_t rays = 0;
    for (size_t i = 0; i < count_; ++i) {
      const double dx = points_[i].x - c->x, dy = points_[i].y - c->y;
      if (!WithinBand(dx * dx + dy * dy, c->radius, kInlier)) continue;
      const double off = std::sqrt(dx * dx + dy * dy) - c->radius;
      ++c->inliers;
      squares += off * off;
      rays |= uint32_t{1} << points_[i].ray;
    }
    if (c->inliers == 0) return c;
    c->rms = std::sqrt(squares / c->inliers);
    // The widest gap between inlier rays, round the circle.
    int widest = 0;
    for (int k = 0; k < kRays; ++k) {
      if (((rays >> k) & 1) == 0) continue;
      const uint32_t next = std::rotr(rays, k + 1);  // the rays after k, from bit 0
      widest = std::max(widest, std::countr_zero(next) + 1);
    }
    c->widestGap = 2 * kPi * widest / kRays;
    return c;
  }

  // A ball's disc: of a ball's size, its edge round it on all sides but where others touch it or
  // something lies across it, nothing but the ball inside, clear of the balls found, on the cloth.
  bool Accepts(const Circle& c) const {
    constexpr int kFewestInliers = 12;
    constexpr double kWidestGap = 2.4;  // radians: an edge seen on less than five eighths of the round
    constexpr double kMostRms = 1.0;
    // Every ball of a frame is drawn alike: once a few are found, a fit far from their size is
    // none (a ray that ran into a neighbour drew it out). But for a ball an earlier pass found
    // whose edge shows nearly all round: a ring of ours drawn round it makes it look larger.
    constexpr int kAllRound = 24;
    constexpr double kSmallGap = 0.8;
    const bool alike = seen_ > 0 && !(anySize_ && c.inliers >= kAllRound && c.widestGap <= kSmallGap);
    const double least = alike ? std::max(sizes_.least, seen_ - kSameSize) : sizes_.least;
    const double most = alike ? std::min(sizes_.most, seen_ + kSameSize) : sizes_.most;
    if (c.radius < least || c.radius > most || c.inliers < kFewestInliers || c.widestGap > kWidestGap || c.rms > kMostRms) {
      return false;
    }
    const core::TableLayout& t = in_.layout;
    if (c.x < t.InnerLeft - kBeyondInner || c.x > t.InnerRight + kBeyondInner || c.y < t.InnerTop - kBeyondInner ||
        c.y > t.InnerBottom + kBeyondInner) {
      return false;
    }
    // Fitted radii reach half a blended edge out, up to a pixel each, and touching balls' centres
    // are rounded to pixels.
    constexpr double kOverlapAllowed = 4;
    for (const Disc& d : nearby_) {
      // The distance is at least the larger of the two offsets: most balls are plainly apart.
      const double dx = c.x - d.x, dy = c.y - d.y, overlapAt = c.radius + d.radius - kOverlapAllowed;
      if (std::max(std::fabs(dx), std::fabs(dy)) < overlapAt && std::hypot(dx, dy) < overlapAt) return false;
    }
    // Inside, on rings at 0, 0.5 and 1 of the radius less the blended edge: the ball, and
    // shaded as a ball is (our own pocket marker is a flat disc of a ball's size).
    int amiss = 0;
    int32_t darkest = 3 * 255, brightest = 0;
    // Within the radius where the frame's balls were measured half covered, if smaller: a fit that
    // a neighbour drew out would reach it.
    const double inner = (measuredRadius_ > 0 ? std::min(c.radius, measuredRadius_ + 0.5) : c.radius) - 2;
    for (const double f : {0.0, 0.5, 1.0}) {
      for (int k = 0; k < (f == 0 ? 1 : kRound); ++k) {
        const int32_t x = Nearest(c.x + f * inner * rays_.roundCos[static_cast<size_t>(k)]);
        const int32_t y = Nearest(c.y + f * inner * rays_.roundSin[static_cast<size_t>(k)]);
        if (pixels_.Inside(x, y)) {
          const uint32_t v = pixels_.Capture(x, y);
          const auto level = static_cast<int32_t>(core::RedOf(v) + core::GreenOf(v) + core::BlueOf(v));
          darkest = std::min(darkest, level), brightest = std::max(brightest, level);
        }
        amiss += OnBall(x, y) ? 0 : 1;
      }
    }
    constexpr int kMostAmiss = 3;          // of 33: a ball's shading may pass for a shadow here and there
    constexpr int32_t kLeastShading = 30;  // levels, the three channels summed
    return amiss <= kMostAmiss && brightest - darkest >= kLeastShading;
  }

  // The diameter where the ball's edge is half covered: the fitted circle's, where the ball's
  // pixels end (many rays, so that it is not bound to the pixel grid), less how far in from there
  // a blended edge is half covered. That is measured along the rows, columns and diagonals from
  // the centre pixel, a pixel a step, so that each pixel stands for one step: the pixels from three
  // in from the edge to the edge each add how much of the ball they show, their colour taken as a
  // mix of what lies just beyond and of the ball's own, which follows its shading from the two
  // pixels further in. 0 when fewer than three such rays meet the cloth or a shadow with contrast
  // enough.
  double MeasureDiameter(core::IntPoint centre, const Circle& c) const {
    static constexpr std::array<std::array<int32_t, 2>, 8> kSteps{{{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};
    const auto limit = static_cast<int32_t>(sizes_.most + 3);
    constexpr double kWhole = 0.75, kNone = 0.15;
    std::array<double, kSteps.size()> inwards{};
    size_t used = 0;
    for (const auto& step : kSteps) {
      // Named copies: a lambda may not capture a structured binding before C++20.
      const int32_t dx = step[0], dy = step[1];
      const auto at = [&](int32_t t) { return core::IntPoint{centre.x + dx * t, centre.y + dy * t}; };
      const auto colour = [&](int32_t t) {
        const uint32_t v = pixels_.Capture(at(t).x, at(t).y);
        return std::array<double, 3>{static_cast<double>(core::RedOf(v)), static_cast<double>(core::GreenOf(v)),
                                     static_cast<double>(core::BlueOf(v))};
      };
      // From four pixels inside the fitted edge: the ball's own all the way there.
      const double stride = dx != 0 && dy != 0 ? std::sqrt(2.0) : 1.0;
      int32_t edge = std::max<int32_t>(5, static_cast<int32_t>((c.radius - 3) / stride));
      if (!OnBall(at(edge).x, at(edge).y)) continue;
      while (edge <= limit && OnBall(at(edge).x, at(edge).y)) ++edge;
      if (edge > limit || OnKnown(at(edge).x, at(edge).y) || !pixels_.Inside(at(edge + 1).x, at(edge + 1).y)) continue;
      const std::array<double, 3> beyond = colour(edge + 1), inner = colour(edge - 4), outer = colour(edge - 3);
      double covered = edge - 2.5;  // the pixels up to three in from the edge, whole
      bool clear = true;
      for (int32_t t = edge - 2; t <= edge && clear; ++t) {
        const std::array<double, 3> seen = colour(t);
        double dot = 0, span = 0;
        for (size_t i = 0; i < 3; ++i) {
          const double own = outer[i] + (outer[i] - inner[i]) * (t - (edge - 3)) - beyond[i];
          dot += (seen[i] - beyond[i]) * own, span += own * own;
        }
        constexpr double kLeastContrast = 40.0 * 40.0;
        clear = span >= kLeastContrast;
        // Near the ball's own colour or the cloth's is wholly one or the other: the shading is only
        // followed roughly.
        const double share = clear ? dot / span : 0;
        covered += share > kWhole ? 1 : (share < kNone ? 0 : share);
      }
      // How far in from where the ball's pixels end it is half covered, pixels.
      if (clear) inwards[used++] = (edge - 0.5 - covered) * stride;
    }
    // The middle one: a ray that runs along a cue stick or into a gap measures nothing of the ball.
    constexpr size_t kFewestRays = 3;
    return used < kFewestRays ? 0 : 2 * (c.radius - MedianOf(inwards.data(), used));
  }

  const ScanInput& in_;
  Pixels pixels_;
  Sizes sizes_;
  const Rays& rays_;
  const KnownBalls& known_;
  std::vector<Disc> nearby_;  ///< the known balls near the seed of the fit in progress
  core::IntPoint nearFrom_;   ///< that seed
  std::array<EdgePoint, kRays> points_{};
  size_t count_ = 0;
  double seen_ = 0, measuredRadius_ = 0;
  bool anySize_ = false;
  bool measure_ = true;
};

// The middles of the cells of the ring test's grid (rows of the inner rectangle to 10 pixels past
// its right and bottom lines, in steps of 1.4 r), row by row: a ball two pixels smaller than the
// layout's can lie between four grid points. With the grid points they are the seeds.
template <typename Visit>
void ForEachCellMiddle(const core::TableLayout& layout, Visit visit) {
  const int32_t step = std::max<int32_t>(2, core::RoundToInt32(layout.BallRadius * 1.4).value_or(2));
  for (int32_t y = layout.InnerTop + step / 2; y <= layout.InnerBottom + 10; y += step) {
    for (int32_t x = layout.InnerLeft + step / 2; x <= layout.InnerRight + 10; x += step) visit(core::IntPoint{x, y});
  }
}

// The pass over one frame: the balls known (those of the earlier passes first, in the order of
// `entries_`), the balls set aside to be fitted anew, and the seeds.
class DiscFitPass {
 public:
  DiscFitPass(const ScanInput& in, const std::vector<core::IntPoint>& gridPoints, core::BallTable& table, ScanPasses& passes,
              std::vector<core::IntPoint>& recorded)
      : in_(in),
        gridPoints_(gridPoints),
        table_(table),
        passes_(passes),
        recorded_(recorded),
        known_(std::min(in.capture.width, in.reference.width), std::min(in.capture.height, in.reference.height)),
        fitter_(in, known_) {
    if (table.Cue.OnTable) entries_.push_back(core::kCueNumber);
    for (int i = 0; i <= table.HighestIndex; ++i) entries_.push_back(i);
    // Every ball recorded is known, also one that a later ball overwrote in the full table; the
    // entries' own come first.
    for (const int e : entries_) known_.Add(DrawnDisc(Entry(e)));
    for (const core::IntPoint& p : recorded) {
      const bool entry = std::any_of(entries_.begin(), entries_.end(), [&](int e) {
        return static_cast<int32_t>(Entry(e).X) == p.x && static_cast<int32_t>(Entry(e).Y) == p.y;
      });
      if (!entry) known_.Add(DrawnDisc(p.x, p.y));
    }
    confirmed_.assign(entries_.size(), false);
    close_.resize(entries_.size());
  }

  void Run() {
    // A ball of the earlier passes whose drawn disc does not fit what the capture shows there:
    // something unexplained just beyond its edge, or the cloth or a shadow just inside it (the
    // ring test takes a larger ball a few pixels off its centre, or a ball's shadow of the ring
    // test's size for the ball). Such balls are set aside and fitted anew with the new ones.
    std::vector<size_t> aside;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (Misfit(i)) aside.push_back(i);
    }
    // Only once this frame shows balls of another look: the touching-balls pass, made for the
    // layout's own balls, may have put one of a cluster of them a few pixels off its centre where
    // its neighbours hide that, so the earlier passes' balls are all fitted anew, which measures
    // them too.
    if (Rounds(aside) == 0) return;
    aside.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!confirmed_[i]) aside.push_back(i);
    }
    if (!aside.empty()) Rounds(aside);
    // And a ball whose fit lay within a pixel of where its pass found it goes where it was fitted:
    // its pass may have found it two pixels off.
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (close_[i]) Move(i, *close_[i]);
    }
  }

  void Finish() {
    passes_.measured = static_cast<int32_t>(diameters_.size());
    passes_.seenDiameter = !diameters_.empty() && fitted_.size() == recorded_.size() ? Median(diameters_) : 0;
  }

 private:
  core::BallRecord& Entry(int number) { return number == core::kCueNumber ? table_.Cue : table_.Balls[static_cast<size_t>(number)]; }
  ScanPass& PassOf(int number) { return number == core::kCueNumber ? passes_.cue : passes_.balls[static_cast<size_t>(number)]; }

  Disc DrawnDisc(double x, double y) const {
    const Sizes& s = fitter_.sizes();
    return Disc{x + s.offsetX, y + s.offsetY, s.drawn};
  }
  Disc DrawnDisc(const core::BallRecord& b) const { return DrawnDisc(b.X, b.Y); }

  // Whether the drawn disc of entry `i` misfits: 8 points just beyond its edge, 2 of them
  // unexplained, or 8 just inside, any of them not on the ball.
  bool Misfit(size_t i) {
    constexpr int kFewestBeside = 2, kPoints = 8;
    if (!misfitOffsets_) {
      // The same offsets from every entry's centre pixel: their discs are the layout's drawn one.
      const Sizes& z = fitter_.sizes();
      const Rays& rays = fitter_.rays();
      misfitOffsets_.emplace();
      for (int k = 0; k < kPoints; ++k) {
        const double c = rays.roundCos[static_cast<size_t>(2 * k)], s = rays.roundSin[static_cast<size_t>(2 * k)];
        const auto at = [&](double r) { return core::IntPoint{Nearest(z.offsetX + r * c), Nearest(z.offsetY + r * s)}; };
        (*misfitOffsets_)[static_cast<size_t>(k)] = {at(z.drawn - 1.5), at(z.drawn + 2)};
      }
    }
    const core::BallRecord& b = Entry(entries_[i]);
    const auto x = static_cast<int32_t>(b.X), y = static_cast<int32_t>(b.Y);
    int beside = 0;
    for (const auto& [in, out] : *misfitOffsets_) {
      if (!fitter_.Object(x + in.x, y + in.y)) return true;
      beside += fitter_.Unexplained(x + out.x, y + out.y, i) ? 1 : 0;
    }
    return beside >= kFewestBeside;
  }

  // Sets the balls `aside` and fits balls in rounds from their centres (first) and from the seeds
  // (the points of the grid that differ from the empty table and the middles of its cells that show
  // something unexplained then), until a round finds nothing: a ball found from either takes the
  // place of a ball set aside whose centre it holds, else it is new. A candidate that gave none is
  // tried again only once a ball is found near it. A ball set aside that nothing confirmed keeps
  // what its pass found. Returns the balls moved or added.
  int Rounds(const std::vector<size_t>& aside) {
    struct Candidate {
      core::IntPoint at;
      bool centre = false;  ///< a centre found by an earlier pass
      size_t tried = 0;     ///< the known balls' changes when it last gave none
      bool once = false;
    };
    std::vector<Candidate> waiting, still;
    waiting.reserve(aside.size() + gridPoints_.size());
    for (const size_t i : aside) {
      known_.Set(i, Disc{});
      waiting.push_back({{static_cast<int32_t>(Entry(entries_[i]).X), static_cast<int32_t>(Entry(entries_[i]).Y)}, true});
    }
    for (const core::IntPoint& p : gridPoints_) {
      if (fitter_.Unexplained(p.x, p.y)) waiting.push_back({p, false});
    }
    // The middles of the grid's cells are looked at only where the frame shows anything else than
    // the earlier passes' balls, or none of them: a ball lies between four grid points only when
    // it is two pixels smaller than the layout's and almost exactly there, and of a frame of such
    // balls some always cover grid points.
    if (!waiting.empty() || entries_.empty()) {
      ForEachCellMiddle(in_.layout, [&](core::IntPoint p) {
        if (fitter_.Unexplained(p.x, p.y)) waiting.push_back({p, false});
      });
    }
    const double reach = 2 * fitter_.sizes().most + 4;
    int changes = 0;
    for (bool found = true; found && !waiting.empty();) {
      found = false;
      still.clear();
      for (Candidate& c : waiting) {
        if (!fitter_.Unexplained(c.at.x, c.at.y)) continue;
        if (c.once && !known_.NewNear(c.tried, c.at.x, c.at.y, reach)) {
          still.push_back(c);
          continue;
        }
        const std::optional<Ball> ball = fitter_.FitFrom(c.at, c.centre);
        if (!ball) {
          c.tried = known_.Changes(), c.once = true;
          still.push_back(c);
          continue;
        }
        changes += Take(*ball, aside) ? 1 : 0;
        found = true;
      }
      waiting.swap(still);
    }
    for (const size_t i : aside) {
      if (!confirmed_[i]) known_.Set(i, DrawnDisc(Entry(entries_[i])));
    }
    return changes;
  }

  // Records a ball found: in the entry set aside whose centre its disc holds, moved there when it
  // lies two pixels or more away, or else as a new ball. True when it moved or added a ball.
  bool Take(const Ball& ball, const std::vector<size_t>& aside) {
    if (ball.diameter > 0) diameters_.push_back(ball.diameter);
    fitted_.push_back(ball.fitted);
    constexpr size_t kFewestForTheSize = 3, kEnoughForTheSize = 7;
    if (fitted_.size() >= kFewestForTheSize && fitted_.size() <= kEnoughForTheSize) {
      fitter_.Expect(Median(fitted_), diameters_.size() >= kFewestForTheSize ? Median(diameters_) / 2 : 0);
    }
    fitter_.Measure(diameters_.size() < kEnoughForTheSize);
    for (const size_t i : aside) {
      core::BallRecord& b = Entry(entries_[i]);
      if (confirmed_[i] || !ball.disc.Holds(static_cast<int32_t>(b.X), static_cast<int32_t>(b.Y))) continue;
      confirmed_[i] = true;
      known_.Set(i, ball.disc);
      if (std::abs(ball.pixel.x - static_cast<int32_t>(b.X)) <= 1 && std::abs(ball.pixel.y - static_cast<int32_t>(b.Y)) <= 1) {
        // Moved only once the frame shows balls of another look: in a frame of the layout's
        // own balls (with a mark beside one, say) the earlier passes' result stands.
        close_[i] = ball;
        return false;
      }
      Move(i, ball);
      return true;
    }
    known_.Add(ball.disc);
    const int16_t number = StoreBall(table_, static_cast<int16_t>(ball.pixel.x), static_cast<int16_t>(ball.pixel.y), fitter_.ColourOf(ball));
    PassOf(number) = ScanPass::DiscFit;
    recorded_.push_back(ball.pixel);
    return true;
  }

  // Entry `i` where `ball` lies, with its colour, found by this pass.
  void Move(size_t i, const Ball& ball) {
    core::BallRecord& b = Entry(entries_[i]);
    const core::IntPoint was{static_cast<int32_t>(b.X), static_cast<int32_t>(b.Y)};
    if (ball.pixel == was) return;
    const int32_t colour = fitter_.ColourOf(ball);
    // The cue ball's entry keeps the white, an object ball's entry any other colour.
    const bool keeps = (colour == core::kWhite) == (entries_[i] == core::kCueNumber);
    core::PlaceBall(b, b.Number, static_cast<float>(ball.pixel.x), static_cast<float>(ball.pixel.y), keeps ? colour : b.Colour);
    PassOf(entries_[i]) = ScanPass::DiscFit;
    std::replace(recorded_.begin(), recorded_.end(), was, ball.pixel);
  }

  const ScanInput& in_;
  const std::vector<core::IntPoint>& gridPoints_;
  core::BallTable& table_;
  ScanPasses& passes_;
  std::vector<core::IntPoint>& recorded_;
  KnownBalls known_;
  DiscFitter fitter_;
  std::vector<int> entries_;                ///< the earlier passes' balls: -1 the cue ball, else the index in Balls
  std::vector<bool> confirmed_;             ///< per entry, fitted anew in this pass
  std::vector<std::optional<Ball>> close_;  ///< per entry, its fit when within a pixel of it
  std::vector<double> diameters_;
  std::vector<double> fitted_;
  /// Points just inside and just beyond the drawn disc, from its centre pixel.
  std::optional<std::array<std::pair<core::IntPoint, core::IntPoint>, 8>> misfitOffsets_;
};

}  // namespace

void FitDiscs(const ScanInput& in, const std::vector<core::IntPoint>& gridPoints, core::BallTable& table, ScanPasses& passes,
              std::vector<core::IntPoint>& recorded) {
  // A picture of another size is no empty table of this capture: where its cloth happens to lie
  // under the capture's balls, discs would explain them against it.
  if (in.capture.width != in.reference.width || in.capture.height != in.reference.height) return;
  DiscFitPass pass(in, gridPoints, table, passes, recorded);
  pass.Run();
  pass.Finish();
}

bool BallsOfAnotherSize(const core::TableLayout& layout, const ScanPasses& passes) {
  constexpr int32_t kFewestMeasured = 3;
  // Pixels of diameter: a crisp sprite's pixels fit any disc within half a pixel or so of its
  // own, and the measure of a frame lies within 0.8 of the drawn size.
  constexpr double kPlainlyOther = 1.0;
  return passes.measured >= kFewestMeasured && passes.seenDiameter > 0 &&
         std::fabs(passes.seenDiameter - layout.BallDiameter) >= kPlainlyOther;
}

}  // namespace recognition
