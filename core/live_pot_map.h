#pragma once
// The potting map and the shot advisor as the live loops of both programs show them: the map
// asked for on every tick while its key is held or a press of the stepping key waits, the latest
// finished map of the current balls and balls on drawn over the prediction, and the places it
// gives the cursor: the chosen pocket's shown pot and the next stop of the stepping order.
#include <cstdint>
#include <memory>
#include <optional>

#include "core/ball_on.h"
#include "core/host.h"
#include "core/live_advisor.h"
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

/// Where a tick of the map sends the cursor.
struct PotMapTargets {
  std::optional<IntPoint> shownPot;  ///< the chosen pocket's shown pot, with the map's key held
  std::optional<IntPoint> step;      ///< the next stop of the stepping order, once per press
};

/// One program's map: its worker, the count of its ball tables, so that a map of earlier balls
/// is never shown, and the player's ball on and stepping key. Lives on the GUI thread.
class LivePotMap {
 public:
  /// Without `worker` the map has a worker of its own, which starts its thread when the map is
  /// first asked for; one handed in belongs to the caller and outlives this object.
  explicit LivePotMap(PotMapWorker* worker = nullptr);

  /// The map's key is down now; key code 0 names no key.
  static bool KeyHeld(KeyStateReader& keys, int16_t virtualKey);
  /// The host's balls are another table from now on (a scan, a ball list, another layout).
  void NewTable() { ++tableId_; }
  /// The ball on and the stepping key, which the host reads every tick (LiveAdvisor::ReadKeys).
  LiveAdvisor& Advisor() { return advisor_; }
  const LiveAdvisor& Advisor() const { return advisor_; }
  /// The balls on among `table` under the player's rule.
  BallMask BallsOn(const BallTable& table) const { return core::BallsOn(table, advisor_.Rule()); }

  /// A tick: with the map's key held (`shown`) or a press of the stepping key waiting, asks for
  /// the map of the tick's balls and balls on at its power. With the key held, draws the latest
  /// finished map of these (none while the first is being computed; one of an older power of
  /// them until the newer is done) with its escapes, and gives the cursor of the chosen pocket's
  /// shown pot when there is one; a waiting press takes the next stop once the map is there.
  PotMapTargets Tick(const PotMapTick& tick, bool shown);

  const PotMapWorker& Worker() const { return worker_; }
  /// Counts the host's ball tables; a map is shown only for the current one.
  uint64_t TableId() const { return tableId_; }

 private:
  std::unique_ptr<PotMapWorker> own_;  ///< when none was handed in
  PotMapWorker& worker_;
  uint64_t tableId_ = 0;
  LiveAdvisor advisor_;  ///< the rule outlives aims and tables
};

}  // namespace core
