#include "recognition/table_learning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <optional>
#include <utility>

#include "core/ball_geometry.h"
#include "recognition/ball_recognition.h"
#include "recognition/disc_fit.h"
#include "recognition/reference_fit.h"

namespace recognition {

namespace {

constexpr uint32_t kUnknownMark = core::Rgb(255, 0, 255);
constexpr uint32_t kBallLeftMark = core::Rgb(0, 220, 220);

void RequireSize(const core::Image& picture, int32_t width, int32_t height, size_t index) {
  if (picture.width == width && picture.height == height) return;
  throw std::runtime_error("capture " + std::to_string(index + 1) + " is " + std::to_string(picture.width) +
                           " x " + std::to_string(picture.height) + " pixels, not " + std::to_string(width) +
                           " x " + std::to_string(height));
}

int32_t ColourDistance(uint32_t a, uint32_t b) {
  const auto d = [](uint32_t x, uint32_t y) { return std::abs(static_cast<int32_t>(x) - static_cast<int32_t>(y)); };
  return d(core::RedOf(a), core::RedOf(b)) + d(core::GreenOf(a), core::GreenOf(b)) + d(core::BlueOf(a), core::BlueOf(b));
}

// Pairs of pixels across a ball's edge, 24 round it: one two and a half pixels inside the drawn
// ball, one as far outside, as offsets from its centre pixel.
struct EdgePair {
  int32_t inX, inY, outX, outY;
};
constexpr int kEdgePairs = 24;

std::array<EdgePair, kEdgePairs> EdgePairsOf(const core::TableLayout& layout) {
  const core::BallShape& shape = core::BallShapeOf(layout);
  const double radius = core::Across(shape) / 2;  // pixels
  const double cx = shape.offsetX2 / 2.0, cy = shape.offsetY2 / 2.0;
  std::array<EdgePair, kEdgePairs> pairs{};
  for (int k = 0; k < kEdgePairs; ++k) {
    const double a = core::kTwoPi * k / kEdgePairs;
    const auto at = [&](double r, double c, double s) { return static_cast<int32_t>(std::lround(c + r * s)); };
    pairs[static_cast<size_t>(k)] = {at(radius - 2.5, cx, std::cos(a)), at(radius - 2.5, cy, std::sin(a)),
                                     at(radius + 2.5, cx, std::cos(a)), at(radius + 2.5, cy, std::sin(a))};
  }
  return pairs;
}

// Where a ball that left its place may have shown, as offsets from its centre pixel: the ball
// drawn as large as a game may draw it (two pixels more in radius, with a blended edge of one
// more), and around it as far as its shadow may reach (offset by four pixels each way, two larger,
// with a soft edge).
struct HoleReach {
  struct Pixel {
    int32_t dx, dy;
    bool own;  ///< on the ball itself, not only its shadow
  };
  std::vector<Pixel> pixels;
  double ball = 0;  ///< the ball's reach, pixels
};

HoleReach HoleReachOf(const core::TableLayout& layout) {
  const core::BallShape& shape = core::BallShapeOf(layout);
  const double radius = core::Across(shape) / 2;
  HoleReach reach;
  reach.ball = radius + 3;
  const double shadow = reach.ball + 4 * std::sqrt(2.0) + 3;
  const auto out = static_cast<int32_t>(std::ceil(shadow));
  for (int32_t dy = -out; dy <= out; ++dy) {
    for (int32_t dx = -out; dx <= out; ++dx) {
      const double d = std::hypot(dx - shape.offsetX2 / 2.0, dy - shape.offsetY2 / 2.0);
      if (d <= shadow) reach.pixels.push_back({dx, dy, d <= reach.ball});
    }
  }
  return reach;
}

// Colours across an edge that differ by more than this stand out: a ball's shaded rim against the
// cloth, never the cloth's own shading and a fine grain over five pixels.
constexpr int32_t kStandsOut = 48;

// The grain of the cloth: what neighbouring pixels of the inner rectangle differ by in the middle.
// The grain of each pixel is its own, so pixels a few apart differ as neighbours do.
int32_t GrainOf(const core::Image& picture, const core::TableLayout& layout) {
  std::vector<int32_t> apart;
  for (int32_t y = layout.InnerTop; y <= layout.InnerBottom; y += 7) {
    for (int32_t x = layout.InnerLeft; x < layout.InnerRight; x += 3) {
      if (picture.Contains(x + 1, y)) apart.push_back(ColourDistance(picture.At(x, y), picture.At(x + 1, y)));
    }
  }
  if (apart.empty()) return 0;
  std::nth_element(apart.begin(), apart.begin() + static_cast<std::ptrdiff_t>(apart.size() / 2), apart.end());
  return apart[apart.size() / 2];
}

// How far apart the colours across an edge must be to stand out on a cloth of `grain`: kStandsOut,
// or on a felt with a coarser grain twice that (passed by one pair of the cloth in a hundred, by a
// ball's rim against the cloth nearly always).
int32_t StandsOutOn(int32_t grain) { return std::max(kStandsOut, 2 * grain); }
// A pair whose two sides differ this much more in one picture than in the other votes for the
// other as the one that continues the cloth.
constexpr int32_t kVoteMargin = 8;

// What a disc that recognition found against the provisional table is.
enum class Found { Ball, Hole, Undecided };

// The colour a capture showed where the provisional table holds a ball that had left.
struct HoleSample {
  uint32_t pixel;   ///< index, row-major
  uint32_t colour;
  bool inBall;      ///< in the ball's shape, not its rim
};

// A ball's pixels, the two pixels of rim round it and a ring of the cloth beside it, three to
// seven pixels out, as offsets from its centre pixel (the ring keeps clear of a ball found up to
// three pixels off its centre); and the cloth, the pixels that a ball in the inner rectangle can
// cover: the cushions and rails beyond it never count as the cloth round a disc.
struct Disc {
  std::vector<core::IntPoint> ball, rim, ring;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  ///< the cloth, window pixels

  bool OnCloth(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

Disc DiscOf(const core::TableLayout& layout) {
  const core::BallShape& shape = core::BallShapeOf(layout);
  const double across = core::Across(shape);  // half pixels
  Disc d;
  d.ball = core::DiscPixels(shape, across);
  d.rim = core::DiscPixels(shape, across + 4, across);
  d.ring = core::DiscPixels(shape, across + 14, across + 6);
  d.left = layout.InnerLeft + shape.minDx, d.right = layout.InnerRight + shape.maxDx;
  d.top = layout.InnerTop + shape.minDy, d.bottom = layout.InnerBottom + shape.maxDy;
  return d;
}

// The cloth just outside a disc where both pictures show it: the shot's pixel where the table shows
// the same, or that pixel in shadow (the shadow of a ball the table holds); none elsewhere.
std::optional<uint32_t> ClothOutside(const core::Image& shot, const core::Image& table, int32_t x, int32_t y) {
  if (!shot.Contains(x, y)) return std::nullopt;
  const uint32_t s = shot.At(x, y), t = table.At(x, y);
  if (s == t || DarkerCopy(t, s)) return s;
  return std::nullopt;
}

Found Verdict(int holeVotes, int ballVotes) {
  constexpr int kFewestVotes = 4;
  if (holeVotes >= kFewestVotes && holeVotes > 2 * ballVotes) return Found::Hole;
  if (ballVotes >= kFewestVotes && ballVotes > 2 * holeVotes) return Found::Ball;
  return Found::Undecided;
}

// Where recognition against the provisional table found something in `shot`: either the shot
// shows a ball where the table shows cloth, or the table holds a ball that has left in the shot
// (a hole). Of the two pictures, the one whose pixels just inside the disc continue those just
// outside it shows the cloth. Only pairs whose outer pixel both pictures show as the cloth take
// part. Where those do not decide (a grainy felt of a colour close to the ball's), the one whose
// inner pixels together lie clearly closer to the middle colour of the cloth round the disc shows
// the cloth.
Found JudgeDisc(const core::Image& shot, const core::Image& table, const std::array<EdgePair, kEdgePairs>& pairs,
                const Disc& disc, int32_t grain, core::IntPoint c) {
  // On a felt with a coarse grain two pixels of the cloth differ by about the grain.
  const int32_t margin = std::max(kVoteMargin, grain);
  int holeVotes = 0, ballVotes = 0;
  for (const EdgePair& e : pairs) {
    const int32_t ix = c.x + e.inX, iy = c.y + e.inY;
    const std::optional<uint32_t> out = ClothOutside(shot, table, c.x + e.outX, c.y + e.outY);
    if (!shot.Contains(ix, iy) || !out) continue;
    const int32_t inShot = ColourDistance(shot.At(ix, iy), *out);
    const int32_t inTable = ColourDistance(table.At(ix, iy), *out);
    if (inShot + margin < inTable) ++holeVotes;
    if (inTable + margin < inShot) ++ballVotes;
  }
  const Found byPairs = Verdict(holeVotes, ballVotes);
  if (byPairs != Found::Undecided) return byPairs;
  std::array<std::vector<uint32_t>, 3> ring;
  for (const auto& [dx, dy] : disc.ring) {
    const std::optional<uint32_t> cloth = ClothOutside(shot, table, c.x + dx, c.y + dy);
    if (!cloth) continue;
    for (size_t k = 0; k < 3; ++k) ring[k].push_back((*cloth >> (8 * k)) & 0xFF);
  }
  if (ring[0].empty()) return Found::Undecided;
  uint32_t middle = 0;
  for (size_t k = 0; k < 3; ++k) {
    std::nth_element(ring[k].begin(), ring[k].begin() + static_cast<std::ptrdiff_t>(ring[k].size() / 2), ring[k].end());
    middle |= ring[k][ring[k].size() / 2] << (8 * k);
  }
  // The grain of a cloth sets one pixel off from the middle as far as a ball of its colour may
  // be: the inner pixels are averaged, which a ball's shading keeps away from the cloth's colour.
  std::array<int64_t, 3> inShot{}, inTable{};
  int64_t n = 0;
  for (const EdgePair& e : pairs) {
    const int32_t ix = c.x + e.inX, iy = c.y + e.inY;
    if (!shot.Contains(ix, iy)) continue;
    for (size_t k = 0; k < 3; ++k) {
      inShot[k] += (shot.At(ix, iy) >> (8 * k)) & 0xFF;
      inTable[k] += (table.At(ix, iy) >> (8 * k)) & 0xFF;
    }
    ++n;
  }
  if (n == 0) return Found::Undecided;
  const auto average = [n](const std::array<int64_t, 3>& sum) {
    return core::Rgb(static_cast<uint32_t>(sum[0] / n), static_cast<uint32_t>(sum[1] / n), static_cast<uint32_t>(sum[2] / n));
  };
  const int32_t offShot = ColourDistance(average(inShot), middle), offTable = ColourDistance(average(inTable), middle);
  constexpr int32_t kClearly = 12;
  if (offShot + kClearly < offTable) return Found::Hole;
  if (offTable + kClearly < offShot) return Found::Ball;
  return Found::Undecided;
}

// The cloth that one capture shows where the provisional table holds a ball: per pixel index, the
// capture's colour.
void CollectHoles(const core::Image& shot, const core::Image& table, const core::TableLayout& layout,
                  const std::array<EdgePair, kEdgePairs>& pairs, const Disc& disc, int32_t grain, const HoleReach& reach,
                  std::vector<HoleSample>& seen) {
  // The provisional table holds the shadows of the balls it holds.
  const std::vector<core::IntPoint> centres = FindBallCentres(ScanInput{shot, table, layout, true});
  std::vector<Found> verdicts;
  verdicts.reserve(centres.size());
  for (const core::IntPoint& c : centres) verdicts.push_back(JudgeDisc(shot, table, pairs, disc, grain, c));
  // A disc surrounded by others (inside the rack) has no pair outside all of them: it goes with
  // the decided discs it touches.
  const double touching = 1.2 * core::BallGeometryOf(layout).drawnDiameter;
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < centres.size(); ++i) {
      if (verdicts[i] != Found::Undecided) continue;
      int holes = 0, balls = 0;
      for (size_t j = 0; j < centres.size(); ++j) {
        if (std::hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y) > touching) continue;
        holes += verdicts[j] == Found::Hole ? 1 : 0;
        balls += verdicts[j] == Found::Ball ? 1 : 0;
      }
      if (holes != balls) verdicts[i] = holes > balls ? Found::Hole : Found::Ball, changed = true;
    }
  }
  // A pixel of a hole that a ball of the shot covers shows that ball, not the cloth. Only the
  // layout's ball and its edge are left out: what a larger one covers beyond it counts once, and
  // a colour is learned where two captures agree.
  const double ballReach = (reach.ball - 2) * (reach.ball - 2);
  const auto onABall = [&](int32_t x, int32_t y) {
    for (size_t j = 0; j < centres.size(); ++j) {
      const double dx = x - centres[j].x, dy = y - centres[j].y;
      if (verdicts[j] != Found::Hole && dx * dx + dy * dy <= ballReach) return true;
    }
    return false;
  };
  const size_t first = seen.size();
  for (size_t i = 0; i < centres.size(); ++i) {
    if (verdicts[i] != Found::Hole) continue;
    for (const auto& [dx, dy, own] : reach.pixels) {
      const int32_t x = centres[i].x + dx, y = centres[i].y + dy;
      if (!shot.Contains(x, y) || shot.At(x, y) == table.At(x, y) || onABall(x, y)) continue;
      const uint32_t cloth = shot.At(x, y), held = table.At(x, y);
      // Beyond the ball that left, the shot shows the cloth where the table holds its shadow; a
      // shadow of the shot's own there is no cloth.
      if (!own && DarkerCopy(cloth, held)) continue;
      seen.push_back({static_cast<uint32_t>(y * shot.width + x), cloth, own || DarkerCopy(held, cloth)});
    }
  }
  // Holes next to each other share their rims: a capture shows a pixel once, and counts once
  // among the captures that agree on it.
  const auto mine = seen.begin() + static_cast<std::ptrdiff_t>(first);
  std::stable_sort(mine, seen.end(), [](const HoleSample& a, const HoleSample& b) { return a.pixel < b.pixel; });
  auto kept = mine;
  for (auto h = mine; h != seen.end(); ++h) {
    if (kept != mine && (kept - 1)->pixel == h->pixel) {
      (kept - 1)->inBall = (kept - 1)->inBall || h->inBall;
    } else {
      *kept++ = *h;
    }
  }
  seen.erase(kept, seen.end());
}

// The cloth round a disc: per channel the median of the ring, and the distance from it beyond
// which a pixel is no longer that cloth. Grain and shading take the ring's pixels a little way
// from its median, a line or a pocket's mouth some of them far: a pixel strays when it lies three
// times as far as half the ring's pixels do, and 15 at least (a cloth without grain).
struct ClothAround {
  uint32_t colour = 0;
  int32_t stray = 0;
};

ClothAround ClothAroundDisc(const core::Image& picture, const Disc& d, core::IntPoint c) {
  constexpr int32_t kLeastStray = 15;
  std::vector<uint32_t> ring;
  for (const auto& [dx, dy] : d.ring) {
    if (d.OnCloth(c.x + dx, c.y + dy) && picture.Contains(c.x + dx, c.y + dy)) ring.push_back(picture.At(c.x + dx, c.y + dy));
  }
  if (ring.empty()) return {0, kLeastStray};
  const auto middle = static_cast<std::ptrdiff_t>(ring.size() / 2);
  const auto medianOf = [&](uint32_t (*channel)(uint32_t)) {
    std::vector<uint32_t> v;
    v.reserve(ring.size());
    for (const uint32_t colour : ring) v.push_back(channel(colour));
    std::nth_element(v.begin(), v.begin() + middle, v.end());
    return v[static_cast<size_t>(middle)];
  };
  ClothAround cloth;
  cloth.colour = core::Rgb(medianOf(core::RedOf), medianOf(core::GreenOf), medianOf(core::BlueOf));
  std::vector<int32_t> off;
  off.reserve(ring.size());
  for (const uint32_t colour : ring) off.push_back(ColourDistance(colour, cloth.colour));
  std::nth_element(off.begin(), off.begin() + middle, off.end());
  cloth.stray = std::max(kLeastStray, 3 * off[static_cast<size_t>(middle)]);
  return cloth;
}

// How well a disc at `c` fits what strays from the cloth: each of its pixels gains by how far it
// strays beyond the limit (up to three times the limit, so that a highlight does not outweigh the
// rest) and loses the limit where it shows the cloth; its rim counts the other way round. A disc
// moved off a ball gives up ball pixels, takes in cloth and leaves ball in its rim, so the ball's
// own centre scores best, even where its lit side comes close to the cloth; and a pocket's mouth
// beside the ball, which strays too, does not pull the disc its way.
int64_t CoverScore(const core::Image& picture, const Disc& d, const ClothAround& cloth, core::IntPoint c) {
  const auto strays = [&](int32_t dx, int32_t dy) -> int64_t {
    if (!d.OnCloth(c.x + dx, c.y + dy) || !picture.Contains(c.x + dx, c.y + dy)) return 0;
    return std::min(ColourDistance(picture.At(c.x + dx, c.y + dy), cloth.colour), 4 * cloth.stray) - cloth.stray;
  };
  int64_t score = 0;
  for (const auto& [dx, dy] : d.ball) score += strays(dx, dy);
  for (const auto& [dx, dy] : d.rim) score -= strays(dx, dy);
  return score;
}

// True when three in five of the disc's pixels stray from the cloth round it. A ball's do, on its
// shaded side and at its highlight, however close its colour is to the cloth's; the spot marks,
// the baulk line and the D cover a fifth of a disc at most, and a pocket's mouth beside the
// disc two fifths.
bool DiscStandsOut(const core::Image& picture, const Disc& d, const ClothAround& cloth, core::IntPoint c) {
  size_t out = 0, in = 0;
  for (const auto& [dx, dy] : d.ball) {
    if (!d.OnCloth(c.x + dx, c.y + dy) || !picture.Contains(c.x + dx, c.y + dy)) continue;
    ++in;
    out += ColourDistance(picture.At(c.x + dx, c.y + dy), cloth.colour) > cloth.stray ? 1 : 0;
  }
  return in > 0 && 5 * out >= 3 * in;
}

// The balls of the learned picture, at their centre pixels: a ball that never left (or left
// once) stayed in the vote. Candidates are centres in the inner rectangle where half the pairs
// across a disc's edge stand out or more: a ball's shaded side always does, its lit side may blend
// with a cloth of a colour close to its own. The cloth's markings, cushions and pockets do not
// reach half (a line crosses the edge twice; a cushion or pocket lies on one side). Neighbouring
// candidates are one ball; it lies where a disc among them fits best what strays from the cloth
// round it (CoverScore). Where nearly all pairs stand out, as round a ball
// that differs from the cloth, that is a ball; else three in five of its pixels must stray from the
// cloth too, which a grainy cloth whose pairs stand out by chance never gives.
std::vector<core::IntPoint> StandingBalls(const core::Image& picture, const core::TableLayout& layout,
                                          const std::array<EdgePair, kEdgePairs>& pairs, int32_t grain) {
  constexpr int kFewestForACandidate = kEdgePairs / 2;
  constexpr int kFewestForABall = 20;
  struct Passing {
    core::IntPoint at;
    int out;
  };
  std::vector<Passing> passing;
  const int32_t standsOut = StandsOutOn(grain);
  for (int32_t y = layout.InnerTop; y <= layout.InnerBottom; ++y) {
    for (int32_t x = layout.InnerLeft; x <= layout.InnerRight; ++x) {
      int out = 0;
      for (size_t k = 0; k < pairs.size(); ++k) {
        const EdgePair& e = pairs[k];
        if (!picture.Contains(x + e.inX, y + e.inY) || !picture.Contains(x + e.outX, y + e.outY)) continue;
        out += ColourDistance(picture.At(x + e.inX, y + e.inY), picture.At(x + e.outX, y + e.outY)) > standsOut ? 1 : 0;
        // Too many quiet pairs already: no candidate here.
        if (static_cast<int>(k) + 1 - out > kEdgePairs - kFewestForACandidate) break;
      }
      if (out >= kFewestForACandidate) passing.push_back({{x, y}, out});
    }
  }
  const Disc disc = DiscOf(layout);
  struct BestFit {
    core::IntPoint at;
    int64_t score;
  };
  std::vector<BestFit> found;
  // Candidates within two pixels of each other are one group: found through a map of the inner
  // rectangle from each centre to its candidate.
  const int32_t innerWidth = layout.InnerRight - layout.InnerLeft + 1;
  const int32_t innerHeight = layout.InnerBottom - layout.InnerTop + 1;
  std::vector<int32_t> candidateAt(static_cast<size_t>(innerWidth) * static_cast<size_t>(innerHeight), -1);
  const auto slot = [&](core::IntPoint p) {
    return static_cast<size_t>(p.y - layout.InnerTop) * static_cast<size_t>(innerWidth) + static_cast<size_t>(p.x - layout.InnerLeft);
  };
  for (size_t i = 0; i < passing.size(); ++i) candidateAt[slot(passing[i].at)] = static_cast<int32_t>(i);
  std::vector<bool> taken(passing.size(), false);
  for (size_t start = 0; start < passing.size(); ++start) {
    if (taken[start]) continue;
    std::vector<size_t> group{start};
    taken[start] = true;
    for (size_t g = 0; g < group.size(); ++g) {
      const core::IntPoint at = passing[group[g]].at;
      for (int32_t y = std::max<int32_t>(at.y - 2, layout.InnerTop); y <= std::min<int32_t>(at.y + 2, layout.InnerBottom); ++y) {
        for (int32_t x = std::max<int32_t>(at.x - 2, layout.InnerLeft); x <= std::min<int32_t>(at.x + 2, layout.InnerRight); ++x) {
          const int32_t j = candidateAt[slot({x, y})];
          if (j < 0 || taken[static_cast<size_t>(j)]) continue;
          taken[static_cast<size_t>(j)] = true;
          group.push_back(static_cast<size_t>(j));
        }
      }
    }
    size_t best = group[0];
    int32_t left = passing[best].at.x, right = left, top = passing[best].at.y, bottom = top;
    for (const size_t g : group) {
      best = passing[g].out > passing[best].out ? g : best;
      left = std::min(left, passing[g].at.x), right = std::max(right, passing[g].at.x);
      top = std::min(top, passing[g].at.y), bottom = std::max(bottom, passing[g].at.y);
    }
    // The disc that fits best among the candidates and just beside them, against the cloth
    // round the one where most pairs stand out; the ring moves with the disc, so again from
    // there until it stays.
    constexpr int32_t kBeside = 2;
    constexpr int kSteps = 4;
    const core::IntPoint seed = passing[best].at;
    // A ball's candidates lie within its radius of its centre; a larger group (a grainy cloth)
    // is searched no further.
    left = std::max<int32_t>(left, seed.x - layout.BallRadius), right = std::min<int32_t>(right, seed.x + layout.BallRadius);
    top = std::max<int32_t>(top, seed.y - layout.BallRadius), bottom = std::min<int32_t>(bottom, seed.y + layout.BallRadius);
    core::IntPoint centre = seed;
    ClothAround cloth = ClothAroundDisc(picture, disc, centre);
    int64_t most = CoverScore(picture, disc, cloth, centre);
    for (int step = 0; step < kSteps; ++step) {
      const core::IntPoint from = centre;
      for (int32_t y = top - kBeside; y <= bottom + kBeside; ++y) {
        for (int32_t x = left - kBeside; x <= right + kBeside; ++x) {
          const int64_t score = CoverScore(picture, disc, cloth, {x, y});
          // Of equal scores, the one nearest where the step began.
          const auto far = [&](core::IntPoint p) { return std::abs(p.x - from.x) + std::abs(p.y - from.y); };
          if (score > most || (score == most && far({x, y}) < far(centre))) most = score, centre = {x, y};
        }
      }
      if (centre == from) break;
      cloth = ClothAroundDisc(picture, disc, centre);
      most = CoverScore(picture, disc, cloth, centre);
    }
    if (passing[best].out >= kFewestForABall || DiscStandsOut(picture, disc, cloth, centre)) found.push_back({centre, most});
  }
  // A disc found beside a ball, half on it, covers it worse than the ball's own; balls never
  // overlap.
  std::stable_sort(found.begin(), found.end(), [](const BestFit& a, const BestFit& b) { return a.score > b.score; });
  std::vector<core::IntPoint> balls;
  for (const BestFit& f : found) {
    const bool overlaps = std::any_of(balls.begin(), balls.end(), [&](core::IntPoint b) {
      return core::BallsOverlap(core::BallShapeOf(layout), b, f.at);
    });
    if (!overlaps) balls.push_back(f.at);
  }
  return balls;
}

// The unknown pixels grouped into areas: pixels within two of each other belong together.
std::vector<UnknownArea> AreasOf(const LearnedTable& learned) {
  const core::Image& t = learned.table;
  std::vector<int32_t> label(learned.knowledge.size(), -1);
  std::vector<UnknownArea> areas;
  std::vector<size_t> stack;
  for (size_t start = 0; start < learned.knowledge.size(); ++start) {
    if (learned.knowledge[start] != PixelKnowledge::Unknown || label[start] >= 0) continue;
    const auto id = static_cast<int32_t>(areas.size());
    int32_t left = t.width, top = t.height, right = -1, bottom = -1;
    label[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const size_t p = stack.back();
      stack.pop_back();
      const auto x = static_cast<int32_t>(p % static_cast<size_t>(t.width));
      const auto y = static_cast<int32_t>(p / static_cast<size_t>(t.width));
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      for (int32_t dy = -2; dy <= 2; ++dy) {
        for (int32_t dx = -2; dx <= 2; ++dx) {
          if (!t.Contains(x + dx, y + dy)) continue;
          const size_t q = static_cast<size_t>(y + dy) * static_cast<size_t>(t.width) + static_cast<size_t>(x + dx);
          if (learned.knowledge[q] != PixelKnowledge::Unknown || label[q] >= 0) continue;
          label[q] = id;
          stack.push_back(q);
        }
      }
    }
    UnknownArea area;
    area.x = (left + right) / 2, area.y = (top + bottom) / 2;
    area.width = right - left + 1, area.height = bottom - top + 1;
    area.colour = static_cast<uint32_t>(BallColour(CensusAt(t, area.x, area.y)));
    areas.push_back(area);
  }
  return areas;
}

}  // namespace

PixelVote VotePerPixel(int32_t width, int32_t height, size_t count, const CaptureSupplier& capture) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  PixelVote vote;
  vote.table = core::Image(width, height);
  vote.support.assign(pixels, 0);
  vote.noMajority.assign(pixels, 0);
  if (count == 0) {
    vote.noMajority.assign(pixels, 1);
    vote.noMajorityCount = static_cast<int64_t>(pixels);
    return vote;
  }

  // First pass: the majority vote of Boyer and Moore leaves per pixel the only colour that can
  // hold a strict majority, if any does.
  std::vector<uint32_t> votes(pixels, 0);
  for (size_t i = 0; i < count; ++i) {
    const std::shared_ptr<const core::Image> held = capture(i);
    const core::Image& picture = *held;
    RequireSize(picture, width, height, i);
    for (size_t p = 0; p < pixels; ++p) {
      const uint32_t colour = picture.pixels[p];
      if (votes[p] == 0) {
        vote.table.pixels[p] = colour;
        votes[p] = 1;
      } else if (vote.table.pixels[p] == colour) {
        ++votes[p];
      } else {
        --votes[p];
      }
    }
  }

  // Second pass: count that candidate.
  for (size_t i = 0; i < count; ++i) {
    const std::shared_ptr<const core::Image> held = capture(i);
    const core::Image& picture = *held;
    RequireSize(picture, width, height, i);
    for (size_t p = 0; p < pixels; ++p) vote.support[p] += picture.pixels[p] == vote.table.pixels[p] ? 1 : 0;
  }
  std::vector<size_t> open;
  for (size_t p = 0; p < pixels; ++p) {
    if (2 * static_cast<size_t>(vote.support[p]) > count) continue;
    vote.noMajority[p] = 1;
    open.push_back(p);
  }
  vote.noMajorityCount = static_cast<int64_t>(open.size());
  if (open.empty()) return vote;

  // Third pass, for the pixels without a majority only: every colour they show, in capture order.
  std::vector<uint32_t> shown(open.size() * count);
  for (size_t i = 0; i < count; ++i) {
    const std::shared_ptr<const core::Image> held = capture(i);
    const core::Image& picture = *held;
    RequireSize(picture, width, height, i);
    for (size_t k = 0; k < open.size(); ++k) shown[k * count + i] = picture.pixels[open[k]];
  }
  std::vector<uint32_t> sorted(count);
  for (size_t k = 0; k < open.size(); ++k) {
    const uint32_t* colours = &shown[k * count];
    sorted.assign(colours, colours + count);
    std::sort(sorted.begin(), sorted.end());
    size_t most = 0;
    for (size_t i = 0; i < count;) {
      const size_t run = static_cast<size_t>(std::upper_bound(sorted.begin() + static_cast<std::ptrdiff_t>(i), sorted.end(), sorted[i]) -
                                             sorted.begin()) - i;
      most = std::max(most, run);
      i += run;
    }
    // Of equally frequent colours, the one the earliest capture shows.
    for (size_t i = 0; i < count; ++i) {
      const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), colours[i]);
      if (static_cast<size_t>(last - first) == most) {
        vote.table.pixels[open[k]] = colours[i];
        vote.support[open[k]] = static_cast<uint16_t>(most);
        break;
      }
    }
  }
  return vote;
}

LearnedTable LearnEmptyTable(const core::TableLayout& layout, size_t count, const CaptureSupplier& capture) {
  PixelVote vote = VotePerPixel(layout.LayoutWidth, layout.LayoutHeight, count, capture);
  LearnedTable learned;
  learned.table = std::move(vote.table);
  learned.knowledge.assign(learned.table.pixels.size(), PixelKnowledge::Agreed);
  for (size_t p = 0; p < vote.support.size(); ++p) {
    if (vote.support[p] < 2) learned.knowledge[p] = PixelKnowledge::Unknown;
  }

  // The cloth where the vote kept a ball: each capture against the voted table.
  const std::array<EdgePair, kEdgePairs> pairs = EdgePairsOf(layout);
  const HoleReach reach = HoleReachOf(layout);
  const Disc disc = DiscOf(layout);
  const int32_t grain = GrainOf(learned.table, layout);
  std::vector<HoleSample> seen;
  for (size_t i = 0; i < count; ++i) {
    const std::shared_ptr<const core::Image> held = capture(i);
    const core::Image& shot = *held;
    RequireSize(shot, layout.LayoutWidth, layout.LayoutHeight, i);
    CollectHoles(shot, learned.table, layout, pairs, disc, grain, reach, seen);
  }
  // Per pixel, the colour the most of those captures showed, in capture order on a tie; two at
  // least. Else, on the ball itself, the pixel is unknown; at its rim the vote stands.
  std::stable_sort(seen.begin(), seen.end(), [](const HoleSample& a, const HoleSample& b) { return a.pixel < b.pixel; });
  for (size_t from = 0; from < seen.size();) {
    size_t to = from;
    bool inBall = false;
    for (; to < seen.size() && seen[to].pixel == seen[from].pixel; ++to) inBall = inBall || seen[to].inBall;
    size_t bestCount = 0;
    uint32_t best = 0;
    for (size_t k = from; k < to; ++k) {
      const auto n = static_cast<size_t>(std::count_if(seen.begin() + static_cast<std::ptrdiff_t>(from),
                                                       seen.begin() + static_cast<std::ptrdiff_t>(to),
                                                       [&](const HoleSample& h) { return h.colour == seen[k].colour; }));
      if (n > bestCount) bestCount = n, best = seen[k].colour;
    }
    const size_t p = seen[from].pixel;
    if (bestCount >= 2) {
      learned.table.pixels[p] = best;
      learned.knowledge[p] = PixelKnowledge::BallLeft;
    } else if (inBall) {
      learned.knowledge[p] = PixelKnowledge::Unknown;
    }
    from = to;
  }

  // A ball that never left (or left once) stands out from the cloth round it.
  const core::BallShape& shape = core::BallShapeOf(layout);
  const std::vector<core::IntPoint> ball = core::DiscPixels(shape, core::Across(shape));
  for (const core::IntPoint& c : StandingBalls(learned.table, layout, pairs, grain)) {
    for (const auto& [dx, dy] : ball) {
      if (!learned.table.Contains(c.x + dx, c.y + dy)) continue;
      learned.knowledge[static_cast<size_t>(c.y + dy) * static_cast<size_t>(learned.table.width) +
                        static_cast<size_t>(c.x + dx)] = PixelKnowledge::Unknown;
    }
  }
  for (const PixelKnowledge k : learned.knowledge) {
    learned.ballLeftCount += k == PixelKnowledge::BallLeft ? 1 : 0;
    learned.unknownCount += k == PixelKnowledge::Unknown ? 1 : 0;
  }
  learned.unknown = AreasOf(learned);
  return learned;
}

core::Image LearningReport(const LearnedTable& learned) {
  core::Image picture(learned.table.width, learned.table.height);
  for (size_t p = 0; p < picture.pixels.size(); ++p) {
    switch (learned.knowledge[p]) {
      case PixelKnowledge::Unknown:
        picture.pixels[p] = kUnknownMark;
        continue;
      case PixelKnowledge::BallLeft:
        picture.pixels[p] = kBallLeftMark;
        continue;
      case PixelKnowledge::Agreed:
        break;
    }
    const uint32_t c = learned.table.pixels[p];
    // A third of the brightness: the table stays recognisable, and no grey reaches the marks.
    const uint32_t grey = (core::RedOf(c) + core::GreenOf(c) + core::BlueOf(c)) / 9;
    picture.pixels[p] = core::Rgb(grey, grey, grey);
  }
  return picture;
}

std::optional<core::Image> LearnFromCaptures(const core::TableLayout& layout,
                                             const std::vector<std::shared_ptr<const KeptCapture>>& captures,
                                             const std::atomic<bool>& stop) {
  if (captures.size() < kFewestLearningCaptures) return std::nullopt;
  // One capture whole at a time, lent to the learning without an owner of its own.
  core::Image whole;
  // A learning of many large captures takes seconds; the program's exit does not wait for it.
  LearnedTable learned = LearnEmptyTable(layout, captures.size(), [&](size_t i) {
    if (stop) throw std::runtime_error("the learning was stopped");
    captures[i]->Restore(whole);
    return std::shared_ptr<const core::Image>(std::shared_ptr<const core::Image>(), &whole);
  });
  if (!learned.unknown.empty()) return std::nullopt;
  // The table must serve what the player sees now: the newest capture holds the cue ball.
  captures.back()->Restore(whole);
  const ScanInput newest{whole, learned.table, layout};
  core::BallTable found;
  ScanTable(newest, found);
  if (!found.Cue.OnTable || !AssessReference(newest, found).fits) return std::nullopt;
  return std::move(learned.table);
}

}  // namespace recognition
