// Balls that touch others: the rack at the break-off, pairs, threes, balls against a cushion. The
// ring test alone misses a ball with neighbours on three sides; the scan's second pass must find
// each at its centre with its colour, on our table and on tables and balls drawn another way, and
// invent nothing where no ball is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "artwork/picture_pen.h"
#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/ball_geometry.h"
#include "core/ball_markers.h"
#include "core/geometry.h"
#include "core/host.h"
#include "core/pocket_aiming.h"
#include "core/shot_simulation.h"
#include "recognition/ball_recognition.h"
#include "recognition/tests/variant_table.h"
#include "settings/program_settings.h"

namespace recognition {
namespace {

using artwork::BallStyle;
using artwork::SceneBall;

// How the table and the balls of a capture are drawn: by our artwork, or as another game might
// (other cloth, shading and noise; balls of another light with blended edges).
struct Look {
  const char* name;
  int cloth;    // -1: our table; else ShadedTable's turn
  bool ours;    // balls by artwork::DrawBall, else DrawOtherBall
};
const Look kLooks[] = {{"our table", -1, true}, {"blue cloth, other balls", 1, false}, {"red cloth, other balls", 2, false}};

struct Drawn {
  core::TableLayout layout;
  Look look;
  core::Image table;
  core::Image capture;
};

void DrawBallOn(core::Image& picture, const Drawn& d, const SceneBall& b) {
  scenes::DrawSceneBall(picture, d.table, d.layout, b, d.look.ours);
}

Drawn Draw(bool large, const Look& look, const std::vector<SceneBall>& balls) {
  Drawn d{large ? core::Layout1024(27.9) : core::Layout800(21.8), look, {}, {}};
  d.table = look.cloth < 0 ? artwork::DrawTable(d.layout) : scenes::ShadedTable(d.layout, look.cloth);
  d.capture = d.table;
  for (const SceneBall& b : balls) DrawBallOn(d.capture, d, b);
  return d;
}

// A ball touching `from` in direction `degrees` (0 = right, 90 = down): the nearest centre pixel in
// that direction whose ball shares no pixel with it.
SceneBall Touching(const core::TableLayout& layout, const SceneBall& from, double degrees, BallStyle style) {
  const double a = degrees * 3.14159265358979 / 180;
  for (double d = 18;; d += 0.25) {
    const SceneBall b{from.x + static_cast<int32_t>(std::lround(d * std::cos(a))),
                      from.y + static_cast<int32_t>(std::lround(d * std::sin(a))), style};
    if (!artwork::BallsOverlap(layout, from, b)) return b;
  }
}

struct Found {
  int32_t x, y, colour;
  ScanPass pass;
};

std::vector<Found> FoundBalls(const core::BallTable& table, const ScanPasses& passes) {
  std::vector<Found> out;
  if (table.Cue.OnTable) out.push_back({static_cast<int32_t>(table.Cue.X), static_cast<int32_t>(table.Cue.Y), core::kWhite, passes.cue});
  for (int i = 0; i <= table.HighestIndex; ++i) {
    const core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    out.push_back({static_cast<int32_t>(b.X), static_cast<int32_t>(b.Y), b.Colour, passes.balls[static_cast<size_t>(i)]});
  }
  return out;
}

// What a scan got wrong against its scene: each a list of balls, empty when right.
struct Mismatch {
  std::string missed, wrongColour, extra;
  bool None() const { return missed.empty() && wrongColour.empty() && extra.empty(); }
};

bool IsWhite(int32_t colour) { return colour == core::kWhite; }
bool IsBlack(int32_t colour) { return colour == 0; }

// Every ball of the scene found once, within a pixel of its centre pixel, and nothing else found.
// Each with the colour that the census gives for it drawn alone on the empty table, read where it
// was found; where a neighbour or a mark reaches into its census, only its class (white, black or
// coloured). A found colour of -1 is not checked.
Mismatch Compare(const Drawn& d, const std::vector<SceneBall>& scene, const std::vector<Found>& found) {
  Mismatch m;
  std::vector<int> claimed(found.size(), 0);
  core::Image alone = d.table;
  for (const SceneBall& b : scene) {
    const std::string name = std::string(artwork::BallStyleName(b.style)) + "@" + std::to_string(b.x) + "," + std::to_string(b.y);
    DrawBallOn(alone, d, b);
    int matches = 0;
    for (size_t i = 0; i < found.size(); ++i) {
      if (std::abs(found[i].x - b.x) > 1 || std::abs(found[i].y - b.y) > 1) continue;
      ++matches;
      ++claimed[i];
      const int32_t fx = found[i].x, fy = found[i].y, colour = found[i].colour;
      const int32_t want = BallColour(CensusAt(alone, fx, fy));
      bool own = true;
      for (int32_t y = fy - 7; y <= fy + 7; ++y) {
        for (int32_t x = fx - 7; x <= fx + 7; ++x) own = own && (!alone.Contains(x, y) || alone.At(x, y) == d.capture.At(x, y));
      }
      const bool right = own ? colour == want : IsWhite(colour) == IsWhite(want) && IsBlack(colour) == IsBlack(want);
      if (colour >= 0 && !right) {
        m.wrongColour += " " + name + "=" + std::to_string(found[i].colour) + "/" + std::to_string(want);
      }
    }
    if (matches != 1) m.missed += " " + name + (matches > 1 ? "(twice)" : "");
    for (int32_t y = std::max(b.y - 20, 0); y <= std::min(b.y + 20, alone.height - 1); ++y) {
      for (int32_t x = std::max(b.x - 20, 0); x <= std::min(b.x + 20, alone.width - 1); ++x) alone.At(x, y) = d.table.At(x, y);
    }
  }
  for (size_t i = 0; i < found.size(); ++i) {
    if (claimed[i] == 0) {
      // Piece by piece: GCC 12 warns, wrongly, of an overlapping copy in " " + std::string at -O3.
      m.extra += ' ';
      m.extra += std::to_string(found[i].x) + "," + std::to_string(found[i].y) + "/pass" +
                 std::to_string(static_cast<int>(found[i].pass));
    }
  }
  return m;
}

void ExpectExactly(const Drawn& d, const std::vector<SceneBall>& scene, const std::vector<Found>& found) {
  const Mismatch m = Compare(d, scene, found);
  EXPECT_EQ(m.missed, "") << "balls not found once";
  EXPECT_EQ(m.wrongColour, "") << "balls of another colour (found/alone)";
  EXPECT_EQ(m.extra, "") << "found where no ball is";
}

// The balls of the ring test keep the order that RingTestScan gives them, less those taken back,
// and the second pass's follow them; each entry's Number is its index.
void ExpectRingTestBallsFirst(const ScanInput& in, const core::BallTable& table, const ScanPasses& passes) {
  core::BallTable ringOnly;
  RingTestScan(in, ringOnly);
  if (passes.cue == ScanPass::RingTest) {
    EXPECT_EQ(table.Cue, ringOnly.Cue);
  }
  EXPECT_NE(passes.cue, ScanPass::DiscFit) << "the first two passes explain these frames";
  int next = 0;  // the first entry of the ring test's that a ring-test ball of the scan may be
  bool afterSecond = false;
  for (int i = 0; i <= table.HighestIndex; ++i) {
    const core::BallRecord& b = table.Balls[static_cast<size_t>(i)];
    EXPECT_EQ(b.Number, i);
    const ScanPass pass = passes.balls[static_cast<size_t>(i)];
    if (pass == ScanPass::Unexplained) {
      afterSecond = true;
      continue;
    }
    ASSERT_EQ(pass, ScanPass::RingTest) << i;
    EXPECT_FALSE(afterSecond) << "ring-test ball " << i << " after a second-pass ball";
    while (next <= ringOnly.HighestIndex && !(ringOnly.Balls[static_cast<size_t>(next)].X == b.X && ringOnly.Balls[static_cast<size_t>(next)].Y == b.Y)) ++next;
    ASSERT_LE(next, ringOnly.HighestIndex) << "ring-test ball " << i << " is none of the ring test's, or out of their order";
    EXPECT_EQ(b.Colour, ringOnly.Balls[static_cast<size_t>(next)].Colour) << i;
    ++next;
  }
  for (size_t i = static_cast<size_t>(table.HighestIndex + 1); i < core::kObjectBallSlots; ++i) EXPECT_EQ(passes.balls[i], ScanPass::None) << i;
}

// Draws the scene in the look, scans it, and expects every ball found exactly, the ring test's first.
void ExpectSceneFound(bool large, const Look& look, const std::vector<SceneBall>& scene) {
  const Drawn d = Draw(large, look, scene);
  const ScanInput in{d.capture, d.table, d.layout};
  core::BallTable table;
  const ScanPasses passes = ScanTable(in, table);
  ExpectExactly(d, scene, FoundBalls(table, passes));
  ExpectRingTestBallsFirst(in, table, passes);
}

// Each ball found lies within a pixel of a ball of the scene, and no ball of the scene is found
// twice: a drawing may hide a ball, but it must not add one.
void ExpectNothingInvented(const std::vector<SceneBall>& scene, const std::vector<Found>& found) {
  std::vector<int> claims(scene.size(), 0);
  for (const Found& f : found) {
    int near = 0;
    for (size_t i = 0; i < scene.size(); ++i) {
      if (std::abs(f.x - scene[i].x) > 1 || std::abs(f.y - scene[i].y) > 1) continue;
      ++near;
      ++claims[i];
    }
    EXPECT_EQ(near, 1) << "found at " << f.x << "," << f.y << " in pass " << static_cast<int>(f.pass);
  }
  for (size_t i = 0; i < scene.size(); ++i) {
    EXPECT_LE(claims[i], 1) << artwork::BallStyleName(scene[i].style) << "@" << scene[i].x << "," << scene[i].y << " found twice";
  }
}

struct SceneCase {
  const char* name;
  std::function<std::vector<SceneBall>(const core::TableLayout&)> balls;
};

std::vector<SceneBall> WithoutReds(std::vector<SceneBall> balls, std::initializer_list<size_t> gone) {
  // Reds follow the cue ball and the six colours; erase from the back so the indices hold.
  std::vector<size_t> order(gone);
  std::sort(order.rbegin(), order.rend());
  for (const size_t red : order) balls.erase(balls.begin() + static_cast<std::ptrdiff_t>(7 + red));
  return balls;
}

const SceneCase kScenes[] = {
    {"break-off: the full rack and every colour on its spot", [](const core::TableLayout& t) { return artwork::BreakOffScene(t); }},
    {"the rack with four reds knocked out of it",
     [](const core::TableLayout& t) {
       std::vector<SceneBall> balls = WithoutReds(artwork::BreakOffScene(t), {0, 2, 9, 14});
       // The four reds elsewhere, one of them against the top cushion.
       balls.push_back({t.InnerLeft + 300, t.InnerTop, BallStyle::Red});
       balls.push_back({t.InnerLeft + 420, t.InnerTop + 150, BallStyle::Red});
       balls.push_back({t.InnerLeft + 250, t.InnerBottom - 60, BallStyle::Red});
       balls.push_back({t.InnerRight - 40, t.InnerBottom, BallStyle::Red});
       return balls;
     }},
    {"the rack alone",
     [](const core::TableLayout& t) {
       const std::vector<SceneBall> breakOff = artwork::BreakOffScene(t);
       return std::vector<SceneBall>(breakOff.begin() + 7, breakOff.end());  // after the cue ball and the colours
     }},
    {"pairs at several angles",
     [](const core::TableLayout& t) {
       std::vector<SceneBall> balls;
       const BallStyle styles[] = {BallStyle::Red, BallStyle::Blue, BallStyle::Black, BallStyle::Yellow, BallStyle::Pink};
       int k = 0;
       for (const double angle : {0.0, 90.0, 45.0, 120.0, 200.0, 333.0}) {
         const SceneBall a{t.InnerLeft + 60 + 110 * k, t.InnerTop + 80 + 25 * (k % 3), styles[k % 5]};
         balls.push_back(a);
         balls.push_back(Touching(t, a, angle, styles[(k + 2) % 5]));
         ++k;
       }
       balls.push_back({t.InnerLeft + 90, t.InnerBottom - 60, BallStyle::Cue});
       balls.push_back(Touching(t, balls.back(), 30, BallStyle::Red));
       return balls;
     }},
    {"three in a row, an L and a bent three",
     [](const core::TableLayout& t) {
       std::vector<SceneBall> balls;
       const SceneBall a{t.InnerLeft + 100, t.InnerTop + 100, BallStyle::Red};
       balls.push_back(a);
       balls.push_back(Touching(t, a, 0, BallStyle::Green));
       balls.push_back(Touching(t, balls.back(), 0, BallStyle::Red));
       const SceneBall c{t.InnerLeft + 350, t.InnerTop + 120, BallStyle::Brown};  // the corner of the L
       balls.push_back(c);
       balls.push_back(Touching(t, c, 0, BallStyle::Red));
       balls.push_back(Touching(t, c, 90, BallStyle::Pink));
       const SceneBall e{t.InnerLeft + 550, t.InnerTop + 200, BallStyle::Cue};
       balls.push_back(e);
       balls.push_back(Touching(t, e, 150, BallStyle::Red));
       balls.push_back(Touching(t, e, 30, BallStyle::Black));
       return balls;
     }},
    {"lone brown balls with an edge pixel the colour of the red cloth beneath",
     [](const core::TableLayout& t) {
       // Places where the red cloth's grain meets the shaded edge of another game's brown ball at
       // one inner point, so that neither the ring test nor the second pass's first rounds take it.
       if (t.IsLargeLayout) return std::vector<SceneBall>{{t.InnerLeft + 27, t.InnerTop + 22, BallStyle::Brown}};
       return std::vector<SceneBall>{{t.InnerLeft + 146, t.InnerTop + 305, BallStyle::Brown},
                                     {t.InnerLeft + 636, t.InnerTop + 132, BallStyle::Brown}};
     }},
    {"a ball against each cushion, and touching pairs against cushions",
     [](const core::TableLayout& t) {
       std::vector<SceneBall> balls{{t.InnerLeft + 200, t.InnerTop, BallStyle::Red},
                                    {t.InnerRight, t.InnerTop + 150, BallStyle::Blue},
                                    {t.InnerLeft + 400, t.InnerBottom, BallStyle::Black},
                                    {t.InnerLeft, t.InnerTop + 200, BallStyle::Cue}};
       const SceneBall top{t.InnerLeft + 500, t.InnerTop, BallStyle::Red};
       balls.push_back(top);
       balls.push_back(Touching(t, top, 0, BallStyle::Red));
       const SceneBall bottom{t.InnerLeft + 100, t.InnerBottom, BallStyle::Yellow};
       balls.push_back(bottom);
       balls.push_back(Touching(t, bottom, -90, BallStyle::Red));  // one on the cushion, one above it
       const SceneBall side{t.InnerRight, t.InnerBottom - 80, BallStyle::Pink};
       balls.push_back(side);
       balls.push_back(Touching(t, side, 90, BallStyle::Green));
       balls.push_back(Touching(t, side, 180, BallStyle::Red));
       return balls;
     }},
};

TEST(TouchingBalls, EveryBallFoundAtItsCentreWithItsColour) {
  for (const bool large : {false, true}) {
    for (const Look& look : kLooks) {
      for (const SceneCase& c : kScenes) {
        SCOPED_TRACE(testing::Message() << (large ? "1024" : "800") << ", " << look.name << ": " << c.name);
        const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
        ExpectSceneFound(large, look, c.balls(layout));
      }
    }
  }
}

// Chains of touching balls grown from random seeds, each drawn where the pixels put it: a game
// rounds the centres of touching balls each to its own pixel, so that neighbours may share a pixel
// or two (`squeeze` pixels closer than drawn diameter).
std::vector<SceneBall> RandomClusters(std::mt19937& random, const core::TableLayout& t, double squeeze) {
  const auto pick = [&random](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  const double d = core::BallGeometryOf(t).drawnDiameter - squeeze;
  std::vector<SceneBall> balls;
  for (int attempt = 0; attempt < 5000 && balls.size() < 22; ++attempt) {
    SceneBall b{pick(t.InnerLeft, t.InnerRight), pick(t.InnerTop, t.InnerBottom), BallStyle::Red};
    if (!balls.empty() && pick(0, 3) != 0) {
      const SceneBall& o = balls[static_cast<size_t>(pick(0, static_cast<int32_t>(balls.size()) - 1))];
      const double a = pick(0, 359) * 3.14159265358979 / 180;
      b.x = o.x + static_cast<int32_t>(std::lround(d * std::cos(a)));
      b.y = o.y + static_cast<int32_t>(std::lround(d * std::sin(a)));
      if (b.x < t.InnerLeft || b.x > t.InnerRight || b.y < t.InnerTop || b.y > t.InnerBottom) continue;
    }
    bool clear = true;
    for (const SceneBall& o : balls) clear = clear && std::hypot(o.x - b.x, o.y - b.y) >= d - 0.5;
    if (!clear) continue;
    b.style = balls.empty() ? BallStyle::Cue : static_cast<BallStyle>(pick(1, artwork::kBallStyleCount - 1));
    balls.push_back(b);
  }
  return balls;
}

TEST(TouchingBalls, RandomClustersOfTouchingBalls) {
  std::mt19937 random(7);
  for (const bool large : {false, true}) {
    for (const Look& look : kLooks) {
      for (const double squeeze : {0.0, 1.0}) {
        for (int round = 0; round < 6; ++round) {
          const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
          const std::vector<SceneBall> scene = RandomClusters(random, layout, squeeze);
          SCOPED_TRACE(testing::Message() << (large ? "1024, " : "800, ") << look.name << ", squeeze " << squeeze
                                          << ", round " << round);
          ExpectSceneFound(large, look, scene);
        }
      }
    }
  }
}

// Pairs and threes of balls, each ball 1 to 5 pixels from the last of its group (the least gap
// between two drawn balls is 1): close, but none touching another.
std::vector<SceneBall> CloseBalls(std::mt19937& random, const core::TableLayout& t) {
  const auto pick = [&random](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  const double d = core::BallGeometryOf(t).drawnDiameter;
  std::vector<SceneBall> balls;
  int32_t group = 0, size = 0;  // balls in the current group, and how many it gets
  for (int attempt = 0; attempt < 5000 && balls.size() < 22; ++attempt) {
    SceneBall b{pick(t.InnerLeft, t.InnerRight), pick(t.InnerTop, t.InnerBottom), BallStyle::Red};
    if (group == size) group = 0, size = pick(2, 3);
    if (group > 0) {
      const SceneBall& o = balls.back();
      const double a = pick(0, 359) * 3.14159265358979 / 180, apart = d + pick(1, 5);
      b.x = o.x + static_cast<int32_t>(std::lround(apart * std::cos(a)));
      b.y = o.y + static_cast<int32_t>(std::lround(apart * std::sin(a)));
      if (b.x < t.InnerLeft || b.x > t.InnerRight || b.y < t.InnerTop || b.y > t.InnerBottom) continue;
    }
    // Apart from every ball: two diameters from those of other groups.
    bool clear = true;
    for (size_t k = 0; k < balls.size(); ++k) {
      const bool mine = k + static_cast<size_t>(group) >= balls.size();
      clear = clear && std::hypot(balls[k].x - b.x, balls[k].y - b.y) >= (mine ? d + 1 : 2 * d);
    }
    if (!clear) continue;
    b.style = balls.empty() ? BallStyle::Cue : static_cast<BallStyle>(pick(1, artwork::kBallStyleCount - 1));
    balls.push_back(b);
    ++group;
  }
  return balls;
}

// Stray marks on the grid points beside each ball, R + 2 to R + 8 from its centre: one pixel a
// level off, a grey speck of 2 x 2 or a thin line of 11 pixels through the point, each pixel of them
// more than R + 1 from every ball's centre. Such a point differs from the empty table off every
// ball, so the second pass looks there; a mark on a ball's outer ring may hide it from the ring test.
void MarkGridPointsBesideBalls(std::mt19937& random, Drawn& d, const std::vector<SceneBall>& scene) {
  const core::TableLayout& t = d.layout;
  const int32_t step = static_cast<int32_t>(std::lround(t.BallRadius * 1.4));  // the scan's grid
  const auto mark = [&](int32_t x, int32_t y, uint32_t colour) {
    for (const SceneBall& b : scene) {
      if (std::hypot(x - b.x, y - b.y) <= t.BallRadius + 1) return;
    }
    d.capture.At(x, y) = colour;
  };
  for (const SceneBall& b : scene) {
    for (int32_t y = t.InnerTop; y <= t.InnerBottom + 10; y += step) {
      for (int32_t x = t.InnerLeft; x <= t.InnerRight + 10; x += step) {
        const double apart = std::hypot(x - b.x, y - b.y);
        if (apart < t.BallRadius + 2 || apart > t.BallRadius + 8 || d.capture.At(x, y) != d.table.At(x, y)) continue;
        switch (random() % 3) {
          case 0: mark(x, y, d.capture.At(x, y) ^ 0x010101); break;
          case 1:
            for (int32_t k = 0; k < 4; ++k) mark(x + k % 2, y + k / 2, 0x808080);
            break;
          default:
            for (int32_t k = -5; k <= 5; ++k) mark(x + k, y, 0xE0E0E0);
        }
      }
    }
  }
}

// Where the ring test finds every ball, the scan's result is the ring test's, bit for bit, though
// the second pass looks at grid points that differ beside the balls. Balls 1 to 5 pixels apart
// hide one another's grid points, and marks may cover outer points, so that the ring test misses
// some balls in some frames: there the second pass finds them, after the ring test's.
TEST(TouchingBalls, WhereTheRingTestFindsEveryBallTheScanIsTheRingTest) {
  struct Case {
    const char* name;
    std::function<std::vector<SceneBall>(std::mt19937&, const core::TableLayout&)> balls;
    bool strays;
    bool ringTestFindsAll;  // in every frame
  };
  const Case cases[] = {
      {"balls two diameters apart", [](std::mt19937& r, const core::TableLayout& t) { return scenes::SpreadBalls(r, t, 22); }, false, true},
      {"balls apart with stray marks beside them", [](std::mt19937& r, const core::TableLayout& t) { return scenes::SpreadBalls(r, t, 22); }, true, true},
      {"balls 1 to 5 pixels apart", [](std::mt19937& r, const core::TableLayout& t) { return CloseBalls(r, t); }, false, false},
      {"balls 1 to 5 pixels apart with stray marks beside them", [](std::mt19937& r, const core::TableLayout& t) { return CloseBalls(r, t); }, true, false},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    for (const bool large : {false, true}) {
      for (const Look& look : kLooks) {
        int ringTestFoundAll = 0;
        for (int round = 0; round < 8; ++round) {
          SCOPED_TRACE(testing::Message() << c.name << ", " << (large ? "1024, " : "800, ") << look.name << ", round " << round);
          const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
          const std::vector<SceneBall> scene = c.balls(random, layout);
          Drawn d = Draw(large, look, scene);
          if (c.strays) MarkGridPointsBesideBalls(random, d, scene);
          const ScanInput in{d.capture, d.table, d.layout};
          core::BallTable ringOnly, scanned;
          RingTestScan(in, ringOnly);
          const ScanPasses passes = ScanTable(in, scanned);
          ExpectExactly(d, scene, FoundBalls(scanned, passes));
          ExpectRingTestBallsFirst(in, scanned, passes);
          const bool all = Compare(d, scene, FoundBalls(ringOnly, ScanPasses{})).None();
          if (c.ringTestFindsAll) {
            EXPECT_TRUE(all) << "the ring test alone missed a ball";
          }
          if (!all) continue;
          ++ringTestFoundAll;
          ASSERT_EQ(scanned.HighestIndex, ringOnly.HighestIndex);
          EXPECT_EQ(scanned.Cue, ringOnly.Cue);
          for (size_t i = 0; i < core::kObjectBallSlots; ++i) EXPECT_EQ(scanned.Balls[i], ringOnly.Balls[i]) << i;
          EXPECT_EQ(passes.cue, ScanPass::RingTest);
          for (int i = 0; i <= scanned.HighestIndex; ++i) EXPECT_EQ(passes.balls[static_cast<size_t>(i)], ScanPass::RingTest);
        }
        // Else the case would test nothing of its claim.
        EXPECT_GT(ringTestFoundAll, 0) << c.name << ", " << (large ? "1024, " : "800, ") << look.name;
      }
    }
  }
}

// Past 21 object balls each new one overwrites entry 20, as RecordBallAt says, second-pass balls
// too: the break-off and three reds more, most of the rack found by the second pass.
TEST(TouchingBalls, ObjectBallsPast21OverwriteTheLastEntry) {
  for (const bool large : {false, true}) {
    for (const Look& look : kLooks) {
      SCOPED_TRACE(testing::Message() << (large ? "1024, " : "800, ") << look.name);
      const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
      std::vector<SceneBall> scene = artwork::BreakOffScene(layout);
      scene.insert(scene.end(), {{layout.InnerLeft + 150, layout.InnerTop + 40, BallStyle::Red},
                                 {layout.InnerLeft + 300, layout.InnerBottom - 40, BallStyle::Red},
                                 {layout.InnerLeft + 420, layout.InnerTop + 60, BallStyle::Red}});
      const Drawn d = Draw(large, look, scene);
      const ScanInput in{d.capture, d.table, d.layout};
      core::BallTable table;
      const ScanPasses passes = ScanTable(in, table);
      // Every ball is recorded once, in the order found.
      const std::vector<core::IntPoint> centres = FindBallCentres(in);
      std::vector<Found> recorded;
      for (const core::IntPoint& c : centres) recorded.push_back({c.x, c.y, -1, ScanPass::None});
      ExpectExactly(d, scene, recorded);
      ASSERT_TRUE(table.Cue.OnTable);
      std::vector<core::IntPoint> objectBalls = centres;
      const auto cue = std::find(objectBalls.begin(), objectBalls.end(),
                                 core::IntPoint{static_cast<int32_t>(table.Cue.X), static_cast<int32_t>(table.Cue.Y)});
      ASSERT_NE(cue, objectBalls.end());
      objectBalls.erase(cue);
      ASSERT_EQ(objectBalls.size(), 24u);
      ASSERT_EQ(table.HighestIndex, 20);
      const auto at = [](const core::BallRecord& b) { return core::IntPoint{static_cast<int32_t>(b.X), static_cast<int32_t>(b.Y)}; };
      for (size_t i = 0; i < 20; ++i) EXPECT_EQ(at(table.Balls[i]), objectBalls[i]) << i;
      EXPECT_EQ(at(table.Balls[20]), objectBalls.back());
      EXPECT_EQ(passes.balls[20], ScanPass::Unexplained);
      ExpectRingTestBallsFirst(in, table, passes);
    }
  }
}

// What Vantelo draws at a live tick: the markers, the predicted paths and a pocket marker.
void DrawAim(core::Image& capture, const core::TableLayout& layout, const std::vector<SceneBall>& scene,
             core::IntPoint cursor, std::optional<core::Pocket> pocket) {
  core::BallTable table;
  for (const SceneBall& b : scene) {
    core::BallRecord& r = b.style == BallStyle::Cue ? table.Cue : table.Balls[static_cast<size_t>(++table.HighestIndex)];
    r.X = static_cast<float>(b.x), r.Y = static_cast<float>(b.y), r.OnTable = true;
    r.Colour = static_cast<int32_t>(artwork::NominalColour(b.style));
  }
  artwork::PicturePen pen(capture);
  core::ShotState shot;
  table.Cue.Direction = core::AngleOf(static_cast<float>(cursor.x) - table.Cue.X, static_cast<float>(cursor.y) - table.Cue.Y);
  table.Cue.Power = 4000;
  core::ShotContext first{layout, 0.7825, 1.33, table, shot, pen};
  core::SimulateShot(first);
  core::DrawBallMarkers(layout, table, shot, pen);
  if (pocket) {
    core::AimState aim;
    aim.PocketFlags[static_cast<size_t>(*pocket)] = true;
    core::NullHost keys;
    core::PocketContext pockets{layout, settings::PocketKeys(settings::KeyCodes{}), aim, table, shot, keys, pen};
    core::DrawPocketMarker(pockets);
  }
}

// Nothing is invented: our own aim drawn over the balls, a stray line and a few stray pixels give no
// ball where none is.
TEST(TouchingBalls, InventsNoBallFromDrawingOrStrayPixels) {
  for (const bool large : {false, true}) {
    for (const Look& look : kLooks) {
      SCOPED_TRACE(testing::Message() << (large ? "1024, " : "800, ") << look.name);
      const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
      const std::vector<SceneBall> scene = artwork::BreakOffScene(layout);
      Drawn d = Draw(large, look, scene);
      DrawAim(d.capture, layout, scene, {layout.InnerRight - 40, layout.InnerTop + 60}, core::Pocket::TopRight);
      DrawAim(d.capture, layout, scene, {scene[0].x + 200, scene[0].y - 3}, core::Pocket::BottomLeft);
      artwork::PicturePen stray(d.capture);
      stray.Line(static_cast<float>(layout.InnerLeft), static_cast<float>(layout.InnerBottom - 30),
                 static_cast<float>(layout.InnerRight), static_cast<float>(layout.InnerTop + 40), 0x00FFFF);
      for (int k = 0; k < 40; ++k) d.capture.At(layout.InnerLeft + 17 * k, layout.InnerTop + 5 + (k * 37) % 300) ^= 0x010101;
      for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 5; ++x) d.capture.At(layout.InnerLeft + 300 + x, layout.InnerBottom - 20 + y) = 0x808080;
      }
      // The corner of another window reaching over the cloth.
      for (int32_t y = layout.InnerBottom - 60; y < layout.LayoutHeight; ++y) {
        for (int32_t x = layout.InnerLeft + 420; x < layout.InnerLeft + 520; ++x) d.capture.At(x, y) = 0xE0E0E0;
      }
      core::BallTable table;
      const ScanPasses passes = ScanTable(ScanInput{d.capture, d.table, d.layout}, table);
      ExpectNothingInvented(scene, FoundBalls(table, passes));
    }
  }
}

// White rings as the aim draws them and a little wider: the ghost ball touching a ball, the ring
// round a struck ball. A ring on the cloth can pass the ring test at its centre, and one touching a
// ball has its outer points on that ball; neither is a ball.
TEST(TouchingBalls, InventsNoBallFromRingsTouchingOrRoundBalls) {
  struct Case {
    const char* name;
    int16_t radiusPlus;  // the ring's radius, past the layout's BallRadius
    int16_t pen;
    bool touching;  // one ring touching each ball, its centre a ball's diameter from the ball's
    bool round;     // one ring round each ball
    bool paths;     // white path lines from the cue ball to each touching ring
  };
  const Case cases[] = {
      {"ghost-ball rings touching the balls", 0, 1, true, false, false},
      {"ghost-ball rings of pen 2 touching the balls", 0, 2, true, false, false},
      {"ghost-ball rings of pen 3 touching the balls", 0, 3, true, false, false},
      {"rings of radius R + 1 touching the balls", 1, 1, true, false, false},
      {"rings of radius R + 1 and pen 2 touching the balls", 1, 2, true, false, false},
      {"rings of radius R + 1 and pen 3 touching the balls", 1, 3, true, false, false},
      {"struck-ball rings round the balls", 1, 1, false, true, false},
      {"rings of pen 2 round the balls", 0, 2, false, true, false},
      {"rings of radius R + 1 and pen 3 round the balls", 1, 3, false, true, false},
      {"rings of pen 2 touching and round the balls, and the paths to them", 0, 2, true, true, true},
      {"rings of pen 3 touching and round the balls", 0, 3, true, true, false},
      {"rings of radius R + 1 and pen 3 touching and round the balls", 1, 3, true, true, false},
  };
  for (const bool large : {false, true}) {
    const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
    // Balls apart, two touching pairs and balls against two cushions.
    std::vector<SceneBall> scene{{layout.InnerLeft + 80, layout.InnerTop + 90, BallStyle::Cue},
                                 {layout.InnerLeft + 200, layout.InnerTop + 60, BallStyle::Red},
                                 {layout.InnerLeft + 330, layout.InnerTop + 150, BallStyle::Blue},
                                 {layout.InnerLeft + 560, layout.InnerTop, BallStyle::Black},
                                 {layout.InnerLeft + 150, layout.InnerBottom - 70, BallStyle::Yellow},
                                 {layout.InnerRight, layout.InnerTop + 200, BallStyle::Red}};
    const SceneBall pink{layout.InnerLeft + 450, layout.InnerTop + 90, BallStyle::Pink};
    const SceneBall green{layout.InnerLeft + 320, layout.InnerBottom - 90, BallStyle::Green};
    scene.insert(scene.end(), {pink, Touching(layout, pink, 0, BallStyle::Red), green, Touching(layout, green, 120, BallStyle::Brown)});
    for (const Look& look : kLooks) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (large ? "1024, " : "800, ") << look.name << ": " << c.name);
        Drawn d = Draw(large, look, scene);
        artwork::PicturePen pen(d.capture);
        const auto radius = static_cast<int16_t>(layout.BallRadius + c.radiusPlus);
        for (size_t i = 0; i < scene.size(); ++i) {
          const SceneBall& b = scene[i];
          if (c.round) pen.Circle(static_cast<int16_t>(b.x), static_cast<int16_t>(b.y), radius, c.pen, core::kWhite);
          if (!c.touching) continue;
          const double a = (20.0 + 47.0 * static_cast<double>(i)) * 3.14159265358979 / 180;
          const auto gx = static_cast<int16_t>(b.x + std::lround(layout.BallDiameter * std::cos(a)));
          const auto gy = static_cast<int16_t>(b.y + std::lround(layout.BallDiameter * std::sin(a)));
          pen.Circle(gx, gy, radius, c.pen, core::kWhite);
          if (c.paths && i > 0) {
            pen.Line(static_cast<float>(scene[0].x), static_cast<float>(scene[0].y), static_cast<float>(gx), static_cast<float>(gy), core::kWhite);
          }
        }
        core::BallTable table;
        const ScanPasses passes = ScanTable(ScanInput{d.capture, d.table, d.layout}, table);
        ExpectNothingInvented(scene, FoundBalls(table, passes));
      }
    }
  }
}

}  // namespace
}  // namespace recognition
