#pragma once
// The ball on: which object balls a snooker turn may strike first, told from the colour each ball
// was recognised in, and how the live loops show it and warn of a foul.
#include <cstdint>

#include "core/host.h"
#include "core/table_model.h"

namespace core {

/// The object balls of snooker, the colours in the order a frame pots them.
enum class BallClass : uint8_t { Red, Yellow, Green, Brown, Blue, Pink, Black };
inline constexpr int kBallClassCount = 7;

/// The class of an object ball recognised in `colour` (0x00BBGGRR): the nearest of the colours
/// the game's balls show.
BallClass ClassOfColour(int32_t colour);

/// A bright colour of the class for the programs' own marks, 0x00BBGGRR.
int32_t ClassColour(BallClass ballClass);

/// What the player says is on. A turn starts on a red while reds remain and alternates red and
/// colour; once the reds are gone the colours follow in their order.
enum class BallOn : uint8_t {
  AnyBall,  ///< no rule: every ball may be struck first (a free ball, or the player's choice)
  ARed,     ///< a red; once no red is left, the lowest colour on the table
  AColour,  ///< any colour (after a red, and once after the last red)
};

/// The next rule of the key's cycle: any ball, a red, a colour, any ball again.
BallOn NextBallOn(BallOn on);

/// Object balls as bits: bit i stands for Balls[i].
using BallMask = uint32_t;
inline constexpr BallMask kEveryBall = (1u << kObjectBallSlots) - 1;

/// The balls of the table: Balls[0] to Balls[HighestIndex].
BallMask TableBalls(const BallTable& table);

/// The balls of the table (up to HighestIndex) that `on` allows; AnyBall gives kEveryBall. May
/// be 0 (a colour on with only reds left), and then nothing may be struck first.
BallMask BallsOn(const BallTable& table, BallOn on);

/// True when object ball `k` (a CueHits entry) is among `on`; never for kNoBall.
inline bool IsOn(BallMask on, int16_t k) { return k >= 0 && k < kObjectBallSlots && ((on >> k) & 1u) != 0; }

/// Radius of the ring of dots round the cue ball that shows the ball on, pixels beyond BallRadius.
inline constexpr int16_t kBallOnDotsBeyond = 6;
/// Colour of the foul cross, 0x00BBGGRR: magenta, which no ball of the game shows.
inline constexpr int32_t kFoulColour = 0xFF00FF;

/// Shows the rule at the cue ball, where the aim starts: six dots (radius 1, pen 3) on a circle
/// of BallRadius + kBallOnDotsBeyond round it, from the top clockwise; all red for a red, the six
/// colours in their order for a colour, all of one colour for that colour once the reds are gone.
/// AnyBall, or no cue ball on the table, draws nothing.
void DrawBallOnMarker(const TableLayout& layout, const BallTable& table, BallOn on, CirclePrimitive& circle);

/// A foul warning for the latest prediction: when the cue ball's first object ball is not among
/// `on`, a cross of two lines (width 3, kFoulColour) over it, BallRadius out from its centre each
/// way. Nothing when it struck no ball or a ball on.
void DrawFoulMark(const TableLayout& layout, const BallTable& table, const ShotState& shot, BallMask on,
                  LinePrimitive& line);

}  // namespace core
