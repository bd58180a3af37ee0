#include "core/ball_on.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/rounding.h"

namespace core {

namespace {

struct Reference {
  BallClass ballClass;
  int32_t r, g, b;
};

// The colours a ball of each class shows: the lit body of the game's ball, and what recognition
// reports for it (the mean of its coloured pixels, shading and highlight included) on the 800 and
// the 1024 table. A colour given by hand (0x0000FF, pure red) lies nearest its own class too.
constexpr std::array<Reference, 20> kReferences{{
    {BallClass::Red, 198, 18, 24},    {BallClass::Red, 163, 38, 42},     {BallClass::Red, 175, 52, 56},
    {BallClass::Yellow, 244, 204, 24}, {BallClass::Yellow, 195, 167, 42}, {BallClass::Yellow, 206, 179, 56},
    {BallClass::Green, 20, 136, 72},   {BallClass::Green, 40, 120, 76},   {BallClass::Green, 53, 132, 88},
    {BallClass::Brown, 132, 68, 30},   {BallClass::Brown, 117, 73, 47},   {BallClass::Brown, 129, 85, 59},
    {BallClass::Blue, 28, 74, 200},    {BallClass::Blue, 45, 77, 164},    {BallClass::Blue, 58, 90, 176},
    {BallClass::Pink, 246, 140, 170},  {BallClass::Pink, 196, 123, 144},  {BallClass::Pink, 207, 135, 155},
    {BallClass::Black, 26, 26, 28},    {BallClass::Black, 0, 0, 0},
}};

// The marks' colours, 0x00BBGGRR: the lit bodies of the game's balls.
constexpr std::array<int32_t, kBallClassCount> kClassColours{
    0x1812C6, 0x18CCF4, 0x488814, 0x1E4484, 0xC84A1C, 0xAA8CF6, 0x1C1A1A,
};

// The balls of the table whose class `wanted` accepts.
template <typename Wanted>
BallMask Matching(const BallTable& table, Wanted wanted) {
  BallMask mask = 0;
  for (int i = 0; i <= table.HighestIndex && i < kObjectBallSlots; ++i) {
    if (wanted(ClassOfColour(table.Balls[static_cast<size_t>(i)].Colour))) mask |= 1u << i;
  }
  return mask;
}

BallMask Reds(const BallTable& table) {
  return Matching(table, [](BallClass c) { return c == BallClass::Red; });
}

// The lowest colour on the table; false when there is none.
bool LowestColour(const BallTable& table, BallClass& lowest) {
  bool found = false;
  for (int i = 0; i <= table.HighestIndex && i < kObjectBallSlots; ++i) {
    const BallClass c = ClassOfColour(table.Balls[static_cast<size_t>(i)].Colour);
    if (c != BallClass::Red && (!found || c < lowest)) {
      lowest = c;
      found = true;
    }
  }
  return found;
}

}  // namespace

BallMask TableBalls(const BallTable& table) {
  const int last = std::min<int>(table.HighestIndex, kObjectBallSlots - 1);
  return last < 0 ? 0 : (2u << last) - 1;
}

BallClass ClassOfColour(int32_t colour) {
  const int32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
  BallClass best = BallClass::Red;
  int32_t bestDistance = std::numeric_limits<int32_t>::max();
  for (const Reference& ref : kReferences) {
    const int32_t d = (r - ref.r) * (r - ref.r) + (g - ref.g) * (g - ref.g) + (b - ref.b) * (b - ref.b);
    if (d < bestDistance) {
      bestDistance = d;
      best = ref.ballClass;
    }
  }
  return best;
}

int32_t ClassColour(BallClass ballClass) { return kClassColours[static_cast<size_t>(ballClass)]; }

BallOn NextBallOn(BallOn on) {
  switch (on) {
    case BallOn::AnyBall: return BallOn::ARed;
    case BallOn::ARed: return BallOn::AColour;
    case BallOn::AColour: return BallOn::AnyBall;
  }
  return BallOn::AnyBall;
}

BallMask BallsOn(const BallTable& table, BallOn on) {
  switch (on) {
    case BallOn::AnyBall:
      return kEveryBall;
    case BallOn::ARed: {
      const BallMask reds = Reds(table);
      BallClass lowest{};
      if (reds != 0 || !LowestColour(table, lowest)) return reds;
      return Matching(table, [lowest](BallClass c) { return c == lowest; });
    }
    case BallOn::AColour:
      return Matching(table, [](BallClass c) { return c != BallClass::Red; });
  }
  return kEveryBall;
}

void DrawBallOnMarker(const TableLayout& layout, const BallTable& table, BallOn on, CirclePrimitive& circle) {
  if (on == BallOn::AnyBall || !table.Cue.OnTable) return;
  std::array<int32_t, 6> colours{};
  BallClass lowest{};
  if (on == BallOn::AColour) {
    for (size_t k = 0; k < colours.size(); ++k) colours[k] = kClassColours[k + 1];
  } else if (Reds(table) == 0 && LowestColour(table, lowest)) {
    colours.fill(ClassColour(lowest));
  } else {
    colours.fill(ClassColour(BallClass::Red));
  }
  const double radius = layout.BallRadius + kBallOnDotsBeyond;
  for (size_t k = 0; k < colours.size(); ++k) {
    // From the top (−π/2) clockwise on the screen, a sixth of a turn apart.
    const double a = -kHalfPi + static_cast<double>(k) * kTwoPi / 6;
    circle.Circle(RoundPixel16(table.Cue.X + radius * std::cos(a)), RoundPixel16(table.Cue.Y + radius * std::sin(a)),
                  1, 3, colours[k]);
  }
}

void DrawFoulMark(const TableLayout& layout, const BallTable& table, const ShotState& shot, BallMask on,
                  LinePrimitive& line) {
  const int16_t first = shot.CueHits[0];
  if (first < 0 || first >= kObjectBallSlots || IsOn(on, first)) return;
  const BallRecord& ball = table.Balls[static_cast<size_t>(first)];
  const float r = layout.BallRadius;
  line.Line(ball.X - r, ball.Y - r, ball.X + r, ball.Y + r, kFoulColour);
  line.Line(ball.X - r, ball.Y + r, ball.X + r, ball.Y - r, kFoulColour);
}

}  // namespace core
