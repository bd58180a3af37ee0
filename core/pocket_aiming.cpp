/*
 * Turns a pressed pocket key into a chosen pocket and keeps the cursor position whose prediction
 * scores lowest for it. ReadPocketKeys leaves the choice in the flags of AimState, and drawing and
 * scoring read it back through ChosenPocket. TrackBestAim has to run after both the key reading
 * and a prediction, since it needs the search state from one and the first hit and rest points
 * from the other.
 */
#include "core/pocket_aiming.h"

#include "core/host.h"
#include "core/rounding.h"

namespace core {

namespace {

double Middle(const TableLayout& layout) { return (layout.InnerLeft + layout.InnerRight) / 2.0; }

}  // namespace

Point16 PocketMarkerPoint(const TableLayout& layout, Pocket pocket) {
  const int16_t left = layout.InnerLeft, top = layout.InnerTop;
  const int16_t right = layout.InnerRight, bottom = layout.InnerBottom;
  // The marker needs whole pixels: a middle of 399.5 becomes 400 here, while PocketTargetPoint
  // keeps the half.
  const int16_t middle = RoundPixel16(Middle(layout));
  switch (pocket) {
    case Pocket::TopLeft: return {static_cast<int16_t>(left + 1), top};
    case Pocket::TopMiddle: return {middle, static_cast<int16_t>(top - 10)};
    case Pocket::TopRight: return {static_cast<int16_t>(right + 1), top};
    case Pocket::BottomLeft: return {static_cast<int16_t>(left + 1), bottom};
    case Pocket::BottomMiddle: return {middle, static_cast<int16_t>(bottom + 10)};
    case Pocket::BottomRight: return {static_cast<int16_t>(right + 1), bottom};
  }
  return {};
}

PointF PocketTargetPoint(const TableLayout& layout, Pocket pocket) {
  const float left = layout.InnerLeft, top = layout.InnerTop;
  const float right = layout.InnerRight, bottom = layout.InnerBottom;
  const double d = layout.BallDiameter;
  const float middle = ToSingle(Middle(layout));
  switch (pocket) {
    case Pocket::TopLeft: return {left, top};
    case Pocket::TopMiddle: return {middle, ToSingle(top - d / 2)};
    case Pocket::TopRight: return {right, top};
    case Pocket::BottomLeft: return {left, bottom};
    case Pocket::BottomMiddle: return {middle, ToSingle(bottom + d / 2 - 1)};
    case Pocket::BottomRight: return {right, bottom};
  }
  return {};
}

std::optional<Pocket> ChosenPocket(const AimState& aim) {
  for (int p = 0; p < kPocketCount; ++p) {
    if (aim.PocketFlags[p]) return static_cast<Pocket>(p);
  }
  return std::nullopt;
}

void ReadPocketKeys(PocketContext& ctx) {
  AimState& aim = ctx.aim;
  // Cleared before the queries, so that at most one flag is set when this returns.
  aim.PocketFlags.fill(false);
  for (int p = 0; p < kPocketCount; ++p) {
    // The query consumes a press since the previous one.
    if (KeyActive(ctx.keyState.AsyncKeyState(ctx.keys[p]))) {
      aim.PocketFlags[p] = true;
      aim.PocketSearchActive = true;
      DrawPocketMarker(ctx);
      // The keys after this one are not queried in this call, so a press of theirs is not consumed
      // here.
      return;
    }
  }
  ResetPocketSearch(aim);
}

void DrawPocketMarker(PocketContext& ctx) {
  const std::optional<Pocket> pocket = ChosenPocket(ctx.aim);
  if (!pocket) return;
  const Point16 at = PocketMarkerPoint(ctx.layout, *pocket);
  const double d = ctx.layout.BallDiameter;
  // A diameter of 18 gives a radius of 4.5, rounded to 4, and a pen of 9.
  ctx.circle.Circle(at.x, at.y, RoundPixel16(d / 4), RoundPixel16(d / 2), kPocketMarkerColour);
}

int16_t PocketScore(const TableLayout& layout, const AimState& aim, int16_t x, int16_t y) {
  const std::optional<Pocket> pocket = ChosenPocket(aim);
  // 0 is also the score of a perfect hit, so a caller must know that a pocket is chosen before it
  // trusts a low score.
  if (!pocket) return 0;
  const PointF target = PocketTargetPoint(layout, *pocket);
  return RoundPixel16(Distance(x, y, target.x, target.y));
}

void TrackBestAim(PocketContext& ctx) {
  AimState& aim = ctx.aim;
  const int16_t first = ctx.shot.CueHits[0];
  // Tested before `first` is used as an index, because it names no ball when the cue ball struck
  // none.
  if (!IsOn(ctx.onBalls, first) || !aim.PocketSearchActive) return;
  const BallRecord& ball = ctx.table.Balls[first];
  // Rest points far off the table saturate and score far above any best aim.
  const int16_t score =
      PocketScore(ctx.layout, aim, RoundPixel16(ball.RestX), RoundPixel16(ball.RestY));
  aim.LastAimScore = score;
  // An equal score replaces the best aim too: after a 12, another 12 moves it to the newer cursor
  // position and a 13 leaves it.
  if (score <= aim.BestAimScore) {
    aim.BestAimScore = score;
    aim.BestAimPoint = aim.CursorPos;
  }
}

bool HasBestAim(const AimState& aim) {
  return aim.BestAimPoint.x != 0 && aim.BestAimPoint.y != 0;
}

}  // namespace core
