#include "core/live_pot_map.h"

#include "core/pocket_aiming.h"
#include "core/pot_map.h"

namespace core {

LivePotMap::LivePotMap(PotMapWorker* worker)
    : own_(worker ? nullptr : std::make_unique<PotMapWorker>()), worker_(worker ? *worker : *own_) {}

bool LivePotMap::KeyHeld(KeyStateReader& keys, int16_t virtualKey) {
  return virtualKey != 0 && core::KeyHeld(keys.AsyncKeyState(virtualKey));
}

std::optional<IntPoint> LivePotMap::Show(const PotMapTick& tick) {
  // The worker ignores a request equal to the previous one: the balls change only with a new
  // table, the power only while the aim's gauge sweeps.
  worker_.Request(PotMapRequest{tableId_, tick.layout, tick.table, tick.power, tick.ReboundRate, tick.AnglePower});
  const std::shared_ptr<const FinishedPotMap> map = worker_.Latest();
  if (!map || map->request.tableId != tableId_) return std::nullopt;
  DrawPotMap(tick.layout, map->shown, tick.line, tick.thinLine, tick.circle);
  const std::optional<Pocket> pocket = ChosenPocket(tick.aim);
  if (!pocket) return std::nullopt;
  const std::optional<PotPath>& pot = map->shown[static_cast<size_t>(*pocket)];
  if (!pot) return std::nullopt;
  return pot->cursor;
}

}  // namespace core
