/*
 * Picks the escapes from a snooker out of a finished potting map, orders the stops of the stepping
 * key and draws the escapes. FindEscapes groups neighbouring aims into runs, sorts them and only
 * then traces the few it keeps, as tracing needs predictions. StepOrder and DrawEscapes work from
 * that result alone. Nothing is kept between calls, but map and input must belong together, since
 * steps of the one become directions in the other.
 */
#include "core/shot_advisor.h"

#include <algorithm>

#include "core/rounding.h"

namespace core {

namespace {

// What makes an aim part of an escape: the ball on it reaches first and the cushions on the way
// there; none (-1) for any other aim.
int32_t EscapeKey(const AimOutcome& o, BallMask on) {
  if (!IsOn(on, o.firstBall) || o.cushions < 1 || o.cushions > kEscapeCushions) return -1;
  // Ball and cushions packed in one number; TraceEscape takes them apart again by division and
  // remainder.
  return o.firstBall * (kCountedCushions + 1) + o.cushions;
}

struct Run {
  int32_t first = 0;
  // May carry past the last step: first 7 and length 3 among 8 steps cover 7, 0 and 1.
  int32_t length = 0;
  int32_t key = -1;
};

// The maximal runs of neighbouring aims with the same escape key, all the way round.
std::vector<Run> EscapeRuns(const std::vector<AimOutcome>& outcomes, BallMask on) {
  std::vector<Run> runs;
  const auto n = static_cast<int32_t>(outcomes.size());
  // Wraps the index, so that key(-1) reads the last step. There must be at least one outcome,
  // which FindEscapes sees to.
  const auto key = [&](int32_t i) { return EscapeKey(outcomes[static_cast<size_t>(((i % n) + n) % n)], on); };
  // Start where a run starts, so that one through step 0 is not cut in two.
  int32_t start = 0;
  while (start < n && key(start) == key(start - 1)) ++start;
  // No step differs from the one before it: the whole circle is one run, or none when the shared
  // key is -1.
  if (start == n) {
    if (key(0) >= 0) runs.push_back({0, n, key(0)});
    return runs;
  }
  for (int32_t i = start; i < start + n;) {
    int32_t end = i + 1;
    while (end < start + n && key(end) == key(i)) ++end;
    if (key(i) >= 0) runs.push_back({i % n, end - i, key(i)});
    i = end;
  }
  return runs;
}

Escape TraceEscape(const PotSweepInput& input, const PotMap& map, const Run& r) {
  Escape e;
  e.objectBall = static_cast<int16_t>(r.key / (kCountedCushions + 1));
  e.cushions = static_cast<uint8_t>(r.key % (kCountedCushions + 1));
  // Must equal the number of outcomes, by which EscapeRuns wrapped the runs.
  const int32_t n = map.steps;
  // An even run has no middle aim, so the earlier of the two is taken: length 4 gives 1 before and
  // 2 after.
  e.run.before = (r.length - 1) / 2;
  e.run.after = r.length - 1 - e.run.before;
  e.run.first = r.first;
  e.run.last = (r.first + r.length - 1) % n;
  e.step = (r.first + e.run.before) % n;
  e.direction = e.step * map.turn;
  e.run.firstGhost = GhostBall(input, e.run.first * map.turn);
  e.run.lastGhost = GhostBall(input, e.run.last * map.turn);
  e.ghost = GhostBall(input, e.direction, &e.cuePath);
  // Each cue segment before the last ended at a cushion, hence one cushion fewer than segments.
  e.cursor = CursorFor(input, e.direction, [&](const ShotContext& live) {
    return live.shot.CueHits[0] == e.objectBall && live.cueSegments - 1 == e.cushions;
  });
  return e;
}

}  // namespace

Escapes FindEscapes(const PotSweepInput& input, const PotMap& map) {
  Escapes escapes;
  const BallMask on = input.onBalls & TableBalls(input.table);
  if (on == 0 || map.outcomes.empty()) return escapes;
  // A single straight aim at a ball on is enough to rule out a snooker.
  for (const AimOutcome& o : map.outcomes) {
    if (IsOn(on, o.firstBall) && o.cushions == 0) return escapes;
  }
  escapes.snookered = true;
  std::vector<Run> runs = EscapeRuns(map.outcomes, on);
  std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
    if (a.length != b.length) return a.length > b.length;
    const int32_t ca = a.key % (kCountedCushions + 1), cb = b.key % (kCountedCushions + 1);
    if (ca != cb) return ca < cb;
    return a.first < b.first;
  });
  for (size_t i = 0; i < std::min(runs.size(), kShownEscapes); ++i) {
    escapes.shown.push_back(TraceEscape(input, map, runs[i]));
  }
  return escapes;
}

std::vector<StepTarget> StepOrder(const ShownPots& pots, const Escapes& escapes) {
  std::vector<int32_t> pockets;
  for (int p = 0; p < kPocketCount; ++p) {
    // Leaving out pots without a cursor here lets the code below dereference pot and cursor
    // unchecked.
    if (pots[static_cast<size_t>(p)] && pots[static_cast<size_t>(p)]->cursor) pockets.push_back(p);
  }
  std::stable_sort(pockets.begin(), pockets.end(), [&](int32_t a, int32_t b) {
    const PotPath& pa = *pots[static_cast<size_t>(a)];
    const PotPath& pb = *pots[static_cast<size_t>(b)];
    if (pa.margin.Steps() != pb.margin.Steps()) return pa.margin.Steps() > pb.margin.Steps();
    return pa.travel < pb.travel;
  });
  std::vector<StepTarget> order;
  // Snookered, the way out comes first: a pot is then a kick off the cushions, rarely as wide.
  for (size_t i = 0; i < escapes.shown.size(); ++i) {
    // The index stays that of Escapes::shown, even when an earlier escape was skipped for want of
    // a cursor.
    if (escapes.shown[i].cursor) order.push_back({true, static_cast<int32_t>(i), *escapes.shown[i].cursor});
  }
  for (const int32_t p : pockets) order.push_back({false, p, *pots[static_cast<size_t>(p)]->cursor});
  return order;
}

void DrawEscapes(const TableLayout& layout, const Escapes& escapes, LinePrimitive& line, ThinLinePrimitive& thin,
                 CirclePrimitive& circle) {
  for (const Escape& e : escapes.shown) {
    for (const DrawnSegment& s : e.cuePath) {
      if (s.x1 != s.x2 || s.y1 != s.y2) thin.ThinLine(s.x1, s.y1, s.x2, s.y2, kWhite);
    }
    circle.Circle(RoundPixel16(e.ghost.x), RoundPixel16(e.ghost.y), layout.BallRadius, 1, kWhite);
  }
  // A second pass, so that no escape's path or ring is drawn over another's bar.
  for (const Escape& e : escapes.shown) DrawMarginBar(e.run, line, circle);
}

}  // namespace core
