#include "tools/standin-game/standin_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    const char* name;
    std::vector<std::string> args;
    const char* errorPart;  ///< empty: accepted
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult r = ParseStandinOptions(c.args);
    if (*c.errorPart == '\0') {
      EXPECT_EQ(r.error, "");
    } else {
      EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
  }
  const ParseResult all = ParseStandinOptions(cases[0].args);
  EXPECT_EQ(all.options.className, "ThunderRT6FormDC");
  EXPECT_EQ(all.options.height, 768);
  EXPECT_EQ(all.options.x, -5);
  EXPECT_TRUE(all.options.framed);
  ASSERT_EQ(all.options.balls.size(), 2u);
  EXPECT_EQ(all.options.balls[0].style, artwork::BallStyle::Cue);
  EXPECT_EQ(all.options.balls[1].x, 43);
  EXPECT_EQ(all.options.balls[1].style, artwork::BallStyle::Black);
  EXPECT_EQ(all.options.quitAfterMs, 9000);
}

TEST(StandinOptions, SceneTextSkipsCommentsAndNamesTheBadLine) {
  std::string error;
  const auto balls = ParseSceneText("# a scene\n400,200,cue\n\n 120 , 90 , red  # first red\r\n", error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(balls.size(), 2u);
  EXPECT_EQ(balls[1].x, 120);
  EXPECT_EQ(balls[1].style, artwork::BallStyle::Red);
  EXPECT_TRUE(ParseSceneText("400,200,cue\n1,2\n", error).empty());
  EXPECT_NE(error.find("scene line 2"), std::string::npos) << error;
}

}  // namespace
}  // namespace standin
