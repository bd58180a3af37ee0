#pragma once
// The power gauge of the live aim loop: a triangle wave over how long the left button is held.
#include <cstdint>

#include "main/state/program_state.h"

namespace vantelo::aim {

/// The shot power for the sweep that `gauge` holds, in pixels of travel (single precision).
/// Before any press it is `fullPower`. Falling, it runs from `fullPower` to 0 over
/// `fullPowerTime` ms; rising, back up. A phase that has run out turns the phase and moves the
/// sweep's start on by one `fullPowerTime`, one turn per call, so that after a long release the
/// power alternates between 0 and `fullPower` until the elapsed time is back within one phase.
/// A `fullPowerTime` of 0 or less has no sweep: the power stays `fullPower`, nothing changes.
float AdvancePowerGauge(state::PowerGauge& gauge, float fullPower, int32_t fullPowerTime);

/// Back to full power at the next press: no sweep, falling phase. PressLatestTime stays.
void ResetPowerGauge(state::PowerGauge& gauge);

}  // namespace vantelo::aim
