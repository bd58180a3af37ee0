// What Dovrel's drawing tick draws of the balls and the aim, call by call.
#include "shadow/table_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace shadow {
namespace {

/// Every call as text: "circle x,y r pen colour" and "line x1,y1 x2,y2 colour".
class RecordingPrimitives : public core::CirclePrimitive, public core::ThinLinePrimitive {
 public:
  void Circle(int16_t cx, int16_t cy, int16_t r, int16_t pen, int32_t colour) override {
    calls.push_back("circle " + std::to_string(cx) + "," + std::to_string(cy) + " " + std::to_string(r) + " " +
                    std::to_string(pen) + " " + Hex(colour));
  }
  void ThinLine(float x1, float y1, float x2, float y2, int32_t colour) override {
    calls.push_back("line " + Number(x1) + "," + Number(y1) + " " + Number(x2) + "," + Number(y2) + " " + Hex(colour));
  }
  std::vector<std::string> calls;

 private:
  static std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
  }
  static std::string Hex(int32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour));
    return text;
  }
};

// The 1024 layout at its starting diameter 27.9: BallRadius 13, its half 6.5 rounded to even 6,
// the diameter 28. Centres round half to even too (100.5 -> 100, 250.5 -> 250, 201.5 -> 202).
TEST(DrawBallsAndAim, DrawsCueBallAimPointThenEachBallRingAndDisc) {
  const core::TableLayout layout = core::Layout1024(27.9);
  core::BallTable table;
  table.Cue.X = 100.5f;
  table.Cue.Y = 250.5f;
  table.HighestIndex = 2;
  table.Balls[0].X = 300.4f;  // struck first by the cue ball
  table.Balls[0].Y = 201.5f;
  table.Balls[0].Colour = 0x0000FF;
  table.Balls[0].Struck = true;
  table.Balls[1].X = 400;  // struck by another ball
  table.Balls[1].Y = 100;
  table.Balls[1].Colour = 0x00FF00;
  table.Balls[1].Struck = true;
  table.Balls[2].X = 500.6f;  // not struck
  table.Balls[2].Y = 300;
  table.Balls[2].Colour = 0xFF00FF;
  table.Balls[3].X = 600;  // beyond HighestIndex: not drawn
  table.Balls[3].Y = 300;
  core::ShotState shot;
  shot.CueHits[0] = 0;
  core::AimState aim;
  aim.CursorPos = {640, 120};

  RecordingPrimitives draw;
  DrawBallsAndAim(layout, table, shot, aim, draw, draw);
  const std::vector<std::string> want = {
      "circle 100,250 6 13 FFFFFF",                                           // the cue ball
      "circle 640,120 14 1 FFFFFF", "line 637,120 643,120 FFFFFF", "line 640,117 640,123 FFFFFF",  // aim point
      "circle 300,202 14 1 FFFFFF", "circle 300,202 6 13 0000FF",             // the first ball hit
      "circle 400,100 14 1 00FFFF", "circle 400,100 6 13 00FF00",             // another ball hit
      "circle 501,300 28 1 FF00FF", "circle 501,300 6 13 FF00FF",             // a ball not hit
  };
  EXPECT_EQ(draw.calls, want);
}

}  // namespace
}  // namespace shadow
