#pragma once
// Table layouts, ball records, the ball table, the shot state and the aim state that both
// programs share.
#include <array>
#include <cstdint>
#include <optional>

namespace core {

// The decimal angle constants that every angle computation of the system uses.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kTwoPi = 6.28318530717958;
inline constexpr double kHalfPi = kPi / 2;  // 1.570796326794895
inline constexpr double kThreeHalfPi = 4.712388980384685;

inline constexpr int16_t kNoBall = -2;      ///< empty entry of a hit list
inline constexpr int16_t kCueNumber = -1;   ///< Number of the cue ball's record
inline constexpr int kObjectBallSlots = 21; ///< object balls 0...20

// Colours are 0x00BBGGRR: red in the low byte.
inline constexpr int32_t kWhite = 0xFFFFFF;
inline constexpr int32_t kYellow = 0x00FFFF;
inline constexpr int32_t kBlue = 0xFF0000;

/// Geometry of the game table for one game window width.
struct TableLayout {
  int16_t LayoutWidth = 0;   ///< width of the game window and of the captured image, pixels
  int16_t LayoutHeight = 0;  ///< height of the captured image, pixels
  int16_t InnerLeft = 0;     ///< x of the left cushion line, window pixels
  int16_t InnerTop = 0;      ///< y of the top cushion line, window pixels
  int16_t InnerRight = 0;    ///< x of the right cushion line, window pixels
  int16_t InnerBottom = 0;   ///< y of the bottom cushion line, window pixels
  int16_t BallRadius = 0;    ///< ball radius for drawing and recognition, pixels (core/ball_geometry.h)
  double BallDiameter = 0;   ///< ball diameter D of all collision geometry, pixels
  bool IsLargeLayout = false;  ///< the 1024 layout (reference picture and message tag)
};

/// One value for each of the two layouts, chosen by IsLargeLayout.
template <typename T>
struct PerLayout {
  T for800{};   ///< the 800 layout's
  T for1024{};  ///< the 1024 layout's

  constexpr T& Of(bool isLargeLayout) { return isLargeLayout ? for1024 : for800; }
  constexpr const T& Of(bool isLargeLayout) const { return isLargeLayout ? for1024 : for800; }
  constexpr T& Of(const TableLayout& layout) { return Of(layout.IsLargeLayout); }
  constexpr const T& Of(const TableLayout& layout) const { return Of(layout.IsLargeLayout); }
};

/// The 800 x 436 layout with ball diameter `diameter` (setting Diameter).
TableLayout Layout800(double diameter);
/// The 1024 x 559 layout with ball diameter `diameter` (setting DiameterMax).
TableLayout Layout1024(double diameter);
/// The layout for a game window of outer width `width`: 800 or 1024, otherwise empty.
std::optional<TableLayout> LayoutForWidth(int32_t width, double diameter800, double diameter1024);

/// The aim area is the inner rectangle grown by this many pixels on every side, bounds exclusive:
/// its whole pixels reach one short of it, 20 pixels beyond each cushion line.
inline constexpr int32_t kAimAreaMargin = 21;

/// True when (x, y) lies inside the aim area, bounds exclusive.
bool InAimArea(const TableLayout& layout, int32_t x, int32_t y);

/// One ball.
struct BallRecord {
  int16_t Number = 0;     ///< index in Balls (0...20); -1 for the cue ball
  float X = 0, Y = 0;     ///< centre as recognised or received, window pixels
  float SegStartX = 0, SegStartY = 0;  ///< start of the current path segment, window pixels
  float SegEndX = 0, SegEndY = 0;      ///< end of the current path segment, window pixels
  float RestX = 0, RestY = 0;  ///< rest or pocket point of the latest prediction; (0, 0) = none
  int32_t Colour = 0;     ///< drawing colour 0x00BBGGRR; the cue ball is white
  bool OnTable = false;   ///< the record holds a ball found on the table
  bool Struck = false;    ///< another ball struck this one in the latest prediction
  double Direction = 0;   ///< direction of travel, radians
  float Power = 0;        ///< remaining travel, pixels; 0 = at rest
  friend bool operator==(const BallRecord&, const BallRecord&) = default;
};

/// Puts a ball found or received at (x, y) into `ball`: its Number, its centre (where its path
/// segment starts and ends), its Colour and OnTable; the rest keeps its values.
void PlaceBall(BallRecord& ball, int16_t number, float x, float y, int32_t colour);

/// The balls of one capture.
struct BallTable {
  BallRecord Cue{kCueNumber, 0, 0, 0, 0, 0, 0, 0, 0, kWhite, false, false, 0, 0};
  std::array<BallRecord, kObjectBallSlots> Balls{};  ///< object balls 0...20
  int16_t HighestIndex = -1;  ///< highest index in use; -1 = no object ball
};

/// A hit list with every entry empty (kNoBall).
constexpr std::array<int16_t, kObjectBallSlots> EmptyHitList() {
  std::array<int16_t, kObjectBallSlots> hits{};
  hits.fill(kNoBall);
  return hits;
}

/// What the latest shot prediction leaves beside the ball table.
struct ShotState {
  int16_t MovingIndex = 0;  ///< object ball most recently set in motion
  std::array<int16_t, kObjectBallSlots> CueHits = EmptyHitList();    ///< balls struck by the cue ball
  int16_t CueHitCount = 0;                                            ///< entries used in CueHits
  std::array<int16_t, kObjectBallSlots> ChainHits = EmptyHitList();  ///< chain of the first object ball
  int16_t ChainHitCount = 0;  ///< index of the last used ChainHits entry (0 with one entry or none)
};

/// A point of two signed 32-bit integers (cursor positions).
struct IntPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

/// The six pockets, in the order of their keys Q, W, E, A, S, D; pockets are tested in this order.
enum class Pocket : uint8_t { TopLeft, TopMiddle, TopRight, BottomLeft, BottomMiddle, BottomRight };
inline constexpr int kPocketCount = 6;

/// BestAimScore after a reset: the pocket lock takes only an aim that scores this or less.
inline constexpr int16_t kResetBestAimScore = 18;
/// LastAimScore after a reset, above any score the lock takes.
inline constexpr int16_t kResetLastAimScore = 20;

/// The aim state of FrmRealTime.
struct AimState {
  IntPoint CursorPos;      ///< cursor of the current tick, window pixels
  IntPoint LastCursorPos;  ///< cursor of the latest earlier tick over the game window
  bool PocketSearchActive = false;  ///< a pocket key is held
  std::array<bool, kPocketCount> PocketFlags{};  ///< indexed by Pocket; at most one is true
  IntPoint BestAimPoint;        ///< best cursor position while a pocket key is held; (0, 0) = none
  int16_t BestAimScore = kResetBestAimScore;  ///< pocket score of BestAimPoint
  int16_t LastAimScore = kResetLastAimScore;  ///< pocket score of the latest tick
  int32_t FineTuneHoldCount = 0;  ///< ticks a fine-tuning key has been held, 0...25
};

/// Puts the pocket part of the aim state into its idle values.
void ResetPocketSearch(AimState& aim);

/// The table reset: the ball table becomes the empty table (Number, Colour and Direction of
/// object records and the cue's Direction are kept) and the pocket search goes idle.
void ResetTable(BallTable& table, AimState& aim);

}  // namespace core
