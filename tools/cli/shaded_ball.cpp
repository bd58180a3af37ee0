#include "tools/cli/shaded_ball.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "artwork/scene.h"
#include "recognition/ball_recognition.h"

namespace cli {
namespace {

using Rgb3 = std::array<int32_t, 3>;

Rgb3 Split(uint32_t c) {
  return {static_cast<int32_t>(core::RedOf(c)), static_cast<int32_t>(core::GreenOf(c)),
          static_cast<int32_t>(core::BlueOf(c))};
}
uint32_t Join(const Rgb3& c) {
  return core::Rgb(static_cast<uint32_t>(c[0]), static_cast<uint32_t>(c[1]), static_cast<uint32_t>(c[2]));
}
int32_t Distance(uint32_t a, uint32_t b) {
  const Rgb3 x = Split(a), y = Split(b);
  return std::abs(x[0] - y[0]) + std::abs(x[1] - y[1]) + std::abs(x[2] - y[2]);
}

/// Draws trial balls over one another at one place: every ball covers the same pixels, so each
/// trial replaces the last one whole.
class Trials {
 public:
  Trials(core::Image& picture, const core::Image& emptyTable, const core::TableLayout& layout, int32_t x, int32_t y)
      : picture_(picture), emptyTable_(emptyTable), layout_(layout), x_(x), y_(y) {}

  /// What a scan reports for the ball shaded from `base`.
  uint32_t Shows(uint32_t base) {
    artwork::DrawShadedBall(picture_, emptyTable_, layout_, x_, y_, base);
    return static_cast<uint32_t>(recognition::BallColour(recognition::CensusAt(picture_, x_, y_)));
  }

 private:
  core::Image& picture_;
  const core::Image& emptyTable_;
  const core::TableLayout& layout_;
  int32_t x_, y_;
};

}  // namespace

ShadedBall DrawBallSeenAs(core::Image& picture, const core::Image& emptyTable, const core::TableLayout& layout,
                          int32_t x, int32_t y, uint32_t colour) {
  colour &= 0xFFFFFFu;
  Trials trials(picture, emptyTable, layout, x, y);
  ShadedBall best{0, 0};
  int32_t bestDistance = -1;
  // How far what the base shows lies from the colour (-1 for no base); keeps the nearest.
  const auto distance = [&](const Rgb3& base) {
    if (!std::all_of(base.begin(), base.end(), [](int32_t v) { return v >= 0 && v <= 255; })) return -1;
    const uint32_t shows = trials.Shows(Join(base));
    const int32_t d = Distance(shows, colour);
    if (bestDistance < 0 || d < bestDistance) {
      best = {Join(base), shows};
      bestDistance = d;
    }
    return d;
  };
  const auto finish = [&] {
    trials.Shows(best.base);
    return best;
  };
  for (int i = 0; i < artwork::kBallStyleCount; ++i) {
    if (distance(Split(artwork::NominalColour(static_cast<artwork::BallStyle>(i)))) == 0) return finish();
  }

  // Each channel of what shows grows with the same channel of the base, nearly on its own: the
  // other channels change only which pixels count as white, dark or coloured. So one channel at
  // a time by halving, a few rounds, from the wanted colour itself.
  const Rgb3 want = Split(colour);
  Rgb3 base = want;
  for (int round = 0; round < 4; ++round) {
    for (size_t c = 0; c < 3; ++c) {
      int32_t lo = 0, hi = 255;  // the lowest level whose ball shows at least the wanted one
      while (lo < hi) {
        Rgb3 trial = base;
        trial[c] = (lo + hi) / 2;
        if (Split(trials.Shows(Join(trial)))[c] >= want[c]) {
          hi = trial[c];
        } else {
          lo = trial[c] + 1;
        }
      }
      for (const int32_t level : {lo - 1, lo}) {
        Rgb3 trial = base;
        trial[c] = level;
        if (distance(trial) == 0) return finish();
      }
      base = Split(best.base);
    }
  }

  // Where pixels change between white, dark and coloured (pale and greyish colours) the search
  // above may stop a level or two away, with the bases that show the colour exactly further off.
  // Downhill from there and from brighter starts (a ball shows darker than its base): to the
  // nearest of the 26 neighbours at a step while one is nearer, the step halving down to one.
  const Rgb3 nearest = Split(best.base);
  for (const int32_t brighter : {0, 8, 16, 24}) {  // in 64ths
    Rgb3 at = nearest;
    if (brighter > 0) {
      for (size_t c = 0; c < 3; ++c) at[c] = std::min(255, want[c] + want[c] * brighter / 64);
    }
    int32_t atDistance = distance(at);
    if (atDistance == 0) return finish();
    for (int32_t step = 16; step >= 1; step /= 2) {
      for (bool moved = true; moved;) {
        moved = false;
        const Rgb3 from = at;
        for (int32_t dr = -1; dr <= 1; ++dr) {
          for (int32_t dg = -1; dg <= 1; ++dg) {
            for (int32_t db = -1; db <= 1; ++db) {
              const Rgb3 trial{from[0] + dr * step, from[1] + dg * step, from[2] + db * step};
              const int32_t d = distance(trial);
              if (d == 0) return finish();
              if (d >= 0 && d < atDistance) {
                at = trial;
                atDistance = d;
                moved = true;
              }
            }
          }
        }
      }
    }
  }
  return finish();
}

}  // namespace cli
