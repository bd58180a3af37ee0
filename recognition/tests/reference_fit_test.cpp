// The reference check: a scene on its own table fits; the damage a user's capture typically
// suffers (lossy saving, a one-pixel shift, noise, brightening, another table) is called out.
#include "recognition/reference_fit.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "artwork/scene.h"
#include "artwork/table_artwork.h"

namespace recognition {
namespace {

// A full frame: the cue ball, 15 reds in a pack and the six colours on their spots, roughly.
std::vector<artwork::SceneBall> FullFrame(const core::TableLayout& t) {
  std::vector<artwork::SceneBall> balls{{t.InnerLeft + 120, t.InnerTop + 150, artwork::BallStyle::Cue}};
  const int32_t step = core::PerLayout<int32_t>{24, 30}.Of(t);
  for (int32_t row = 0, n = 0; row < 5; ++row) {
    for (int32_t i = 0; i <= row && n < 15; ++i, ++n) {
      balls.push_back({t.InnerRight - 200 + row * step, t.InnerTop + 120 + (2 * i - row) * step / 2, artwork::BallStyle::Red});
    }
  }
  const artwork::BallStyle colours[] = {artwork::BallStyle::Yellow, artwork::BallStyle::Green, artwork::BallStyle::Brown,
                                        artwork::BallStyle::Blue,   artwork::BallStyle::Pink,  artwork::BallStyle::Black};
  for (int i = 0; i < 6; ++i) balls.push_back({t.InnerLeft + 60 + 90 * i, t.InnerBottom - 20, colours[i]});
  return balls;
}

uint32_t Brighter(uint32_t c) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t v = std::min<uint32_t>(255, ((c >> shift) & 0xFF) * 11 / 10);
    out |= v << shift;
  }
  return out;
}

TEST(ReferenceFit, OwnTableFitsAndDamagedCapturesDoNot) {
  struct Case {
    const char* name;
    std::function<void(core::Image& capture, core::Image& reference)> damage;
    bool fits;
  };
  const Case cases[] = {
      {"own table", [](core::Image&, core::Image&) {}, true},
      {"light noise", [](core::Image& c, core::Image&) {
         for (size_t i = 0; i < c.pixels.size(); ++i) c.pixels[i] ^= (i * 2654435761u >> 7) & 0x010101u;
       }, false},
      {"shifted one pixel", [](core::Image& c, core::Image&) {
         for (int32_t y = 0; y < c.height; ++y) {
           for (int32_t x = c.width - 1; x > 0; --x) c.At(x, y) = c.At(x - 1, y);
         }
       }, false},
      {"ten percent brighter", [](core::Image& c, core::Image&) {
         for (uint32_t& p : c.pixels) p = Brighter(p);
       }, false},
      {"another table", [](core::Image& c, core::Image& r) { r = artwork::DrawGreyTable(core::Layout800(0)); (void)c; }, false},
  };
  const core::TableLayout layout = core::Layout800(21.8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    core::Image reference = artwork::DrawTable(layout);
    core::Image capture = artwork::RenderScene(layout, FullFrame(layout));
    c.damage(capture, reference);
    const ScanInput in{capture, reference, layout};
    core::BallTable table;
    core::AimState aim;
    core::ResetTable(table, aim);
    ScanTable(in, table);
    const ReferenceFit fit = AssessReference(in, table);
    EXPECT_EQ(fit.fits, c.fits) << fit.differingPixels << " differing, " << fit.ballPixels << " coverable";
    EXPECT_EQ(fit.advice.empty(), c.fits);
    if (c.fits) {
      EXPECT_TRUE(table.Cue.OnTable);
    } else {
      EXPECT_NE(fit.advice.find("table800.png"), std::string::npos);
    }
  }
}

TEST(ReferenceFit, NoCueBallAmongManyBallsWithExtraDifferencesDoesNotFit) {
  const core::TableLayout layout = core::Layout1024(27.9);
  const core::Image reference = artwork::DrawTable(layout);
  std::vector<artwork::SceneBall> balls = FullFrame(layout);
  balls.erase(balls.begin());  // the cue ball is gone, as in a foul: that alone is a real table
  core::Image capture = artwork::RenderScene(layout, balls);
  const ScanInput in{capture, reference, layout};
  core::BallTable table;
  core::AimState aim;
  core::ResetTable(table, aim);
  ScanTable(in, table);
  ASSERT_GE(table.HighestIndex, 15);
  EXPECT_TRUE(AssessReference(in, table).fits);

  // A band of changed pixels larger than 22 balls (a banner over the table, say) on top of it.
  const int64_t coverable = AssessReference(in, table).ballPixels;
  int64_t changed = 0;
  for (int32_t y = 0; y < capture.height && changed <= coverable + 100; ++y) {
    for (int32_t x = 0; x < capture.width && changed <= coverable + 100; ++x, ++changed) capture.At(x, y) ^= 0x010000u;
  }
  core::ResetTable(table, aim);
  ScanTable(in, table);
  EXPECT_FALSE(AssessReference(in, table).fits);
}

}  // namespace
}  // namespace recognition
