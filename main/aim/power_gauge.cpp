#include "main/aim/power_gauge.h"

#include "core/rounding.h"

namespace vantelo::aim {

namespace {
// The clock wraps around with 32 bits; differences and sums of its readings wrap with it.
int32_t ClockDiff(int32_t later, int32_t earlier) {
  return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}
int32_t ClockAdd(int32_t time, int32_t ms) {
  return static_cast<int32_t>(static_cast<uint32_t>(time) + static_cast<uint32_t>(ms));
}
}  // namespace

float AdvancePowerGauge(state::PowerGauge& gauge, float fullPower, int32_t fullPowerTime) {
  // The settings take FullPowerTime unchecked. Without a sweep time there is no gauge to run:
  // every shot is predicted at full power, as before the first press, rather than dividing by 0.
  if (gauge.PressStartTime == 0 || fullPowerTime <= 0) return fullPower;
  const double elapsed = ClockDiff(gauge.PressLatestTime, gauge.PressStartTime);
  const double quotient = elapsed / fullPowerTime;
  if (!gauge.PowerPhase) {
    const double p = (1.0 - quotient) * fullPower;
    if (p <= 0) {
      gauge.PressStartTime = ClockAdd(gauge.PressStartTime, fullPowerTime);
      gauge.PowerPhase = true;
      return 0;
    }
    return core::ToSingle(p);
  }
  const double p = double{fullPower} * elapsed / fullPowerTime;
  if (p > fullPower) {
    gauge.PressStartTime = ClockAdd(gauge.PressStartTime, fullPowerTime);
    gauge.PowerPhase = false;
    return fullPower;
  }
  return core::ToSingle(p);
}

void ResetPowerGauge(state::PowerGauge& gauge) {
  gauge.PressStartTime = 0;
  gauge.PowerPhase = false;
}

}  // namespace vantelo::aim
