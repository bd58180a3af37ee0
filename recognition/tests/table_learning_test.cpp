// Learning the empty table: the per-pixel vote, and the whole learning on tables the programs never
// draw, from captures as a frame of snooker gives them: the rack first, the colours on their spots
// in most captures, the reds and the cue ball elsewhere later.
#include "recognition/table_learning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "artwork/ball_look.h"
#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/ball_geometry.h"
#include "recognition/ball_recognition.h"
#include "recognition/tests/look_scenes.h"
#include "recognition/tests/variant_table.h"

namespace recognition {
namespace {

using artwork::BallStyle;
using artwork::SceneBall;

// A capture as the learning is handed it.
std::shared_ptr<const core::Image> Held(core::Image picture) {
  return std::make_shared<const core::Image>(std::move(picture));
}

// One pixel per case: the colours the captures show there, and what the vote must give.
TEST(VotePerPixel, VotesPerPixel) {
  constexpr uint32_t A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0, E = 0xD0E0F0;
  struct Case {
    const char* name;
    std::vector<uint32_t> shown;
    uint32_t want;
    bool majority;
    uint16_t support;
  };
  const Case cases[] = {
      {"all agree", {A, A, A}, A, true, 3},
      {"two of three", {B, A, A}, A, true, 2},
      {"the majority is not the first colour", {B, A, B, A, B}, B, true, 3},
      {"a late majority after a run of others", {C, D, A, A, A}, A, true, 3},
      {"all differ: the first", {A, B, C}, A, false, 1},
      {"half is no majority: the first of the tie", {B, A, A, B}, B, false, 2},
      {"plurality without majority", {C, A, B, B, D, E}, B, false, 2},
      {"plurality against an earlier tie", {A, C, B, C, B, C, D}, C, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto supply = [&](size_t i) { return Held(core::Image(1, 1, c.shown[i])); };
    const PixelVote vote = VotePerPixel(1, 1, c.shown.size(), supply);
    EXPECT_EQ(vote.table.At(0, 0), c.want);
    EXPECT_EQ(vote.noMajority[0], c.majority ? 0 : 1);
    EXPECT_EQ(vote.noMajorityCount, c.majority ? 0 : 1);
    EXPECT_EQ(vote.support[0], c.support);
  }
}

TEST(VotePerPixel, NoCapturesLeaveEveryPixelOpen) {
  const PixelVote vote = VotePerPixel(3, 2, 0, [](size_t) -> std::shared_ptr<const core::Image> { throw std::logic_error("asked"); });
  EXPECT_EQ(vote.noMajorityCount, 6);
  EXPECT_EQ(vote.table.pixels, std::vector<uint32_t>(6, 0));
}

TEST(VotePerPixel, ACaptureThatChangesSizeBetweenPassesIsRefused) {
  int asked = 0;
  const auto supply = [&](size_t) { return Held(++asked <= 3 ? core::Image(4, 2, 7) : core::Image(2, 4, 7)); };
  EXPECT_THROW(VotePerPixel(4, 2, 3, supply), std::runtime_error);
}

// How the table and its balls are drawn: our balls, or balls of another light with blended edges.
struct Look {
  const char* name;
  bool large;
  int cloth;   // ShadedTable's turn
  bool ours;   // balls by artwork::DrawBall, else DrawOtherBall
};
const Look kLooks[] = {{"800, blue cloth, our balls", false, 1, true},
                       {"800, red cloth, other balls", false, 2, false},
                       {"1024, green cloth, other balls", true, 0, false},
                       {"1024, blue cloth, our balls", true, 1, true}};

core::TableLayout LayoutOf(const Look& look) {
  return look.large ? core::Layout1024(27.9) : core::Layout800(21.8);
}

core::Image Frame(const Look& look, const core::Image& table, const std::vector<SceneBall>& balls) {
  const core::TableLayout layout = LayoutOf(look);
  core::Image picture = table;
  for (const SceneBall& b : balls) scenes::DrawSceneBall(picture, table, layout, b, look.ours);
  return picture;
}

// Each colour leaves its spot in two of ten captures.
const std::vector<std::vector<int>> kEachLeavesTwice = {{2, 6}, {3, 7}, {4, 8}, {5, 9}, {2, 9}, {4, 7}};

struct Learned {
  core::Image truth;
  std::vector<core::Image> captures;
  LearnedTable learned;
  std::vector<int> asked;  // per capture, how often the learning asked for it
};

Learned LearnFrame(const Look& look, const std::vector<std::vector<int>>& leaves, uint32_t seed) {
  const core::TableLayout layout = LayoutOf(look);
  std::mt19937 random(seed);
  Learned l;
  l.truth = scenes::ShadedTable(layout, look.cloth);
  for (const std::vector<SceneBall>& balls : scenes::FrameOfPlay(random, layout, 10, leaves)) {
    l.captures.push_back(Frame(look, l.truth, balls));
  }
  l.asked.assign(l.captures.size(), 0);
  l.learned = LearnEmptyTable(layout, l.captures.size(), [&](size_t i) {
    ++l.asked[i];
    return Held(l.captures[i]);
  });
  return l;
}

// Every pixel where the cloth showed in two captures or more is the table's own and known.
void ExpectTheClothWhereItShowedTwice(const Learned& l) {
  int64_t wrong = 0, unknown = 0;
  for (size_t p = 0; p < l.truth.pixels.size(); ++p) {
    int bare = 0;
    for (const core::Image& shot : l.captures) bare += shot.pixels[p] == l.truth.pixels[p] ? 1 : 0;
    if (bare < 2) continue;
    wrong += l.learned.table.pixels[p] != l.truth.pixels[p] ? 1 : 0;
    unknown += l.learned.knowledge[p] == PixelKnowledge::Unknown ? 1 : 0;
  }
  EXPECT_EQ(wrong, 0) << "pixels where the cloth showed twice or more but the learned table differs";
  EXPECT_EQ(unknown, 0) << "pixels where the cloth showed twice or more but called unknown";
}

// Where the learned table is not the true one, it says so: no pixel is wrong and called known.
void ExpectEveryWrongPixelUnknown(const Learned& l) {
  int64_t wronglyKnown = 0;
  for (size_t p = 0; p < l.truth.pixels.size(); ++p) {
    wronglyKnown += l.learned.table.pixels[p] != l.truth.pixels[p] && l.learned.knowledge[p] != PixelKnowledge::Unknown ? 1 : 0;
  }
  EXPECT_EQ(wronglyKnown, 0) << "pixels that differ from the true table but are not called unknown";
}

// New frames with the colours on their spots: recognition against the learned table finds exactly
// what it finds against the true table.
void ExpectScansAsTheTrueTable(const Look& look, const Learned& l, uint32_t seed) {
  const core::TableLayout layout = LayoutOf(look);
  std::mt19937 random(seed);
  const std::vector<std::vector<int>> stay(6);
  const std::vector<std::vector<SceneBall>> frames = scenes::FrameOfPlay(random, layout, 6, stay);
  for (size_t f = 1; f < frames.size(); ++f) {
    SCOPED_TRACE(testing::Message() << "new frame " << f);
    const core::Image shot = Frame(look, l.truth, frames[f]);
    core::BallTable withTruth, withLearned;
    ScanTable(ScanInput{shot, l.truth, layout}, withTruth);
    ScanTable(ScanInput{shot, l.learned.table, layout}, withLearned);
    EXPECT_EQ(withLearned.Cue, withTruth.Cue);
    ASSERT_EQ(withLearned.HighestIndex, withTruth.HighestIndex);
    for (int i = 0; i <= withTruth.HighestIndex; ++i) EXPECT_EQ(withLearned.Balls[static_cast<size_t>(i)], withTruth.Balls[static_cast<size_t>(i)]);
    EXPECT_EQ(withTruth.HighestIndex + 2, static_cast<int>(frames[f].size())) << "the true table finds every ball";
  }
}

TEST(LearnEmptyTable, LearnsTheClothUnderColoursOnTheirSpotsAndUnderTheRack) {
  for (const Look& look : kLooks) {
    SCOPED_TRACE(look.name);
    const Learned l = LearnFrame(look, kEachLeavesTwice, 20);
    ExpectTheClothWhereItShowedTwice(l);
    ExpectEveryWrongPixelUnknown(l);
    EXPECT_TRUE(l.learned.unknown.empty()) << l.learned.unknown.size() << " unknown areas, the first at "
                                           << (l.learned.unknown.empty() ? 0 : l.learned.unknown[0].x) << ","
                                           << (l.learned.unknown.empty() ? 0 : l.learned.unknown[0].y);
    EXPECT_GT(l.learned.ballLeftCount, 6 * 300) << "the six spots were learned from the captures the colours left";
    ExpectScansAsTheTrueTable(look, l, 21);
    // Read in passes, none held longer than its pass: three or four times each.
    EXPECT_GE(*std::min_element(l.asked.begin(), l.asked.end()), 3);
    EXPECT_LE(*std::max_element(l.asked.begin(), l.asked.end()), 4);
  }
}

// The rack in most captures: seven of ten show it, the last three the reds elsewhere.
TEST(LearnEmptyTable, LearnsTheClothUnderARackInMostCaptures) {
  for (const Look& look : {kLooks[0], kLooks[2]}) {
    SCOPED_TRACE(look.name);
    const core::TableLayout layout = LayoutOf(look);
    std::mt19937 random(5);
    Learned l;
    l.truth = scenes::ShadedTable(layout, look.cloth);
    for (int i = 0; i < 10; ++i) {
      std::vector<SceneBall> balls = artwork::BreakOffScene(layout);
      if (i >= 7) balls.resize(7);  // the reds gone from the rack ...
      if (i >= 7) {
        balls[0] = scenes::Elsewhere(random, layout, balls, BallStyle::Cue);
        for (int red = 0; red < 6; ++red) balls.push_back(scenes::Elsewhere(random, layout, balls, BallStyle::Red));
      }
      l.captures.push_back(Frame(look, l.truth, balls));
    }
    l.learned = LearnEmptyTable(layout, l.captures.size(), [&](size_t i) { return Held(l.captures[i]); });
    ExpectTheClothWhereItShowedTwice(l);
  }
}

// The reds heaped where the rack stood, touching as they may, in the captures after a rack that
// stood in most of them: recognition against the vote finds holes side by side there, sharing
// their rims. What is learned where a ball had left is a colour that two captures showed at that
// pixel, never one capture counted twice.
TEST(LearnEmptyTable, WhatABallLeftIsLearnedFromTwoCapturesAtLeast) {
  for (const Look& look : {kLooks[0], kLooks[3]}) {
    SCOPED_TRACE(look.name);
    const core::TableLayout layout = LayoutOf(look);
    std::mt19937 random(0);
    Learned l;
    l.truth = scenes::ShadedTable(layout, look.cloth);
    const SceneBall pink = artwork::OnSpot(layout, BallStyle::Pink);
    for (int i = 0; i < 10; ++i) {
      std::vector<SceneBall> balls = artwork::BreakOffScene(layout);
      if (i >= 7) {
        balls.resize(7);  // the cue ball and the colours
        balls[0] = scenes::Elsewhere(random, layout, balls, BallStyle::Cue);
        for (int tries = 0; tries < 200 && balls.size() < 14; ++tries) {
          const SceneBall red{pink.x - 20 + static_cast<int32_t>(random() % 120), pink.y - 60 + static_cast<int32_t>(random() % 120),
                              BallStyle::Red};
          bool free = red.x <= layout.InnerRight && red.y >= layout.InnerTop && red.y <= layout.InnerBottom;
          for (const SceneBall& b : balls) free = free && !artwork::BallsOverlap(layout, b, red);
          if (free) balls.push_back(red);
        }
      }
      l.captures.push_back(Frame(look, l.truth, balls));
    }
    l.learned = LearnEmptyTable(layout, l.captures.size(), [&](size_t i) { return Held(l.captures[i]); });
    ASSERT_GT(l.learned.ballLeftCount, 0);
    int64_t fromOne = 0;
    for (size_t p = 0; p < l.truth.pixels.size(); ++p) {
      if (l.learned.knowledge[p] != PixelKnowledge::BallLeft) continue;
      int shown = 0;
      for (const core::Image& shot : l.captures) shown += shot.pixels[p] == l.learned.table.pixels[p] ? 1 : 0;
      fromOne += shown < 2 ? 1 : 0;
    }
    EXPECT_EQ(fromOne, 0) << "pixels learned where a ball had left from a colour fewer than two captures show";
  }
}

// A cloth with a coarse grain (up to 16 levels a channel), where half the pairs across a disc's
// edge stand out by chance here and there: no ball is seen in it.
TEST(LearnEmptyTable, SeesNoBallInTheGrainOfACoarseCloth) {
  for (const Look& look : {kLooks[1], kLooks[3]}) {
    SCOPED_TRACE(look.name);
    const core::TableLayout layout = LayoutOf(look);
    std::mt19937 random(60);
    Learned l;
    l.truth = scenes::ShadedTable(layout, look.cloth, 16);
    for (const std::vector<SceneBall>& balls : scenes::FrameOfPlay(random, layout, 10, kEachLeavesTwice)) {
      l.captures.push_back(Frame(look, l.truth, balls));
    }
    l.learned = LearnEmptyTable(layout, l.captures.size(), [&](size_t i) { return Held(l.captures[i]); });
    ExpectTheClothWhereItShowedTwice(l);
    EXPECT_TRUE(l.learned.unknown.empty()) << l.learned.unknown.size() << " unknown areas";
  }
}

// The black never leaves its spot: the learned picture keeps it, and says so with one unknown area
// there, of a ball's size and the black's colour.
TEST(LearnEmptyTable, AColourThatNeverLeavesItsSpotIsAnUnknownArea) {
  std::vector<std::vector<int>> leaves = kEachLeavesTwice;
  leaves[5].clear();  // the black
  for (const Look& look : {kLooks[0], kLooks[2]}) {
    SCOPED_TRACE(look.name);
    const core::TableLayout layout = LayoutOf(look);
    const Learned l = LearnFrame(look, leaves, 30);
    ExpectTheClothWhereItShowedTwice(l);
    ASSERT_EQ(l.learned.unknown.size(), 1u);
    const UnknownArea& area = l.learned.unknown[0];
    const SceneBall black = artwork::OnSpot(layout, BallStyle::Black);
    EXPECT_NEAR(area.x, black.x, 2);
    EXPECT_NEAR(area.y, black.y, 2);
    const core::BallShape& shape = core::BallShapeOf(layout);
    const int32_t across = shape.maxDx - shape.minDx + 1;
    EXPECT_GE(area.width, across);
    EXPECT_LE(area.width, across + 6);
    EXPECT_GE(area.height, across);
    EXPECT_LE(area.height, across + 6);
    EXPECT_EQ(area.colour, 0u) << "the black's census colour";
  }
}

// Each colour in turn never leaves its spot, on every cloth, in both layouts, with either balls:
// one unknown area, where that colour stands, covering the ball and nothing the cloth showed. A
// colour close to the cloth's (green on green, brown on red) has a lit side that blends in.
TEST(LearnEmptyTable, EveryColourThatNeverLeavesIsAnUnknownAreaOnEveryCloth) {
  const BallStyle colours[] = {BallStyle::Yellow, BallStyle::Green, BallStyle::Brown,
                               BallStyle::Blue,   BallStyle::Pink,  BallStyle::Black};
  for (const bool large : {false, true}) {
    for (int cloth = 0; cloth < 3; ++cloth) {
      for (const bool ours : {true, false}) {
        const Look look{"", large, cloth, ours};
        const core::TableLayout layout = LayoutOf(look);
        for (size_t k = 0; k < 6; ++k) {
          SCOPED_TRACE(testing::Message() << (large ? 1024 : 800) << ", cloth turned " << cloth << ", "
                                          << (ours ? "our balls" : "other balls") << ", the "
                                          << artwork::BallStyleName(colours[k]) << " stays");
          std::vector<std::vector<int>> leaves = kEachLeavesTwice;
          leaves[k].clear();
          const Learned l = LearnFrame(look, leaves, 50 + static_cast<uint32_t>(k));
          ExpectTheClothWhereItShowedTwice(l);
          ExpectEveryWrongPixelUnknown(l);
          EXPECT_EQ(l.learned.unknown.size(), 1u);
          if (l.learned.unknown.size() != 1) continue;
          // The middle of the area's box: in the 1024 layout the ball reaches a row further up.
          const SceneBall spot = artwork::OnSpot(layout, colours[k]);
          EXPECT_NEAR(l.learned.unknown[0].x, spot.x, 1);
          EXPECT_NEAR(l.learned.unknown[0].y, spot.y, 1);
        }
      }
    }
  }
}

// A colour that left its spot in one capture only: the cloth showed once, which is not enough.
TEST(LearnEmptyTable, AColourThatLeftItsSpotOnceIsAnUnknownArea) {
  std::vector<std::vector<int>> leaves = kEachLeavesTwice;
  leaves[4] = {5};  // the pink
  const Look& look = kLooks[1];
  const core::TableLayout layout = LayoutOf(look);
  const Learned l = LearnFrame(look, leaves, 40);
  ExpectTheClothWhereItShowedTwice(l);
  ASSERT_EQ(l.learned.unknown.size(), 1u);
  const SceneBall pink = artwork::OnSpot(layout, BallStyle::Pink);
  EXPECT_NEAR(l.learned.unknown[0].x, pink.x, 2);
  EXPECT_NEAR(l.learned.unknown[0].y, pink.y, 2);
}

TEST(LearnEmptyTable, ReportMarksUnknownAreasAndWhatBallsLeft) {
  std::vector<std::vector<int>> leaves = kEachLeavesTwice;
  leaves[5].clear();
  const Look& look = kLooks[0];
  const core::TableLayout layout = LayoutOf(look);
  const Learned l = LearnFrame(look, leaves, 30);
  const core::Image report = LearningReport(l.learned);
  const SceneBall black = artwork::OnSpot(layout, BallStyle::Black);
  const SceneBall blue = artwork::OnSpot(layout, BallStyle::Blue);
  EXPECT_EQ(report.At(black.x, black.y), core::Rgb(255, 0, 255));
  EXPECT_EQ(report.At(blue.x + 3, blue.y + 3), core::Rgb(0, 220, 220));
  const uint32_t corner = report.At(layout.InnerLeft + 100, layout.InnerTop + 5);
  EXPECT_EQ(core::RedOf(corner), core::GreenOf(corner)) << "the rest in grey";
  EXPECT_LT(core::RedOf(corner), 90u);
}

// Balls spread anew in every capture: the vote alone settles the table, and recognition on the
// learned picture finds every ball of new scenes.
TEST(LearnEmptyTable, LearnsATableNeverDrawnBeforeFromSpreadBalls) {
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
    const core::TableLayout layout = c.large ? core::Layout1024(core::kBallGeometry.for1024.drawnDiameter)
                                             : core::Layout800(core::kBallGeometry.for800.drawnDiameter);
    const core::Image truth = scenes::VariantTable(layout);
    ASSERT_NE(truth.pixels, artwork::DrawTable(layout).pixels);
    std::vector<core::Image> captures;
    for (int i = 0; i < c.captures; ++i) {
      captures.push_back(scenes::SceneOn(truth, layout, scenes::SpreadBalls(random, layout, c.balls)));
    }
    const LearnedTable learned = LearnEmptyTable(layout, captures.size(), [&](size_t i) { return Held(captures[i]); });
    int64_t wrong = 0;
    for (size_t p = 0; p < truth.pixels.size(); ++p) {
      int bare = 0;
      for (const core::Image& shot : captures) bare += shot.pixels[p] == truth.pixels[p] ? 1 : 0;
      if (bare >= 2) wrong += learned.table.pixels[p] != truth.pixels[p] ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0);
    for (int round = 0; round < 5; ++round) {
      const std::vector<SceneBall> scene = scenes::SpreadBalls(random, layout, 22);
      SCOPED_TRACE(testing::Message() << "new scene " << round);
      core::BallTable found;
      ScanTable(ScanInput{scenes::SceneOn(truth, layout, scene), learned.table, layout}, found);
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

// Felt with grain (every channel of every pixel up to 16 or 25 levels either way) and balls with
// soft edges and shadows: no area is unknown where the cloth showed in two captures or more, and
// the picture is the table's own there, for balls spread anew in each capture (every pixel showed
// the cloth in most) and for a frame of play (the colours on their spots but in two captures).
TEST(LearnEmptyTable, LearnsAFeltWithGrainUnderSoftShadowedBalls) {
  struct Drawing {
    const char* name;
    std::optional<artwork::BallLook> look;  // none: the game's own balls
    bool ours;
  };
  const Drawing drawings[] = {{"the game's own balls", std::nullopt, true},
                              {"soft shadowed balls", artwork::BallLookFromName("shadow"), true},
                              {"another game's shadowed balls", artwork::BallLook{.shadowDx = -3, .shadowDy = 3, .shadowGrow = 1, .shadowDarkness = 140}, false}};
  struct Felt {
    const char* name;
    int turn;  // ShadedTable's: 0 our green cloth, 1 blue
    int grain;
  };
  // A green ball on green felt with a coarse grain is the hardest to tell from the cloth.
  const Felt felts[] = {{"blue felt with a grain of 16", 1, 16}, {"blue felt with a grain of 25", 1, 25},
                        {"green felt with a grain of 25", 0, 25}};
  for (const bool large : {false, true}) {
    const core::TableLayout layout = large ? core::Layout1024(27.9) : core::Layout800(21.8);
    for (const Felt& felt : felts) {
      for (const Drawing& d : drawings) {
        for (const bool play : {false, true}) {
          SCOPED_TRACE(testing::Message() << (large ? "1024, " : "800, ") << felt.name << ", " << d.name
                                          << (play ? ", a frame of play" : ", balls spread anew"));
          Learned l;
          l.truth = artwork::WithGrain(scenes::ShadedTable(layout, felt.turn, 0), felt.grain);
          std::mt19937 random(70);
          const std::vector<std::vector<SceneBall>> frames =
              play ? scenes::FrameOfPlay(random, layout, 10, kEachLeavesTwice) : std::vector<std::vector<SceneBall>>{};
          for (int i = 0; i < (play ? 10 : 8); ++i) {
            const std::vector<SceneBall> balls = play ? frames[static_cast<size_t>(i)] : scenes::SpreadBalls(random, layout, 12);
            core::Image shot = l.truth;
            if (d.look) {
              scenes::DrawLookScene(shot, layout, balls, *d.look, d.ours);
            } else {
              for (const SceneBall& b : balls) artwork::DrawBall(shot, l.truth, layout, b.x, b.y, b.style);
            }
            l.captures.push_back(std::move(shot));
          }
          l.learned = LearnEmptyTable(layout, l.captures.size(), [&](size_t i) { return Held(l.captures[i]); });
          ExpectTheClothWhereItShowedTwice(l);
          ExpectEveryWrongPixelUnknown(l);
          EXPECT_TRUE(l.learned.unknown.empty()) << l.learned.unknown.size() << " unknown areas, the first at "
                                                 << (l.learned.unknown.empty() ? 0 : l.learned.unknown[0].x) << ","
                                                 << (l.learned.unknown.empty() ? 0 : l.learned.unknown[0].y);
        }
      }
    }
  }
}

}  // namespace
}  // namespace recognition
