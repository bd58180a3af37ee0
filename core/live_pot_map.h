#pragma once
// The potting map as the live loops of both programs show it: asked for on every tick while its
// key is held, the latest finished map of the current balls drawn over the prediction, and the
// chosen pocket's shown pot as the place for the cursor.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/host.h"
#include "core/pot_map_worker.h"
#include "core/table_model.h"

namespace core {

/// What one tick of the map reads and draws with.
struct PotMapTick {
  const TableLayout& layout;  ///< active layout
  const BallTable& table;     ///< the host's current balls
  const AimState& aim;        ///< the pocket chosen by a held pocket key, if any
  float power = 0;            ///< Cue.Power of the aim, pixels of travel
  double ReboundRate = 0;
  double AnglePower = 0;
  LinePrimitive& line;
  ThinLinePrimitive& thinLine;
  CirclePrimitive& circle;
};

/// One program's map: its worker and the count of its ball tables, so that a map of earlier
/// balls is never shown. Lives on the GUI thread.
class LivePotMap {
 public:
  /// Without `worker` the map has a worker of its own, which starts its thread when the map is
  /// first asked for; one handed in belongs to the caller and outlives this object.
  explicit LivePotMap(PotMapWorker* worker = nullptr);

  /// The map's key is down now; key code 0 names no key.
  static bool KeyHeld(KeyStateReader& keys, int16_t virtualKey);
  /// The host's balls are another table from now on (a scan, a ball list, another layout).
  void NewTable() { ++tableId_; }
  /// A tick with the key held: asks for the map of the tick's balls at its power, draws the
  /// latest finished map of these balls (none while the first is being computed; one of an older
  /// power of them until the newer is done), and gives the cursor of the shown pot of the chosen
  /// pocket, when there is a map, a pocket and a pot for it.
  std::optional<IntPoint> Show(const PotMapTick& tick);

  const PotMapWorker& Worker() const { return worker_; }
  /// Counts the host's ball tables; a map is shown only for the current one.
  uint64_t TableId() const { return tableId_; }

 private:
  std::unique_ptr<PotMapWorker> own_;  ///< when none was handed in
  PotMapWorker& worker_;
  uint64_t tableId_ = 0;
};

}  // namespace core
