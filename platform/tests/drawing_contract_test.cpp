/*
 * Checks pictures, pens and drawing contexts through the drawing port. Each test builds a Surface,
 * which makes a bare form with a picture control, gives the picture a patterned image and keeps
 * the picture's context. The tests draw or select pens through a context and compare what they
 * read back. The Surface destroys its form at the end of the test body, while the environment
 * still exists.
 */
#include <string>

#include "platform/tests/contract_fixture.h"

namespace platform::contract {
namespace {

VANTELO_CONTRACT_SUITE(DrawingContract);

class Surface {
 public:
  explicit Surface(ContractEnv& env) : p(env.ports()) {
    form = p.windows.CreateForm(FormOptions{"Contract", {40, 40, 140, 140}, true, false}, {});
    // The control is 10 by 10 but the image is 37 by 23, so a full copy shows that the context
    // covers the image, not the control.
    picture = p.windows.CreateControl(form, ControlKind::Picture, {0, 0, 10, 10}, "");
    image = core::Image(37, 23);
    for (int32_t y = 0; y < image.height; ++y) {
      // Colours depend on both coordinates, so a shifted copy shows up: (8, 4) gives 56, 44, 12.
      // The largest products, 252 and 242, still fit a byte.
      for (int32_t x = 0; x < image.width; ++x) image.At(x, y) = core::Rgb(x * 7, y * 11, (x ^ y) & 0xFF);
    }
    p.drawing.SetPictureImage(picture, image);
    dc = p.drawing.PictureDc(picture);
  }
  ~Surface() { p.windows.DestroyWindow(form); }
  Ports p;
  WindowHandle form, picture;
  core::Image image;
  DcHandle dc;
};

TEST_P(DrawingContract, PictureCopiesBackItsImageAndClearsToIt) {
  Surface s(*env);
  ASSERT_TRUE(s.dc);
  core::Image copy;
  ASSERT_TRUE(s.p.drawing.CopyToImage(s.dc, 0, 0, s.image.width, s.image.height, copy));
  EXPECT_EQ(copy.pixels, s.image.pixels);
  EXPECT_EQ(s.p.drawing.Pixel(s.dc, 36, 22), s.image.At(36, 22));
  ASSERT_TRUE(s.p.drawing.CopyToImage(s.dc, 5, 3, 4, 2, copy));
  EXPECT_EQ(copy.At(3, 1), s.image.At(8, 4)) << "a copy from an offset";

  const PenHandle pen = s.p.drawing.CreateSolidPen(3, 0x0000FF);
  const PenHandle initial = s.p.drawing.SelectPen(s.dc, pen);
  s.p.drawing.MoveTo(s.dc, 0, 5);
  s.p.drawing.LineTo(s.dc, 30, 5);
  s.p.drawing.Arc(s.dc, Rect{5, 5, 16, 16}, 5, 5, 5, 5);
  // The initial pen goes back first, so the pen is no longer selected when it is deleted.
  s.p.drawing.SelectPen(s.dc, initial);
  EXPECT_TRUE(s.p.drawing.DeletePen(pen));
  s.p.drawing.ClearPicture(s.picture);
  ASSERT_TRUE(s.p.drawing.CopyToImage(s.dc, 0, 0, s.image.width, s.image.height, copy));
  EXPECT_EQ(copy.pixels, s.image.pixels);
}

TEST_P(DrawingContract, PensAreSelectedDeletedAndRestoredWithTheState) {
  Surface s(*env);
  Drawing& d = s.p.drawing;
  const PenHandle a = d.CreateSolidPen(1, 0xFFFFFF);
  const PenHandle b = d.CreateSolidPen(3, 0x00FFFF);
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  const PenHandle initial = d.SelectPen(s.dc, a);
  ASSERT_TRUE(initial);
  const int32_t level = d.SaveDc(s.dc);
  EXPECT_GT(level, 0);
  // SelectPen returns the pen it replaces, which is how these checks read the current selection.
  EXPECT_EQ(d.SelectPen(s.dc, b), a);
  EXPECT_TRUE(d.RestoreDc(s.dc, level));
  EXPECT_FALSE(d.RestoreDc(s.dc, level)) << "that level is gone";
  EXPECT_EQ(d.SelectPen(s.dc, initial), a) << "the restore brought back the pen selected at the save";
  EXPECT_TRUE(d.DeletePen(a));
  EXPECT_TRUE(d.DeletePen(b));
  EXPECT_FALSE(d.DeletePen(b)) << "deleted already";
}

TEST_P(DrawingContract, ClientContextIsBorrowedAndGivenBack) {
  Surface s(*env);
  Drawing& d = s.p.drawing;
  EXPECT_FALSE(d.GetClientDc(WindowHandle{})) << "no window, no context";
  const DcHandle dc = d.GetClientDc(s.form);
  ASSERT_TRUE(dc);
  const int32_t level = d.SaveDc(dc);
  EXPECT_GT(level, 0);
  EXPECT_TRUE(d.RestoreDc(dc, level));
  EXPECT_TRUE(d.ReleaseClientDc(s.form, dc));
}

}  // namespace
}  // namespace platform::contract
