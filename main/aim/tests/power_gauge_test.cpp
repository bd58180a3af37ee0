/*
 * Pins down how the power gauge swings between 0 and full power as a press is held. Each test
 * builds a gauge from start time, latest time and phase, makes a call that changes it in place,
 * then checks the returned power and what is left in the gauge. A start time of 0 means that no
 * press is running.
 */
#include "main/aim/power_gauge.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantelo::aim {
namespace {

constexpr bool kFalling = false;
constexpr bool kRising = true;

TEST(PowerGauge, TriangleWaveTurnsItsPhaseOnePhaseAtATime) {
  // Must not be 0, or every case would take the no-press path.
  constexpr int32_t kStart = 100000;
  struct Case {
    const char* name;
    int32_t elapsed;  ///< PressLatestTime - PressStartTime, ms
    bool phase;
    int32_t fullPowerTime;
    float power;
    // A turn moves the start by one whole sweep, not to the latest time, so the surplus carries
    // over: 3510 - 3500 leaves 10 ms of falling.
    int32_t startMovedBy;  ///< ms
    bool phaseAfter;
  };
  const Case cases[] = {
      {"falling, just pressed", 0, kFalling, 3500, 4000, 0, kFalling},
      {"falling, half way", 1750, kFalling, 3500, 2000, 0, kFalling},
      {"falling, run out: 0 and rising", 3500, kFalling, 3500, 0, 3500, kRising},
      {"falling, single precision", 1000, kFalling, 3500, static_cast<float>((1 - 1000.0 / 3500) * 4000), 0, kFalling},
      {"rising, half way", 1750, kRising, 3500, 2000, 0, kRising},
      {"rising, exactly full: no turn", 3500, kRising, 3500, 4000, 0, kRising},
      {"rising, past full: full and falling", 3510, kRising, 3500, 4000, 3500, kFalling},
      {"long release, falling: one turn only", 20000, kFalling, 3500, 0, 3500, kRising},
      {"long release, rising: one turn only", 16510, kRising, 3500, 4000, 3500, kFalling},
      {"no sweep time: full power, nothing turns", 1750, kFalling, 0, 4000, 0, kFalling},
      {"negative sweep time, rising", 1750, kRising, -3500, 4000, 0, kRising},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state::PowerGauge gauge{kStart, kStart + c.elapsed, c.phase};
    // Compared exactly, so the power must match to the last bit of single precision.
    EXPECT_EQ(AdvancePowerGauge(gauge, 4000, c.fullPowerTime), c.power);
    EXPECT_EQ(gauge.PressStartTime, kStart + c.startMovedBy);
    EXPECT_EQ(gauge.PressLatestTime, kStart + c.elapsed);
    EXPECT_EQ(gauge.PowerPhase, c.phaseAfter);
  }
}

TEST(PowerGauge, FullPowerBeforeAnyPress) {
  state::PowerGauge gauge{0, 77777, kRising};
  EXPECT_EQ(AdvancePowerGauge(gauge, 4000, 3500), 4000);
  // The power alone proves little: a rising gauge 77777 ms on would also give 4000, but would
  // turn.
  EXPECT_EQ(gauge.PressStartTime, 0);
  EXPECT_EQ(gauge.PowerPhase, kRising);
}

TEST(PowerGauge, ClockWrapAroundKeepsTheElapsedTime) {
  constexpr int32_t kStart = std::numeric_limits<int32_t>::max() - 999;
  // Added unsigned because signed overflow is undefined; the sum wraps to the minimum plus 750.
  const auto latest = static_cast<int32_t>(static_cast<uint32_t>(kStart) + 1750u);
  state::PowerGauge gauge{kStart, latest, kFalling};
  EXPECT_EQ(AdvancePowerGauge(gauge, 4000, 3500), 2000);
  state::PowerGauge turning{kStart, static_cast<int32_t>(static_cast<uint32_t>(kStart) + 3500u), kFalling};
  EXPECT_EQ(AdvancePowerGauge(turning, 4000, 3500), 0);
  EXPECT_EQ(turning.PressStartTime, turning.PressLatestTime);
}

TEST(PowerGauge, ResetStartsTheNextAimFromFullPower) {
  state::PowerGauge gauge{1234, 5678, kRising};
  ResetPowerGauge(gauge);
  EXPECT_EQ(gauge.PressStartTime, 0);
  EXPECT_EQ(gauge.PowerPhase, kFalling);
  EXPECT_EQ(gauge.PressLatestTime, 5678) << "only the next press sets it";
  // Taken as a falling press, 5678 ms would give 0.
  EXPECT_EQ(AdvancePowerGauge(gauge, 4000, 3500), 4000);
}

}  // namespace
}  // namespace vantelo::aim
