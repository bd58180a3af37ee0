// The picture commands of vantelo-cli run as a user runs them: files in, JSON and files out,
// exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "core/ball_geometry.h"
#include "core/table_model.h"
#include "picture_files/image_file.h"
#include "recognition/ball_recognition.h"
#include "recognition/tests/variant_table.h"
#include "tools/cli/tests/cli_run.h"

namespace {

using cli::testing::RunResult;

// The fixture adds nothing of its own: Run and PathOf come from CliRun, and the class gives the
// tests here their shared suite name.
class PictureCommands : public cli::testing::CliRun {};

// Draws three balls, scans the picture and compares JSON and message with the coordinates given to
// render-scene. Both commands go through files, so drawing, PNG writing, reading and recognition
// all have to agree to the pixel.
TEST_F(PictureCommands, RenderedSceneScansBackToItsBalls) {
  const std::string scene = PathOf("scene.png");
  // The balls are given as red, black, blue, while the scan must list them by height: y 32, then
  // 200, then 250. The order on the command line therefore cannot pass for the order found.
  ASSERT_EQ(Run("render-scene --layout 800 --cue 400,218 --ball 512,200,red --ball 600,250,black "
                "--ball 33,32,blue --out " + scene).exitCode, 0);
  const RunResult scan = Run("scan " + scene);
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const nlohmann::json j = nlohmann::json::parse(scan.out);
  EXPECT_EQ(j["layout"], 800);
  EXPECT_EQ(j["cue"]["on_table"], true);
  EXPECT_EQ(j["cue"]["x"], 400);
  EXPECT_EQ(j["cue"]["y"], 218);
  // Indexes count from zero, so three balls give a highest index of 2; a scene with one ball gives
  // 0.
  EXPECT_EQ(j["highest_index"], 2);
  ASSERT_EQ(j["balls"].size(), 3u);
  // Numbered in the order found: rows of the grid from the top.
  EXPECT_EQ(j["balls"][0]["x"], 33);
  EXPECT_EQ(j["balls"][1]["x"], 512);
  EXPECT_EQ(j["balls"][2]["colour"], 0);
  // A ball's number equals its place in the array, also counted from zero.
  EXPECT_EQ(j["balls"][1]["number"], 1);
  const std::string message = j["message"];
  // The message starts with a tag for the layout, the highest index and the cue ball, and then
  // lists the balls. The compared text stops before the blue's colour, which leaves that value
  // unchecked here. rfind with position 0 is a test for a prefix.
  EXPECT_EQ(message.rfind("[VLN][2][400,218][33,32,", 0), 0u) << message;
  // The black's colour is 0 here as in the JSON, so message and JSON are held to the same value.
  EXPECT_NE(message.find("][600,250,0]"), std::string::npos) << message;
}

// What scan prints can be drawn again: render-scene with the cue and the colours that scan printed
// for a scene draws a picture in which scan finds the same balls in the same colours.
TEST_F(PictureCommands, WhatScanPrintsDrawsTheSameBallsAgain) {
  struct Case {
    const char* name;
    int width;
    // The text starts with a space, because it is appended straight after the layout's number.
    std::string balls;  ///< render-scene's options for the first scene
  };
  // Turns a break-off scene into options: the ball of style Cue becomes --cue and the others
  // become --ball with their style's name. Each option brings its own leading space, as
  // Case::balls needs.
  const auto breakOff = [](const core::TableLayout& layout) {
    std::string options;
    for (const artwork::SceneBall& b : artwork::BreakOffScene(layout)) {
      const std::string at = std::to_string(b.x) + "," + std::to_string(b.y);
      options += b.style == artwork::BallStyle::Cue
                     ? " --cue " + at
                     : " --ball " + at + "," + std::string(artwork::BallStyleName(b.style));
    }
    return options;
  };
  // The last case mixes hex and decimal colours, and its balls at x 400 and 422 lie 22 apart,
  // which is one drawn diameter of the 800 layout, so they touch.
  const Case cases[] = {
      {"every colour of the game", 800,
       " --cue 200,300 --ball 100,100,red --ball 160,100,yellow --ball 220,100,green --ball 280,100,brown"
       " --ball 340,100,blue --ball 400,100,pink --ball 460,100,black"},
      {"the break-off, reds touching", 800, breakOff(core::Layout800(22))},
      {"the break-off on the larger table", 1024, breakOff(core::Layout1024(28))},
      {"colours of no ball of the game", 800,
       " --cue 400,218 --ball 100,100,0x0000FF --ball 160,100,0x00FF00 --ball 220,100,0xFF0000"
       " --ball 280,100,0x808080 --ball 340,100,0x3070F0 --ball 400,100,12345 --ball 422,100,0x3399CC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are overwritten by each case. The fatal checks on the exit codes end the test
    // before a picture left by an earlier case could be scanned in place of a new one.
    const std::string first = PathOf("first.png"), again = PathOf("again.png");
    const RunResult drawn = Run("render-scene --layout " + std::to_string(c.width) + c.balls + " --out " + first);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
    const RunResult scan = Run("scan " + first);
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const nlohmann::json seen = nlohmann::json::parse(scan.out);
    // Without a ball found, the two scans could agree on an empty list and prove nothing.
    ASSERT_GE(seen["highest_index"].get<int>(), 0);

    // The second scene is built from scan's JSON alone, not from the case's options, so an error
    // in the first scan is carried on rather than corrected.
    std::string options = " --cue " + std::to_string(seen["cue"]["x"].get<int>()) + "," +
                          std::to_string(seen["cue"]["y"].get<int>());
    for (const nlohmann::json& b : seen["balls"]) {
      // The colour is passed on as the decimal number that scan printed, one of the forms --ball
      // accepts besides a name and hex.
      options += " --ball " + std::to_string(b["x"].get<int>()) + "," + std::to_string(b["y"].get<int>()) + "," +
                 std::to_string(b["colour"].get<int64_t>());
    }
    const RunResult redrawn = Run("render-scene --layout " + std::to_string(c.width) + options + " --out " + again);
    ASSERT_EQ(redrawn.exitCode, 0) << redrawn.err;
    // A colour that had to be replaced by a near one would be reported on stderr, so silence shows
    // that the printed colours were taken as they are.
    EXPECT_EQ(redrawn.err, "") << "every colour that scan printed can show";
    const RunResult rescan = Run("scan " + again);
    ASSERT_EQ(rescan.exitCode, 0) << rescan.err;
    const nlohmann::json seenAgain = nlohmann::json::parse(rescan.out);
    // The message covers the layout tag, the cue ball and the order of the balls; the array below
    // also covers fields that exist in the JSON alone, such as the pass.
    EXPECT_EQ(seenAgain["message"], seen["message"]);
    EXPECT_EQ(seenAgain["balls"], seen["balls"]);
  }
}

// Pure red shows to scan as no ball can: shading and highlight mix it with darker and lighter
// reds. render-scene draws the nearest red that shows and says which.
TEST_F(PictureCommands, AColourNoBallShowsGetsTheNearestWithANote) {
  const std::string scene = PathOf("red.png");
  // Colours hold red in the lowest byte and blue in the highest of three, so 0x0000FF is pure red
  // and not blue.
  const RunResult drawn = Run("render-scene --layout 800 --cue 400,218 --ball 512,200,0x0000FF --out " + scene);
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  // The note repeats the option as it was typed, which lets a user with many balls see which one
  // it is about. It is a note and no error: the exit code above is still 0.
  EXPECT_EQ(drawn.err.rfind("vantelo-cli: note: --ball 512,200,0x0000FF: found no shaded ball that scan sees as 0x0000FF", 0), 0u)
      << drawn.err;
  // The first newline is also the last character, so the note is a single line. On empty text both
  // sides would be npos, which is why the prefix check above has to come with it.
  EXPECT_EQ(drawn.err.find('\n'), drawn.err.size() - 1) << drawn.err;
  const RunResult scan = Run("scan " + scene);
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const nlohmann::json j = nlohmann::json::parse(scan.out);
  ASSERT_EQ(j["balls"].size(), 1u);
  const auto colour = j["balls"][0]["colour"].get<uint32_t>();
  // The note gives the replacement colour in decimal within parentheses, and it must be the number
  // that scan then reads from the picture.
  EXPECT_NE(drawn.err.find("(" + std::to_string(colour) + ")"), std::string::npos) << "the note names what shows";
  // Red must exceed three times the stronger of the other two channels. The game's own red
  // 0x2A26A3 would pass: its red is 163, its green 38 and its blue 42, and 3 * 42 is 126.
  EXPECT_GT(core::RedOf(colour), 3 * std::max(core::GreenOf(colour), core::BlueOf(colour))) << "a red ball";
}

// The break-off: the rack's reds touch on up to six sides; scan finds every ball where it was drawn
// and says which pass found it.
TEST_F(PictureCommands, ScanFindsTheRackAndSaysWhichPassFoundEachBall) {
  for (const int width : {800, 1024}) {
    SCOPED_TRACE(width);
    // The drawn diameter goes with the layout, 22 pixels for 800 and 28 for 1024. BreakOffScene
    // places the balls from this layout, so a change of the diameter moves the rack that is
    // expected here.
    const core::TableLayout layout = width == 800 ? core::Layout800(22) : core::Layout1024(28);
    const std::vector<artwork::SceneBall> balls = artwork::BreakOffScene(layout);
    std::string command = "render-scene --layout " + std::to_string(width);
    for (const artwork::SceneBall& b : balls) {
      const std::string at = std::to_string(b.x) + "," + std::to_string(b.y);
      command += b.style == artwork::BallStyle::Cue
                     ? " --cue " + at
                     : " --ball " + at + "," + std::string(artwork::BallStyleName(b.style));
    }
    const std::string scene = PathOf("breakoff.png");
    ASSERT_EQ(Run(command + " --out " + scene).exitCode, 0);
    const RunResult scan = Run("scan " + scene);
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const nlohmann::json j = nlohmann::json::parse(scan.out);
    // The cue ball is the first entry of the break-off scene; the loop that collects the drawn
    // balls relies on the same order and starts at 1.
    EXPECT_EQ(j["cue"]["x"], balls[0].x);
    EXPECT_EQ(j["cue"]["pass"], 1);
    // Positions are compared as sets, since scan numbers balls by where it finds them and
    // BreakOffScene has an order of its own.
    std::set<std::pair<int, int>> found;
    std::set<int> passes;
    for (const nlohmann::json& b : j["balls"]) {
      found.insert({b["x"].get<int>(), b["y"].get<int>()});
      passes.insert(b["pass"].get<int>());
    }
    std::set<std::pair<int, int>> drawn;
    for (size_t i = 1; i < balls.size(); ++i) drawn.insert({balls[i].x, balls[i].y});
    EXPECT_EQ(found, drawn);
    // Both passes must occur and no other: some balls are found in the first pass, some need the
    // second, and none may fall through to pass 3, the disc fit.
    EXPECT_EQ(passes, (std::set<int>{1, 2}));
  }
}

// Balls of another game's look on a felt with grain: render-scene draws them, scan finds each by
// the disc fit, says so by its pass, and says that they are drawn larger than the diameter in use;
// given that size, it says nothing more.
TEST_F(PictureCommands, ScanFindsBallsOfAnotherLookAndTellsTheirSize) {
  const std::string table = PathOf("grain.png");
  const std::string scene = PathOf("large.png");
  // The empty table is drawn with the same grain as the scene below and serves as its reference,
  // so that the grain itself is not a difference between the two.
  ASSERT_EQ(Run("render-table --layout 1024 --grain 25 --out " + table).exitCode, 0);
  // The red and the yellow are 31 pixels apart, just more than the 30 or so that these balls
  // measure, so the fit has to separate two balls that almost touch.
  const std::string balls = " --cue 200,200 --ball 300,150,red --ball 331,150,yellow --ball 600,300,black --ball 800,420,blue";
  ASSERT_EQ(Run("render-scene --layout 1024 --look large --grain 25" + balls + " --out " + scene).exitCode, 0);
  const RunResult scan = Run("scan " + scene + " --reference " + table);
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const nlohmann::json j = nlohmann::json::parse(scan.out);
  EXPECT_EQ(j["cue"]["x"], 200);
  EXPECT_EQ(j["cue"]["y"], 200);
  // Pass 3 is the disc fit; the cue ball needs it as much as the object balls do.
  EXPECT_EQ(j["cue"]["pass"], 3);
  ASSERT_EQ(j["balls"].size(), 4u);
  for (const nlohmann::json& b : j["balls"]) EXPECT_EQ(b["pass"], 3);
  EXPECT_TRUE(j["ball_size"]["other"]);
  const double seen = j["ball_size"]["seen_diameter"].get<double>();
  // One more pixel of radius makes two of diameter, 28 + 2 = 30. The tolerance accepts measured
  // values from 29.1 to 30.9.
  EXPECT_NEAR(seen, 30, 0.9) << "the sprite is a pixel larger in radius than the drawn 28";
  // The hint on stderr names the setting to change, in the form in which it is written.
  EXPECT_NE(scan.err.find("DiameterMax="), std::string::npos) << scan.err;

  // The measured diameter is fed back as it was reported, not rounded to 30, so scan has to accept
  // its own advice.
  const RunResult given = Run("scan " + scene + " --reference " + table + " --diameter " + std::to_string(seen));
  ASSERT_EQ(given.exitCode, 0) << given.err;
  EXPECT_FALSE(nlohmann::json::parse(given.out)["ball_size"]["other"]);
  EXPECT_EQ(given.err, "");

  // Exit code 2 stands for bad input. The same --ball form with a hex colour is accepted by the
  // default look, so the refusal comes from --look large.
  EXPECT_EQ(Run("render-scene --layout 1024 --look large --cue 200,200 --ball 300,150,0x2020C0 --out " + scene).exitCode, 2)
      << "another look draws the game's balls by name only";
  EXPECT_EQ(Run("render-scene --layout 1024 --look wobbly --cue 200,200 --out " + scene).exitCode, 2);
}

// Covers the 1024 layout with BMP files, with the reference and the diameter given on the command
// line. The two balls lie near opposite corners, where an error of offset or of row order would
// show.
TEST_F(PictureCommands, ScanUsesTheGivenReference) {
  // A 1024 BMP capture over our table, with the table given as the reference explicitly.
  const std::string table = PathOf("table.bmp");
  const std::string scene = PathOf("scene.bmp");
  ASSERT_EQ(Run("render-table --layout 1024 --out " + table).exitCode, 0);
  // The diameter for the scan is 26 while the layout draws balls of 28, so recognition must find
  // the exact centres with a diameter that is a little small.
  ASSERT_EQ(Run("render-scene --layout 1024 --cue 981,517 --ball 43,41,yellow --out " + scene).exitCode, 0);
  const RunResult scan = Run("scan " + scene + " --reference " + table + " --diameter 26");
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const nlohmann::json j = nlohmann::json::parse(scan.out);
  EXPECT_EQ(j["layout"], 1024);
  EXPECT_EQ(j["cue"]["x"], 981);
  EXPECT_EQ(j["balls"][0]["y"], 41);
  // The tag is VLM for the 1024 layout and VLN for 800. A single object ball gives the highest
  // index 0.
  EXPECT_EQ(j["message"].get<std::string>().rfind("[VLM][0][981,517][43,41,", 0), 0u);
  // render-table wrote exactly the built-in table.
  const picture_files::ImageFileResult read = picture_files::ReadImageFile(table);
  ASSERT_TRUE(read.image.has_value());
  // The comparison is pixel for pixel, which also shows that writing and reading a BMP loses no
  // colour.
  EXPECT_EQ(read.image->pixels, artwork::DrawTable(core::Layout1024(28)).pixels);
}

// Draws one scene with three spellings of the same colour and compares the files byte for byte. It
// also holds the nearest distance at which two balls are still accepted.
TEST_F(PictureCommands, ColoursTakeANameHexOrDecimal) {
  // The game's red as scan reports it: its name and the colour scan prints draw the same ball.
  std::string first;
  // The two numbers are equal: 0x2A26A3 is 42 * 65536 + 38 * 256 + 163 = 2762403.
  for (const char* red : {"red", "0x2A26A3", "2762403"}) {
    SCOPED_TRACE(red);
    const std::string out = PathOf("scene.bmp");
    ASSERT_EQ(Run(std::string("render-scene --layout 800 --cue 400,218 --ball 512,200,") + red + " --out " + out).exitCode, 0);
    std::ifstream in(out, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named bytes instead of a string.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first spelling, the name, supplies the bytes that the two numbers are measured against.
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first);
  }
  // Touching balls are fine: their centres lie a drawn diameter apart.
  EXPECT_EQ(Run("render-scene --layout 800 --cue 400,218 --ball 422,218,red --out " + PathOf("t.png")).exitCode, 0);
}

// Scans one capture twice, as it was drawn and with its colours changed, against the built-in
// table. A reference that does not fit gives a warning and advice but no failure.
TEST_F(PictureCommands, ScanSaysWhenTheReferenceDoesNotFit) {
  const std::string scene = PathOf("scene.png");
  ASSERT_EQ(Run("render-scene --layout 800 --cue 400,218 --ball 512,200,red --out " + scene).exitCode, 0);
  const RunResult good = Run("scan " + scene);
  ASSERT_EQ(good.exitCode, 0) << good.err;
  EXPECT_EQ(good.err, "");
  EXPECT_EQ(nlohmann::json::parse(good.out)["reference"]["fits"], true);

  // The same capture ten percent brighter, as a screenshot tool with a colour profile gives it.
  picture_files::ImageFileResult read = picture_files::ReadImageFile(scene);
  ASSERT_TRUE(read.image.has_value());
  for (uint32_t& p : read.image->pixels) {
    uint32_t out = 0;
    // Each of the three channels is scaled by 11/10 in integers and capped at 255: 200 becomes
    // 220, and 240 would become 264 and is held at 255. Without the cap the excess would spill
    // into the next channel.
    for (int shift = 0; shift < 24; shift += 8) out |= std::min<uint32_t>(255, ((p >> shift) & 0xFF) * 11 / 10) << shift;
    p = out;
  }
  const std::string bright = PathOf("bright.png");
  ASSERT_EQ(picture_files::WriteImageFile(bright, *read.image), "");
  const RunResult bad = Run("scan " + bright);
  // The exit code stays 0 although the reference does not fit, so a script has to read
  // reference.fits to notice it.
  ASSERT_EQ(bad.exitCode, 0) << bad.err;
  EXPECT_NE(bad.err.find("does not fit"), std::string::npos) << bad.err;
  const nlohmann::json j = nlohmann::json::parse(bad.out);
  EXPECT_EQ(j["reference"]["fits"], false);
  // The advice is part of the JSON as well as the warning on stderr, so a caller that reads stdout
  // alone still gets it.
  EXPECT_NE(j["reference"]["advice"].get<std::string>().find("empty picture"), std::string::npos);
}

// Compares what render-table writes with what the drawing functions return for the same layout,
// for the normal and the grey table. The file is the same in both turns and is overwritten.
TEST_F(PictureCommands, RenderTableWritesBothVariants) {
  for (const char* variant : {"", " --grey"}) {
    SCOPED_TRACE(variant);
    const std::string out = PathOf("t.png");
    ASSERT_EQ(Run(std::string("render-table --layout 800") + variant + " --out " + out).exitCode, 0);
    const picture_files::ImageFileResult read = picture_files::ReadImageFile(out);
    ASSERT_TRUE(read.image.has_value());
    const core::Image want = *variant ? artwork::DrawGreyTable(core::Layout800(22)) : artwork::DrawTable(core::Layout800(22));
    EXPECT_EQ(read.image->pixels, want.pixels);
  }
}

// Checks single pixels of the annotated picture at places where a marker or a path must pass.
// Colours hold blue in the highest byte, so 0xFF0000 is blue and 0 is black.
TEST_F(PictureCommands, AnnotateDrawsMarkersPocketAndPredictedPaths) {
  const std::string scene = PathOf("scene.png");
  const std::string out = PathOf("annotated.png");
  ASSERT_EQ(Run("render-scene --layout 800 --cue 200,300 --ball 420,230,red --ball 600,120,black --out " + scene).exitCode, 0);
  const RunResult r = Run("annotate " + scene + " --aim 420,230 --pocket top-right --out " + out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["cue_on_table"], true);
  EXPECT_EQ(j["predicted"], true);
  EXPECT_EQ(j["first_object_ball"], 1);  // the red, found after the black
  // The score goes with the pocket that the command names with --pocket.
  EXPECT_TRUE(j.contains("pocket_score"));
  const picture_files::ImageFileResult read = picture_files::ReadImageFile(out);
  ASSERT_TRUE(read.image.has_value());
  const core::Image& picture = *read.image;
  // The cue ball's path towards the red is white; so is the red's marker, the first ball struck.
  EXPECT_EQ(picture.At(250, 284), 0xFFFFFFu);
  EXPECT_EQ(picture.At(420 + 11, 230), 0xFFFFFFu);
  // The black, not struck, has its marker of radius D (21.8 -> 22) in its colour.
  EXPECT_EQ(picture.At(600 + 22, 120), 0u);
  // Two points of the ring are tested, to the right and above, because a single one could also be
  // hit by a line that happens to cross it.
  EXPECT_EQ(picture.At(600, 120 - 22), 0u);
  // The pocket marker: a blue dot at (767, 32).
  EXPECT_EQ(picture.At(767, 32), 0xFF0000u);
  // The cue ball's marker: radius 10, white.
  EXPECT_EQ(picture.At(200, 300 + 10), 0xFFFFFFu);
}

// Annotates the same capture with and without --legend. The legend may add rows at the bottom but
// must not change a pixel of the picture above them.
TEST_F(PictureCommands, AnnotateLegendIsAStripBelowTheSamePicture) {
  const std::string scene = PathOf("scene.png");
  ASSERT_EQ(Run("render-scene --layout 800 --cue 200,300 --ball 420,230,red --out " + scene).exitCode, 0);
  const std::string plain = PathOf("plain.png"), legend = PathOf("legend.png");
  ASSERT_EQ(Run("annotate " + scene + " --aim 420,230 --out " + plain).exitCode, 0);
  ASSERT_EQ(Run("annotate " + scene + " --aim 420,230 --legend --out " + legend).exitCode, 0);
  const picture_files::ImageFileResult a = picture_files::ReadImageFile(plain), b = picture_files::ReadImageFile(legend);
  ASSERT_TRUE(a.image && b.image);
  ASSERT_EQ(b.image->width, a.image->width);
  // Equal width and more height are fatal checks because the next comparison needs them:
  // std::equal reads as many pixels from the second picture as the first one has, and rows line up
  // at the same offsets only if the widths agree.
  ASSERT_GT(b.image->height, a.image->height);
  EXPECT_TRUE(std::equal(a.image->pixels.begin(), a.image->pixels.end(), b.image->pixels.begin()));
  // The strip holds the white sample line of the cue ball's path and some lettering.
  std::set<uint32_t> colours(b.image->pixels.begin() + static_cast<std::ptrdiff_t>(a.image->pixels.size()),
                             b.image->pixels.end());
  EXPECT_TRUE(colours.count(0xFFFFFFu));
  EXPECT_TRUE(colours.count(0xE0E0E0u));
  EXPECT_TRUE(colours.count(0xFF0000u));  // the pocket's blue dot
}

// Annotates an empty table. There is neither a path to predict nor a ball to mark, so the command
// succeeds with a note, and the picture comes out as it went in.
TEST_F(PictureCommands, AnnotateWithoutCueBallDrawsObjectMarkersOnly) {
  const std::string out = PathOf("annotated.png");
  const std::string table = PathOf("table.png");
  ASSERT_EQ(Run("render-table --layout 1024 --out " + table).exitCode, 0);
  const RunResult r = Run("annotate " + table + " --aim 500,300 --out " + out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("no cue ball"), std::string::npos) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["predicted"], false);
  // The value -2 goes with a missing prediction; it cannot be taken for a ball, as their indexes
  // start at 0.
  EXPECT_EQ(j["first_object_ball"], -2);
  const picture_files::ImageFileResult read = picture_files::ReadImageFile(out);
  ASSERT_TRUE(read.image.has_value());
  // No marker may be drawn, not even at the aim point that was given.
  EXPECT_EQ(read.image->pixels, artwork::DrawTable(core::Layout1024(28)).pixels);
}

// Runs the commands with bad files and bad options. The same checks apply to all cases: exit code
// 2, nothing on stdout, one line of printable ASCII on stderr that names the trouble, and no
// picture left behind.
TEST_F(PictureCommands, BadInputExitsTwoWithOneLineAndNoOutput) {
  const std::string narrow = PathOf("narrow.png");
  // This picture has the height of the 800 layout but no layout's width; the next two have the
  // width 800 and too few rows. Width and height are thus refused separately.
  ASSERT_EQ(picture_files::WriteImageFile(narrow, core::Image(640, 436)), "");
  const std::string small = PathOf("small.bmp");
  ASSERT_EQ(picture_files::WriteImageFile(small, core::Image(800, 400)), "");
  const std::string strip = PathOf("strip.png");
  ASSERT_EQ(picture_files::WriteImageFile(strip, core::Image(800, 5)), "");
  const std::string scene = PathOf("scene.png");
  // A valid scene is needed as well, so that the cases about options fail for the option and not
  // for the capture. Its PNG is also the source of the damaged file.
  ASSERT_EQ(Run("render-scene --layout 800 --cue 400,218 --out " + scene).exitCode, 0);
  // Pictures that promise more than they hold, or are damaged: a BMP header of 800 x 436000
  // pixels with none after it, a BMP cut after half its rows, a PNG whose data chunk's name is
  // bytes that are no text.
  const std::string capture = PathOf("capture.bmp");
  ASSERT_EQ(picture_files::WriteImageFile(capture, core::Image(800, 436, core::Rgb(30, 110, 60))), "");
  const std::string tall = PathOf("tall.bmp"), half = PathOf("half.bmp"), damaged = PathOf("damaged.png");
  {
    std::ifstream in(capture, std::ios::binary);
    std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The headers of a BMP take 54 bytes, 14 for the file and 40 for the picture; the pixels start
    // after them.
    std::string header = bmp.substr(0, 54);
    // The height is the four-byte field at offset 22. The bytes 20 A7 06 00 read as 0x0006A720,
    // which is 436000. The length 4 has to be given, because the string would otherwise end at the
    // zero byte.
    header.replace(22, 4, std::string("\x20\xA7\x06\x00", 4));  // 436000, little-endian
    std::ofstream(tall, std::ios::binary) << header;
    std::ofstream(half, std::ios::binary) << bmp.substr(0, 54 + (bmp.size() - 54) / 2);
    std::ifstream inPng(scene, std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(inPng)), std::istreambuf_iterator<char>());
    // The byte C3 announces a two-byte UTF-8 character, and 28 cannot continue it. The file keeps
    // its length, so it is the chunk's name that is wrong and not the layout of the file.
    png.replace(png.find("IDAT"), 2, "\xC3\x28");
    std::ofstream(damaged, std::ios::binary) << png;
  }
  struct Case {
    const char* name;
    std::string args;
    // A piece of text that the error must contain: the offending value, the option's name or the
    // reason, so that a case cannot pass on an unrelated error.
    const char* errorHas;
  };
  const Case cases[] = {
      {"a header that claims more than the file holds", "scan " + tall, "800 x 436000"},
      {"a file cut after half its rows", "scan " + half, "cut short"},
      {"a damaged chunk name", "scan " + damaged, "damaged"},
      {"capture of another width", "scan " + narrow, "640 pixels wide"},
      {"missing capture", "scan " + PathOf("none.png"), "cannot open"},
      {"reference of the wrong size", "scan " + scene + " --reference " + small, "800 x 400"},
      {"negative diameter", "scan " + scene + " --diameter -2", "--diameter"},
      {"layout other than 800 or 1024", "render-table --layout 900 --out " + PathOf("x.png"), "800 or 1024"},
      {"unknown picture format", "render-table --layout 800 --out " + PathOf("x.jpg"), ".bmp or .png"},
      {"ball off the table", "render-scene --layout 800 --cue 400,218 --ball 20,200,red --out " + PathOf("x.png"),
       "off the table"},
      {"annotate writes PNG only", "annotate " + scene + " --aim 300,200 --out " + PathOf("x.bmp"), ".png"},
      {"unknown pocket", "annotate " + scene + " --aim 300,200 --pocket corner --out " + PathOf("x.png"), "corner"},
      {"aim that is not a point", "annotate " + scene + " --aim 300 --out " + PathOf("x.png"), "--aim"},
      {"capture lower than its layout", "scan " + strip, "800 x 5"},
      {"overlapping balls", "render-scene --layout 800 --cue 400,218 --ball 420,218,red --out " + PathOf("x.png"),
       "overlaps"},
      {"unknown ball colour", "render-scene --layout 800 --cue 400,218 --ball 200,200,purple --out " + PathOf("x.png"),
       "purple"},
  };
  // The checks in the loop are not fatal, so one failing case does not hide the results of those
  // after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.errorHas), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    // The range stops before the last character, which is the newline and would fail the test for
    // printable characters.
    EXPECT_TRUE(std::all_of(r.err.begin(), r.err.end() - 1, [](char ch) { return ch >= 0x20 && ch < 0x7F; }))
        << "no byte of a file reaches the terminal: " << r.err;
  }
  // Several cases share these output names, so one look after the loop covers them together.
  EXPECT_FALSE(std::filesystem::exists(PathOf("x.png")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("x.bmp")));
}

// Scenes on a table the programs never draw, written as captures: calibrate learns that table
// wherever most of them show it, marks the rest in its report, a scan with the learned table
// finds every ball of a new scene, and a capture cut short among them is left out.
TEST_F(PictureCommands, CalibrateLearnsTheTableOfItsCaptures) {
  // The diameter comes from the shared ball geometry rather than a number written here, so the
  // scenes follow if that geometry changes.
  const core::TableLayout layout = core::Layout800(core::kBallGeometry.for800.drawnDiameter);
  const core::Image truth = recognition::scenes::VariantTable(layout);
  // The fixed seed repeats the same scenes on each run. The scene to be scanned later is drawn
  // from the same generator after the six captures, so it is a further arrangement and not one
  // that was learned from.
  std::mt19937 random(7);
  for (int i = 0; i < 6; ++i) {
    // BMP: quick to write, and calibrate reads both kinds.
    const std::string name = PathOf("capture800-" + std::to_string(i) + ".bmp");
    const auto balls = recognition::scenes::SpreadBalls(random, layout, 22);
    ASSERT_EQ(picture_files::WriteImageFile(name, recognition::scenes::SceneOn(truth, layout, balls)), "");
  }
  // A pattern, as the player types it: the program expands it itself.
  const RunResult r =
      Run("calibrate \"" + PathOf("capture800-*.bmp") + "\" -o " + PathOf("table800.png") + " --report " + PathOf("open.png"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("learned from 6 captures: the cloth showed in two of them or more at every pixel"),
            std::string::npos)
      << r.out;
  const picture_files::ImageFileResult learned = picture_files::ReadImageFile(PathOf("table800.png"));
  const picture_files::ImageFileResult report = picture_files::ReadImageFile(PathOf("open.png"));
  ASSERT_TRUE(learned.image && report.image);
  ASSERT_EQ(learned.image->width, 800);
  ASSERT_EQ(learned.image->height, 436);
  // The learned table must equal the true one in every pixel, although no capture shows it without
  // balls.
  EXPECT_EQ(learned.image->pixels, truth.pixels);
  // Magenta marks in the report the pixels where the cloth is not known; here there must be none.
  EXPECT_EQ(std::count(report.image->pixels.begin(), report.image->pixels.end(), core::Rgb(255, 0, 255)), 0);

  const auto scene = recognition::scenes::SpreadBalls(random, layout, 22);
  // The name new.bmp does not match capture800-*.bmp. That keeps this scene out of the second
  // calibration below, which uses the same pattern.
  ASSERT_EQ(picture_files::WriteImageFile(PathOf("new.bmp"), recognition::scenes::SceneOn(truth, layout, scene)), "");
  const RunResult scan = Run("scan " + PathOf("new.bmp") + " --reference " + PathOf("table800.png"));
  ASSERT_EQ(scan.exitCode, 0) << scan.err;
  const nlohmann::json j = nlohmann::json::parse(scan.out);
  // The first ball of a scene is the cue ball; the loop over the object balls therefore starts at
  // 1.
  EXPECT_EQ(j["cue"]["x"], scene[0].x);
  EXPECT_EQ(j["cue"]["y"], scene[0].y);
  std::set<std::pair<int, int>> want, found;
  for (size_t b = 1; b < scene.size(); ++b) want.emplace(scene[b].x, scene[b].y);
  for (const auto& ball : j["balls"]) found.emplace(ball["x"].get<int>(), ball["y"].get<int>());
  EXPECT_EQ(found, want);

  // One more, cut short as a crash while it was written would leave it: it is left out with a
  // line that names it, the summary says so, and the same table is learned from the rest.
  const std::string cut = PathOf("capture800-6.bmp");
  ASSERT_EQ(picture_files::WriteImageFile(cut, recognition::scenes::SceneOn(truth, layout, scene)), "");
  // A third of the file still holds the complete header, so the program learns the promised size
  // and fails at the missing pixels, not at an unknown format.
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 3);
  const RunResult again = Run("calibrate \"" + PathOf("capture800-*.bmp") + "\" -o " + PathOf("table800.png"));
  ASSERT_EQ(again.exitCode, 0) << again.err;
  // The whole of stderr is compared, so no other capture may be reported. The exit code stays 0,
  // since the remaining six are enough.
  EXPECT_EQ(again.err, "vantelo-cli: note: left out: " + cut +
                           " ends before the pixels that its header promises: the file is cut short\n");
  EXPECT_NE(again.out.find("learned from 6 captures, leaving out 1 that could not be read: the cloth showed"),
            std::string::npos)
      << again.out;
  const picture_files::ImageFileResult relearned = picture_files::ReadImageFile(PathOf("table800.png"));
  ASSERT_TRUE(relearned.image);
  // The second run writes to the same output file; the equality shows that the pixels which the
  // cut file still held did not get into the table.
  EXPECT_EQ(relearned.image->pixels, truth.pixels);
}

// Captures as a frame gives them, and one colour never leaves its spot: the picture is written,
// the area is named with what to do, no line says the table was learned, and the exit code is 3.
// Also where the colour comes close to the cloth's, so that its lit side blends in.
TEST_F(PictureCommands, CalibrateNamesAnAreaWhereTheClothNeverShowed) {
  struct Case {
    const char* name;
    bool large;
    int cloth;  // ShadedTable's turn
    bool ours;  // balls by artwork::DrawBall, else DrawOtherBall
    // The colour that stays on its spot in all captures, so that the cloth below it is never seen.
    artwork::BallStyle stays;
    // Width and height of the unknown area as the summary prints them.
    const char* size;
  };
  const Case cases[] = {
      {"800, the black on a blue cloth", false, 1, true, artwork::BallStyle::Black, "21 x 21"},
      {"800, the brown on a red cloth", false, 2, true, artwork::BallStyle::Brown, "21 x 21"},
      {"1024, the green on a green cloth, other balls", true, 0, false, artwork::BallStyle::Green, "28 x 28"},
  };
  // The order matters: the position of a colour here selects its list in leaves.
  const artwork::BallStyle colours[] = {artwork::BallStyle::Yellow, artwork::BallStyle::Green, artwork::BallStyle::Brown,
                                        artwork::BallStyle::Blue,   artwork::BallStyle::Pink,  artwork::BallStyle::Black};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index of the case goes into the file names, so each case's pattern matches its own
    // captures and not those of the case before.
    const std::string stem = PathOf("case" + std::to_string(&c - cases));
    const core::TableLayout layout = c.large ? core::Layout1024(27.9) : core::Layout800(21.8);
    const std::string width = std::to_string(layout.LayoutWidth);
    const core::Image truth = recognition::scenes::ShadedTable(layout, c.cloth);
    std::mt19937 random(3);
    // One list for each colour, in the order of the array above, with two entries from the eight
    // captures. Two is also the number of sightings of the cloth that calibrate asks for at a
    // pixel.
    std::vector<std::vector<int>> leaves = {{2, 6}, {3, 7}, {4, 6}, {5, 7}, {2, 5}, {3, 4}};
    // The list of the colour that stays is emptied. For the black, the last of the six, that is
    // {3, 4}; for the brown it is {4, 6}.
    leaves[static_cast<size_t>(std::find(std::begin(colours), std::end(colours), c.stays) - std::begin(colours))].clear();
    std::vector<core::Image> shots;
    for (const auto& balls : recognition::scenes::FrameOfPlay(random, layout, 8, leaves)) {
      // Each capture starts from a copy of the empty table, so no ball of the previous one remains
      // in it.
      core::Image shot = truth;
      for (const artwork::SceneBall& b : balls) recognition::scenes::DrawSceneBall(shot, truth, layout, b, c.ours);
      // The capture is added to shots after it is written, so the size at this point is its
      // number, starting at 0.
      const std::string name = stem + "-capture" + width + "-" + std::to_string(shots.size()) + ".bmp";
      ASSERT_EQ(picture_files::WriteImageFile(name, shot), "");
      shots.push_back(shot);
    }
    const std::string out = stem + "-table" + width + ".png";
    const std::string report = stem + "-r.png";
    const RunResult r = Run("calibrate \"" + stem + "-capture*.bmp\" -o " + out + " --report " + report);
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    // The area's middle: in the 1024 layout the ball reaches a row further up than down.
    const artwork::SceneBall spot = artwork::OnSpot(layout, c.stays);
    const int32_t middleY = spot.y - (c.large ? 1 : 0);
    const uint32_t colour =
        static_cast<uint32_t>(recognition::BallColour(recognition::CensusAt(shots[2], spot.x, middleY)));
    // Room enough: the prefix, eight hex digits at most for 32 bits and the terminator take 11
    // characters.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%06X", colour);
    // The line gives the middle, the size and the colour of the area and what to do about it, so
    // the player can tell which ball has to be moved.
    const std::string line = "unknown area at " + std::to_string(spot.x) + "," + std::to_string(middleY) + ", " + c.size +
                             " pixels, colour " + hex + ": add a capture with that ball off its spot";
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Exactly one area may be open. If the spot of another colour had not been learned, the count
    // would be higher.
    EXPECT_NE(r.out.find("in 1 area the cloth showed in fewer than two of them"), std::string::npos) << r.out;
    // These words belong to the summary of a complete table and must not appear beside exit code
    // 3.
    EXPECT_EQ(r.out.find("at every pixel"), std::string::npos) << r.out;
    const picture_files::ImageFileResult learned = picture_files::ReadImageFile(out);
    const picture_files::ImageFileResult marks = picture_files::ReadImageFile(report);
    ASSERT_TRUE(learned.image && marks.image);
    // The report marks the spot in magenta, while the learned table is written all the same and is
    // checked below at the blue's spot.
    EXPECT_EQ(marks.image->At(spot.x, spot.y), core::Rgb(255, 0, 255));
    const artwork::SceneBall blue = artwork::OnSpot(layout, artwork::BallStyle::Blue);
    EXPECT_EQ(learned.image->At(blue.x, blue.y), truth.At(blue.x, blue.y)) << "the spots the colours left are learned";
  }
}

// Each case breaks one condition of calibrate: enough captures, readable files, one common size
// that is a layout, and an output it can write. All must end with exit code 2 and write no table.
TEST_F(PictureCommands, CalibrateRefusesCapturesItCannotLearnFrom) {
  const std::string a = PathOf("a.bmp"), b = PathOf("b.bmp"), c = PathOf("c.bmp");
  const std::string big = PathOf("big.bmp"), odd = PathOf("odd.bmp"), junk = PathOf("junk.png");
  // Three captures are the least that calibrate takes. With three good files at hand, the cases
  // about the output fail for the output and not for the number of captures.
  for (const std::string& name : {a, b, c}) {
    ASSERT_EQ(picture_files::WriteImageFile(name, artwork::DrawTable(core::Layout800(21.8))), "");
  }
  ASSERT_EQ(picture_files::WriteImageFile(big, artwork::DrawTable(core::Layout1024(27.9))), "");
  // The width fits the 800 layout but the height does not, as that layout is 436 high. The case
  // names this file three times to get past the lower limit on captures.
  ASSERT_EQ(picture_files::WriteImageFile(odd, core::Image(800, 600)), "");
  // The extension promises a PNG but the content is plain text. With this file left out, two
  // captures remain, one too few, and the error must still name the file.
  std::ofstream(junk) << "not a picture";
  const std::string out = " -o " + PathOf("x.png");
  struct Case {
    const char* name;
    std::string args;
    const char* errorHas;
  };
  const Case cases[] = {
      {"mixed sizes", "calibrate " + a + " " + b + " " + big + out, "mixed sizes"},
      {"one capture", "calibrate " + a + out, "at least 3 captures"},
      {"two captures", "calibrate " + a + " " + b + out, "got 2"},
      {"unreadable file", "calibrate " + a + " " + b + " " + junk + out, "junk.png"},
      {"missing file", "calibrate " + a + " " + b + " " + PathOf("none.png") + out, "none.png"},
      {"a size that is no layout", "calibrate " + odd + " " + odd + " " + odd + out, "no layout"},
      {"output of unknown format", "calibrate " + a + " " + b + " " + c + " -o " + PathOf("x.jpg"), ".bmp or .png"},
      {"no output", "calibrate " + a + " " + b + " " + c, "--out"},
      {"a pattern without a match", "calibrate \"" + PathOf("capture*.png") + "\"" + out, "no file matches"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const RunResult r = Run(k.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(k.errorHas), std::string::npos) << r.err;
  }
  // The cases write to these two names, the second being the one with the unknown format, so
  // neither may exist once all have run.
  EXPECT_FALSE(std::filesystem::exists(PathOf("x.png")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("x.jpg")));
}

}  // namespace
