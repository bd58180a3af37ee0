// Runs the vantelo-cli binary and checks what it prints and how it exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/host.h"
#include "core/pocket_aiming.h"
#include "core/rounding.h"
#include "core/shot_simulation.h"
#include "tools/cli/tests/cli_run.h"

namespace {

using cli::testing::RunResult;
using nlohmann::json;

// The three fixtures add nothing; they group the tests by name, and each test still gets its own
// scratch folder.
class Cli : public cli::testing::CliRun {};
class CliPredict : public cli::testing::CliRun {};
class CliFineStep : public cli::testing::CliRun {};

// Every single-precision number printed must read back to the very same single.
float Single(const json& v) { return static_cast<float>(v.get<double>()); }

// One ball's colour is given in hexadecimal and the other's in decimal, so both forms are read in
// this run; 65535 is 0x00FFFF, full red and green.
const char* const kWorkedExample =
    "predict --layout 800 --diameter 20 --cue 200,200 --ball 300,210,0x0000FF "
    "--ball 600,120,65535 --direction 0 --power 1000";

// Runs the program and the library on the same table and compares the results field by field.
// Exact equality is meant: a number that lost digits on its way through the JSON would fail.
TEST_F(CliPredict, PrintsExactlyWhatTheLibraryPredicts) {
  const RunResult run = Run(kWorkedExample);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.err.empty());
  const json out = json::parse(run.out);

  core::TableLayout layout = core::Layout800(20);
  core::BallTable table;
  // The braces fill the record by position, so a field added to BallRecord or moved within it
  // changes what these values mean. The last one is the power, 1000 for the cue ball as in --power
  // and 0 for the object balls.
  table.Cue = {-1, 200, 200, 0, 0, 0, 0, 0, 0, core::kWhite, true, false, 0, 1000};
  table.Balls[0] = {0, 300, 210, 0, 0, 0, 0, 0, 0, 0x0000FF, true, false, 0, 0};
  table.Balls[1] = {1, 600, 120, 0, 0, 0, 0, 0, 0, 65535, true, false, 0, 0};
  table.HighestIndex = 1;
  core::ShotState shot;
  core::NullHost line;
  std::vector<core::DrawnSegment> segments;
  // 0.7825 and 1.33 are the default rebound rate and angle power, since the command line sets
  // neither. The simulation leaves its results in the table, the shot and the segments, which the
  // checks below read.
  core::ShotContext ctx{layout, 0.7825, 1.33, table, shot, line, &segments};
  core::SimulateShot(ctx);

  ASSERT_EQ(out["segments"].size(), segments.size());
  // A fixed count, so the loop cannot pass merely because both sides are empty.
  ASSERT_EQ(segments.size(), 5u);
  for (size_t i = 0; i < segments.size(); ++i) {
    SCOPED_TRACE(i);
    const json& s = out["segments"][i];
    EXPECT_EQ(s["ball"], segments[i].ball);
    EXPECT_EQ(Single(s["from"][0]), segments[i].x1);
    EXPECT_EQ(Single(s["from"][1]), segments[i].y1);
    EXPECT_EQ(Single(s["to"][0]), segments[i].x2);
    EXPECT_EQ(Single(s["to"][1]), segments[i].y2);
    EXPECT_EQ(s["colour"], segments[i].colour);
  }
  // A literal value catches a change in the library itself, which would move the program and the
  // comparison above together.
  EXPECT_NEAR(Single(out["segments"][3]["to"][0]), 679.76, 0.006);  // the worked example's rest
  EXPECT_EQ(out["cue_hits"], json(std::vector<int>(shot.CueHits.begin(), shot.CueHits.end())));
  // The red strikes no other ball, so all 21 entries keep -2, the value of an unused slot.
  EXPECT_EQ(out["chain_hits"], json(std::vector<int>(21, -2)));
  EXPECT_EQ(out["cue_hit_count"], 1);
  EXPECT_EQ(out["chain_hit_count"], 0);
  EXPECT_EQ(out["moving_index"], 0);
  EXPECT_EQ(out["direction"].get<double>(), 0.0);
  ASSERT_EQ(out["balls"].size(), 3u);
  const core::BallRecord* records[] = {&table.Cue, &table.Balls[0], &table.Balls[1]};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const json& b = out["balls"][i];
    EXPECT_EQ(b["number"], records[i]->Number);
    // A rest position of 0, 0 means that the ball has none, and the program prints null for it.
    if (records[i]->RestX == 0 && records[i]->RestY == 0) {
      EXPECT_TRUE(b["rest"].is_null());
    } else {
      EXPECT_EQ(Single(b["rest"][0]), records[i]->RestX);
      EXPECT_EQ(Single(b["rest"][1]), records[i]->RestY);
    }
    EXPECT_EQ(Single(b["power"]), records[i]->Power);
    EXPECT_EQ(b["struck"], records[i]->Struck);
    // Directions are compared as doubles, unlike positions and powers, which are singles.
    EXPECT_EQ(b["direction"].get<double>(), records[i]->Direction);
  }
  EXPECT_FALSE(out.contains("pocket"));
}

// The expected angle is computed from float differences, as the program must do it. No object ball
// is needed, so the cue ball, number -1, comes first in the output.
TEST_F(CliPredict, AimIsTurnedIntoADirectionFromSingleDifferences) {
  struct Case { const char* cue; const char* aim; float dx, dy; };
  const Case cases[] = {
      {"200.25,200", "300,213", 99.75f, 13.0f},
      // A fractional aim point is a single before the difference: read as a double, its x
      // difference would be -55.9700127 instead of -55.9700012.
      {"405.7,84.44", "349.73,224.47", 349.73f - 405.7f, 224.47f - 84.44f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aim);
    const RunResult run = Run(std::string("predict --layout 1024 --diameter 26 --cue ") + c.cue +
                              " --aim " + c.aim);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json out = json::parse(run.out);
    EXPECT_EQ(out["direction"].get<double>(), core::AngleOf(c.dx, c.dy));
    EXPECT_EQ(out["balls"][0]["number"], -1);
  }
}

TEST_F(CliPredict, PocketScoresTheFirstObjectBall) {
  struct Case { const char* name; const char* args; bool struck; };
  // Direction 0 takes the cue ball past the object ball's centre at a distance of 10 pixels, less
  // than the diameter of 20, so it strikes. A quarter turn sends it along x = 200, 100 pixels
  // away, and it strikes nothing.
  const Case cases[] = {
      {"struck", "--direction 0", true},
      {"nothing struck", "--direction 1.570796326794895", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run(std::string("predict --layout 800 --diameter 20 --cue 200,200 "
                                          "--ball 300,210,255 --power 1000 --pocket top-middle ") +
                              c.args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const json out = json::parse(run.out);
    const json& pocket = out["pocket"];
    // The marker and the target are separate points: the marker has whole pixels, while the target
    // lies at x = 399.5.
    EXPECT_EQ(pocket["marker"], json({400, 22}));
    EXPECT_EQ(Single(pocket["target"][0]), 399.5f);
    EXPECT_EQ(Single(pocket["target"][1]), 22.0f);
    if (c.struck) {
      core::AimState aim;
      // PocketScore takes the chosen pocket from the flags of the aim state, so the flag must be
      // set before the call.
      aim.PocketFlags[static_cast<int>(core::Pocket::TopMiddle)] = true;
      const json& rest = out["balls"][1]["rest"];
      // The rest position is rounded to whole pixels before it is scored; passing the printed
      // fractions unrounded would not repeat what the program does.
      const int16_t want = core::PocketScore(core::Layout800(20), aim,
                                             core::RoundPixel16(Single(rest[0])),
                                             core::RoundPixel16(Single(rest[1])));
      EXPECT_EQ(pocket["score"], want);
      EXPECT_GT(want, 200);  // (680, 279) is far from the top-middle pocket
    } else {
      // With no ball struck there is nothing to score, which is null and not 0.
      EXPECT_TRUE(pocket["score"].is_null());
    }
  }
}

// The example brings its own table, shot and pocket, so no other option is needed.
TEST_F(CliPredict, BuiltInExampleRuns) {
  const RunResult run = Run("predict --example");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json out = json::parse(run.out);
  EXPECT_EQ(out["cue_hits"][0], 0);
  EXPECT_EQ(out["segments"].size(), 5u);
  EXPECT_TRUE(out["pocket"]["score"].is_number());
}

TEST_F(CliPredict, FirstObjectBallStillRollingHasNoRestAndNoScore) {
  // So much travel that the red still rolls when the prediction's steps along its path run out.
  const RunResult run = Run("predict --layout 800 --cue 200,200 --ball 300,200,red --direction 0 --power 100000 "
                            "--pocket top-right");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json out = json::parse(run.out);
  // Makes sure that the red was struck, so the nulls below come from its still rolling and not
  // from a miss.
  ASSERT_EQ(out["cue_hits"][0], 0);
  EXPECT_TRUE(out["balls"][1]["rest"].is_null());
  EXPECT_TRUE(out["pocket"]["score"].is_null());
}

// Each pair says the same thing in two ways, and the outputs must match to the byte. For the
// colours, 0x1812C6 and 1577670 are one number, with red, 0xC6 or 198, in the low byte.
TEST_F(CliPredict, DefaultsAndColourFormsAgree) {
  struct Case { const char* name; std::string a, b; };
  const std::string shot = "predict --cue 200,200 --direction 0.1 ";
  const Case cases[] = {
      {"800 diameter", shot + "--layout 800 --ball 300,210,red", shot + "--layout 800 --diameter 21.8 --ball 300,210,red"},
      {"1024 diameter", shot + "--layout 1024 --ball 300,210,red", shot + "--layout 1024 --diameter 27.9 --ball 300,210,red"},
      {"hex and name", shot + "--layout 800 --ball 300,210,0x1812C6", shot + "--layout 800 --ball 300,210,red"},
      {"decimal and name", shot + "--layout 800 --ball 300,210,1577670", shot + "--layout 800 --ball 300,210,red"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult a = Run(c.a), b = Run(c.b);
    // Without this, two runs that both failed with empty output would count as equal.
    ASSERT_EQ(a.exitCode, 0) << a.err;
    EXPECT_EQ(a.out, b.out);
  }
}

TEST_F(Cli, VersionHelpAndUnknownCommands) {
  const RunResult version = Run("--version");
  EXPECT_EQ(version.exitCode, 0);
  // rfind from position 0 tests the beginning of the text only, so the minor version may change
  // freely.
  EXPECT_EQ(version.out.rfind("vantelo-cli 1.", 0), 0u) << version.out;
  const RunResult unknown = Run("predcit");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown command 'predcit'"), std::string::npos) << unknown.err;
  // The misspelt word does not contain "predict", so finding it shows that the message names the
  // right command too.
  EXPECT_NE(unknown.err.find("predict"), std::string::npos) << unknown.err;
  const RunResult help = Run("predict --help");
  EXPECT_NE(help.out.find("default 21.8"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("red in the"), std::string::npos) << help.out;
}

// The expected point lies the radius beyond the cursor on the line from the cue ball, moved one
// pixel sideways. From 400,218 through 600,218 with radius 50 that is 650,218, then y 219 for
// clockwise and 217 for the other sense, since y grows downwards.
TEST_F(CliFineStep, StepsOfTheFineTuningKeys) {
  struct Case { const char* args; int x, y; };
  // With the cursor straight above the cue ball the point is 400,50, and the clockwise step goes
  // to the right, to 401. In the last case both halves go to the even neighbour.
  const Case cases[] = {
      {"--cue 400,218 --cursor 600,218 --radius 50 --clockwise", 650, 219},
      {"--cue 400,218 --cursor 600,218 --radius 50 --counter-clockwise", 650, 217},
      {"--cue 400,218 --cursor 600,218 --radius 2 --clockwise", 602, 219},
      {"--cue 400,218 --cursor 600,218 --radius 2 --counter-clockwise", 602, 217},
      {"--cue 400,218 --cursor 400,100 --radius 50 --clockwise", 401, 50},
      {"--cue 399.5,218.5 --cursor 600,218 --radius 50 --clockwise", 650, 219},  // rounds to 400, 218
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult run = Run(std::string("finestep --layout 800 ") + c.args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Comparing whole objects also rejects any extra key, while the order of keys does not matter.
    EXPECT_EQ(json::parse(run.out), json({{"x", c.x}, {"y", c.y}}));
  }
}

TEST_F(Cli, BadInputExitsWithTwoAndOneLine) {
  // Complete and valid by itself, so a case that appends one option to it fails because of that
  // option alone.
  const std::string table = "predict --layout 800 --diameter 20 --cue 200,200 --direction 0";
  std::string tooMany = table;
  // The 22 balls run from x = 100 to x = 310, all inside the picture, so their number is the only
  // thing wrong.
  for (int i = 0; i < 22; ++i) tooMany += " --ball " + std::to_string(100 + 10 * i) + ",100,1";
  struct Case { const char* name; std::string args; };
  // Some cases sit right at a limit: x = 800 is the first column outside a picture 800 pixels
  // wide, and 0x1000000 is one more than the largest 24-bit colour.
  const Case cases[] = {
      {"unknown layout", "predict --layout 640 --diameter 20 --cue 200,200 --direction 0"},
      {"negative power", table + " --power -1"},
      {"missing number in a pair", "predict --layout 800 --diameter 20 --cue 200 --direction 0"},
      {"malformed number", "predict --layout 800 --diameter 20 --cue 2x0,200 --direction 0"},
      {"not finite", "predict --layout 800 --diameter 20 --cue 200,200 --direction nan"},
      {"no direction", "predict --layout 800 --diameter 20 --cue 200,200"},
      {"aim and direction", table + " --aim 300,200"},
      {"more than 21 balls", tooMany},
      {"ball outside the picture", table + " --ball 800,100,1"},
      {"cue outside the picture", "predict --layout 800 --diameter 20 --cue 200,-1 --direction 0"},
      {"colour too wide", table + " --ball 300,100,0x1000000"},
      {"colour of no name", table + " --ball 300,100,purple"},
      {"unknown command", "predcit --example"},
      {"unknown pocket", table + " --pocket middle"},
      {"example with a table", "predict --example --layout 800"},
      {"unknown option", table + " --speed 3"},
      {"finestep without a sense", "finestep --layout 800 --cue 400,218 --cursor 600,218 --radius 50"},
      {"finestep fractional cursor",
       "finestep --layout 800 --cue 400,218 --cursor 600.5,218 --radius 50 --clockwise"},
      {"finestep both senses",
       "finestep --layout 800 --cue 400,218 --cursor 600,218 --radius 50 --clockwise "
       "--counter-clockwise"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2);
    // Empty standard output means that a script reading the JSON never receives half a result.
    EXPECT_TRUE(run.out.empty()) << run.out;
    // Counting line ends requires exactly one line, so a usage text printed after the message
    // would fail.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// The runner's own reading of a command line, which every string-form run above relies on.
TEST(CliCommandWords, SpacesSeparateAndQuotesJoinWithoutThemselves) {
  struct Case {
    const char* line;
    std::vector<std::string> want;
  };
  // Backslashes are ordinary characters to the splitter, so the quoted Windows path comes through
  // unchanged with its pattern. Quotes in the middle of a word join its parts, blanks at either
  // end add no empty words, and an empty line gives no words at all.
  const Case cases[] = {
      {"predict --example", {"predict", "--example"}},
      {"  scan   a.png ", {"scan", "a.png"}},
      {"calibrate \"C:\\t\\capture*.bmp\" -o x.png", {"calibrate", "C:\\t\\capture*.bmp", "-o", "x.png"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"decode \"\"", {"decode", ""}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(cli::testing::CommandWords(c.line), c.want);
  }
}

}  // namespace
