#pragma once
// The shot prediction as it stood before the potting map's optimisations: the yardstick of the
// equality tests.
#include "core/shot_simulation.h"

namespace core::reference {

HitRecord CollisionTest(const TableLayout& layout, float sx, float sy, float bx, float by, double a);
bool StepBall(ShotContext& ctx, BallRecord& ball);
void SimulateShot(ShotContext& ctx);

}  // namespace core::reference
