/*
 * Runs the circle and line drawing of a picture control against a fake desktop, which logs drawing
 * operations and counts live pens. One test compares single calls with the exact operation logged,
 * one follows the pen count through pen changes and release, and one draws with an empty view
 * handle. The fixture gives every test its own desktop, form and view. Where a view exists,
 * ReleasePens comes after the last drawing call, and the fault list must then be empty.
 */
#include "shadow/table_drawing.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"

namespace {

using platform::fake::DrawKind;
using platform::fake::DrawOp;

class TableDrawingTest : public ::testing::Test {
 protected:
  TableDrawingTest() {
    platform::FormOptions options;
    options.outer = platform::Rect{0, 0, 806, 461};
    form = desk.CreateForm(options, nullptr);
    view = desk.CreateControl(form, platform::ControlKind::Picture, platform::Rect{0, 0, 800, 436}, "");
  }

  // Members are built from top to bottom: net takes loop, desk takes both, and the constructor
  // body needs desk ready.
  platform::fake::EventLoop loop;
  platform::fake::FakeNetwork net{loop};
  platform::fake::FakeDesktop desk{loop, net};
  platform::WindowHandle form;
  platform::WindowHandle view;
};

TEST_F(TableDrawingTest, PrimitivesRoundAndPlaceAsDocumented) {
  struct Case {
    const char* name;
    std::function<void(shadow::TableDrawing&)> draw;
    DrawOp want;
  };
  const platform::WindowHandle v = view;
  // A box runs from centre minus radius to centre plus radius plus one, so radius 6 at 300,200
  // gives 294,194 to 307,207. Lines leave the box empty. In the last case 3.5 and 4.5 both become
  // 4.
  const Case cases[] = {
      {"circle box is right and bottom exclusive, start and end at its corner",
       [](auto& d) { d.DrawTableCircle(100, 100, 10, 1, 0x123456); },
       DrawOp{DrawKind::Arc, v, 90, 90, 90, 90, {90, 90, 111, 111}, 1, 0x123456}},
      {"circle of radius 0 is one pixel box",
       [](auto& d) { d.DrawTableCircle(5, 7, 0, 1, 0); },
       DrawOp{DrawKind::Arc, v, 5, 7, 5, 7, {5, 7, 6, 8}, 1, 0}},
      {"thick pen width passes through",
       [](auto& d) { d.DrawTableCircle(300, 200, 6, 13, 0xFFFFFF); },
       DrawOp{DrawKind::Arc, v, 294, 194, 294, 194, {294, 194, 307, 207}, 13, 0xFFFFFF}},
      {"line rounds halves to even and is 3 wide",
       [](auto& d) { d.DrawTableLine(10.5f, 11.5f, 20.5f, 21.5f, 0x0000FF); },
       DrawOp{DrawKind::Line, v, 10, 12, 20, 22, {}, 3, 0x0000FF}},
      {"thin line is 1 wide",
       [](auto& d) { d.DrawTableThinLine(297.f, 218.f, 303.f, 218.f, 0xFFFFFF); },
       DrawOp{DrawKind::Line, v, 297, 218, 303, 218, {}, 1, 0xFFFFFF}},
      {"shared line primitive is the 3-wide line",
       [](auto& d) { static_cast<core::LinePrimitive&>(d).Line(1.4f, 2.6f, 3.5f, 4.5f, 7); },
       DrawOp{DrawKind::Line, v, 1, 3, 4, 4, {}, 3, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    desk.ClearDrawOps();
    shadow::TableDrawing drawing(desk, view);
    c.draw(drawing);
    // Stops the test here on a wrong count, because indexing an empty log below would be
    // undefined.
    ASSERT_EQ(desk.DrawOps().size(), 1u);
    EXPECT_EQ(desk.DrawOps()[0], c.want);
    // Puts the stock pen back before the next case starts a new TableDrawing on the same view.
    drawing.ReleasePens();
  }
  EXPECT_TRUE(desk.DrawingFaults().empty());
}

TEST_F(TableDrawingTest, HoldsAtMostTwoPensAndNeverDeletesTheViewsOwn) {
  shadow::TableDrawing drawing(desk, view);
  const platform::DcHandle dc = desk.PictureDc(view);

  drawing.DrawTableCircle(50, 50, 5, 10, 0xFF);
  EXPECT_EQ(desk.LivePenCount(), 1);  // the view's own pen is held aside, not ours to delete
  // Twenty different colours need twenty pens. Checking inside the loop shows that old pens go as
  // new ones come, not just at the end.
  for (int i = 0; i < 20; ++i) {
    drawing.DrawTableLine(0, 0, 10, 10, i);
    ASSERT_LE(desk.LivePenCount(), 2);
  }
  EXPECT_EQ(desk.LivePenCount(), 2);
  EXPECT_EQ(drawing.LivePens(), 2);

  drawing.DeleteHeldPen();  // as the reset does: the selected pen stays with the view
  EXPECT_EQ(desk.LivePenCount(), 1);
  drawing.DeleteHeldPen();  // nothing held any more: nothing to delete
  EXPECT_EQ(desk.LivePenCount(), 1);

  // One pen was still selected, so the new pen makes two again.
  drawing.DrawTableCircle(60, 60, 5, 1, 0);
  EXPECT_EQ(desk.LivePenCount(), 2);

  drawing.ReleasePens();
  EXPECT_EQ(desk.LivePenCount(), 0);
  EXPECT_EQ(desk.SelectedPen(dc), desk.StockPen());
  EXPECT_EQ(drawing.LivePens(), 0);
  // One circle, twenty lines and one more circle: 1 + 20 + 1 = 22 pens.
  EXPECT_GE(desk.PensCreated(), 22);
  // The streamed front() is evaluated only when the check fails, so it is not called on an empty
  // list.
  EXPECT_TRUE(desk.DrawingFaults().empty()) << desk.DrawingFaults().front();
}

TEST_F(TableDrawingTest, DrawsNothingWithoutAView) {
  shadow::TableDrawing drawing(desk, platform::WindowHandle{});
  drawing.DrawTableCircle(1, 1, 1, 1, 0);
  drawing.DrawTableLine(0, 0, 1, 1, 0);
  EXPECT_TRUE(desk.DrawOps().empty());
  EXPECT_EQ(desk.LivePenCount(), 0);
}

}  // namespace
