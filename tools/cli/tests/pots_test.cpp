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

#include "core/pot_map.h"
#include "core/table_model.h"
#include "picture_files/image_file.h"
#include "tools/cli/tests/cli_run.h"

namespace {

using nlohmann::json;

using cli::testing::RunResult;

class CliPots : public cli::testing::CliRun {};

const char* const kPocketNames[] = {"top-left", "top-middle", "top-right", "bottom-left", "bottom-middle", "bottom-right"};

// The cue ball, a yellow on the line to the top-right pocket and a black near the bottom-middle.
const char* const kTable = "--layout 800 --cue 560,250 --ball 660,150,yellow --ball 420,330,black";

TEST_F(CliPots, PrintsWhatTheSweepFinds) {
  const RunResult r = Run(std::string("pots ") + kTable + " --power 3000");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const json out = json::parse(r.out);

  core::BallTable table;
  table.Cue = {core::kCueNumber, 560, 250, 0, 0, 0, 0, 0, 0, core::kWhite, true, false, 0, 0};
  const float balls[][2] = {{660, 150}, {420, 330}};
  for (const auto& xy : balls) {
    core::BallRecord& b = table.Balls[++table.HighestIndex];
    b.Number = table.HighestIndex;
    b.X = xy[0];
    b.Y = xy[1];
    b.OnTable = true;
  }
  const core::TableLayout layout = core::Layout800(21.8);
  const core::PotSweepInput input{layout, table, 3000, 0.7825, 1.33};
  const core::PotMap map = core::SweepPots(input);
  const core::ShownPots shown = core::TraceShownPots(input, map);
  EXPECT_EQ(out["aims"], map.steps);
  EXPECT_EQ(out["turn"].get<double>(), map.turn);
  ASSERT_EQ(out["pockets"].size(), 6u);
  int pocketsWithPots = 0;
  for (int p = 0; p < core::kPocketCount; ++p) {
    SCOPED_TRACE(kPocketNames[p]);
    const json& entry = out["pockets"][p];
    EXPECT_EQ(entry["pocket"], kPocketNames[p]);
    const core::PocketPots& pots = map.pockets[p];
    ASSERT_EQ(entry["aims"].size(), pots.aims.size());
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
      EXPECT_EQ(static_cast<float>(entry["aims"][i]["rest"][0].get<double>()), pots.aims[i].restX);
      EXPECT_EQ(static_cast<float>(entry["aims"][i]["rest"][1].get<double>()), pots.aims[i].restY);
    }
    EXPECT_EQ(entry["best"]["step"], core::ShownPot(pots, map.steps)->step);
    EXPECT_EQ(entry["object_ball"], core::ShownPot(pots, map.steps)->objectBall);
    const std::optional<core::PotPath>& path = shown[static_cast<size_t>(p)];
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(static_cast<float>(entry["best"]["ghost"][0].get<double>()), path->ghost.x);
    EXPECT_EQ(static_cast<float>(entry["best"]["ghost"][1].get<double>()), path->ghost.y);
    ASSERT_TRUE(path->cursor.has_value());
    EXPECT_EQ(entry["best"]["cursor"], json::array({path->cursor->x, path->cursor->y}));
  }
  EXPECT_GE(pocketsWithPots, 1);
  // The yellow goes straight into the top-right pocket.
  EXPECT_EQ(out["pockets"][2]["object_ball"], 0);
}

TEST_F(CliPots, CaptureJsonTableAndNumbersAgreeAndTheMapIsDrawn) {
  const std::string scene = PathOf("scene.png");
  ASSERT_EQ(Run(std::string("render-scene --layout 800 --cue 560,250 --ball 660,150,yellow --ball 420,330,black --out ") + scene)
                .exitCode,
            0);
  const RunResult scan = Run("scan " + scene);
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const std::string tableFile = PathOf("table.json");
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
  capture.erase("annotated");
  EXPECT_EQ(capture, json::parse(fromJson.out));
  EXPECT_EQ(capture, json::parse(fromNumbers.out));

  // The map is drawn over the capture: same size, and the pocket markers and paths changed it.
  const auto original = picture_files::ReadImageFile(scene);
  const auto annotated = picture_files::ReadImageFile(drawn);
  ASSERT_TRUE(original.image && annotated.image);
  ASSERT_EQ(annotated.image->width, original.image->width);
  ASSERT_EQ(annotated.image->height, original.image->height);
  EXPECT_NE(annotated.image->pixels, original.image->pixels);
}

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
