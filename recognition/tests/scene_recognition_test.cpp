// Recognition of the balls our scene renderer draws: the ring test pins each ball to its centre
// pixel, the census tells the cue ball, the black and the colours apart, and a scan finds every
// ball of a table.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/ball_geometry.h"
#include "recognition/ball_recognition.h"

namespace recognition {
namespace {

struct LayoutCase {
  const char* name;
  core::TableLayout layout;
};
const LayoutCase kLayouts[] = {{"800", core::Layout800(core::kBallGeometry.for800.drawnDiameter)},
                               {"1024", core::Layout1024(core::kBallGeometry.for1024.drawnDiameter)}};

// Puts the empty table back where a ball was drawn.
void Erase(core::Image& picture, const core::Image& table, int32_t x, int32_t y) {
  for (int32_t dy = -15; dy <= 15; ++dy) {
    for (int32_t dx = -15; dx <= 15; ++dx) {
      if (table.Contains(x + dx, y + dy)) picture.At(x + dx, y + dy) = table.At(x + dx, y + dy);
    }
  }
}

// Positions all over the inner rectangle, its edges and corners included.
std::vector<std::pair<int32_t, int32_t>> Positions(const core::TableLayout& t) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (int32_t y = t.InnerTop; y <= t.InnerBottom; y += 17) {
    for (int32_t x = t.InnerLeft; x <= t.InnerRight; x += 23) out.emplace_back(x, y);
    out.emplace_back(t.InnerRight, y);
  }
  for (int32_t x = t.InnerLeft; x <= t.InnerRight; x += 31) out.emplace_back(x, t.InnerBottom);
  out.emplace_back(t.InnerRight, t.InnerBottom);
  return out;
}

TEST(SceneRecognition, RingTestAcceptsEachBallAtItsCentreOnly) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const core::Image table = artwork::DrawTable(c.layout);
    core::Image picture = table;
    const ScanInput in{picture, table, c.layout};
    const int32_t reach = c.layout.BallRadius + 4;
    int style = 0;
    for (const auto& [x, y] : Positions(c.layout)) {
      SCOPED_TRACE(testing::Message() << "ball at " << x << "," << y);
      artwork::DrawBall(picture, table, c.layout, x, y, static_cast<artwork::BallStyle>(style++ % artwork::kBallStyleCount));
      for (int32_t yy = y - reach; yy <= y + reach; ++yy) {
        for (int32_t xx = x - reach; xx <= x + reach; ++xx) {
          ASSERT_EQ(TestBallRing(in, static_cast<int16_t>(xx), static_cast<int16_t>(yy)), xx == x && yy == y)
              << "at " << xx << "," << yy;
        }
      }
      Erase(picture, table, x, y);
    }
  }
}

TEST(SceneRecognition, CensusTellsCueBlackAndColoursApart) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.name);
    const core::Image table = artwork::DrawTable(c.layout);
    core::Image picture = table;
    for (int s = 0; s < artwork::kBallStyleCount; ++s) {
      const auto style = static_cast<artwork::BallStyle>(s);
      SCOPED_TRACE(artwork::BallStyleName(style));
      const std::pair<int32_t, int32_t> places[] = {{c.layout.InnerLeft, c.layout.InnerTop}, {300, 200},
                                                    {c.layout.InnerRight, 210}, {500, c.layout.InnerBottom}};
      for (const auto& [x, y] : places) {
        artwork::DrawBall(picture, table, c.layout, x, y, style);
        const BallCensus census = CensusAt(picture, x, y);
        if (style == artwork::BallStyle::Cue) {
          EXPECT_GE(census.white, 100);
        } else if (style == artwork::BallStyle::Black) {
          EXPECT_LT(census.white, 100);
          EXPECT_GE(census.dark, 100);
        } else {
          EXPECT_LT(census.white, 100);
          EXPECT_LT(census.dark, 100);
        }
        Erase(picture, table, x, y);
      }
    }
  }
}

enum class BallClass { Cue, Black, Coloured };

BallClass ClassOf(artwork::BallStyle style) {
  if (style == artwork::BallStyle::Cue) return BallClass::Cue;
  return style == artwork::BallStyle::Black ? BallClass::Black : BallClass::Coloured;
}

// Up to 22 balls (at most one white, at most 21 others), anywhere on the cloth, no two centres closer than
// `separation`; now and then a ball exactly that far from another or against a cushion.
std::vector<artwork::SceneBall> RandomTable(std::mt19937& random, const core::TableLayout& t, double separation) {
  const auto pick = [&random](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  const bool withCue = pick(0, 4) != 0;
  const int count = pick(1, withCue ? 22 : 21);  // the table holds 21 object balls
  const double d2 = separation * separation;
  std::vector<artwork::SceneBall> balls;
  for (int attempt = 0; static_cast<int>(balls.size()) < count && attempt < 10000; ++attempt) {
    artwork::SceneBall b{pick(t.InnerLeft, t.InnerRight), pick(t.InnerTop, t.InnerBottom), artwork::BallStyle::Red};
    if (!balls.empty() && pick(0, 3) == 0) {
      const artwork::SceneBall& other = balls[static_cast<size_t>(pick(0, static_cast<int32_t>(balls.size()) - 1))];
      const int32_t dx = pick(-static_cast<int32_t>(separation), static_cast<int32_t>(separation));
      const auto dy = static_cast<int32_t>(std::ceil(std::sqrt(d2 - dx * dx)));
      b.x = other.x + dx, b.y = other.y + (pick(0, 1) ? dy : -dy);
      if (b.x < t.InnerLeft || b.x > t.InnerRight || b.y < t.InnerTop || b.y > t.InnerBottom) continue;
    }
    bool clear = true;
    for (const artwork::SceneBall& o : balls) {
      clear = clear && double(b.x - o.x) * (b.x - o.x) + double(b.y - o.y) * (b.y - o.y) >= d2;
    }
    if (!clear) continue;
    const bool cue = withCue && balls.empty();
    b.style = cue ? artwork::BallStyle::Cue : static_cast<artwork::BallStyle>(pick(1, artwork::kBallStyleCount - 1));
    balls.push_back(b);
  }
  return balls;
}

// The scan skips every grid point within D of a ball it has found, so a ball is only sure to be
// found when one of its grid points lies D away from every other ball. With D the ball's own
// diameter that needs a gap: a grid point on a ball lies up to a ball radius from its centre, so
// centres D + R apart (33 and 43 pixels) always do. Touching balls (centres one ball diameter
// apart) are always found with a D below the diameter less the widest distance from a centre
// to its nearest grid point (22 - 9.9 and 28 - 12.8 pixels).
TEST(SceneRecognition, FindsEveryBallOfRandomTablesAtItsCentre) {
  struct Case {
    const char* name;
    bool large;
    double diameter;
    double separation;
  };
  const Case cases[] = {
      {"800, D as drawn, D + R apart", false, 22, 33},
      {"1024, D as drawn, D + R apart", true, 28, 43},
      {"800, small D, touching", false, 12, 22},
      {"1024, small D, touching", true, 15, 28},
  };
  std::mt19937 random(4);
  for (const Case& c : cases) {
    const core::TableLayout layout = c.large ? core::Layout1024(c.diameter) : core::Layout800(c.diameter);
    const core::Image table = artwork::DrawTable(layout);
    for (int round = 0; round < 30; ++round) {
      const std::vector<artwork::SceneBall> scene = RandomTable(random, layout, c.separation);
      SCOPED_TRACE(testing::Message() << c.name << ", table " << round << " with " << scene.size() << " balls");
      core::Image capture = table;
      for (const artwork::SceneBall& b : scene) artwork::DrawBall(capture, table, layout, b.x, b.y, b.style);
      core::BallTable found;
      ScanTable(ScanInput{capture, table, layout}, found);

      bool cueDrawn = false;
      int objects = 0;
      for (const artwork::SceneBall& b : scene) {
        if (ClassOf(b.style) == BallClass::Cue) {
          cueDrawn = true;
          EXPECT_EQ(found.Cue.X, b.x);
          EXPECT_EQ(found.Cue.Y, b.y);
          continue;
        }
        ++objects;
        int matches = 0;
        for (int i = 0; i <= found.HighestIndex; ++i) {
          const core::BallRecord& r = found.Balls[static_cast<size_t>(i)];
          if (r.X != b.x || r.Y != b.y) continue;
          ++matches;
          if (ClassOf(b.style) == BallClass::Black) {
            EXPECT_EQ(r.Colour, 0) << artwork::BallStyleName(b.style);
          } else {
            EXPECT_NE(r.Colour, 0) << artwork::BallStyleName(b.style);
            EXPECT_NE(r.Colour, 0xFFFFFF) << artwork::BallStyleName(b.style);
          }
        }
        EXPECT_EQ(matches, 1) << artwork::BallStyleName(b.style) << " at " << b.x << "," << b.y;
      }
      EXPECT_EQ(found.Cue.OnTable, cueDrawn);
      EXPECT_EQ(found.HighestIndex, objects - 1);
    }
  }
}

}  // namespace
}  // namespace recognition
