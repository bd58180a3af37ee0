// A capture kept as what it shows beyond a base: made whole again pixel for pixel, compared with
// another capture as the whole one would be, and far smaller than it for a frame's balls.
#include "recognition/kept_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"
#include "recognition/tests/variant_table.h"

namespace recognition {
namespace {

TEST(KeptCapture, IsMadeWholeAgainAndComparedAsTheWholeCapture) {
  const core::TableLayout layout = core::Layout1024(27.9);
  const auto base = std::make_shared<const core::Image>(artwork::RenderScene(layout, artwork::BreakOffScene(layout)));
  std::mt19937 random(9);
  struct Case {
    const char* name;
    std::function<core::Image()> capture;
  };
  const Case cases[] = {
      {"the base itself", [&] { return *base; }},
      {"balls elsewhere", [&] { return artwork::RenderScene(layout, scenes::SpreadBalls(random, layout, 22)); }},
      {"another table", [&] { return scenes::ShadedTable(layout, 2); }},
      {"the first and the last pixel changed",
       [&] {
         core::Image c = *base;
         c.pixels.front() ^= 1, c.pixels.back() ^= 1;
         return c;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::Image capture = c.capture();
    const KeptCapture kept(base, capture);
    core::Image whole(3, 3, 7);  // a buffer of another size is made to fit
    kept.Restore(whole);
    EXPECT_EQ(whole.width, capture.width);
    EXPECT_EQ(whole.height, capture.height);
    EXPECT_EQ(whole.pixels, capture.pixels);
    EXPECT_EQ(kept.ChangedPixels(capture), 0);
    core::Image other = capture;
    for (size_t p = 0; p < other.pixels.size(); p += 1000) other.pixels[p] ^= 0x010000;
    EXPECT_EQ(kept.ChangedPixels(other), static_cast<int64_t>((other.pixels.size() + 999) / 1000));
    EXPECT_EQ(kept.ChangedPixels(*base), kept.DifferingPixels());
  }
  // A frame's balls elsewhere keep the differing pixels and a little over, not the picture.
  const KeptCapture frame(base, artwork::RenderScene(layout, scenes::SpreadBalls(random, layout, 22)));
  EXPECT_LT(frame.OwnBytes(), 8 * static_cast<size_t>(frame.DifferingPixels()) + 4096);
  EXPECT_LT(frame.OwnBytes(), base->pixels.size() * sizeof(uint32_t) / 10);
}

}  // namespace
}  // namespace recognition
