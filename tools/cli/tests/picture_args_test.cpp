#include "tools/cli/picture_args.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tools/cli/command.h"

namespace cli {
namespace {

TEST(PictureArgs, PointsAndBallsParseStrictly) {
  EXPECT_EQ(ParsePoint("400,218", "--cue").x, 400);
  EXPECT_EQ(ParsePoint("-5,7", "--cue").y, 7);
  for (const char* bad : {"", "400", "400,", ",218", "400,218,1", "4o0,218", "400 ,218", "1.5,2", "99999999999,1"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParsePoint(bad, "--cue"), UsageError);
  }
  const artwork::SceneBall ball = ParseBall("300,200,pink");
  EXPECT_EQ(ball.x, 300);
  EXPECT_EQ(ball.style, artwork::BallStyle::Pink);
  EXPECT_THROW(ParseBall("300,200,purple"), UsageError);
  EXPECT_THROW(ParseBall("300,200"), UsageError);
  EXPECT_THROW(ParseBall("pink"), UsageError);
}

TEST(PictureArgs, LayoutAndDiameterOptions) {
  EXPECT_EQ(LayoutOption(1024, 3).InnerRight, 981);
  EXPECT_THROW(LayoutOption(801, 3), UsageError);
  EXPECT_EQ(DiameterOption(std::nullopt, false), 21.8);
  EXPECT_EQ(DiameterOption(std::nullopt, true), 27.9);
  EXPECT_EQ(DiameterOption(20.5, true), 20.5);
  EXPECT_EQ(DiameterOption(0.0, true), 0);
  EXPECT_THROW(DiameterOption(-1.0, false), UsageError);
  EXPECT_THROW(DiameterOption(std::nan(""), false), UsageError);
  const core::TableLayout t = core::Layout800(22);
  EXPECT_NO_THROW(RequireOnTable(t, 33, 404, "--cue"));
  EXPECT_THROW(RequireOnTable(t, 32, 200, "--cue"), UsageError);
  EXPECT_THROW(RequireOnTable(t, 400, 405, "--cue"), UsageError);
}

}  // namespace
}  // namespace cli
