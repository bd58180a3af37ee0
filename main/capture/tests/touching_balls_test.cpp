// Balls that touch others: the rack at the break-off, pairs, threes, balls against a cushion. The
// ring test alone misses a ball with neighbours on three sides; the scan's second pass must find
// each at its centre with its colour, on our table and on tables and balls drawn another way, and
// invent nothing where no ball is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "artwork/ball_shape.h"
#include "artwork/picture_pen.h"
#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/ball_markers.h"
#include "core/geometry.h"
#include "core/pocket_aiming.h"
#include "core/shot_simulation.h"
#include "main/capture/ball_recognition.h"
#include "main/capture/tests/variant_table.h"

namespace vantelo::capture {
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
  core::Image table;
  core::Image capture;
};

Drawn Draw(bool large, const Look& look, const std::vector<SceneBall>& balls) {
  Drawn d{large ? core::Layout1024(27.9) : core::Layout800(21.8), {}, {}};
  d.table = look.cloth < 0 ? artwork::DrawTable(d.layout) : scenes::ShadedTable(d.layout, look.cloth);
  d.capture = d.table;
  for (const SceneBall& b : balls) {
    if (look.ours) {
      artwork::DrawBall(d.capture, d.table, d.layout, b.x, b.y, b.style);
    } else {
      scenes::DrawOtherBall(d.capture, d.layout, b.x, b.y, artwork::NominalColour(b.style));
    }
  }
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

enum class Kind { Cue, Black, Coloured };
Kind KindOf(BallStyle s) { return s == BallStyle::Cue ? Kind::Cue : s == BallStyle::Black ? Kind::Black : Kind::Coloured; }
Kind KindOf(int32_t colour) { return colour == core::kWhite ? Kind::Cue : colour == 0 ? Kind::Black : Kind::Coloured; }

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

// Every ball of the scene found once, within a pixel of its centre pixel and of its kind, and
// nothing else found.
void ExpectExactly(const std::vector<SceneBall>& scene, const std::vector<Found>& found) {
  std::vector<int> claimed(found.size(), 0);
  std::string missed, wrongKind, extra;
  for (const SceneBall& b : scene) {
    int matches = 0;
    for (size_t i = 0; i < found.size(); ++i) {
      if (std::abs(found[i].x - b.x) > 1 || std::abs(found[i].y - b.y) > 1) continue;
      ++matches;
      ++claimed[i];
      if (KindOf(found[i].colour) != KindOf(b.style)) {
        wrongKind += " " + std::string(artwork::BallStyleName(b.style)) + "@" + std::to_string(b.x) + "," +
                     std::to_string(b.y) + "=" + std::to_string(found[i].colour);
      }
    }
    if (matches != 1) {
      missed += " " + std::string(artwork::BallStyleName(b.style)) + "@" + std::to_string(b.x) + "," +
                std::to_string(b.y) + (matches > 1 ? "(twice)" : "");
    }
  }
  for (size_t i = 0; i < found.size(); ++i) {
    if (claimed[i] == 0) {
      extra += " " + std::to_string(found[i].x) + "," + std::to_string(found[i].y) + "/pass" +
               std::to_string(static_cast<int>(found[i].pass));
    }
  }
  EXPECT_EQ(missed, "") << "balls not found once";
  EXPECT_EQ(wrongKind, "") << "balls of the wrong kind";
  EXPECT_EQ(extra, "") << "found where no ball is";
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
    {"the rack alone", [](const core::TableLayout& t) { return WithoutReds(artwork::BreakOffScene(t), {}); }},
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
        const std::vector<SceneBall> scene = c.balls(layout);
        const Drawn d = Draw(large, look, scene);
        core::BallTable table;
        const ScanPasses passes = ScanTable(ScanInput{d.capture, d.table, d.layout}, table);
        ExpectExactly(scene, FoundBalls(table, passes));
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
  const double d = artwork::DrawnDiameter(t.IsLargeLayout) - squeeze;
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
          const Drawn d = Draw(large, look, scene);
          core::BallTable table;
          const ScanPasses passes = ScanTable(ScanInput{d.capture, d.table, d.layout}, table);
          ExpectExactly(scene, FoundBalls(table, passes));
        }
      }
    }
  }
}

// Where the ring test finds every ball, the scan's result is the ring test's, bit for bit.
TEST(TouchingBalls, BallsApartAreFoundByTheRingTestAlone) {
  std::mt19937 random(11);
  for (const bool large : {false, true}) {
    for (const Look& look : kLooks) {
      for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(testing::Message() << (large ? "1024, " : "800, ") << look.name << ", round " << round);
        const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
        const std::vector<SceneBall> scene = scenes::SpreadBalls(random, layout, 22);
        const Drawn d = Draw(large, look, scene);
        core::BallTable ringOnly, scanned;
        RingTestScan(ScanInput{d.capture, d.table, d.layout}, ringOnly);
        const ScanPasses passes = ScanTable(ScanInput{d.capture, d.table, d.layout}, scanned);
        ExpectExactly(scene, FoundBalls(scanned, passes));
        ASSERT_EQ(scanned.HighestIndex, ringOnly.HighestIndex);
        EXPECT_EQ(scanned.Cue, ringOnly.Cue);
        for (size_t i = 0; i < core::kObjectBallSlots; ++i) EXPECT_EQ(scanned.Balls[i], ringOnly.Balls[i]) << i;
        EXPECT_EQ(passes.cue, ScanPass::RingTest);
        for (int i = 0; i <= scanned.HighestIndex; ++i) EXPECT_EQ(passes.balls[static_cast<size_t>(i)], ScanPass::RingTest);
      }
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
    struct NoKeys : core::KeyStateReader {
      int16_t AsyncKeyState(int32_t) override { return 0; }
    } keys;
    core::PocketContext pockets{layout, core::kDefaultPocketKeys, aim, table, shot, keys, pen};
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
}  // namespace vantelo::capture
