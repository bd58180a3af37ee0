#include "recognition/ball_recognition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "artwork/ball_look.h"
#include "artwork/scene.h"
#include "core/ball_on.h"
#include "core/rounding.h"

namespace recognition {
namespace {

constexpr uint32_t kFelt = core::Rgb(0, 128, 0);
constexpr uint32_t kMark = core::Rgb(200, 30, 30);

struct Offset {
  int32_t dx, dy;
};
const core::PerLayout<std::array<Offset, 8>> kInner{
    {{{-9, -6}, {9, 6}, {6, -9}, {-6, 9}, {9, -6}, {-9, 6}, {-6, -9}, {6, 9}}},
    {{{-11, -8}, {12, 7}, {8, -12}, {-7, 11}, {12, -8}, {-11, 7}, {-7, -12}, {8, 11}}}};
const std::array<Offset, 8>& kInner800 = kInner.for800;
const std::array<Offset, 8> kOuter800{{{-8, -8}, {8, -8}, {8, 8}, {-8, 8}, {-11, 0}, {0, -11}, {11, 0}, {0, 11}}};

// A flat empty table and a capture of it on which single pixels can be marked.
struct Pictures {
  explicit Pictures(const core::TableLayout& t, int32_t w = -1, int32_t h = -1)
      : layout(t),
        reference(w < 0 ? t.LayoutWidth : w, h < 0 ? t.LayoutHeight : h, kFelt),
        capture(reference) {}
  void Mark(int32_t x, int32_t y) { capture.At(x, y) = kMark; }
  // The least a ball can be for the ring test: its centre and its inner ring differ.
  void MarkBall(int32_t x, int32_t y) {
    Mark(x, y);
    for (const Offset& o : kInner.Of(layout)) Mark(x + o.dx, y + o.dy);
  }
  ScanInput In() const { return ScanInput{capture, reference, layout}; }

  core::TableLayout layout;
  core::Image reference;
  core::Image capture;
};

TEST(ScanTable, CaptureEqualToTheEmptyTableFindsNothing) {
  for (const core::TableLayout& layout : {core::Layout800(22), core::Layout1024(28)}) {
    const core::Image table = artwork::RenderScene(layout, {});
    core::BallTable balls;
    ScanTable(ScanInput{table, table, layout}, balls);
    EXPECT_EQ(balls.HighestIndex, -1);
    EXPECT_FALSE(balls.Cue.OnTable);
  }
}

// The shot advisor tells the ball on from the colour recognition reports: every ball of the game,
// drawn on the table of either layout and scanned, is of its own class.
TEST(ScanTable, EveryBallOfTheGameIsSeenInAColourOfItsClass) {
  using artwork::BallStyle;
  const std::pair<BallStyle, core::BallClass> balls[] = {
      {BallStyle::Red, core::BallClass::Red},       {BallStyle::Yellow, core::BallClass::Yellow},
      {BallStyle::Green, core::BallClass::Green},   {BallStyle::Brown, core::BallClass::Brown},
      {BallStyle::Blue, core::BallClass::Blue},     {BallStyle::Pink, core::BallClass::Pink},
      {BallStyle::Black, core::BallClass::Black},
  };
  for (const core::TableLayout& layout : {core::Layout800(21.8), core::Layout1024(27.9)}) {
    SCOPED_TRACE(layout.LayoutWidth);
    std::vector<artwork::SceneBall> scene{{layout.InnerLeft + 60, layout.InnerTop + 60, BallStyle::Cue}};
    for (size_t i = 0; i < std::size(balls); ++i) {
      scene.push_back({layout.InnerLeft + 120 + 70 * static_cast<int32_t>(i), layout.InnerTop + 150, balls[i].first});
    }
    const core::Image table = artwork::RenderScene(layout, {});
    core::BallTable found;
    ScanTable(ScanInput{artwork::RenderScene(layout, scene), table, layout}, found);
    ASSERT_EQ(found.HighestIndex + 1, static_cast<int>(std::size(balls)));
    for (int k = 0; k <= found.HighestIndex; ++k) {
      const core::BallRecord& b = found.Balls[static_cast<size_t>(k)];
      const size_t i = static_cast<size_t>((core::RoundPixel16(b.X) - layout.InnerLeft - 120) / 70);
      ASSERT_LT(i, std::size(balls));
      EXPECT_EQ(core::ClassOfColour(b.Colour), balls[i].second) << artwork::BallStyleName(balls[i].first);
    }
  }
}

// Step 14 (r = 10) gives rows 32 ... 410 and columns 33 ... 775; step 18 (r = 13) rows 41 ... 527
// and columns 43 ... 979. A ball whose only differing grid point is (x, y) is found exactly when
// (x, y) is on the grid.
TEST(ScanTable, GridCoversItsRowsAndColumnsToTheLimits) {
  struct Case {
    const char* name;
    core::TableLayout layout;
    int32_t x, y;
    bool found;
  };
  const Case cases[] = {
      {"800 first grid point", core::Layout800(22), 33, 32, true},
      {"800 last row", core::Layout800(22), 173, 410, true},
      {"800 last column", core::Layout800(22), 775, 214, true},
      {"800 between columns", core::Layout800(22), 776, 214, false},
      {"800 between rows", core::Layout800(22), 173, 411, false},
      {"1024 last row and column", core::Layout1024(28), 979, 527, true},
      {"1024 first grid point", core::Layout1024(28), 43, 41, true},
      {"1024 between rows and columns", core::Layout1024(28), 980, 528, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pictures p(c.layout);
    p.MarkBall(c.x, c.y);
    core::BallTable balls;
    ScanTable(p.In(), balls);
    ASSERT_EQ(balls.HighestIndex, c.found ? 0 : -1);
    if (c.found) {
      EXPECT_EQ(balls.Balls[0].X, c.x);
      EXPECT_EQ(balls.Balls[0].Y, c.y);
    }
  }
}

TEST(TestBallRing, NeedsEveryInnerPointAndFourEqualOuterPoints) {
  struct Case {
    const char* name;
    int keepInnerEqual;  // index of an inner point left equal, -1 for none
    int outerMarked;     // the first n outer points are marked (differ)
    bool want;
  };
  const Case cases[] = {
      {"all outer points equal", -1, 0, true},
      {"four outer points equal", -1, 4, true},
      {"three outer points equal", -1, 5, false},
      {"first inner point equal", 0, 0, false},
      {"last inner point equal", 7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pictures p(core::Layout800(22));
    const int32_t x = 300, y = 200;
    for (int i = 0; i < 8; ++i) {
      if (i != c.keepInnerEqual) p.Mark(x + kInner800[static_cast<size_t>(i)].dx, y + kInner800[static_cast<size_t>(i)].dy);
    }
    for (int i = 0; i < c.outerMarked; ++i) p.Mark(x + kOuter800[static_cast<size_t>(i)].dx, y + kOuter800[static_cast<size_t>(i)].dy);
    EXPECT_EQ(TestBallRing(p.In(), x, y), c.want);
  }
}

// Samples beyond either picture count as differing: inner points out there pass, outer points
// out there do not count as equal.
TEST(TestBallRing, SamplesOutsideThePicturesDiffer) {
  Pictures p(core::Layout800(22), 40, 40);
  const int32_t x = 35, y = 20;  // +9 and +11 lie beyond x = 39
  for (const Offset& o : kInner800) {
    if (x + o.dx < 40) p.Mark(x + o.dx, y + o.dy);
  }
  EXPECT_TRUE(TestBallRing(p.In(), x, y));  // five outer points inside and equal
  p.Mark(x, y - 11);
  p.Mark(x, y + 11);
  EXPECT_FALSE(TestBallRing(p.In(), x, y));  // three left
  // A reference smaller than the capture limits the samples the same way.
  Pictures q(core::Layout800(22), 40, 40);
  q.capture = core::Image(60, 60, kFelt);
  for (const Offset& o : kInner800) q.Mark(x + o.dx, y + o.dy);
  EXPECT_TRUE(TestBallRing(q.In(), x, y));
  q.Mark(x - 8, y - 8);
  q.Mark(x - 8, y + 8);
  EXPECT_FALSE(TestBallRing(q.In(), x, y));
}

TEST(CensusAt, ClassifiesEachPixel) {
  struct Case {
    const char* name;
    uint32_t colour;
    int white, dark;
  };
  const Case cases[] = {
      {"white", core::Rgb(129, 129, 129), 225, 0},
      {"128 is not white", core::Rgb(128, 128, 128), 0, 0},
      {"white with spread 30", core::Rgb(150, 150, 135), 225, 0},
      {"spread 32 is coloured", core::Rgb(150, 150, 134), 0, 0},
      {"dark", core::Rgb(99, 99, 99), 0, 225},
      {"100 is not dark", core::Rgb(100, 99, 99), 0, 0},
      {"dark with spread 30", core::Rgb(0, 15, 15), 0, 225},
      {"dark spread 32 is coloured", core::Rgb(0, 16, 16), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::Image picture(15, 15, c.colour);
    const BallCensus census = CensusAt(picture, 7, 7);
    EXPECT_EQ(census.white, c.white);
    EXPECT_EQ(census.dark, c.dark);
    EXPECT_EQ(census.coloured, 225 - c.white - c.dark);
    EXPECT_EQ(census.sumR, census.coloured * static_cast<int32_t>(core::RedOf(c.colour)));
  }
  // Only the 15 x 15 window counts, and nothing beyond the picture.
  core::Image picture(40, 40, core::Rgb(255, 255, 255));
  for (int32_t y = 3; y <= 17; ++y) {
    for (int32_t x = 3; x <= 17; ++x) picture.At(x, y) = core::Rgb(10, 10, 10);
  }
  EXPECT_EQ(CensusAt(picture, 10, 10).dark, 225);
  EXPECT_EQ(CensusAt(picture, 0, 0).dark + CensusAt(picture, 0, 0).white, 64);
}

// Pixels of every class near each threshold, in pictures from 1 to 20 pixels wide so that the
// census rows are cut to every length from 1 to 15, at centres inside and beyond every edge; the
// fourth byte of a pixel is no colour.
TEST(CensusAt, CountsEveryPixelOfACutWindowByTheRule) {
  std::mt19937 random(15);
  const auto pixel = [&random]() {
    const auto near = [&random](int32_t at) { return static_cast<uint32_t>(std::clamp<int32_t>(at - 20 + static_cast<int32_t>(random() % 41), 0, 255)); };
    const int32_t base = std::array<int32_t, 4>{100, 128, 250, 40}[random() % 4];
    const uint32_t r = near(base), g = random() % 2 ? r : near(base), b = random() % 3 ? near(base) : static_cast<uint32_t>(random() % 256);
    return core::Rgb(r, g, b) | (random() % 2 ? 0xFF000000u : 0u);
  };
  for (int round = 0; round < 400; ++round) {
    const int32_t w = 1 + static_cast<int32_t>(random() % 20), h = 1 + static_cast<int32_t>(random() % 20);
    core::Image picture(w, h, 0);
    for (uint32_t& c : picture.pixels) c = pixel();
    const int32_t x = static_cast<int32_t>(random() % static_cast<uint32_t>(w + 16)) - 8;
    const int32_t y = static_cast<int32_t>(random() % static_cast<uint32_t>(h + 16)) - 8;
    SCOPED_TRACE(testing::Message() << w << " x " << h << " at " << x << "," << y);
    BallCensus want;
    for (int32_t yy = y - 7; yy <= y + 7; ++yy) {
      for (int32_t xx = x - 7; xx <= x + 7; ++xx) {
        if (!picture.Contains(xx, yy)) continue;
        const auto r = static_cast<int32_t>(core::RedOf(picture.At(xx, yy)));
        const auto g = static_cast<int32_t>(core::GreenOf(picture.At(xx, yy)));
        const auto b = static_cast<int32_t>(core::BlueOf(picture.At(xx, yy)));
        const int32_t spread = std::abs(r - g) + std::abs(r - b) + std::abs(g - b);
        if (r > 128 && g > 128 && b > 128 && spread < 32) {
          ++want.white;
        } else if (r < 100 && g < 100 && b < 100 && spread < 32) {
          ++want.dark;
        } else {
          ++want.coloured, want.sumR += r, want.sumG += g, want.sumB += b;
        }
      }
    }
    const BallCensus got = CensusAt(picture, x, y);
    EXPECT_EQ(got.white, want.white);
    EXPECT_EQ(got.dark, want.dark);
    EXPECT_EQ(got.coloured, want.coloured);
    EXPECT_EQ(got.sumR, want.sumR);
    EXPECT_EQ(got.sumG, want.sumG);
    EXPECT_EQ(got.sumB, want.sumB);
  }
}

TEST(BallColour, ThresholdsAndHalfToEvenAverages) {
  struct Case {
    const char* name;
    BallCensus census;
    int32_t want;
  };
  const Case cases[] = {
      {"100 white is the cue ball", {100, 0, 125, 125 * 200, 0, 0}, 0xFFFFFF},
      {"white wins over dark", {100, 125, 0, 0, 0, 0}, 0xFFFFFF},
      {"99 white is not enough", {99, 0, 126, 126 * 200, 0, 126 * 10}, 0x0A00C8},
      {"99 white and 100 dark is the black", {99, 100, 26, 26 * 200, 0, 0}, 0},
      {"67.5 rounds to 68", {99, 96, 30, 2025, 0, 30 * 200}, 0xC80044},
      {"66.5 rounds to 66", {99, 96, 30, 1995, 30 * 255, 0}, 0x00FF42},
      {"no coloured pixel gives black", {50, 50, 0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BallColour(c.census), c.want);
  }
}

TEST(RecordBallAt, FillsTheCueOrTheNextEntry) {
  core::Image picture(400, 100, core::Rgb(200, 20, 20));
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 300; x < 400; ++x) picture.At(x, y) = core::Rgb(240, 240, 240);
  }
  core::BallTable table;
  table.Balls[0].Direction = 1.25;
  table.Balls[0].Power = 7;
  table.Balls[0].Struck = true;
  RecordBallAt(picture, table, 350, 40);  // white
  RecordBallAt(picture, table, 20, 30);   // red
  RecordBallAt(picture, table, 360, 50);  // a later white replaces the cue ball
  EXPECT_TRUE(table.Cue.OnTable);
  EXPECT_EQ(table.Cue.Number, -1);
  EXPECT_EQ(table.Cue.Colour, 0xFFFFFF);
  EXPECT_EQ(table.Cue.X, 360);
  EXPECT_EQ(table.Cue.SegEndY, 50);
  ASSERT_EQ(table.HighestIndex, 0);
  const core::BallRecord& red = table.Balls[0];
  EXPECT_EQ(red.Number, 0);
  EXPECT_EQ(red.Colour, 0x1414C8);
  EXPECT_TRUE(red.OnTable);
  EXPECT_EQ(red.X, 20);
  EXPECT_EQ(red.Y, 30);
  EXPECT_EQ(red.SegStartX, 20);
  EXPECT_EQ(red.SegStartY, 30);
  EXPECT_EQ(red.SegEndX, 20);
  EXPECT_EQ(red.SegEndY, 30);
  // Fields that recognition does not own are left alone.
  EXPECT_EQ(red.Direction, 1.25);
  EXPECT_EQ(red.Power, 7);
  EXPECT_TRUE(red.Struck);
}

TEST(RecordBallAt, TwentySecondObjectBallOverwritesTheLastEntry) {
  const core::Image picture(300, 60, core::Rgb(20, 20, 200));
  core::BallTable table;
  for (int16_t i = 0; i < 23; ++i) RecordBallAt(picture, table, static_cast<int16_t>(10 + 10 * i), 20);
  EXPECT_EQ(table.HighestIndex, 20);
  EXPECT_EQ(table.Balls[19].X, 10 + 10 * 19);
  EXPECT_EQ(table.Balls[20].X, 10 + 10 * 22);
  EXPECT_EQ(table.Balls[20].Number, 20);
}

TEST(NearKnownBall, StrictlyWithinTheDiameterInSinglePrecision) {
  struct Case {
    const char* name;
    double diameter;
    float ballX, ballY;
    int32_t x, y;
    bool cueOnTable;
    bool want;
  };
  const Case cases[] = {
      {"exactly D away is tested", 22, 100, 100, 122, 100, false, false},
      {"D - 0.5 away is skipped", 22, 100.5f, 100, 122, 100, false, true},
      {"the cue ball counts when on the table", 22, 100, 100, 110, 110, true, true},
      // 4096^2 = 2^24; D^2 = 2^24 + 1 is larger in double but equal once rounded to single.
      {"both sides rounded to single", std::sqrt(16777217.0), 0, 0, 4096, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::BallTable table;
    if (c.cueOnTable) {
      table.Cue.OnTable = true;
      table.Cue.X = c.ballX, table.Cue.Y = c.ballY;
    } else {
      table.HighestIndex = 0;
      table.Balls[0].X = c.ballX, table.Balls[0].Y = c.ballY;
    }
    EXPECT_EQ(NearKnownBall(table, c.diameter, c.x, c.y), c.want);
  }
  core::BallTable table;
  table.Cue.X = 100, table.Cue.Y = 100;  // not on the table
  table.Balls[1].X = 100, table.Balls[1].Y = 100;
  table.HighestIndex = 0;  // entry 1 is not in use
  EXPECT_FALSE(NearKnownBall(table, 22, 101, 100));
}

// Balls found in one refinement window are numbered in the window's column-then-row order.
TEST(RingTestScan, NumbersBallsOfOneWindowColumnFirst) {
  Pictures p(core::Layout800(1));
  const int32_t gx = 313, gy = 172;  // a grid point
  p.Mark(gx, gy);
  p.MarkBall(gx + 3, gy - 4);
  p.MarkBall(gx - 2, gy + 5);
  core::BallTable balls;
  RingTestScan(p.In(), balls);
  ASSERT_EQ(balls.HighestIndex, 1);
  EXPECT_EQ(balls.Balls[0].X, gx - 2);
  EXPECT_EQ(balls.Balls[0].Y, gy + 5);
  EXPECT_EQ(balls.Balls[1].X, gx + 3);
  EXPECT_EQ(balls.Balls[1].Y, gy - 4);
}

// A word-for-word transcription of the ring test scan, without the shortcuts RingTestScan takes.
void PlainScan(const ScanInput& in, core::BallTable& table) {
  table.HighestIndex = -1;
  const int32_t r = in.layout.BallRadius;
  const int32_t s = core::RoundToInt32(r * 1.4).value();
  for (int32_t y = in.layout.InnerTop; y <= in.layout.InnerBottom + 10; y += s) {
    for (int32_t x = in.layout.InnerLeft; x <= in.layout.InnerRight + 10; x += s) {
      if (NearKnownBall(table, in.layout.BallDiameter, x, y)) continue;
      if (!ColorDiffers(in.capture.At(x, y), in.reference.At(x, y))) continue;
      for (int32_t xx = x - r; xx <= x + r; ++xx) {
        for (int32_t yy = y - r; yy <= y + r; ++yy) {
          if (NearKnownBall(table, in.layout.BallDiameter, xx, yy)) continue;
          if (TestBallRing(in, static_cast<int16_t>(xx), static_cast<int16_t>(yy))) {
            RecordBallAt(in.capture, table, static_cast<int16_t>(xx), static_cast<int16_t>(yy));
          }
        }
      }
    }
  }
}

void ExpectSameTable(const core::BallTable& a, const core::BallTable& b) {
  ASSERT_EQ(a.HighestIndex, b.HighestIndex);
  EXPECT_EQ(a.Cue.OnTable, b.Cue.OnTable);
  EXPECT_EQ(a.Cue.X, b.Cue.X);
  EXPECT_EQ(a.Cue.Y, b.Cue.Y);
  for (int i = 0; i <= a.HighestIndex; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.Balls[static_cast<size_t>(i)].X, b.Balls[static_cast<size_t>(i)].X);
    EXPECT_EQ(a.Balls[static_cast<size_t>(i)].Y, b.Balls[static_cast<size_t>(i)].Y);
    EXPECT_EQ(a.Balls[static_cast<size_t>(i)].Colour, b.Balls[static_cast<size_t>(i)].Colour);
  }
}

// The ring test scan skips work (the colour test first, a short list of nearby balls in the window); on
// crowded, overlapping tables with odd diameters it must still decide exactly as the plain
// procedure does, the overflow past 21 object balls included.
TEST(RingTestScan, DecidesAsThePlainProcedureDoes) {
  std::mt19937 random(20240611);
  const auto pick = [&random](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  for (const double diameter : {0.0, 1.0, 12.5, 22.0, 28.0, 45.0}) {
    for (const bool large : {false, true}) {
      SCOPED_TRACE(testing::Message() << "D " << diameter << (large ? " 1024" : " 800"));
      const core::TableLayout layout = large ? core::Layout1024(diameter) : core::Layout800(diameter);
      std::vector<artwork::SceneBall> scene;
      const int count = pick(15, 30);
      for (int i = 0; i < count; ++i) {
        scene.push_back({pick(layout.InnerLeft, layout.InnerRight), pick(layout.InnerTop, layout.InnerBottom),
                         static_cast<artwork::BallStyle>(pick(0, artwork::kBallStyleCount - 1))});
      }
      const core::Image table = artwork::RenderScene(layout, {});
      const core::Image capture = artwork::RenderScene(layout, scene);
      const ScanInput in{capture, table, layout};
      core::BallTable fast, plain;
      RingTestScan(in, fast);
      PlainScan(in, plain);
      ExpectSameTable(fast, plain);
    }
  }
}

// Balls with soft edges and shadows pass no ring test, so that every grid point they cover keeps
// its window, and windows side by side share their columns: those must read as the plain
// procedure does, against the cushions and the picture's right edge too.
TEST(RingTestScan, DecidesAsThePlainProcedureDoesOnSoftShadowedBalls) {
  std::mt19937 random(20270105);
  const auto pick = [&random](int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(random() % static_cast<uint32_t>(hi - lo + 1));
  };
  for (const char* look : {"soft", "shadow", "large"}) {
    for (const bool large : {false, true}) {
      SCOPED_TRACE(testing::Message() << look << (large ? " 1024" : " 800"));
      const core::TableLayout layout = large ? core::Layout1024(28.0) : core::Layout800(22.0);
      std::vector<artwork::SceneBall> scene;
      for (int i = 0; i < 25; ++i) {
        // A third of them against the right cushion, where the windows reach past the picture.
        const int32_t x = i % 3 == 0 ? layout.InnerRight - pick(0, 3) : pick(layout.InnerLeft, layout.InnerRight);
        scene.push_back({x, pick(layout.InnerTop, layout.InnerBottom), static_cast<artwork::BallStyle>(pick(0, artwork::kBallStyleCount - 1))});
      }
      const core::Image table = artwork::RenderScene(layout, {});
      core::Image capture = table;
      artwork::DrawLookBalls(capture, layout, scene, *artwork::BallLookFromName(look));
      const ScanInput in{capture, table, layout};
      core::BallTable fast, plain;
      RingTestScan(in, fast);
      PlainScan(in, plain);
      ExpectSameTable(fast, plain);
    }
  }
}

}  // namespace
}  // namespace recognition
