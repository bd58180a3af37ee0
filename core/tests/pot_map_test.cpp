#include "core/pot_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/fine_step.h"
#include "core/geometry.h"
#include "core/pocket_aiming.h"
#include "core/rounding.h"
#include "core/shot_simulation.h"
#include "core/tests/recording_primitives.h"
#include "core/tests/reference_prediction.h"

namespace core {

// Readable failures: step, direction, ball and rest point instead of raw bytes.
void PrintTo(const PotAim& a, std::ostream* os) {
  *os << "{step " << a.step << ", direction " << a.direction << ", ball " << a.objectBall << ", rest (" << a.restX
      << ", " << a.restY << ")}";
}

namespace {

// Counts the cue ball's segments: the only white lines of a prediction whose object balls are red.
class CueSegments : public LinePrimitive {
 public:
  void Line(float, float, float, float, int32_t colour) override { count += colour == kWhite ? 1 : 0; }
  int count = 0;
};

struct Ball {
  float x, y;
};

BallTable MakeTable(Ball cue, const std::vector<Ball>& balls) {
  BallTable table;
  table.Cue.X = cue.x;
  table.Cue.Y = cue.y;
  table.Cue.OnTable = true;
  for (const Ball& b : balls) {
    BallRecord& r = table.Balls[++table.HighestIndex];
    r.Number = table.HighestIndex;
    r.X = b.x;
    r.Y = b.y;
    r.Colour = 0x0000FF;
    r.OnTable = true;
  }
  return table;
}

// Bit for bit, so that even a sign of zero that differs shows.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool Same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

bool SameBall(const BallRecord& a, const BallRecord& b) {
  return a.Number == b.Number && Same(a.X, b.X) && Same(a.Y, b.Y) && Same(a.SegStartX, b.SegStartX) &&
         Same(a.SegStartY, b.SegStartY) && Same(a.SegEndX, b.SegEndX) && Same(a.SegEndY, b.SegEndY) &&
         Same(a.RestX, b.RestX) && Same(a.RestY, b.RestY) && a.Colour == b.Colour && a.OnTable == b.OnTable &&
         a.Struck == b.Struck && Same(a.Direction, b.Direction) && Same(a.Power, b.Power);
}

bool SamePrediction(const BallTable& a, const ShotState& sa, const BallTable& b, const ShotState& sb) {
  if (!SameBall(a.Cue, b.Cue) || a.HighestIndex != b.HighestIndex) return false;
  for (int i = 0; i < kObjectBallSlots; ++i) {
    if (!SameBall(a.Balls[i], b.Balls[i])) return false;
  }
  return sa.MovingIndex == sb.MovingIndex && sa.CueHits == sb.CueHits && sa.CueHitCount == sb.CueHitCount &&
         sa.ChainHits == sb.ChainHits && sa.ChainHitCount == sb.ChainHitCount;
}

std::string Describe(const BallTable& t, const ShotState& s) {
  std::ostringstream o;
  o.precision(17);
  const auto ball = [&](const BallRecord& b) {
    o << "  " << b.Number << " seg " << b.SegEndX << "," << b.SegEndY << " rest " << b.RestX << "," << b.RestY
      << " dir " << b.Direction << " power " << b.Power << " struck " << b.Struck << "\n";
  };
  ball(t.Cue);
  for (int i = 0; i <= t.HighestIndex; ++i) ball(t.Balls[i]);
  o << "  cue hits";
  for (int16_t h : s.CueHits) o << " " << h;
  o << "\n  chain";
  for (int16_t h : s.ChainHits) o << " " << h;
  o << "\n";
  return o.str();
}

// A tuned table to sweep.
struct Position {
  const char* name;
  TableLayout layout;
  BallTable table;
  float power;
  double reboundRate = 0.7825;
  double anglePower = 1.33;
  BallMask onBalls = kEveryBall;
};

// The map built the plain way: every aim predicted by the prediction as it stood before any
// optimisation, and every pot of a ball on compared with the best so far; each aim's outcome
// from its hit list, the cue ball's drawn segments (those before the object ball, the object
// ball's path, one after) and the pocket its rest point scores for. Also checks, aim by aim,
// that the shared prediction gives exactly the same balls and hit lists; returns how many aims
// differed.
PotMap PlainMap(const Position& p, int& differingAims) {
  PotMap map;
  map.turn = MinimumFineTurn(p.layout);
  map.steps = PotSweepSteps(p.layout);
  map.outcomes.resize(static_cast<size_t>(map.steps));
  differingAims = 0;
  BallTable plain = p.table, shared = p.table;
  ShotState plainShot, sharedShot;
  NullHost line;
  CueSegments cueSegments;
  ShotContext plainCtx{p.layout, p.reboundRate, p.anglePower, plain, plainShot, cueSegments};
  ShotContext sharedCtx{p.layout, p.reboundRate, p.anglePower, shared, sharedShot, line};
  const bool noBallOrCue = !p.table.Cue.OnTable || !(p.power > 0) || p.table.HighestIndex < 0;
  for (int32_t step = 0; step < map.steps && !noBallOrCue; ++step) {
    const double direction = step * map.turn;
    plain.Cue.Direction = shared.Cue.Direction = direction;
    plain.Cue.Power = shared.Cue.Power = p.power;
    cueSegments.count = 0;
    reference::SimulateShot(plainCtx);
    SimulateShot(sharedCtx);
    if (!SamePrediction(plain, plainShot, shared, sharedShot)) {
      if (differingAims++ == 0) {
        ADD_FAILURE() << "first differing aim: step " << step << "\n" << Describe(plain, plainShot) << "shared:\n"
                      << Describe(shared, sharedShot);
      }
    }
    const int16_t f = plainShot.CueHits[0];
    if (f < 0) continue;
    AimOutcome& outcome = map.outcomes[static_cast<size_t>(step)];
    outcome.firstBall = static_cast<int8_t>(f);
    outcome.cushions = static_cast<uint8_t>(std::min(cueSegments.count - 2, int{kCountedCushions}));
    if (!IsOn(p.onBalls, f)) continue;
    const BallRecord& b = plain.Balls[f];
    for (int pocket = 0; pocket < kPocketCount; ++pocket) {
      AimState aim;
      aim.PocketFlags[pocket] = true;
      const int16_t score = PocketScore(p.layout, aim, RoundPixel16(b.RestX), RoundPixel16(b.RestY));
      PocketPots& pots = map.pockets[pocket];
      if (score > kPotScoreLimit) continue;
      EXPECT_EQ(outcome.pocket, -1) << "a rest point pots into one pocket at most";
      outcome.pocket = static_cast<int8_t>(pocket);
      if (pots.score < 0 || score < pots.score) {
        pots.score = score;
        pots.aims.clear();
      }
      if (score == pots.score) pots.aims.push_back({step, direction, f, b.RestX, b.RestY});
    }
  }
  return map;
}

std::vector<Ball> RandomBalls(uint32_t seed, int count, const TableLayout& layout) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(layout.InnerLeft, layout.InnerRight);
  std::uniform_real_distribution<float> y(layout.InnerTop, layout.InnerBottom);
  std::vector<Ball> balls;
  for (int i = 0; i < count; ++i) balls.push_back({x(random), y(random)});
  return balls;
}

std::vector<Position> EqualityPositions() {
  const TableLayout l800 = Layout800(21.8), l800d20 = Layout800(20), l1024 = Layout1024(27.9);
  // The stand-in scene of the end-to-end runs.
  const std::vector<Ball> scene = {
      {640, 58},  {519, 265}, {558, 194}, {756, 50},  {539, 142}, {663, 143}, {93, 309},
      {182, 316}, {387, 255}, {213, 211}, {343, 197}, {390, 56},  {210, 119}, {501, 322},
      {260, 84},  {216, 401}, {658, 111}, {693, 300}, {290, 338}, {310, 254}, {651, 384},
  };
  // A pack of fifteen reds and the colours on their spots, in the 1024 layout.
  std::vector<Ball> pack = {{250, 279}, {250, 200}, {250, 358}, {512, 279}, {780, 279}, {930, 279}};
  for (int row = 0; row < 5; ++row) {
    for (int k = 0; k <= row; ++k) {
      pack.push_back({810.0f + 24.2f * row, 279 + 28 * (k - row / 2.0f)});
    }
  }
  // Balls touching each other, a cushion, a pocket mouth; one overlapping the cue ball, two on
  // the same spot.
  const std::vector<Ball> awkward = {{410, 218}, {33, 32},   {766, 404}, {398, 32}, {200, 404},
                                     {766, 150}, {500, 300}, {500, 300}, {520, 300}, {540, 300}};
  std::vector<Position> positions = {
      {"stand-in scene at full power", l800, MakeTable({722, 288}, scene), 4000},
      {"stand-in scene at a third of the power", l800, MakeTable({722, 288}, scene), 1300},
      {"stand-in scene, soft shot", l800, MakeTable({722, 288}, scene), 350},
      {"pack in the large layout", l1024, MakeTable({180, 300}, pack), 4000},
      {"awkward balls", l800d20, MakeTable({400, 218}, awkward), 3000},
      {"random balls", l800d20, MakeTable({300, 150}, RandomBalls(7, 21, l800d20)), 2500},
      {"lively cushions, square shares", l800d20, MakeTable({600, 300}, RandomBalls(11, 9, l800d20)), 1800,
       1.0, 2.0},
      // A collision hands on more than its cosine's share of the travel.
      {"shares above the cosine", l800, MakeTable({722, 288}, scene), 4000, 0.7825, 0.6},
      {"no diameter", Layout800(0), MakeTable({722, 288}, scene), 4000},
      // Some balls on only: the others may be struck first, but their pots do not count.
      {"stand-in scene, every third ball on", l800, MakeTable({722, 288}, scene), 4000, 0.7825, 1.33, 0x049249},
      {"pack, no ball on", l1024, MakeTable({180, 300}, pack), 4000, 0.7825, 1.33, 0},
  };
  // Random tables of either layout at powers from soft to full, for the ways a first object
  // ball's chain and last step can end.
  for (uint32_t seed = 100; seed < 108; ++seed) {
    const TableLayout& layout = seed % 2 == 0 ? l1024 : l800;
    std::mt19937 random(seed);
    const int count = 1 + static_cast<int>(random() % 21);
    const float power = static_cast<float>(300 + random() % 3700);
    positions.push_back({"random table", layout,
                         MakeTable(RandomBalls(seed * 7, 1, layout)[0], RandomBalls(seed, count, layout)), power});
  }
  return positions;
}

TEST(PotMap, SweepEqualsThePlainLoopOverTheUnmodifiedPrediction) {
  const std::vector<Position> positions = EqualityPositions();
  // One helper for every position, as the worker keeps one from map to map.
  HelperThread helper;
  for (size_t i = 0; i < positions.size(); ++i) {
    const Position& p = positions[i];
    SCOPED_TRACE(::testing::Message() << "position " << i << ": " << p.name);
    int differingAims = 0;
    const PotMap plain = PlainMap(p, differingAims);
    EXPECT_EQ(differingAims, 0) << "aims whose shared prediction differs from the unmodified one";
    const PotSweepInput input{p.layout, p.table, p.power, p.reboundRate, p.anglePower, p.onBalls};
    for (int threads : {1, 2, 0}) {
      SCOPED_TRACE(threads == 0 ? "kept helper" : threads == 1 ? "one thread" : "two threads");
      const PotMap swept = threads == 0 ? SweepPots(input, helper) : SweepPots(input, threads);
      EXPECT_EQ(swept.turn, plain.turn);
      EXPECT_EQ(swept.steps, plain.steps);
      ASSERT_EQ(swept.outcomes.size(), plain.outcomes.size());
      for (size_t step = 0; step < plain.outcomes.size(); ++step) {
        const AimOutcome& a = swept.outcomes[step];
        const AimOutcome& b = plain.outcomes[step];
        ASSERT_EQ(a, b) << "step " << step << ": ball " << int{a.firstBall} << " vs " << int{b.firstBall}
                        << ", cushions " << int{a.cushions} << " vs " << int{b.cushions} << ", pocket "
                        << int{a.pocket} << " vs " << int{b.pocket};
      }
      for (int pocket = 0; pocket < kPocketCount; ++pocket) {
        SCOPED_TRACE(pocket);
        EXPECT_EQ(swept.pockets[pocket].score, plain.pockets[pocket].score);
        EXPECT_EQ(swept.pockets[pocket].aims, plain.pockets[pocket].aims);
      }
    }
  }
}

TEST(PotMap, SweepGoesOnceRoundInFineTurns) {
  for (const TableLayout& layout : {Layout800(21.8), Layout1024(27.9)}) {
    const double turn = MinimumFineTurn(layout);
    const int32_t steps = PotSweepSteps(layout);
    EXPECT_LT((steps - 1) * turn, kTwoPi);
    EXPECT_GE(steps * turn, kTwoPi);
  }
  EXPECT_EQ(PotSweepSteps(Layout800(21.8)), 13817);  // 2π over a third of the angle of one pixel
}

// Straight pots: the object ball 90 pixels out from a pocket's target, the cue ball another 120
// beyond it on the same line. The aim straight through both centres sends the object ball into
// the pocket, so the pocket's shown aim lies close to that line and pots that ball.
TEST(PotMap, StraightPotIntoEveryPocket) {
  const TableLayout layout = Layout800(21.8);
  struct Case {
    const char* name;
    Pocket pocket;
    double angle;  // from the pocket out onto the table, radians
  };
  const Case cases[] = {
      {"top-left along the diagonal", Pocket::TopLeft, 0.6},
      {"top-middle straight down", Pocket::TopMiddle, kHalfPi},
      {"top-middle at an angle", Pocket::TopMiddle, 1.2},
      {"top-right", Pocket::TopRight, kPi - 0.5},
      {"bottom-left", Pocket::BottomLeft, kTwoPi - 0.7},
      {"bottom-middle straight up", Pocket::BottomMiddle, kThreeHalfPi},
      {"bottom-middle at an angle", Pocket::BottomMiddle, kThreeHalfPi + 0.35},
      {"bottom-right", Pocket::BottomRight, kPi + 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The middle targets lie beyond the cushion line; start from the line itself.
    const PointF target = PocketTargetPoint(layout, c.pocket);
    const float ty = c.pocket == Pocket::TopMiddle      ? static_cast<float>(layout.InnerTop)
                     : c.pocket == Pocket::BottomMiddle ? static_cast<float>(layout.InnerBottom)
                                                        : target.y;
    const Ball object{static_cast<float>(target.x + 90 * std::cos(c.angle)),
                      static_cast<float>(ty + 90 * std::sin(c.angle))};
    const Ball cue{static_cast<float>(object.x + 120 * std::cos(c.angle)),
                   static_cast<float>(object.y + 120 * std::sin(c.angle))};
    const BallTable table = MakeTable(cue, {object});
    const PotMap map = SweepPots({layout, table, 4000, 0.7825, 1.33});
    const PocketPots& pots = map.pockets[static_cast<int>(c.pocket)];
    ASSERT_FALSE(pots.aims.empty());
    EXPECT_GE(pots.score, 0);
    EXPECT_LE(pots.score, kPotScoreLimit);
    const PotAim* shown = ShownPot(pots, map.steps);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->objectBall, 0);
    // The straight line back from the cue ball through the object ball: at most a few pixels
    // of cut over 120 pixels either way still pots, so the shown aim lies within ~0.05 rad.
    double off = shown->direction - (c.angle + kPi);
    WrapPositive(off);
    if (off > kPi) off -= kTwoPi;
    EXPECT_LT(std::fabs(off), 0.05);
    // The rest point scores what the map says.
    AimState aim;
    aim.PocketFlags[static_cast<int>(c.pocket)] = true;
    EXPECT_EQ(PocketScore(layout, aim, RoundPixel16(shown->restX), RoundPixel16(shown->restY)), pots.score);
  }
}

TEST(PotMap, PositionsWithoutAPot) {
  const TableLayout layout = Layout800(21.8);
  BallTable noCue = MakeTable({400, 218}, {{500, 218}});
  noCue.Cue.OnTable = false;
  struct Case {
    const char* name;
    BallTable table;
    float power;
  };
  const Case cases[] = {
      {"cue ball alone", MakeTable({400, 218}, {}), 4000},
      {"no cue ball found", noCue, 4000},
      {"no power", MakeTable({400, 218}, {{500, 218}}), 0},
      {"too soft to reach any pocket", MakeTable({300, 218}, {{360, 218}}), 150},
      // Whichever ball of the ring the cue ball strikes first, the others box it in and the
      // little travel it gets never takes it near a pocket.
      {"soft shot into a close ring of balls", MakeTable({400, 218}, {{430, 218}, {370, 218}, {400, 248}, {400, 188},
                                                                       {421, 239}, {379, 239}, {421, 197}, {379, 197}}),
       120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PotMap map = SweepPots({layout, c.table, c.power, 0.7825, 1.33});
    EXPECT_EQ(map.steps, PotSweepSteps(layout));
    for (const PocketPots& pots : map.pockets) {
      EXPECT_EQ(pots.score, -1);
      EXPECT_TRUE(pots.aims.empty());
      EXPECT_EQ(ShownPot(pots, map.steps), nullptr);
    }
  }
}

TEST(PotMap, ShownPotIsTheMiddleOfTheLongestRun) {
  struct Case {
    const char* name;
    std::vector<int32_t> steps;
    int32_t shown;
    int32_t sweep = 100;  // the sweep's size: its last step and step 0 are neighbours
  };
  const Case cases[] = {
      {"one aim", {40}, 40},
      {"one run, odd length", {10, 11, 12}, 11},
      {"one run, even length takes the earlier middle", {10, 11, 12, 13}, 11},
      {"longest run wins", {3, 4, 50, 51, 52, 53, 54, 90}, 52},
      {"first of equally long runs", {5, 6, 7, 20, 21, 22}, 6},
      {"a run through direction 0 goes on round", {0, 1, 2, 40, 41, 42, 43, 97, 98, 99}, 99},
      {"a run through direction 0, its middle before it", {0, 50, 51, 95, 96, 97, 98, 99}, 97},
      {"step 0 alone and the last step: one run of two", {0, 60, 99}, 99},
      {"the whole round", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PocketPots pots;
    pots.score = 3;
    for (int32_t s : c.steps) pots.aims.push_back({s, s * 0.001, 0, 0, 0});
    const PotAim* shown = ShownPot(pots, c.sweep);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->step, c.shown);
  }
}

// The stand-in scene of the end-to-end runs, where several pockets have pots at full power.
BallTable StandInTable() {
  return MakeTable({722, 288}, {{640, 58},  {519, 265}, {558, 194}, {756, 50},  {539, 142}, {663, 143}, {93, 309},
                                {182, 316}, {387, 255}, {213, 211}, {343, 197}, {390, 56},  {210, 119}, {501, 322},
                                {260, 84},  {216, 401}, {658, 111}, {693, 300}, {290, 338}, {310, 254}, {651, 384}});
}

// Each shown pot's path is its aim's prediction: the cue ball's segments run on from its centre
// without a gap to the ghost ball, which touches the object ball; the object ball's run from its
// centre to the rest point the map scored.
TEST(PotMap, ShownPotPathsRunFromTheCueBallIntoThePocket) {
  const TableLayout layout = Layout800(21.8);
  const BallTable table = StandInTable();
  const PotSweepInput input{layout, table, 4000, 0.7825, 1.33};
  const PotMap map = SweepPots(input, 2);
  const ShownPots shown = TraceShownPots(input, map);
  int pockets = 0;
  for (int p = 0; p < kPocketCount; ++p) {
    SCOPED_TRACE(p);
    const PotAim* aim = ShownPot(map.pockets[p], map.steps);
    ASSERT_EQ(shown[p].has_value(), aim != nullptr);
    if (!aim) continue;
    ++pockets;
    const PotPath& path = *shown[p];
    EXPECT_EQ(path.aim, *aim);
    ASSERT_FALSE(path.cuePath.empty());
    ASSERT_FALSE(path.objectPath.empty());
    EXPECT_EQ(path.cuePath.front().x1, table.Cue.X);
    EXPECT_EQ(path.cuePath.front().y1, table.Cue.Y);
    for (size_t i = 1; i < path.cuePath.size(); ++i) {
      EXPECT_EQ(path.cuePath[i].x1, path.cuePath[i - 1].x2);
      EXPECT_EQ(path.cuePath[i].y1, path.cuePath[i - 1].y2);
    }
    for (const DrawnSegment& s : path.cuePath) EXPECT_EQ(s.ball, kCueNumber);
    EXPECT_EQ(path.ghost, (PointF{path.cuePath.back().x2, path.cuePath.back().y2}));
    const BallRecord& ball = table.Balls[aim->objectBall];
    constexpr float kTouchTol = 0.01f;  // single-precision impact point
    EXPECT_NEAR(std::hypot(path.ghost.x - ball.X, path.ghost.y - ball.Y), layout.BallDiameter, kTouchTol);
    EXPECT_EQ(path.objectPath.front().x1, ball.X);
    EXPECT_EQ(path.objectPath.front().y1, ball.Y);
    for (const DrawnSegment& s : path.objectPath) {
      EXPECT_EQ(s.ball, aim->objectBall);
      EXPECT_EQ(s.colour, ball.Colour);
    }
    EXPECT_TRUE(Same(path.objectPath.back().x2, aim->restX));
    EXPECT_TRUE(Same(path.objectPath.back().y2, aim->restY));
    ASSERT_TRUE(path.cursor.has_value());
    EXPECT_TRUE(InAimArea(layout, path.cursor->x, path.cursor->y));
  }
  EXPECT_GE(pockets, 3) << "the scene has pots into several pockets";
}

// The first of AimPixels aims (as the live loop takes it) at least as near the direction asked
// for as the pixel at the far end of the ray within the aim area, all the way round and from
// anywhere on the table, and the rest follow ever farther off. Along the axes it is the
// farthest pixel of the aim area on the ray itself.
TEST(PotMap, AimPixelsComeNearestTheDirectionFirst) {
  const TableLayout layout = Layout800(21.8);
  struct Case {
    const char* name;
    float cueX, cueY;
    double direction;
    IntPoint want;
  };
  const Case exact[] = {
      {"right", 400, 218, 0, {786, 218}},
      {"down", 400, 218, kHalfPi, {400, 424}},
      {"left", 400, 218, kPi, {13, 218}},
      {"up", 400, 218, kThreeHalfPi, {400, 12}},
  };
  for (const Case& c : exact) {
    SCOPED_TRACE(c.name);
    const std::vector<IntPoint> pixels = AimPixels(layout, c.cueX, c.cueY, c.direction);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels.front(), c.want);
  }
  const auto error = [](IntPoint p, PointF cue, double direction) {
    double e = AngleOf(static_cast<float>(p.x) - cue.x, static_cast<float>(p.y) - cue.y) - direction;
    WrapSigned(e);
    return std::fabs(e);
  };
  const double turn = MinimumFineTurn(layout);
  const PointF cues[] = {{400, 218}, {722, 288}, {40.5f, 390.25f}, {760, 40}};
  for (const PointF& cue : cues) {
    SCOPED_TRACE(::testing::Message() << "cue " << cue.x << "," << cue.y);
    for (int32_t step = 0; step < PotSweepSteps(layout); step += 37) {
      SCOPED_TRACE(step);
      const double direction = step * turn;
      const std::vector<IntPoint> pixels = AimPixels(layout, cue.x, cue.y, direction);
      ASSERT_FALSE(pixels.empty());
      for (const size_t limit : {size_t{1}, size_t{64}}) {
        const std::vector<IntPoint> first(pixels.begin(), pixels.begin() + static_cast<long>(std::min(limit, pixels.size())));
        ASSERT_EQ(AimPixels(layout, cue.x, cue.y, direction, limit), first) << "the first " << limit;
      }
      for (size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_TRUE(InAimArea(layout, pixels[i].x, pixels[i].y));
        if (i > 0) {
          ASSERT_LE(error(pixels[i - 1], cue, direction), error(pixels[i], cue, direction));
        }
      }
      IntPoint far{};
      for (double t = 1200; t > 0; t -= 0.25) {
        far = {static_cast<int32_t>(std::lround(cue.x + t * std::cos(direction))),
               static_cast<int32_t>(std::lround(cue.y + t * std::sin(direction)))};
        if (InAimArea(layout, far.x, far.y)) break;
      }
      EXPECT_LE(error(pixels.front(), cue, direction), error(far, cue, direction));
    }
  }
  EXPECT_TRUE(AimPixels(layout, 400, 218, std::nan("")).empty());
  EXPECT_TRUE(AimPixels(layout, 5000, 218, 0).empty()) << "a cue ball beyond the aim area, aiming away";
}

// From the cursor of every shown pot, the live loop's prediction pots into that pocket.
TEST(PotMap, TheCursorOfEveryShownPotPots) {
  const TableLayout layout = Layout800(21.8);
  struct Case {
    const char* name;
    BallTable table;
  };
  const PointF target = PocketTargetPoint(layout, Pocket::BottomRight);
  const Case cases[] = {
      {"stand-in scene", StandInTable()},
      {"straight into the bottom-right pocket",
       MakeTable({target.x - 350, target.y - 210}, {{target.x - 150, target.y - 90}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PotSweepInput input{layout, c.table, 4000, 0.7825, 1.33};
    const ShownPots shown = TraceShownPots(input, SweepPots(input, 2));
    int pots = 0;
    for (int p = 0; p < kPocketCount; ++p) {
      SCOPED_TRACE(p);
      if (!shown[p]) continue;
      ++pots;
      ASSERT_TRUE(shown[p]->cursor.has_value());
      const IntPoint cursor = *shown[p]->cursor;
      BallTable live = c.table;
      ShotState shot;
      NullHost line;
      ShotContext ctx{layout, 0.7825, 1.33, live, shot, line};
      live.Cue.Direction = AngleOf(static_cast<float>(cursor.x) - live.Cue.X, static_cast<float>(cursor.y) - live.Cue.Y);
      live.Cue.Power = 4000;
      SimulateShot(ctx);
      ASSERT_GE(shot.CueHits[0], 0);
      const BallRecord& ball = live.Balls[shot.CueHits[0]];
      AimState aim;
      aim.PocketFlags[p] = true;
      EXPECT_LE(PocketScore(layout, aim, RoundPixel16(ball.RestX), RoundPixel16(ball.RestY)), kPotScoreLimit);
    }
    EXPECT_GE(pots, 1);
  }
}

TEST(PotMap, DrawsEachShownPotCuePathGhostRingThenObjectPath) {
  const TableLayout layout = Layout800(21.8);
  ShownPots shown;
  PotPath kick;  // off a cushion to the ghost ball, then into the top-left pocket
  kick.ghost = {120.5f, 80.25f};
  kick.cuePath = {{kCueNumber, 300, 200, 250, 32, kWhite}, {kCueNumber, 250, 32, 120.5f, 80.25f, kWhite}};
  kick.objectPath = {{3, 110, 70, 110, 70, 0x0000FF}, {3, 110, 70, 33, 32, 0x0000FF}};
  kick.margin.firstGhost = {119.5f, 81};
  kick.margin.lastGhost = {121.5f, 79.5f};
  shown[static_cast<int>(Pocket::TopLeft)] = kick;
  PotPath straight;
  straight.ghost = {700, 380};
  straight.cuePath = {{kCueNumber, 600, 300, 700, 380, kWhite}};
  straight.objectPath = {{5, 716, 393, 766, 404, 0x00FF00}};
  straight.margin.firstGhost = straight.margin.lastGhost = {700, 380};
  shown[static_cast<int>(Pocket::BottomRight)] = straight;
  testing::RecordingPrimitives draw;
  DrawPotMap(layout, shown, draw, draw, draw);
  const std::vector<std::string> want = {
      "thin 300,200-250,32 ffffff",  "thin 250,32-120.5,80.25 ffffff", "circle 120,80 r10 pen1 ffffff",
      "line 110,70-33,32 ff",        "thin 600,300-700,380 ffffff",    "circle 700,380 r10 pen1 ffffff",
      "line 716,393-766,404 ff00",
      // The margin bars last, from the first aim's ghost ball to the last's: a one-aim run is a dot.
      "line 119.5,81-121.5,79.5 ffff00", "circle 120,81 r1 pen3 ffff00", "circle 122,80 r1 pen3 ffff00",
      "line 700,380-700,380 ffff00", "circle 700,380 r1 pen3 ffff00", "circle 700,380 r1 pen3 ffff00",
  };
  EXPECT_EQ(draw.calls, want);
}

TEST(PotMap, RunAroundTheShownAim) {
  const AimOutcome a{2, 0, 1}, b{2, 0, 3};
  struct Case {
    const char* name;
    std::vector<AimOutcome> outcomes;
    int32_t shown;
    int32_t first, last, before, after;
  };
  const Case cases[] = {
      {"alone", {b, a, b, b}, 1, 1, 1, 0, 0},
      {"on both sides", {b, a, a, a, a, b}, 2, 1, 4, 1, 2},
      {"through step 0", {a, a, b, b, a, a}, 0, 4, 1, 2, 1},
      {"all the way round keeps its ends", {a, a, a, a}, 1, 3, 1, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AimRun run = RunAround(c.outcomes, c.shown, [&](const AimOutcome& o) { return o == a; });
    EXPECT_EQ(run.first, c.first);
    EXPECT_EQ(run.last, c.last);
    EXPECT_EQ(run.before, c.before);
    EXPECT_EQ(run.after, c.after);
    EXPECT_EQ(run.Steps(), c.before + c.after + 1);
  }
  // A hundred aims of the 800 layout's sweep: 100 × 4.5475e-4 rad.
  EXPECT_NEAR(RunDegrees(100, MinimumFineTurn(Layout800(21.8))), 2.6055, 1e-4);
}

// The margin of every shown pot is exactly the run of aims round it that pot its ball into its
// pocket, as the prediction itself says aim by aim: every aim of the run does, the aims just
// beyond either end do not. Its ends' ghost balls touch the object ball.
TEST(PotMap, MarginIsTheRunOfAimsThatPotTheSameBallIntoTheSamePocket) {
  const TableLayout layout = Layout800(21.8);
  const BallTable table = StandInTable();
  const PotSweepInput input{layout, table, 4000, 0.7825, 1.33};
  const PotMap map = SweepPots(input, 2);
  const ShownPots shown = TraceShownPots(input, map);
  const auto pots = [&](int32_t step, int16_t ball, int pocket) {
    BallTable live = table;
    ShotState shot;
    NullHost line;
    ShotContext ctx{layout, 0.7825, 1.33, live, shot, line};
    live.Cue.Direction = ((step % map.steps + map.steps) % map.steps) * map.turn;
    live.Cue.Power = 4000;
    SimulateShot(ctx);
    if (shot.CueHits[0] != ball) return false;
    AimState aim;
    aim.PocketFlags[pocket] = true;
    const BallRecord& b = live.Balls[ball];
    return PocketScore(layout, aim, RoundPixel16(b.RestX), RoundPixel16(b.RestY)) <= kPotScoreLimit;
  };
  int checked = 0;
  for (int p = 0; p < kPocketCount; ++p) {
    if (!shown[p]) continue;
    SCOPED_TRACE(p);
    ++checked;
    const PotPath& path = *shown[p];
    const AimRun& m = path.margin;
    EXPECT_EQ((m.first + m.before) % map.steps, path.aim.step);
    EXPECT_EQ((path.aim.step + m.after) % map.steps, m.last);
    for (int32_t k = -m.before; k <= m.after; ++k) ASSERT_TRUE(pots(path.aim.step + k, path.aim.objectBall, p)) << k;
    EXPECT_FALSE(pots(m.first - 1, path.aim.objectBall, p));
    EXPECT_FALSE(pots(m.last + 1, path.aim.objectBall, p));
    const BallRecord& ball = table.Balls[path.aim.objectBall];
    constexpr float kTouchTol = 0.01f;  // single-precision impact point
    for (const PointF& g : {m.firstGhost, m.lastGhost}) {
      EXPECT_NEAR(std::hypot(g.x - ball.X, g.y - ball.Y), layout.BallDiameter, kTouchTol);
    }
    float travel = 0;
    for (const DrawnSegment& s : path.objectPath) travel += Distance(s.x1, s.y1, s.x2, s.y2);
    EXPECT_FLOAT_EQ(path.travel, travel);
  }
  EXPECT_GE(checked, 3);
}

// The nearer the object ball lies to the pocket, the more the aim may turn and still pot it.
TEST(PotMap, AStraightPotNearThePocketIsWiderThanOneFarFromIt) {
  const TableLayout layout = Layout800(21.8);
  const PointF target = PocketTargetPoint(layout, Pocket::BottomRight);
  const double angle = kPi + 0.6;  // from the pocket out onto the table
  const auto width = [&](float out) {
    const Ball object{static_cast<float>(target.x + out * std::cos(angle)),
                      static_cast<float>(target.y + out * std::sin(angle))};
    const Ball cue{static_cast<float>(object.x + 120 * std::cos(angle)),
                   static_cast<float>(object.y + 120 * std::sin(angle))};
    const BallTable table = MakeTable(cue, {object});
    const PotSweepInput input{layout, table, 4000, 0.7825, 1.33};
    const ShownPots shown = TraceShownPots(input, SweepPots(input));
    const std::optional<PotPath>& pot = shown[static_cast<int>(Pocket::BottomRight)];
    return pot ? pot->margin.Steps() : 0;
  };
  const int32_t near = width(60), far = width(300);
  EXPECT_GT(far, 0);
  EXPECT_GT(near, far * 3 / 2) << near << " aims pot from 60 pixels, " << far << " from 300";
}

}  // namespace
}  // namespace core
