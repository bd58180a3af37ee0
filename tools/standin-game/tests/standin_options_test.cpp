#include "tools/standin-game/standin_options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "artwork/ball_look.h"
#include "artwork/table_artwork.h"
#include "picture_files/image_file.h"

namespace standin {
namespace {

TEST(StandinOptions, DefaultsAreAFramelessAfxWindowAt100By50) {
  const ParseResult r = ParseStandinOptions({});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.className, "AfxWnd42s");
  EXPECT_EQ(r.options.width, 800);
  EXPECT_EQ(r.options.height, 600);
  EXPECT_EQ(r.options.x, 100);
  EXPECT_EQ(r.options.y, 50);
  EXPECT_FALSE(r.options.framed);
  EXPECT_EQ(r.options.repaintMs, 0);
}

TEST(StandinOptions, OptionsAreTakenOrRefusedWithOneLine) {
  struct Case {
    // Shown by SCOPED_TRACE, so a failure inside the loop tells which row it came from.
    const char* name;
    std::vector<std::string> args;
    const char* errorPart;  ///< empty: accepted
  };
  // The ball rows pin the picture's edges, with coordinates counted from 0: x = 800 is already
  // outside the 800 wide table, while 1023,558 is the last pixel of the 1024 x 559 one and y = 559
  // is refused. The first row is parsed again after the loop through cases[0], so it has to stay
  // first.
  const Case cases[] = {
      {"everything", {"--class", "ThunderRT6FormDC", "--width", "1024", "--at", "-5,7", "--frame", "--repaint-ms", "50",
                      "--ball", "500,300,white", "--ball", "43,41,black", "--quit-after-ms", "9000"}, ""},
      {"other width", {"--width", "801"}, "--width must be 800 or 1024"},
      {"unknown option", {"--colour", "red"}, "unknown option --colour"},
      {"missing value", {"--class"}, "--class needs a value"},
      {"bad point", {"--at", "5;7"}, "--at needs X,Y"},
      {"bad colour", {"--ball", "10,10,purple"}, "--ball needs X,Y,COLOUR"},
      {"off the 800 table", {"--ball", "800,10,red"}, "off the table picture"},
      {"on the 1024 table", {"--width", "1024", "--ball", "1023,558,red"}, ""},
      {"below the 1024 table", {"--width", "1024", "--ball", "10,559,red"}, "off the table picture"},
      {"missing scene file", {"--scene", "/nonexistent/scene.txt"}, "cannot read the scene file"},
      {"missing table picture", {"--table", "/nonexistent/table.png"}, "--table: cannot open"},
      {"slow paint and stall", {"--paint-delay-ms", "40", "--stall-ms", "3000"}, ""},
      {"negative paint delay", {"--paint-delay-ms", "-1"}, "--paint-delay-ms must be 0 to 60000"},
      {"stall of no number", {"--stall-ms", "3s"}, "--stall-ms must be 0 to 60000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult r = ParseStandinOptions(c.args);
    // An accepted row needs its own exact check, because searching for an empty string succeeds in
    // any text and would let an unexpected error pass.
    if (*c.errorPart == '\0') {
      EXPECT_EQ(r.error, "");
    } else {
      EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
  }
  const ParseResult all = ParseStandinOptions(cases[0].args);
  EXPECT_EQ(all.options.className, "ThunderRT6FormDC");
  // No height is passed in the first row; 768 follows from --width 1024.
  EXPECT_EQ(all.options.height, 768);
  EXPECT_EQ(all.options.x, -5);
  EXPECT_TRUE(all.options.framed);
  // Stops the test before the indexing below if the number of balls is wrong.
  ASSERT_EQ(all.options.balls.size(), 2u);
  // The colour word "white" on the command line gives the cue ball style.
  EXPECT_EQ(all.options.balls[0].style, artwork::BallStyle::Cue);
  EXPECT_EQ(all.options.balls[1].x, 43);
  EXPECT_EQ(all.options.balls[1].style, artwork::BallStyle::Black);
  EXPECT_EQ(all.options.quitAfterMs, 9000);
  const ParseResult slow = ParseStandinOptions({"--paint-delay-ms", "40", "--stall-ms", "3000"});
  EXPECT_EQ(slow.options.paintDelayMs, 40);
  EXPECT_EQ(slow.options.stallMs, 3000);
}

TEST(StandinOptions, SceneTextSkipsCommentsAndNamesTheBadLine) {
  std::string error;
  // Covers a comment line, a blank line, spaces around the fields, a trailing comment and a CRLF
  // ending in one text; just the two ball lines may yield balls, in their order.
  const auto balls = ParseSceneText("# a scene\n400,200,cue\n\n 120 , 90 , red  # first red\r\n", error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(balls.size(), 2u);
  EXPECT_EQ(balls[1].x, 120);
  EXPECT_EQ(balls[1].style, artwork::BallStyle::Red);
  EXPECT_TRUE(ParseSceneText("400,200,cue\n1,2\n", error).empty());
  EXPECT_NE(error.find("scene line 2"), std::string::npos) << error;
}

// Another game's look of ball and a felt with grain, as the artwork draws them; crisp is the
// game's own.
TEST(StandinOptions, LookAndGrainDrawTheBallsAndTheFeltAsTheArtworkDoes) {
  const core::TableLayout layout = core::Layout1024(0);
  const ParseResult r = ParseStandinOptions({"--width", "1024", "--look", "shadow", "--grain", "25", "--ball", "400,200,red"});
  ASSERT_EQ(r.error, "");
  // The exact comparison relies on WithGrain giving the same pixels each time for the same picture
  // and strength.
  const core::Image felt = artwork::WithGrain(artwork::DrawTable(layout), 25);
  EXPECT_EQ(EmptyTable(r.options).pixels, felt.pixels);
  // The balls go onto a copy of the felt that already has its grain, so the grain does not run
  // over the balls.
  core::Image want = felt;
  artwork::DrawLookBalls(want, layout, r.options.balls, *artwork::BallLookFromName("shadow"));
  EXPECT_EQ(TablePicture(r.options).pixels, want.pixels);
  // Without --grain, the crisp look must equal the plain RenderScene picture.
  EXPECT_EQ(TablePicture(ParseStandinOptions({"--width", "1024", "--look", "crisp", "--ball", "400,200,red"}).options).pixels,
            artwork::RenderScene(layout, r.options.balls).pixels);
  EXPECT_EQ(ParseStandinOptions({"--look", "fuzzy"}).error, "--look must be crisp, soft, shadow or large");
  EXPECT_EQ(ParseStandinOptions({"--grain", "65"}).error, "--grain must be 0 to 64");
}

// A table of another colour from a file: the balls are drawn on it, and a picture of another
// size than the layout's is refused.
TEST(StandinOptions, TableFromAPictureCarriesTheBalls) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("standin_table_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const core::TableLayout layout = core::Layout800(0);
  core::Image table(layout.LayoutWidth, layout.LayoutHeight, core::Rgb(30, 40, 150));
  const std::string file = (dir / "table.png").string();
  const std::string wrong = (dir / "wrong.png").string();
  ASSERT_EQ(picture_files::WriteImageFile(file, table), "");
  ASSERT_EQ(picture_files::WriteImageFile(wrong, core::Image(1024, 559)), "");

  const ParseResult r = ParseStandinOptions({"--table", file, "--ball", "400,200,red"});
  ASSERT_EQ(r.error, "");
  const core::Image picture = TablePicture(r.options);
  // Drawing on a copy leaves table without balls, as the comparison at the ball's centre needs.
  core::Image want = table;
  artwork::DrawBall(want, table, layout, 400, 200, artwork::BallStyle::Red);
  EXPECT_EQ(picture.pixels, want.pixels);
  // Equal pictures alone would also pass if neither had a ball, so the centre pixel must differ
  // from the bare table.
  EXPECT_NE(picture.At(400, 200), table.At(400, 200));
  EXPECT_EQ(TablePicture(ParseStandinOptions({"--ball", "400,200,red"}).options).pixels,
            artwork::RenderScene(layout, r.options.balls).pixels)
      << "without --table, the built-in table";

  // The size is checked while parsing, so the refusal arrives as an error text before any picture
  // is asked for.
  const ParseResult refused = ParseStandinOptions({"--table", wrong});
  EXPECT_NE(refused.error.find("the picture is 1024 x 559, the layout needs 800 x 436"), std::string::npos)
      << refused.error;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace standin
