#include "core/live_pot_map.h"

#include "core/pocket_aiming.h"
#include "core/pot_map.h"
#include "core/shot_advisor.h"

namespace core {

LivePotMap::LivePotMap(PotMapWorker* worker)
    : own_(worker ? nullptr : std::make_unique<PotMapWorker>()), worker_(worker ? *worker : *own_) {}

bool LivePotMap::KeyHeld(KeyStateReader& keys, int16_t virtualKey) {
  return virtualKey != 0 && core::KeyHeld(keys.AsyncKeyState(virtualKey));
}

PotMapTargets LivePotMap::Tick(const PotMapTick& tick, bool shown) {
  PotMapTargets targets;
  if (!shown && !advisor_.StepWaiting()) return targets;
  // The worker ignores a request equal to the previous one: the balls change only with a new
  // table, the power only while the aim's gauge sweeps, the balls on with the player's rule.
  const BallMask on = BallsOn(tick.table);
  worker_.Request(PotMapRequest{tableId_, tick.layout, tick.table, tick.power, tick.ReboundRate, tick.AnglePower, on});
  std::shared_ptr<const FinishedPotMap> map = worker_.Latest();
  if (map && (map->request.tableId != tableId_ || map->request.onBalls != on)) map.reset();
  if (shown && map) {
    DrawPotMap(tick.layout, map->shown, tick.line, tick.thinLine, tick.circle);
    DrawEscapes(tick.layout, map->escapes, tick.line, tick.thinLine, tick.circle);
    if (const std::optional<Pocket> pocket = ChosenPocket(tick.aim)) {
      const std::optional<PotPath>& pot = map->shown[static_cast<size_t>(*pocket)];
      if (pot) targets.shownPot = pot->cursor;
    }
  }
  targets.step = advisor_.TakeStep(map.get(), tableId_, on);
  return targets;
}

}  // namespace core
