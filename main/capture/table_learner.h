#pragma once
// Vantelo learning the game's table by itself: the clean captures of one layout are kept, and
// after each new one the learning of the empty table runs again on a thread of its own, until a
// result leaves nothing unknown. That picture is then written beside the program, so that the
// next start uses it too.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/latest_only_worker.h"
#include "core/table_model.h"
#include "main/capture/game_window.h"
#include "platform/ports/system.h"
#include "recognition/kept_capture.h"

namespace vantelo::capture {

/// The most captures kept for the learning of one layout: the latest ones, each as what it shows
/// beyond the first (recognition::KeptCapture), so that 40 captures of a frame take some
/// megabytes, not 40 x 2.3 MB in the 1024 layout.
inline constexpr size_t kMaxLearningCaptures = 40;

/// A capture that differs from the latest kept one in fewer pixels than this shows the same
/// position (a held trigger, a second look before the shot). It is kept once only: a position
/// seen many times would otherwise outvote the cloth under its balls.
inline constexpr int64_t kFewestChangedPixels = 50;

/// Whether a capture may feed the learning, judged from the window order at its copy: the game's
/// own pixels and nothing else, and no window of ours lay over the table, not even one that was
/// hidden for the copy (what the game repainted there is not trusted for learning).
bool FitForLearning(const CaptureVerdict& verdict);

/// A learning that left no area unknown.
struct LearnedResult {
  core::TableLayout layout;
  core::Image table;          ///< the empty table, LayoutWidth x LayoutHeight
  size_t captures = 0;        ///< the captures it was learned from
  std::string file;           ///< where it is kept, UTF-8
  /// Written as `file`; false when the folder could not be written or an earlier picture could
  /// not be moved aside, and then nothing beside the program changed.
  bool kept = false;
  /// Earlier pictures of the layout beside the program, renamed ("table800-old.png", then
  /// "table800-old.bmp") so that the learned one is the one used from then on. Empty when not
  /// kept, unless a picture could not even be moved back.
  std::vector<std::string> movedAside;
};

/// The learning itself (recognition::LearnFromCaptures), replaceable by tests: the result for
/// these captures, or nothing while an area is still unknown. It gives up (throws) once `stop`
/// is set.
using TableLearning = std::function<std::optional<core::Image>(const core::TableLayout& layout,
                                                                const std::vector<std::shared_ptr<const recognition::KeptCapture>>&,
                                                                const std::atomic<bool>& stop)>;

/// Keeps the clean captures of one layout and learns its table from them, over a
/// core::LatestOnlyWorker.
///
/// Add, TakeLearned and the views are called from the GUI thread and hold the lock only to swap
/// what they hand over. Each learning runs over a snapshot of the kept captures; captures added
/// meanwhile make one new snapshot, learned next. Once a learning succeeds its picture is written
/// into `appFolder` and handed out once by TakeLearned; from then on no capture is taken and the
/// kept ones are freed. The destructor stops a learning in progress (within the reading of one
/// capture). The system port belongs to the caller and outlives the learner; only its file
/// operations are used, from the learner's thread.
class TableLearner {
 public:
  using Threading = core::WorkerThreading;
  /// `appFolder` ends with its separator, as settings::AppFolder gives it.
  TableLearner(platform::System& system, std::string appFolder, const core::TableLayout& layout,
               Threading threading = Threading::OwnThread, TableLearning learning = nullptr);
  TableLearner(const TableLearner&) = delete;
  TableLearner& operator=(const TableLearner&) = delete;

  /// Keeps a copy of `capture` (the caller judged it FitForLearning) and has the learning run
  /// again; returns at once. False when nothing is kept: another size than the layout's, a
  /// repeat of the latest kept capture, the learning has succeeded already, or its thread cannot
  /// be started. Beyond kMaxLearningCaptures the oldest capture goes.
  bool Add(const core::Image& capture);
  /// The successful learning, once; empty before it and after it was taken.
  std::optional<LearnedResult> TakeLearned();

  const core::TableLayout& Layout() const { return layout_; }
  size_t Kept() const { return kept_.size(); }
  /// The bytes of memory the kept captures hold, their bases counted once each.
  size_t KeptBytes() const;
  /// A learning succeeded: no capture is taken any more.
  bool Succeeded() const;
  /// Learnings run so far (each over one snapshot).
  int32_t Learnings() const;

  /// Manual: runs the learning of the waiting snapshot on the caller's thread; false when none
  /// waits.
  bool RunPending() { return worker_.RunPending(); }
  /// Blocks until no snapshot waits and none is being learned, or until `timeout` has passed;
  /// true when idle (tests and tools).
  bool WaitUntilIdle(std::chrono::milliseconds timeout) const { return worker_.WaitUntilIdle(timeout); }

 private:
  using Snapshot = std::vector<std::shared_ptr<const recognition::KeptCapture>>;
  void Learn(const Snapshot& snapshot, const std::atomic<bool>& stopping);
  /// Writes the learned picture beside the program, moving earlier pictures of the layout aside:
  /// all of it, or nothing when a step fails.
  void Keep(LearnedResult& result);

  platform::System& system_;
  const std::string appFolder_;
  const core::TableLayout layout_;
  const TableLearning learning_;
  std::deque<std::shared_ptr<const recognition::KeptCapture>> kept_;  ///< the GUI thread's own, oldest first
  std::shared_ptr<const core::Image> base_;  ///< what the captures kept from now on are kept beyond

  mutable std::mutex mutex_;  ///< guards the three below
  std::optional<LearnedResult> learned_;  ///< succeeded, not yet taken
  bool succeeded_ = false;
  int32_t learnings_ = 0;
  core::LatestOnlyWorker<Snapshot> worker_;  ///< last: its thread ends before the rest goes
};

}  // namespace vantelo::capture
