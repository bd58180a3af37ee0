// vantelo-cli pots run as a user runs it: tables as numbers, as scan's JSON and as a capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/ball_on.h"
#include "core/pot_map.h"
#include "core/pot_map_worker.h"
#include "core/table_model.h"
#include "picture_files/image_file.h"
#include "tools/cli/tests/cli_run.h"

namespace {

using nlohmann::json;

using cli::testing::RunResult;

// Adds nothing to CliRun; it only gives these tests a suite name of their own.
class CliPots : public cli::testing::CliRun {};

// The position in this list is the pocket index: it picks the entry in the printed "pockets" and
// in the core's map.pockets alike, so reordering it breaks the comparisons below.
const char* const kPocketNames[] = {"top-left", "top-middle", "top-right", "bottom-left", "bottom-middle", "bottom-right"};

// The cue ball, a yellow on the line to the top-right pocket and a black near the bottom-middle.
const char* const kTable = "--layout 800 --cue 560,250 --ball 660,150,yellow --ball 420,330,black";

// Runs the command, then builds the same table by hand, sweeps it with the core functions and
// expects equal numbers. Neither side holds stored results, so a deliberate change to the sweep
// needs no edit here.
TEST_F(CliPots, PrintsWhatTheSweepFinds) {
  const RunResult r = Run(std::string("pots ") + kTable + " --power 3000");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json out = json::parse(r.out);

  core::BallTable table;
  table.Cue = {core::kCueNumber, 560, 250, 0, 0, 0, 0, 0, 0, core::kWhite, true, false, 0, 0};
  const float balls[][2] = {{660, 150}, {420, 330}};
  for (const auto& xy : balls) {
    // The index is raised before use and the first ball becomes number 0, so HighestIndex has to
    // start at -1. The yellow gets 0 and the black 1, the order of the --ball options in kTable.
    // Colours are left alone, as no ball on is given to this sweep.
    core::BallRecord& b = table.Balls[++table.HighestIndex];
    b.Number = table.HighestIndex;
    b.X = xy[0];
    b.Y = xy[1];
    b.OnTable = true;
  }
  // The command line names only the layout, the balls and the power. 21.8 here and 0.7825 and 1.33
  // below must therefore equal what the program uses by default, or the two sweeps differ.
  const core::TableLayout layout = core::Layout800(21.8);
  const core::PotSweepInput input{layout, table, 3000, 0.7825, 1.33};
  const core::PotMap map = core::SweepPots(input);
  const core::ShownPots shown = core::TraceShownPots(input, map);
  EXPECT_EQ(out["aims"], map.steps);
  // Compared exactly, without a tolerance, so the JSON must print enough digits to give back the
  // same double.
  EXPECT_EQ(out["turn"].get<double>(), map.turn);
  ASSERT_EQ(out["pockets"].size(), 6u);
  int pocketsWithPots = 0;
  for (int p = 0; p < core::kPocketCount; ++p) {
    SCOPED_TRACE(kPocketNames[p]);
    const json& entry = out["pockets"][p];
    EXPECT_EQ(entry["pocket"], kPocketNames[p]);
    const core::PocketPots& pots = map.pockets[p];
    // Stops the test on a different count, because the loop below indexes the JSON array by the
    // core's count, and reading a const json array past its end is undefined.
    ASSERT_EQ(entry["aims"].size(), pots.aims.size());
    // A pocket without pots still has its entry, with null for the score and the best pot.
    if (pots.aims.empty()) {
      EXPECT_TRUE(entry["score"].is_null());
      EXPECT_TRUE(entry["best"].is_null());
      continue;
    }
    ++pocketsWithPots;
    EXPECT_EQ(entry["score"], pots.score);
    for (size_t i = 0; i < pots.aims.size(); ++i) {
      EXPECT_EQ(entry["aims"][i]["step"], pots.aims[i].step);
      EXPECT_EQ(entry["aims"][i]["direction"].get<double>(), pots.aims[i].direction);
      // The rest position is a single in the core and a double once parsed. Narrowing it again
      // makes exact equality fair, since a decimal that is rounded for printing still has to lead
      // back to the same single.
      EXPECT_EQ(static_cast<float>(entry["aims"][i]["rest"][0].get<double>()), pots.aims[i].restX);
      EXPECT_EQ(static_cast<float>(entry["aims"][i]["rest"][1].get<double>()), pots.aims[i].restY);
    }
    EXPECT_EQ(entry["best"]["step"], core::ShownPot(pots, map.steps)->step);
    EXPECT_EQ(entry["object_ball"], core::ShownPot(pots, map.steps)->objectBall);
    const std::optional<core::PotPath>& path = shown[static_cast<size_t>(p)];
    // An ASSERT rather than an EXPECT, since the path is dereferenced next; the same goes for the
    // cursor below.
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(static_cast<float>(entry["best"]["ghost"][0].get<double>()), path->ghost.x);
    EXPECT_EQ(static_cast<float>(entry["best"]["ghost"][1].get<double>()), path->ghost.y);
    ASSERT_TRUE(path->cursor.has_value());
    EXPECT_EQ(entry["best"]["cursor"], json::array({path->cursor->x, path->cursor->y}));
  }
  // Without this the test would also pass if both sides found no pot at all, as the loop would
  // then compare nothing but nulls.
  EXPECT_GE(pocketsWithPots, 1);
  // The yellow goes straight into the top-right pocket.
  EXPECT_EQ(out["pockets"][2]["object_ball"], 0);
}

// One table takes three routes into pots: a drawn picture, the JSON that scan reads from that
// picture, and plain numbers. All three must print the same result.
TEST_F(CliPots, CaptureJsonTableAndNumbersAgreeAndTheMapIsDrawn) {
  const std::string scene = PathOf("scene.png");
  // These balls repeat kTable by hand. If one is changed without the other, the comparison with
  // the plain numbers fails.
  ASSERT_EQ(Run(std::string("render-scene --layout 800 --cue 560,250 --ball 660,150,yellow --ball 420,330,black --out ") + scene)
                .exitCode,
            0);
  const RunResult scan = Run("scan " + scene);
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const std::string tableFile = PathOf("table.json");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before pots opens it.
  std::ofstream(tableFile) << scan.out;

  const std::string drawn = PathOf("pots.png");
  const RunResult fromCapture = Run("pots " + scene + " --annotate " + drawn);
  const RunResult fromJson = Run("pots --table " + tableFile);
  const RunResult fromNumbers = Run(std::string("pots ") + kTable);
  ASSERT_EQ(fromCapture.exitCode, 0) << fromCapture.err;
  ASSERT_EQ(fromJson.exitCode, 0) << fromJson.err;
  ASSERT_EQ(fromNumbers.exitCode, 0) << fromNumbers.err;
  json capture = json::parse(fromCapture.out);
  EXPECT_EQ(capture["annotated"], drawn);
  // Only the run on the capture was asked for a picture, so only its output has this key. It is
  // removed to let the whole objects be compared.
  capture.erase("annotated");
  EXPECT_EQ(capture, json::parse(fromJson.out));
  // Whole-object equality means that scan must find exactly the ball positions that were drawn,
  // and that the output must not say which route the table took.
  EXPECT_EQ(capture, json::parse(fromNumbers.out));

  // The map is drawn over the capture: same size, and the pocket markers and paths changed it.
  const auto original = picture_files::ReadImageFile(scene);
  const auto annotated = picture_files::ReadImageFile(drawn);
  ASSERT_TRUE(original.image && annotated.image);
  ASSERT_EQ(annotated.image->width, original.image->width);
  ASSERT_EQ(annotated.image->height, original.image->height);
  EXPECT_NE(annotated.image->pixels, original.image->pixels);
}

// A table as the CLI's --layout 800 numbers make it, the balls in the colours given.
core::BallTable Table800(float cueX, float cueY, const std::vector<std::tuple<float, float, int32_t>>& balls) {
  core::BallTable table;
  table.Cue = {core::kCueNumber, cueX, cueY, 0, 0, 0, 0, 0, 0, core::kWhite, true, false, 0, 0};
  for (const auto& [x, y, colour] : balls) {
    // Balls are numbered from 0 in the order given, which must be the order of the --ball options,
    // because the tests compare ball numbers.
    core::BallRecord& b = table.Balls[++table.HighestIndex];
    b.Number = table.HighestIndex;
    b.X = x;
    b.Y = y;
    // Needed here, unlike in the first test: which balls are on is worked out from this table and
    // the rule.
    b.Colour = colour;
    b.OnTable = true;
  }
  return table;
}

// The margins, the ball on, the escapes and the stepping order are the worker's, for the rule
// given: what `pots` prints is what the programs show.
TEST_F(CliPots, MarginsBallOnEscapesAndOrderAreTheWorkers) {
  constexpr int32_t kRed = 0x1812C6, kYellow = 0x18CCF4, kBrown = 0x1E4484;  // the names' colours
  // Each case states its table twice, as arguments for the program and as a BallTable for the
  // worker, and the rule twice as well. Both forms must be changed together.
  struct Case {
    const char* name;
    std::string args;
    core::BallTable table;
    core::BallOn on;
    bool snookered;
  };
  // In the last case all three balls lie on y = 300, the brown at x = 425 between the cue ball at
  // 400 and the red at 700, so the straight way to the red is blocked. The first two cases are
  // used again by position after the loop, so they must stay first.
  const Case cases[] = {
      {"any ball", "--cue 560,250 --ball 660,150,yellow --ball 420,330,red --ball 200,300,red",
       Table800(560, 250, {{660, 150, kYellow}, {420, 330, kRed}, {200, 300, kRed}}), core::BallOn::AnyBall, false},
      {"a red: the yellow's pot is not offered", "--cue 560,250 --ball 660,150,yellow --ball 420,330,red "
                                                 "--ball 200,300,red --ball-on red",
       Table800(560, 250, {{660, 150, kYellow}, {420, 330, kRed}, {200, 300, kRed}}), core::BallOn::ARed, false},
      {"snookered on a red behind the brown", "--cue 400,300 --ball 425,300,brown --ball 700,300,red --ball-on red",
       Table800(400, 300, {{425, 300, kBrown}, {700, 300, kRed}}), core::BallOn::ARed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run("pots --layout 800 --escapes " + c.args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const json out = json::parse(r.out);
    core::PotMapRequest request;
    request.layout = core::Layout800(21.8);
    request.table = c.table;
    // No --power is passed above, so this has to be the program's default, as do the three
    // physical values around it.
    request.power = 4000;
    request.ReboundRate = 0.7825;
    request.AnglePower = 1.33;
    request.onBalls = core::BallsOn(c.table, c.on);
    const core::FinishedPotMap want = core::ComputePotMap(request, 1);
    // Program and worker are each held against the value written in the case, so a mistake shared
    // by both still shows.
    EXPECT_EQ(out["snookered"], c.snookered);
    EXPECT_EQ(want.escapes.snookered, c.snookered);
    for (int p = 0; p < core::kPocketCount; ++p) {
      SCOPED_TRACE(kPocketNames[p]);
      const std::optional<core::PotPath>& pot = want.shown[static_cast<size_t>(p)];
      const json& best = out["pockets"][p]["best"];
      // Both must agree on whether the pocket has a pot; a pocket without one has no margin to
      // compare.
      ASSERT_EQ(best.is_null(), !pot.has_value());
      if (!pot) continue;
      EXPECT_TRUE(core::IsOn(request.onBalls, pot->aim.objectBall));
      const json& m = best["margin"];
      EXPECT_EQ(m["first"], pot->margin.first);
      EXPECT_EQ(m["last"], pot->margin.last);
      EXPECT_EQ(m["before"], pot->margin.before);
      EXPECT_EQ(m["after"], pot->margin.after);
      EXPECT_EQ(m["steps"], pot->margin.Steps());
      // The turn is the angle of one step in radians. With 5 steps and a turn of 0.001, for
      // example, this gives about 0.286 degrees. The few last bits EXPECT_DOUBLE_EQ allows leave
      // room for another order of multiplication.
      EXPECT_DOUBLE_EQ(m["degrees"].get<double>(), pot->margin.Steps() * want.map.turn * 180 / core::kPi);
      EXPECT_EQ(static_cast<float>(m["first_ghost"][0].get<double>()), pot->margin.firstGhost.x);
      EXPECT_EQ(static_cast<float>(m["last_ghost"][1].get<double>()), pot->margin.lastGhost.y);
    }
    ASSERT_EQ(out["escapes"].size(), want.escapes.shown.size());
    // Escapes are listed exactly when the cue ball is snookered. In the first two cases the list
    // is there, because --escapes was passed, but empty.
    EXPECT_EQ(want.escapes.shown.empty(), !c.snookered);
    for (size_t i = 0; i < want.escapes.shown.size(); ++i) {
      const core::Escape& e = want.escapes.shown[i];
      const json& got = out["escapes"][i];
      EXPECT_EQ(got["object_ball"], e.objectBall);
      EXPECT_EQ(got["cushions"], e.cushions);
      EXPECT_EQ(got["step"], e.step);
      // The path has one "via" entry for each cushion it uses.
      EXPECT_EQ(got["via"].size(), e.cushions);
      EXPECT_EQ(got["margin"]["steps"], e.run.Steps());
      ASSERT_TRUE(e.cursor.has_value());
      EXPECT_EQ(got["cursor"], json::array({e.cursor->x, e.cursor->y}));
    }
    ASSERT_EQ(out["order"].size(), want.order.size());
    for (size_t i = 0; i < want.order.size(); ++i) {
      const core::StepTarget& stop = want.order[i];
      const json& got = out["order"][i];
      // A stop's index counts in one of two lists: the escapes, printed as a number, or the
      // pockets, printed by name.
      if (stop.escape) {
        EXPECT_EQ(got["escape"], stop.index);
      } else {
        EXPECT_EQ(got["pot"], kPocketNames[stop.index]);
      }
      EXPECT_EQ(got["cursor"], json::array({stop.cursor.x, stop.cursor.y}));
    }
    // The expected list rises by ball number. For the second case the yellow, ball 0, is left out
    // and the reds give 1 and 2.
    std::vector<int> on;
    for (int i = 0; i <= c.table.HighestIndex; ++i) {
      if (core::IsOn(request.onBalls, static_cast<int16_t>(i))) on.push_back(i);
    }
    EXPECT_EQ(out["on"], json(on));
  }
  // Under "a red" the yellow (ball 0) is never the ball of a pot, though it is under any ball.
  const json any = json::parse(Run("pots --layout 800 " + std::string(cases[0].args)).out);
  const json red = json::parse(Run("pots --layout 800 " + std::string(cases[1].args)).out);
  EXPECT_EQ(any["ball_on"], "any ball");
  EXPECT_EQ(red["ball_on"], "a red");
  EXPECT_FALSE(any.contains("escapes")) << "escapes only when asked";
  int yellowPots = 0;
  // A pocket without pots needs this key too, since a missing key may not be read from a const
  // json. A null there does not equal 0 and so counts as no yellow pot.
  for (const json& entry : any["pockets"]) yellowPots += entry["object_ball"] == 0 ? 1 : 0;
  // Shows that the yellow can be potted here, without which the next check would prove nothing
  // about the rule.
  EXPECT_GE(yellowPots, 1) << "the yellow pots under any ball";
  for (const json& entry : red["pockets"]) EXPECT_NE(entry["object_ball"], 0);
  // With no red on the table the same option falls to the green. It is the second --ball, hence
  // number 1; the black is number 0.
  const json lastColour = json::parse(Run("pots --layout 800 --cue 560,250 --ball 660,150,black --ball 420,330,green "
                                          "--ball-on red").out);
  EXPECT_EQ(lastColour["ball_on"], "the green (no red left)");
  EXPECT_EQ(lastColour["on"], json::array({1}));
}

// Finding no pot is a normal result: the exit code stays 0 and every pocket is still listed.
TEST_F(CliPots, NoPotIsNull) {
  // Too little travel for the red to reach any pocket.
  const RunResult r = Run("pots --layout 800 --cue 300,218 --ball 360,218,red --power 150 --threads 1");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json out = json::parse(r.out);
  for (const json& entry : out["pockets"]) {
    EXPECT_TRUE(entry["score"].is_null());
    EXPECT_TRUE(entry["aims"].empty());
  }
}

TEST_F(CliPots, BadInputExitsWithTwoAndOneLine) {
  // Well-formed JSON that fails only on its content, while the next file breaks off in mid-object.
  // The none.json used below is deliberately not written.
  std::ofstream(PathOf("bad.json")) << "{\"layout\": 640, \"cue\": {\"x\": 1, \"y\": 1}, \"balls\": []}";
  std::ofstream(PathOf("broken.json")) << "{\"layout\": 800, \"cue\": ";
  struct Case {
    const char* name;
    std::string args;
  };
  const Case cases[] = {
      {"no table", "pots"},
      {"two tables", std::string("pots --table ") + PathOf("bad.json") + " " + kTable},
      {"numbers without a layout", "pots --cue 400,200 --ball 500,200,red"},
      {"reference without a capture", std::string("pots ") + kTable + " --reference x.png"},
      {"three threads", std::string("pots ") + kTable + " --threads 3"},
      {"annotation not a PNG", std::string("pots ") + kTable + " --annotate map.bmp"},
      {"table of another layout", "pots --table " + PathOf("bad.json")},
      {"table cut short", "pots --table " + PathOf("broken.json")},
      {"missing table file", "pots --table " + PathOf("none.json")},
      {"negative power", std::string("pots ") + kTable + " --power -5"},
      {"no such ball on", std::string("pots ") + kTable + " --ball-on blue"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run(c.args);
    // Standard output must stay empty on failure, so that a program reading the JSON gets no part
    // of a result; the single newline shows that the error is one line.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// What a table file holds is checked as JSON holds it, before any conversion, and a file far
// beyond what scan prints is refused before it is parsed: each in one line of its own.
TEST_F(CliPots, ATableFileIsCheckedBeforeItsNumbersAreUsed) {
  // A valid cue ball shared by the cases, so that each fails for the one value it is named after.
  const std::string cue = R"("cue": {"x": 560, "y": 250})";
  std::string large = "{\"layout\": 800, " + cue + ", \"balls\": []}";
  // Trailing spaces are legal JSON, so this table would parse. At 1048577 bytes it is one over 1
  // MB, and its size is the only reason to refuse it.
  large.resize((1u << 20) + 1, ' ');
  struct Case {
    const char* name;
    std::string json;
    const char* errorHas;
  };
  // 4294968096 is 2^32 + 800, so a conversion to 32 bits before the check would turn it into a
  // valid 800. 1e300 is far above the largest single, about 3.4e38, and 16777215 is the largest
  // 24-bit number.
  const Case cases[] = {
      {"a layout beyond every number type", "{\"layout\": 1e300, " + cue + ", \"balls\": []}",
       "layout 1e+300 is not 800 or 1024"},
      {"a layout that wraps to 800", "{\"layout\": 4294968096, " + cue + ", \"balls\": []}",
       "layout 4294968096 is not 800 or 1024"},
      {"a colour beyond every number type",
       "{\"layout\": 800, " + cue + R"(, "balls": [{"x": 660, "y": 150, "colour": 1e300}]})",
       "ball colour must be a whole number from 0 to 16777215, not 1e+300"},
      {"a negative colour", "{\"layout\": 800, " + cue + R"(, "balls": [{"x": 660, "y": 150, "colour": -1}]})",
       "ball colour must be a whole number"},
      {"a coordinate beyond a single", R"({"layout": 800, "cue": {"x": 1e300, "y": 250}, "balls": []})",
       "cue x must be a number of pixels, not 1e+300"},
      {"a coordinate as text", R"({"layout": 800, "cue": {"x": "560", "y": 250}, "balls": []})",
       "cue x must be a number of pixels"},
      {"nested deeper than a table", "{\"layout\": 800, " + cue + ", \"balls\": [[[[[[[[[]]]]]]]]]}",
       "nested deeper than any table that scan prints"},
      {"larger than any table", large, "larger than any table that scan prints (1 MB at most)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = PathOf("table.json");
    // Each case overwrites the same file, and truncating it keeps nothing of a longer one before.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.json;
    const RunResult r = Run("pots --table " + file);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the option and the file.
    EXPECT_EQ(r.err.rfind("vantelo-cli: --table " + file + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
  }
}

}  // namespace
