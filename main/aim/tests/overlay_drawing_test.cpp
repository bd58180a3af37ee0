/*
 * Runs the overlay's begin, draw, flush and end calls on a fake desktop and checks which
 * primitives, pens and device contexts come of them. Beginning takes a context and a white pen,
 * each primitive brings a pen of its own and retires the one it replaces, and ending gives
 * everything back. The separate record notes that a window may still show our drawing; ending
 * leaves that note in place and a repaint clears it.
 */
#include "main/aim/overlay_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/fake/fake_desktop.h"

namespace vantelo::aim {
namespace {

using platform::fake::DrawKind;
using platform::fake::DrawOp;

class OverlayDrawingTest : public ::testing::Test {
 protected:
  OverlayDrawingTest() { game = desktop.AddWindow(platform::fake::WindowSetup{"AfxWnd42s", {100, 50, 900, 650}}); }
  // Nothing of ours left behind, and no misuse on the way.
  void ExpectAllGivenBack() {
    EXPECT_FALSE(overlay.IsDrawing());
    EXPECT_EQ(desktop.LivePenCount(), 0);
    EXPECT_EQ(desktop.LiveDcCount(), 0);
    // The message is built only when the check fails, that is when the list has a first entry to
    // show.
    EXPECT_TRUE(desktop.DrawingFaults().empty()) << desktop.DrawingFaults().front();
  }

  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork network{loop};
  platform::fake::FakeDesktop desktop{loop, network};
  platform::WindowHandle game;
  capture::OwnDrawingRecord record;
  // Declared last and so destroyed first, while the desktop and the record it was given still
  // exist.
  OverlayDrawing overlay{desktop, record};
};

// A half goes to the even neighbour, so 10.5 becomes 10 but 11.5 becomes 12, and -2.5 becomes -2
// but -3.5 becomes -4. Cutting off the fraction or rounding halves away from zero would shift some
// of these ends by a pixel.
TEST_F(OverlayDrawingTest, LineEndsRoundHalfToEvenWithAPenOfWidthThree) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2;
    int32_t want[4];
  };
  const Case cases[] = {
      {"halves", 10.5f, 11.5f, 20.5f, 21.5f, {10, 12, 20, 22}},
      {"below and above a half", 2.49f, 2.51f, -2.5f, -3.5f, {2, 3, -2, -4}},
      {"whole numbers", 0, 799, 435, 1, {0, 799, 435, 1}},
  };
  overlay.BeginOverlayDrawing(game);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.ClearDrawOps();
    overlay.DrawAimLine(c.x1, c.y1, c.x2, c.y2, 0x00FFFF);
    const DrawOp want{DrawKind::Line, game, c.want[0], c.want[1], c.want[2], c.want[3], {}, 3, 0x00FFFF};
    EXPECT_EQ(desktop.DrawOps(), std::vector<DrawOp>{want});
  }
}

// A full circle is an arc that starts and ends at the same point, here the top-left corner of its
// box. The right and bottom edges lie one past the circle: radius 10 around 100 gives 90 to 111,
// and radius 0 still leaves a box of one pixel.
TEST_F(OverlayDrawingTest, CircleIsAFullArcInItsBoxWithTheGivenPen) {
  struct Case {
    const char* name;
    int16_t cx, cy, r, width;
    platform::Rect box;
  };
  const Case cases[] = {
      {"radius 10", 100, 100, 10, 1, {90, 90, 111, 111}},
      {"radius 0", 7, 9, 0, 5, {7, 9, 8, 10}},
      {"pocket marker", 33, 32, 5, 11, {28, 27, 39, 38}},
  };
  overlay.BeginOverlayDrawing(game);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.ClearDrawOps();
    overlay.DrawAimCircle(c.cx, c.cy, c.r, c.width, 0xFF0000);
    const DrawOp want{DrawKind::Arc, game, c.box.left, c.box.top, c.box.left, c.box.top, c.box, c.width, 0xFF0000};
    EXPECT_EQ(desktop.DrawOps(), std::vector<DrawOp>{want});
  }
}

TEST_F(OverlayDrawingTest, EveryPrimitiveRetiresTheReplacedPenAndNeverHoldsMoreThanTwo) {
  overlay.BeginOverlayDrawing(game);
  EXPECT_EQ(desktop.LivePenCount(), 1) << "the white setup pen";
  EXPECT_EQ(desktop.LiveDcCount(), 1);
  for (int i = 0; i < 50; ++i) {
    // Lines and circles take turns, so each kind has to retire a pen made by the other.
    if (i % 2 == 0) {
      overlay.DrawAimLine(1, 2, 3, 4, i);
    } else {
      overlay.DrawAimCircle(50, 50, 10, 1, i);
    }
    ASSERT_LE(desktop.LivePenCount(), 2) << "after primitive " << i;
  }
  EXPECT_EQ(desktop.LivePenCount(), 2);
  // One pen for each of the 50 primitives and the setup pen. Two are still live, so 49 were given
  // back along the way.
  EXPECT_EQ(desktop.PensCreated(), 51);
  overlay.FlushOverlayDrawing();
  EXPECT_EQ(desktop.FlushCount(), 1);
  overlay.EndOverlayDrawing();
  ExpectAllGivenBack();
}

TEST_F(OverlayDrawingTest, EndingTwiceOrWithoutADrawingChangesNothing) {
  overlay.EndOverlayDrawing();
  overlay.BeginOverlayDrawing(game);
  overlay.DrawAimCircle(100, 100, 10, 1, 0xFFFFFF);
  overlay.EndOverlayDrawing();
  const int32_t created = desktop.PensCreated();
  overlay.EndOverlayDrawing();
  EXPECT_EQ(desktop.PensCreated(), created);
  ExpectAllGivenBack();
}

TEST_F(OverlayDrawingTest, NothingIsDrawnOrCreatedWithoutAContextOrWithBrokenCoordinates) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  overlay.DrawAimLine(1, 2, 3, 4, 0);
  overlay.DrawAimCircle(1, 2, 3, 1, 0);
  overlay.FlushOverlayDrawing();
  // Beginning on an unknown window yields no context, and the setup pen is not created either, as
  // the count below shows.
  overlay.BeginOverlayDrawing(platform::WindowHandle{12345});  // no such window
  overlay.DrawAimLine(1, 2, 3, 4, 0);
  EXPECT_EQ(desktop.PensCreated(), 0);
  EXPECT_EQ(desktop.FlushCount(), 0);

  overlay.BeginOverlayDrawing(game);
  overlay.DrawAimLine(kNan, 2, 3, 4, 0);
  // 3e10 does not fit a 32-bit pixel coordinate. One bad value drops the whole line, and this is
  // found out before a pen is made for it.
  overlay.DrawAimLine(1, 2, 3e10f, 4, 0);
  EXPECT_TRUE(desktop.DrawOps().empty());
  EXPECT_EQ(desktop.PensCreated(), 1) << "only the setup pen";
  overlay.EndOverlayDrawing();
  ExpectAllGivenBack();
  EXPECT_FALSE(record.MayShowOn(game)) << "nothing drawn, nothing to keep out of a capture";
}

// The record of our drawing follows what reached the window: a primitive drawn marks it, one
// whose pen failed does not, and ending the drawing leaves the mark, since the pixels stay.
TEST_F(OverlayDrawingTest, WhatIsDrawnIsRecordedUntilARepaintClearsIt) {
  overlay.BeginOverlayDrawing(game);
  desktop.FailNextPenCreations(1);
  overlay.DrawAimCircle(50, 50, 10, 1, 0x00FF00);
  EXPECT_FALSE(record.MayShowOn(game));
  overlay.DrawAimLine(1, 2, 3, 4, 0xFF0000);
  EXPECT_TRUE(record.MayShowOn(game));
  overlay.EndOverlayDrawing();
  EXPECT_TRUE(record.MayShowOn(game));
  // Called by hand here in place of a real repaint of the game's window.
  record.Repainted(game);
  EXPECT_FALSE(record.MayShowOn(game));
  ExpectAllGivenBack();
}

TEST_F(OverlayDrawingTest, AFailedPenCostsOnlyItsOwnPrimitive) {
  // One aim: a blue line, a green circle, a red line. Each case makes one pen creation fail: the
  // white setup pen of BeginOverlayDrawing (creation 0) or the pen of one primitive (1, 2, 3).
  // Every primitive that is drawn has its own colour and width, never a pen left from another.
  const DrawOp blueLine{DrawKind::Line, game, 1, 2, 3, 4, {}, 3, 0xFF0000};
  // Radius 10 around (50, 50): the box runs from 40 to 61 both ways.
  const DrawOp greenCircle{DrawKind::Arc, game, 40, 40, 40, 40, {40, 40, 61, 61}, 1, 0x00FF00};
  const DrawOp redLine{DrawKind::Line, game, 5, 6, 7, 8, {}, 3, 0x0000FF};
  struct Case {
    const char* name;
    int failedCreation;
    std::vector<DrawOp> want;
  };
  const Case cases[] = {
      {"setup pen", 0, {blueLine, greenCircle, redLine}},
      {"first line's pen", 1, {greenCircle, redLine}},
      {"circle's pen", 2, {blueLine, redLine}},
      {"last line's pen", 3, {blueLine, greenCircle}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desktop.ClearDrawOps();
    int creation = 0;
    // Called just before each step that creates a pen. It numbers these steps from 0 and arms the
    // failure for the one the case names, so the other pens are created normally.
    const auto failIfDue = [&] {
      if (creation++ == c.failedCreation) desktop.FailNextPenCreations(1);
    };
    failIfDue();
    overlay.BeginOverlayDrawing(game);
    // Holds even in the case where the setup pen failed: the context makes a drawing, and each
    // primitive brings its own pen anyway.
    EXPECT_TRUE(overlay.IsDrawing());
    failIfDue();
    overlay.DrawAimLine(1, 2, 3, 4, 0xFF0000);
    EXPECT_LE(desktop.LivePenCount(), 2);
    failIfDue();
    overlay.DrawAimCircle(50, 50, 10, 1, 0x00FF00);
    EXPECT_LE(desktop.LivePenCount(), 2);
    failIfDue();
    overlay.DrawAimLine(5, 6, 7, 8, 0x0000FF);
    EXPECT_LE(desktop.LivePenCount(), 2);
    EXPECT_EQ(desktop.DrawOps(), c.want);
    overlay.EndOverlayDrawing();
    ExpectAllGivenBack();
  }
}

// The one pen left is the setup pen of the second drawing. If beginning did not end the first
// drawing, its context and pens would have no owner left to give them back.
TEST_F(OverlayDrawingTest, BeginningAgainEndsTheEarlierDrawingFirst) {
  overlay.BeginOverlayDrawing(game);
  overlay.DrawAimLine(1, 2, 3, 4, 0);
  overlay.BeginOverlayDrawing(game);
  EXPECT_EQ(desktop.LiveDcCount(), 1);
  EXPECT_EQ(desktop.LivePenCount(), 1);
  overlay.EndOverlayDrawing();
  ExpectAllGivenBack();
}

}  // namespace
}  // namespace vantelo::aim
