/*
 * Checks how command-line text becomes points, balls, layouts, diameters and file lists, by
 * calling the parsing functions directly instead of running the program. Input that breaks a rule
 * must throw UsageError, so accepted values stand beside refused ones. The file patterns are tried
 * on real files, in a temporary folder with a random name that the test fills first and removes at
 * its end.
 */
#include "tools/cli/picture_args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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
  const BallArgument ball = ParseBall("300,200,pink");
  EXPECT_EQ(ball.x, 300);
  EXPECT_EQ(ball.style, artwork::BallStyle::Pink);
  // A number is a colour as scan reports it, never a ball's name, even when it is one's colour.
  for (const char* number : {"300,200,2762403", "300,200,0x2A26A3", "300,200,0x1812C6"}) {
    SCOPED_TRACE(number);
    const BallArgument seen = ParseBall(number);
    EXPECT_FALSE(seen.style.has_value());
    // 2762403 is 0x2A26A3 in decimal, so only the text with C6 in it expects the other colour.
    EXPECT_EQ(seen.colour, std::string(number).find("C6") != std::string::npos ? 0x1812C6u : 0x2A26A3u);
  }
  EXPECT_THROW(ParseBall("300,200,purple"), UsageError);
  EXPECT_THROW(ParseBall("300,200,0x1000000"), UsageError);
  EXPECT_THROW(ParseBall("300,200"), UsageError);
  EXPECT_THROW(ParseBall("pink"), UsageError);
}

TEST(PictureArgs, LayoutAndDiameterOptions) {
  EXPECT_EQ(LayoutOption(1024, 3).InnerRight, 981);
  EXPECT_THROW(LayoutOption(801, 3), UsageError);
  // The flag picks the default of the larger layout, and a given diameter overrides it. Zero is
  // accepted, a negative number or NaN is not.
  EXPECT_EQ(DiameterOption(std::nullopt, false), 21.8);
  EXPECT_EQ(DiameterOption(std::nullopt, true), 27.9);
  EXPECT_EQ(DiameterOption(20.5, true), 20.5);
  EXPECT_EQ(DiameterOption(0.0, true), 0);
  EXPECT_THROW(DiameterOption(-1.0, false), UsageError);
  EXPECT_THROW(DiameterOption(std::nan(""), false), UsageError);
  const core::TableLayout t = core::Layout800(22);
  // The limits themselves count as on the table: at diameter 22, x 33 and y 404 pass, while one
  // pixel further out, x 32 or y 405, is refused.
  EXPECT_NO_THROW(RequireOnTable(t, 33, 404, "--cue"));
  EXPECT_THROW(RequireOnTable(t, 32, 200, "--cue"), UsageError);
  EXPECT_THROW(RequireOnTable(t, 400, 405, "--cue"), UsageError);
}

// The shell of Windows hands "captures\capture800-*.png" over as typed.
TEST(PictureArgs, FilePatternsExpandToTheFilesOfTheirFolder) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantelo_patterns_" + std::to_string(std::random_device{}()));
  // This folder's own name fits the first pattern, so an expansion that returned everything
  // matching would list it too.
  std::filesystem::create_directories(dir / "capture800-folder.bmp");
  for (const char* name : {"capture800-2.bmp", "capture800-1.bmp", "capture1024-1.bmp", "notes.txt"}) {
    std::ofstream(dir / name) << "x";
  }
  const std::string d = dir.string() + "/";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> want;
  };
  // Matches of one pattern are sorted as text: capture1024-1 comes before capture800-1 because '1'
  // sorts before '8'. Between arguments the given order stays.
  const Case cases[] = {
      {"star, sorted, folders left out", {d + "capture800-*.bmp"}, {d + "capture800-1.bmp", d + "capture800-2.bmp"}},
      {"star in the middle", {d + "capture*-1.bmp"}, {d + "capture1024-1.bmp", d + "capture800-1.bmp"}},
      {"question mark", {d + "capture800-?.bmp"}, {d + "capture800-1.bmp", d + "capture800-2.bmp"}},
      {"star matches nothing too", {d + "notes*.txt"}, {d + "notes.txt"}},
      {"names and patterns mixed, in order", {d + "notes.txt", d + "*1.bmp"},
       {d + "notes.txt", d + "capture1024-1.bmp", d + "capture800-1.bmp"}},
      {"a name without pattern is kept even when missing", {d + "none.bmp"}, {d + "none.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExpandFilePatterns(c.args), c.want);
  }
  try {
    ExpandFilePatterns({d + "capture900-*.bmp"});
    ADD_FAILURE() << "a pattern without a match must be refused";
  } catch (const UsageError& e) {
    EXPECT_NE(std::string(e.what()).find("no file matches"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cli
