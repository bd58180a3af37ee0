// Learning the empty table: the per-pixel vote, what a pixel without a majority gets, and the
// whole path on a table the programs never draw: scenes on it, the learned picture, a scan.
#include "main/capture/table_learning.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "artwork/ball_shape.h"
#include "main/capture/ball_recognition.h"
#include "main/capture/tests/variant_table.h"

namespace vantelo::capture {
namespace {

using scenes::SceneOn;
using scenes::SpreadBalls;
using scenes::VariantTable;

// One pixel per case: the colours the captures show there, and what the learned table must hold.
TEST(LearnEmptyTable, VotesPerPixel) {
  constexpr uint32_t A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0, E = 0xD0E0F0;
  struct Case {
    const char* name;
    std::vector<uint32_t> shown;
    uint32_t want;
    bool majority;
  };
  const Case cases[] = {
      {"all agree", {A, A, A}, A, true},
      {"two of three", {B, A, A}, A, true},
      {"the majority is not the first colour", {B, A, B, A, B}, B, true},
      {"a late majority after a run of others", {C, D, A, A, A}, A, true},
      {"all differ: the first", {A, B, C}, A, false},
      {"half is no majority: the first of the tie", {B, A, A, B}, B, false},
      {"plurality without majority", {C, A, B, B, D, E}, B, false},
      {"plurality against an earlier tie", {A, C, B, C, B, C, D}, C, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto supply = [&](size_t i) { return core::Image(1, 1, c.shown[i]); };
    const LearnedTable learned = LearnEmptyTable(1, 1, c.shown.size(), supply);
    EXPECT_EQ(learned.table.At(0, 0), c.want);
    EXPECT_EQ(learned.noMajority[0], c.majority ? 0 : 1);
    EXPECT_EQ(learned.noMajorityCount, c.majority ? 0 : 1);
  }
}

TEST(LearnEmptyTable, NoCapturesLeaveEveryPixelOpen) {
  const LearnedTable learned = LearnEmptyTable(3, 2, 0, [](size_t) -> core::Image { throw std::logic_error("asked"); });
  EXPECT_EQ(learned.noMajorityCount, 6);
  EXPECT_EQ(learned.table.pixels, std::vector<uint32_t>(6, 0));
}

TEST(LearnEmptyTable, ACaptureThatChangesSizeBetweenPassesIsRefused) {
  int asked = 0;
  const auto supply = [&](size_t) { return ++asked <= 3 ? core::Image(4, 2, 7) : core::Image(2, 4, 7); };
  EXPECT_THROW(LearnEmptyTable(4, 2, 3, supply), std::runtime_error);
}

TEST(LearnEmptyTable, ReportMarksThePixelsWithoutMajority) {
  const std::vector<core::Image> shots = {core::Image(3, 1, 0x00FF00), core::Image(3, 1, 0x00FF00),
                                          core::Image(3, 1, 0x00FF00)};
  std::vector<core::Image> varied = shots;
  varied[1].At(2, 0) = 0x0000FF;
  varied[2].At(2, 0) = 0xFF0000;
  const LearnedTable learned = LearnEmptyTable(3, 1, 3, [&](size_t i) { return varied[i]; });
  const core::Image report = NoMajorityPicture(learned);
  ASSERT_EQ(learned.noMajorityCount, 1);
  EXPECT_EQ(report.At(2, 0), core::Rgb(255, 0, 255));
  EXPECT_EQ(report.At(0, 0), core::Rgb(28, 28, 28));  // the cloth, dimmed to grey
  EXPECT_EQ(report.At(1, 0), report.At(0, 0));
}

// Scenes with the balls in different places on a table of our own: the learned picture is the
// table's own wherever the captures agree, and a scan with it finds every ball of new scenes.
TEST(LearnEmptyTable, LearnsATableNeverDrawnBeforeFromFiveToEightScenes) {
  struct Case {
    const char* name;
    bool large;
    int captures;
    int balls;
  };
  const Case cases[] = {{"800, 5 scenes of 22 balls", false, 5, 22},
                        {"1024, 6 scenes of 22 balls", true, 6, 22},
                        {"800, 8 scenes of 12 balls", false, 8, 12}};
  std::mt19937 random(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::TableLayout layout = c.large ? core::Layout1024(artwork::DrawnDiameter(true))
                                             : core::Layout800(artwork::DrawnDiameter(false));
    const core::Image truth = VariantTable(layout);
    ASSERT_NE(truth.pixels, artwork::DrawTable(layout).pixels);
    std::vector<core::Image> captures;
    for (int i = 0; i < c.captures; ++i) captures.push_back(SceneOn(truth, layout, SpreadBalls(random, layout, c.balls)));

    const LearnedTable learned =
        LearnEmptyTable(layout.LayoutWidth, layout.LayoutHeight, captures.size(), [&](size_t i) { return captures[i]; });
    // Every pixel where most scenes show the bare table is learned exactly; the others are the
    // ones where balls covered half of the scenes or more.
    int64_t wrong = 0;
    int64_t unexplained = 0;
    for (size_t p = 0; p < truth.pixels.size(); ++p) {
      int bare = 0;
      for (const core::Image& shot : captures) bare += shot.pixels[p] == truth.pixels[p] ? 1 : 0;
      if (2 * bare > c.captures) {
        wrong += learned.noMajority[p] != 0 || learned.table.pixels[p] != truth.pixels[p] ? 1 : 0;
      } else {
        unexplained += learned.noMajority[p] == 0 && learned.table.pixels[p] == truth.pixels[p] ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels where most scenes show the table but the learned picture differs";
    EXPECT_EQ(unexplained, 0);
    int64_t open = 0;
    for (const uint8_t mark : learned.noMajority) open += mark;
    EXPECT_EQ(open, learned.noMajorityCount);

    for (int round = 0; round < 5; ++round) {
      const std::vector<artwork::SceneBall> scene = SpreadBalls(random, layout, 22);
      SCOPED_TRACE(testing::Message() << "new scene " << round);
      core::BallTable found;
      ScanTable(ScanInput{SceneOn(truth, layout, scene), learned.table, layout}, found);
      ASSERT_TRUE(found.Cue.OnTable);
      EXPECT_EQ(found.Cue.X, scene[0].x);
      EXPECT_EQ(found.Cue.Y, scene[0].y);
      EXPECT_EQ(found.HighestIndex + 1, static_cast<int>(scene.size()) - 1);
      for (size_t b = 1; b < scene.size(); ++b) {
        int matches = 0;
        for (int i = 0; i <= found.HighestIndex; ++i) {
          const core::BallRecord& r = found.Balls[static_cast<size_t>(i)];
          matches += r.X == scene[b].x && r.Y == scene[b].y ? 1 : 0;
        }
        EXPECT_EQ(matches, 1) << "ball at " << scene[b].x << "," << scene[b].y;
      }
    }
    // The control: the built-in table does not serve this one.
    core::BallTable withBuiltIn;
    ScanTable(ScanInput{captures[0], artwork::DrawTable(layout), layout}, withBuiltIn);
    EXPECT_FALSE(withBuiltIn.Cue.OnTable && withBuiltIn.HighestIndex + 2 == c.balls);
  }
}

}  // namespace
}  // namespace vantelo::capture
