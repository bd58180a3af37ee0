#include "core/shot_simulation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "core/geometry.h"
#include "core/tests/reference_prediction.h"

namespace core {
namespace {

// The documents give worked values to two decimals (one for the cushion budgets).
constexpr double kTwoDecimals = 0.006;
constexpr double kOneDecimal = 0.06;
constexpr double kAngleTol = 1e-6;  // angles derived from single-precision distances

struct Pt { double x, y; };

class RecordingLine : public LinePrimitive {
 public:
  void Line(float x1, float y1, float x2, float y2, int32_t colour) override {
    calls.push_back({-9, x1, y1, x2, y2, colour});
  }
  std::vector<DrawnSegment> calls;
};

// A table in the 800 layout with D = 20 and the default tuning, as the worked examples use.
class ShotTable {
 public:
  ShotTable() { table.Cue.OnTable = true; }
  void AddBall(float x, float y, int32_t colour = 0x0000FF) {
    BallRecord& b = table.Balls[++table.HighestIndex];
    b.X = x;
    b.Y = y;
    b.Colour = colour;
    b.OnTable = true;
  }
  ShotContext Context() {
    return ShotContext{layout, reboundRate, anglePower, table, shot, line, &segments};
  }
  void Shoot(float x, float y, double direction, float power) {
    table.Cue.X = x;
    table.Cue.Y = y;
    table.Cue.Direction = direction;
    table.Cue.Power = power;
    ShotContext ctx = Context();
    SimulateShot(ctx);
  }
  std::vector<int16_t> SegmentBalls() const {
    std::vector<int16_t> balls;
    for (const DrawnSegment& s : segments) balls.push_back(s.ball);
    return balls;
  }

  TableLayout layout = Layout800(20);
  double reboundRate = 0.7825;
  double anglePower = 1.33;
  BallTable table;
  ShotState shot;
  RecordingLine line;
  std::vector<DrawnSegment> segments;
};

void ExpectSegment(const DrawnSegment& s, Pt from, Pt to, double tol) {
  EXPECT_NEAR(s.x1, from.x, tol);
  EXPECT_NEAR(s.y1, from.y, tol);
  EXPECT_NEAR(s.x2, to.x, tol);
  EXPECT_NEAR(s.y2, to.y, tol);
}

TEST(CollisionTest, CutShotOfTheWorkedExample) {
  const HitRecord h = CollisionTest(Layout800(20), 200, 200, 300, 210, 0);
  ASSERT_TRUE(h.Hit);
  EXPECT_NEAR(h.ImpactX, 282.68, kTwoDecimals);
  EXPECT_NEAR(h.ImpactY, 200, kTwoDecimals);
  EXPECT_NEAR(h.ImpactDistance, 82.68, kTwoDecimals);
  EXPECT_NEAR(h.ObjectDirection, kPi / 6, kAngleTol);
  EXPECT_NEAR(h.DeflectDirection, 5 * kPi / 3, kAngleTol);
  EXPECT_EQ(h.DeflectTurn, h.DeflectDirection);  // from direction 0
}

TEST(CollisionTest, ConeOfContact) {
  struct Case {
    const char* name;
    double diameter;
    float sx, sy, bx, by;
    double a;
    bool hit;
    float impactDistance;  // checked on misses only
  };
  const Case cases[] = {
      {"full ball", 20, 200, 200, 300, 200, 0, true, 0},
      {"edge of the cone", 20, 200, 200, 300, 219, 0, true, 0},
      {"just outside the cone", 20, 200, 200, 300, 221, 0, false, 5000},
      {"behind", 20, 200, 200, 100, 200, 0, false, 5000},
      {"coinciding centres", 20, 200, 200, 200, 200, 0, false, 0},
      {"overlap, nearly a right angle", 20, 200, 200, 215, 200, 1.5, true, 0},
      {"overlap, beyond a right angle", 20, 200, 200, 215, 200, 1.6, false, 5000},
      {"overlap on the other side", 20, 200, 200, 215, 200, -1.5, true, 0},
      {"no diameter, ball to the side", 0, 200, 200, 300, 210, 0, false, 5000},
      {"no diameter, ball dead ahead faults", 0, 200, 200, 300, 200, 0, false, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HitRecord h = CollisionTest(Layout800(c.diameter), c.sx, c.sy, c.bx, c.by, c.a);
    EXPECT_EQ(h.Hit, c.hit);
    if (!c.hit) {
      EXPECT_EQ(h.ImpactDistance, c.impactDistance);
    }
  }
}

TEST(CollisionTest, FullBallHitSendsTheObjectBallStraightOn) {
  const HitRecord h = CollisionTest(Layout800(20), 200, 200, 300, 200, 0);
  ASSERT_TRUE(h.Hit);
  EXPECT_EQ(h.ObjectDirection, 0);
  EXPECT_EQ(h.DeflectDirection, kThreeHalfPi);  // wrapped from −π/2 with the decimal constants
  EXPECT_EQ(h.ImpactX, 280);
  EXPECT_EQ(h.ImpactY, 200);
  EXPECT_EQ(h.ImpactDistance, 80);
}

TEST(SimulateShot, CueBallAloneRunsThroughCushions) {
  ShotTable t;
  t.Shoot(400, 218, 0, 4000);
  ASSERT_EQ(t.segments.size(), 4u);
  const Pt points[] = {{400, 218}, {766, 218}, {33, 218}, {766, 218}, {47.24, 218}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectSegment(t.segments[i], points[i], points[i + 1], kTwoDecimals);
    EXPECT_EQ(t.segments[i].ball, kCueNumber);
    EXPECT_EQ(t.segments[i].colour, kWhite);
  }
  EXPECT_NEAR(t.table.Cue.RestX, 47.24, kTwoDecimals);
  EXPECT_EQ(t.table.Cue.RestY, 218);
  EXPECT_EQ(t.table.Cue.Power, 0);
  EXPECT_EQ(t.shot.CueHits[0], kNoBall);
  // Each segment is also handed to the host's line primitive, in the same order.
  ASSERT_EQ(t.line.calls.size(), t.segments.size());
  for (size_t i = 0; i < t.segments.size(); ++i) {
    EXPECT_EQ(t.line.calls[i].x2, t.segments[i].x2);
    EXPECT_EQ(t.line.calls[i].colour, t.segments[i].colour);
  }
}

TEST(StepBall, CushionKeepsTheReboundShare) {
  ShotTable t;
  t.table.Cue.SegEndX = t.table.Cue.SegStartX = 400;
  t.table.Cue.SegEndY = t.table.Cue.SegStartY = 218;
  t.table.Cue.Power = 4000;
  ShotContext ctx = t.Context();
  const double budgets[] = {2843.6, 1651.5, 718.8};
  for (double budget : budgets) {
    SCOPED_TRACE(budget);
    EXPECT_TRUE(StepBall(ctx, t.table.Cue));
    EXPECT_NEAR(t.table.Cue.Power, budget, kOneDecimal);
    EXPECT_EQ(t.table.Cue.SegStartX, t.table.Cue.SegEndX);
  }
  EXPECT_FALSE(StepBall(ctx, t.table.Cue));  // comes to rest on the cloth
}

TEST(SimulateShot, CutShotOfTheWorkedExample) {
  ShotTable t;
  t.AddBall(300, 210, 0x0000FF);
  t.Shoot(200, 200, 0, 1000);
  EXPECT_EQ(t.SegmentBalls(), (std::vector<int16_t>{-1, 0, 0, 0, -1}));
  ASSERT_EQ(t.segments.size(), 5u);
  ExpectSegment(t.segments[0], {200, 200}, {282.68, 200}, kTwoDecimals);
  ExpectSegment(t.segments[1], {300, 210}, {636.02, 404}, kTwoDecimals);
  ExpectSegment(t.segments[2], {636.02, 404}, {766, 328.95}, kTwoDecimals);
  ExpectSegment(t.segments[3], {766, 328.95}, {679.76, 279.16}, kTwoDecimals);
  ExpectSegment(t.segments[4], {282.68, 200}, {379.67, 32}, kTwoDecimals);
  EXPECT_EQ(t.segments[1].colour, 0x0000FF);

  const BallRecord& ball = t.table.Balls[0];
  EXPECT_TRUE(ball.Struck);
  EXPECT_NEAR(ball.RestX, 679.76, kTwoDecimals);
  EXPECT_NEAR(ball.RestY, 279.16, kTwoDecimals);
  EXPECT_EQ(ball.Power, 0);
  // Dropped in the top-middle mouth: at rest on the cushion line.
  EXPECT_NEAR(t.table.Cue.RestX, 379.67, kTwoDecimals);
  EXPECT_EQ(t.table.Cue.RestY, 32);
  EXPECT_EQ(t.table.Cue.Power, 0);
  EXPECT_EQ(t.shot.CueHits[0], 0);
  EXPECT_EQ(t.shot.CueHits[1], kNoBall);
  EXPECT_EQ(t.shot.CueHitCount, 1);
  EXPECT_EQ(t.shot.ChainHits[0], kNoBall);
  EXPECT_EQ(t.shot.MovingIndex, 0);
}

TEST(StepBall, CollisionSplitsTheRemainingTravel) {
  ShotTable t;
  t.AddBall(300, 210);
  BallRecord& cue = t.table.Cue;
  cue.SegStartX = cue.SegEndX = 200;
  cue.SegStartY = cue.SegEndY = 200;
  cue.Power = 1000;
  ShotContext ctx = t.Context();
  EXPECT_TRUE(StepBall(ctx, cue));
  EXPECT_NEAR(t.table.Balls[0].Power, 742.44, kTwoDecimals);
  EXPECT_NEAR(cue.Power, 364.88, kTwoDecimals);
  EXPECT_NEAR(t.table.Balls[0].Direction, kPi / 6, kAngleTol);
  EXPECT_NEAR(cue.Direction, 5 * kPi / 3, kAngleTol);
  EXPECT_NEAR(cue.SegStartX, 282.68, kTwoDecimals);
  EXPECT_EQ(cue.SegStartX, cue.SegEndX);
}

TEST(SimulateShot, FullBallHitStopsTheCueBall) {
  ShotTable t;
  t.AddBall(300, 200);
  t.Shoot(200, 200, 0, 1000);
  const BallRecord& ball = t.table.Balls[0];
  EXPECT_NEAR(ball.RestX, 425.14, kTwoDecimals);
  EXPECT_EQ(ball.RestY, 200);
  EXPECT_EQ(t.table.Cue.RestX, 280);
  EXPECT_EQ(t.table.Cue.RestY, 200);
  EXPECT_EQ(t.SegmentBalls(), (std::vector<int16_t>{-1, 0, 0, -1}));
  // The object ball left with 920 × 0.98 of travel: 466 to the cushion, the rest kept at 0.7825.
  EXPECT_NEAR(t.segments[2].x1 - t.segments[2].x2, (901.6 - 466) * 0.7825, kTwoDecimals);
}

TEST(SimulateShot, ChainFollowsTheMovingBallForFourSteps) {
  ShotTable t;
  for (float x : {300.0f, 400.0f, 500.0f, 600.0f, 700.0f}) t.AddBall(x, 200);
  t.Shoot(200, 200, 0, 2000);
  // Cue, four chain steps (balls 0, 1, 2, 3), one more of ball 0, the final cue step.
  EXPECT_EQ(t.SegmentBalls(), (std::vector<int16_t>{-1, 0, 1, 2, 3, 0, -1}));
  EXPECT_EQ(t.shot.CueHits[0], 0);
  EXPECT_EQ(t.shot.CueHitCount, 1);
  EXPECT_EQ(std::vector<int16_t>(t.shot.ChainHits.begin(), t.shot.ChainHits.begin() + 5),
            (std::vector<int16_t>{1, 2, 3, 4, kNoBall}));
  EXPECT_EQ(t.shot.ChainHitCount, 3);
  EXPECT_EQ(t.shot.MovingIndex, 4);
  // Ball 4 was struck but never moved: it keeps travel and has no rest point.
  const BallRecord& last = t.table.Balls[4];
  EXPECT_TRUE(last.Struck);
  EXPECT_GT(last.Power, 0);
  EXPECT_EQ(last.RestX, 0);
  EXPECT_EQ(last.RestY, 0);
  // Ball 0 got its extra step and came to rest at its impact point on ball 1.
  EXPECT_EQ(t.table.Balls[0].RestX, 380);
  EXPECT_EQ(t.table.Balls[0].Power, 0);
}

TEST(SimulateShot, ChoosesTheNearestReachableBall) {
  struct Case {
    const char* name;
    std::vector<Pt> balls;
    float power;
    int16_t firstHit;
    float cueRestX;  // checked when nothing is struck
  };
  const Case cases[] = {
      {"nearer ball wins over lower index", {{500, 200}, {300, 200}}, 1000, 1, 0},
      {"equal distance: lower index", {{100, 100}, {300, 200}, {300, 200}}, 1000, 1, 0},
      {"impact beyond the travel", {{300, 200}}, 50, kNoBall, 250},
      {"impact exactly at the travel", {{300, 200}}, 80, kNoBall, 280},
      {"impact just inside the travel", {{300, 200}}, 80.01f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShotTable t;
    for (const Pt& b : c.balls) t.AddBall(static_cast<float>(b.x), static_cast<float>(b.y));
    t.Shoot(200, 200, 0, c.power);
    EXPECT_EQ(t.shot.CueHits[0], c.firstHit);
    if (c.firstHit == kNoBall) {
      EXPECT_EQ(t.table.Cue.RestX, c.cueRestX);
      EXPECT_EQ(t.table.Cue.RestY, 200);
    }
  }
}

// StepBall's choice against testing every ball in full: the nearest hit within the budget, ties to
// the lower index. Balls are scattered around the path, many of them within a hair of grazing it,
// of the overlap limit or of lying level with P, and budgets within a hair of an impact distance:
// the places where a quick screen of the candidates could go wrong.
TEST(StepBall, ChoosesAsTestingEveryBallInFull) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto hair = [&] {  // ± 1e-9 ... 1e-3, log-uniform
    return (unit(rng) < 0.5 ? -1 : 1) * std::pow(10.0, -3 - 6 * unit(rng));
  };
  const auto sign = [&] { return unit(rng) < 0.5 ? -1.0 : 1.0; };
  const double diameters[] = {20, 26, 5, 100};
  int hits = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    ShotTable t;
    t.layout = Layout800(diameters[trial % 4]);
    const double d = t.layout.BallDiameter;
    const float px = static_cast<float>(40 + 720 * unit(rng));
    const float py = static_cast<float>(40 + 360 * unit(rng));
    const double theta = trial % 10 == 0 ? -1 + 8 * unit(rng) : kTwoPi * unit(rng);
    const bool fullBalls = trial % 5 == 4;  // every ball nearly dead ahead
    for (int i = 0; i < 21; ++i) {
      double along = -2 * d + 600 * unit(rng);
      double side = sign();
      switch (fullBalls ? 5 : i % 5) {
        case 5: side *= d * std::fabs(hair()); break;
        case 0: side *= d * (1 + hair()); break;  // grazing the path
        case 1: side *= 200 * unit(rng); break;
        case 2: side *= d * (i % 2 ? unit(rng) : std::fabs(hair())); break;  // on it, or full ball
        case 3: along = d * hair(); side *= d * unit(rng); break;  // level with P, overlapping
        default: along = d * hair(); side *= d * (1 + hair()); break;  // level, at the overlap limit
      }
      t.AddBall(static_cast<float>(px + along * std::cos(theta) - side * std::sin(theta)),
                static_cast<float>(py + along * std::sin(theta) + side * std::cos(theta)));
    }
    BallRecord& cue = t.table.Cue;
    cue.SegEndX = cue.SegStartX = px;
    cue.SegEndY = cue.SegStartY = py;
    cue.Direction = theta;

    std::vector<HitRecord> records;
    for (int i = 0; i <= t.table.HighestIndex; ++i) {
      records.push_back(
          CollisionTest(t.layout, px, py, t.table.Balls[i].X, t.table.Balls[i].Y, theta));
    }
    const auto nearest = [&](float power) {
      int k = -1;
      for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const HitRecord& h = records[i];
        if (h.Hit && h.ImpactDistance != 0 && h.ImpactDistance < power &&
            (k < 0 || h.ImpactDistance < records[k].ImpactDistance)) {
          k = i;
        }
      }
      return k;
    };
    // Budgets: ample, random, or one float step either side of the nearest impact distance.
    cue.Power = trial % 3 == 0 ? 5000 : static_cast<float>(800 * unit(rng));
    const int ahead = nearest(5000);
    if (trial % 3 == 1 && ahead >= 0) {
      cue.Power = std::nextafter(records[ahead].ImpactDistance, trial % 2 ? 0.0f : 1e9f);
    }
    const int want = nearest(cue.Power);
    ShotContext ctx = t.Context();
    StepBall(ctx, cue);
    SCOPED_TRACE(trial);
    ASSERT_EQ(t.shot.CueHits[0], want == -1 ? kNoBall : want);
    if (want >= 0) {
      ++hits;
      EXPECT_EQ(cue.SegEndX, records[want].ImpactX);
      EXPECT_EQ(cue.SegEndY, records[want].ImpactY);
    }
  }
  EXPECT_GT(hits, 1000);  // the scatter does exercise the choice
}

TEST(StepBall, StruckBallsAreNoTargets) {
  ShotTable t;
  t.AddBall(300, 200);
  t.table.Balls[0].Struck = true;
  BallRecord& cue = t.table.Cue;
  cue.SegEndX = 200;
  cue.SegEndY = 200;
  cue.Power = 1000;
  ShotContext ctx = t.Context();
  EXPECT_TRUE(StepBall(ctx, cue));
  EXPECT_EQ(cue.SegEndX, 766);  // straight through to the cushion
  EXPECT_EQ(t.shot.CueHitCount, 0);
}

TEST(SimulateShot, PocketMouthEndsTheRun) {
  struct Case { const char* name; float x; bool pocketed; };
  const Case cases[] = {{"13 from the corner", 46, true}, {"14 from the corner", 47, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShotTable t;
    t.Shoot(c.x, 200, kThreeHalfPi, 1000);
    if (c.pocketed) {
      EXPECT_EQ(t.table.Cue.RestX, c.x);
      EXPECT_EQ(t.table.Cue.RestY, 32);
      // The final cue step after the drop draws a segment of no length at the pocket point.
      ASSERT_EQ(t.segments.size(), 2u);
      ExpectSegment(t.segments[1], {c.x, 32}, {c.x, 32}, 0);
    } else {
      EXPECT_EQ(t.table.Cue.RestX, c.x);
      EXPECT_GT(t.table.Cue.RestY, 32);  // rebounded down the table
      EXPECT_GT(t.segments.size(), 2u);
    }
  }
}

TEST(SimulateShot, NothingToDoWithoutPowerBallsOrDiameter) {
  {
    SCOPED_TRACE("no power");
    ShotTable t;
    t.AddBall(300, 200);
    t.Shoot(200, 200, 0, 0);
    EXPECT_TRUE(t.segments.empty());
    EXPECT_EQ(t.shot.CueHits[0], kNoBall);
    EXPECT_EQ(t.table.Cue.RestX, 0);
    EXPECT_EQ(t.table.Balls[0].RestX, 0);
  }
  {
    SCOPED_TRACE("no diameter: the cue ball runs through the balls");
    ShotTable t;
    t.layout = Layout800(0);
    t.AddBall(300, 200);
    t.AddBall(500, 210);
    t.Shoot(200, 200, 0, 500);
    EXPECT_EQ(t.shot.CueHits[0], kNoBall);
    EXPECT_EQ(t.SegmentBalls(), (std::vector<int16_t>{-1}));
    EXPECT_EQ(t.table.Cue.RestX, 700);
  }
  {
    SCOPED_TRACE("empty table");
    ShotTable t;
    t.Shoot(200, 200, 0, 500);
    EXPECT_EQ(t.shot.CueHits[0], kNoBall);
    EXPECT_EQ(t.table.Cue.RestX, 700);
  }
}

TEST(SimulateShot, StartsFromAFreshState) {
  ShotTable t;
  t.AddBall(300, 210);
  t.Shoot(200, 200, 0, 1000);
  const std::vector<DrawnSegment> first = t.segments;
  // A miss in between leaves nothing behind for the repeat.
  t.segments.clear();
  t.Shoot(200, 200, kHalfPi, 1000);
  EXPECT_EQ(t.shot.CueHits[0], kNoBall);
  EXPECT_FALSE(t.table.Balls[0].Struck);
  EXPECT_EQ(t.table.Balls[0].RestX, 0);
  t.segments.clear();
  t.Shoot(200, 200, 0, 1000);
  ASSERT_EQ(t.segments.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(t.segments[i].x2, first[i].x2);
    EXPECT_EQ(t.segments[i].y2, first[i].y2);
  }
}

TEST(SimulateShot, CueSegmentsAreBoundedWhenTheBudgetNeverShrinks) {
  ShotTable t;
  t.reboundRate = 2;
  t.AddBall(300, 100);  // off the path
  t.Shoot(200, 200, 0, 4000);
  ASSERT_EQ(t.segments.size(), static_cast<size_t>(kMaxCueSegments));
  EXPECT_EQ(t.table.Cue.Power, 0);
  EXPECT_EQ(t.table.Cue.RestX, t.segments.back().x2);
  EXPECT_EQ(t.table.Cue.RestY, t.segments.back().y2);
  EXPECT_EQ(t.shot.CueHits[0], kNoBall);
}

TEST(SimulateShot, DefaultReboundRateNeverReachesTheBound) {
  ShotTable t;
  t.Shoot(400, 218, 0, FLT_MAX);  // side to side, never near a mouth
  EXPECT_LT(t.segments.size(), 400u);
  EXPECT_EQ(t.table.Cue.Power, 0);
  // It came to rest on the cloth: the last segment ends short of every cushion line.
  const DrawnSegment& last = t.segments.back();
  EXPECT_EQ(t.table.Cue.RestX, last.x2);
  EXPECT_GT(last.x2, 33);
  EXPECT_LT(last.x2, 766);
  EXPECT_GT(last.y2, 32);
  EXPECT_LT(last.y2, 404);
}


// StepBall on its own (the balls read from the table, not from a whole prediction) against the
// step as it stood before its screen was rewritten: random tables, some balls already struck,
// starts on and off the table, and coordinates far enough out to take the double-precision
// screen. Everything a step writes must come out bit for bit the same.
TEST(StepBall, SameAsTheUnmodifiedStepOnItsOwn) {
  std::mt19937 random(2026);
  std::uniform_real_distribution<float> x(20, 780), y(20, 420), angle(0, 6.2831f), power(0, 5000);
  std::uniform_int_distribution<int> count(0, 21), coin(0, 5);
  const auto bits = [](auto v) {
    if constexpr (sizeof v == 4) return std::bit_cast<uint32_t>(v);
    else return std::bit_cast<uint64_t>(v);
  };
  int differing = 0;
  for (int n = 0; n < 4000; ++n) {
    ShotTable t;
    const int balls = count(random);
    const bool farOut = n % 10 == 0;
    for (int i = 0; i < balls; ++i) {
      t.AddBall(farOut && i == 0 ? 3e6f : x(random), y(random));
      t.table.Balls[i].Number = static_cast<int16_t>(i);
      t.table.Balls[i].Struck = coin(random) == 0;
    }
    BallRecord& moving = balls > 0 && coin(random) < 2 ? t.table.Balls[0] : t.table.Cue;
    moving.SegEndX = moving.SegStartX = x(random);
    moving.SegEndY = moving.SegStartY = y(random);
    moving.Direction = angle(random);
    moving.Power = power(random);
    BallTable plainTable = t.table;
    ShotState plainShot = t.shot;
    RecordingLine plainLine;
    ShotContext shared = t.Context();
    ShotContext plain{t.layout, t.reboundRate, t.anglePower, plainTable, plainShot, plainLine};
    const bool a = StepBall(shared, moving);
    const bool b = reference::StepBall(plain, &moving == &t.table.Cue ? plainTable.Cue : plainTable.Balls[0]);
    bool same = a == b && t.shot.CueHits == plainShot.CueHits && t.shot.ChainHits == plainShot.ChainHits &&
                t.shot.MovingIndex == plainShot.MovingIndex;
    const auto sameBall = [&](const BallRecord& p, const BallRecord& q) {
      return bits(p.SegEndX) == bits(q.SegEndX) && bits(p.SegEndY) == bits(q.SegEndY) && bits(p.RestX) == bits(q.RestX) &&
             bits(p.RestY) == bits(q.RestY) && bits(p.Direction) == bits(q.Direction) && bits(p.Power) == bits(q.Power) &&
             p.Struck == q.Struck;
    };
    same = same && sameBall(t.table.Cue, plainTable.Cue);
    for (int i = 0; i < balls; ++i) same = same && sameBall(t.table.Balls[i], plainTable.Balls[i]);
    differing += same ? 0 : 1;
  }
  EXPECT_EQ(differing, 0);
}

// Whole predictions as a sweep runs them: aim after aim over the same balls, SimulateShot but
// for its last act (which gives up the balls' lanes), with the sights from the balls' centres
// kept from one aim to the next. Random tables, packs of touching balls and balls overlapping
// the cue ball; half the aims graze the edge of a ball's cone of contact as seen from the cue
// ball's centre, where a screen of the candidates could go wrong. Every ball and hit list must
// come out bit for bit as the unmodified prediction has them.
TEST(SimulateShot, AimsSweptOverBallsThatStayPutSameAsTheUnmodifiedPrediction) {
  std::mt19937 random(31);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto bits = [](auto v) {
    if constexpr (sizeof v == 4) return std::bit_cast<uint32_t>(v);
    else return std::bit_cast<uint64_t>(v);
  };
  const auto sameBall = [&](const BallRecord& p, const BallRecord& q) {
    return bits(p.SegStartX) == bits(q.SegStartX) && bits(p.SegStartY) == bits(q.SegStartY) &&
           bits(p.SegEndX) == bits(q.SegEndX) && bits(p.SegEndY) == bits(q.SegEndY) && bits(p.RestX) == bits(q.RestX) &&
           bits(p.RestY) == bits(q.RestY) && bits(p.Direction) == bits(q.Direction) && bits(p.Power) == bits(q.Power) &&
           p.Struck == q.Struck && p.Number == q.Number;
  };
  const TableLayout layouts[] = {Layout800(20), Layout800(21.8), Layout1024(27.9)};
  int differing = 0, firstHits = 0, predictions = 0;
  for (int n = 0; n < 60; ++n) {
    ShotTable t;
    t.layout = layouts[n % 3];
    const TableLayout& l = t.layout;
    const auto x = [&] { return static_cast<float>(l.InnerLeft + (l.InnerRight - l.InnerLeft) * unit(random)); };
    const auto y = [&] { return static_cast<float>(l.InnerTop + (l.InnerBottom - l.InnerTop) * unit(random)); };
    t.table.Cue.X = x();
    t.table.Cue.Y = y();
    const int balls = 1 + n % 20;  // room for the overlapping one
    const float d = static_cast<float>(l.BallDiameter);
    for (int i = 0; i < balls; ++i) {
      switch (n % 4) {
        case 0:  // a pack: each ball touching the one before
          if (i > 0) {
            const double a = kTwoPi * unit(random);
            const BallRecord& before = t.table.Balls[i - 1];
            t.AddBall(static_cast<float>(before.X + d * std::cos(a)), static_cast<float>(before.Y + d * std::sin(a)));
            break;
          }
          [[fallthrough]];
        default:
          t.AddBall(x(), y());
          break;
      }
    }
    if (n % 5 == 0) t.AddBall(t.table.Cue.X + d / 2, t.table.Cue.Y);  // overlapping the cue ball
    for (int i = 0; i <= t.table.HighestIndex; ++i) t.table.Balls[i].Number = static_cast<int16_t>(i);

    BallTable plain = t.table;
    ShotState plainShot;
    RecordingLine plainLine;
    ShotContext plainCtx{t.layout, t.reboundRate, t.anglePower, plain, plainShot, plainLine};
    CentreSights centres;
    ShotContext ctx = t.Context();
    ctx.record = nullptr;
    ctx.ballsStayPut = true;
    ctx.centres = &centres;
    for (int aim = 0; aim < 150; ++aim) {
      double direction = kTwoPi * unit(random);
      if (aim % 2 == 1) {
        // At the edge of a ball's cone of contact, within a hair either way.
        const BallRecord& b = t.table.Balls[static_cast<size_t>(aim / 2) % (t.table.HighestIndex + 1)];
        const double dx = b.X - t.table.Cue.X, dy = b.Y - t.table.Cue.Y;
        const double alpha = std::asin(std::min(1.0, l.BallDiameter / std::hypot(dx, dy)));
        const double hair = (unit(random) < 0.5 ? -1 : 1) * std::pow(10.0, -4 - 10 * unit(random));
        direction = std::atan2(dy, dx) + (aim % 4 == 1 ? 1 : -1) * alpha * (1 + hair);
        direction = std::fmod(direction + kTwoPi, kTwoPi);
      }
      const float power = static_cast<float>(5000 * unit(random));
      t.table.Cue.Direction = plain.Cue.Direction = direction;
      t.table.Cue.Power = plain.Cue.Power = power;
      reference::SimulateShot(plainCtx);
      if (SimulateCuePhase(ctx)) {
        SimulateObjectPhase(ctx);
        StepBall(ctx, t.table.Cue);
      }
      ++predictions;
      firstHits += plainShot.CueHits[0] >= 0 ? 1 : 0;
      bool same = sameBall(t.table.Cue, plain.Cue) && t.shot.CueHits == plainShot.CueHits &&
                  t.shot.ChainHits == plainShot.ChainHits && t.shot.MovingIndex == plainShot.MovingIndex;
      for (int i = 0; i <= t.table.HighestIndex; ++i) same = same && sameBall(t.table.Balls[i], plain.Balls[i]);
      if (!same && differing++ == 0) ADD_FAILURE() << "first differing: table " << n << ", aim " << aim;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(firstHits, predictions / 3);  // the aims do strike balls
}

}  // namespace
}  // namespace core
