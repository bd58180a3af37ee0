#pragma once
// Vantelo learning the game's tables while it runs: a learner for a layout starts when a clean
// capture plainly does not fit the empty table in use, takes the clean captures after it, and
// what it learns becomes that layout's empty table, with a notice for the player.
#include <memory>
#include <string>

#include "core/table_model.h"
#include "main/capture/game_window.h"
#include "main/capture/table_learner.h"
#include "main/state/program_state.h"
#include "main/state/seams.h"
#include "platform/ports/ports.h"

namespace vantelo::shell {

inline constexpr int32_t kLearnIntervalMs = 250;  ///< TimerLearn: how soon a learned table is taken up

/// The notice that the table picture in use does not fit the game, told once per run: Vantelo
/// learns the game's table from the next captures, or (`learning` false) says where to read how.
inline constexpr const char* kTableMisfitCause = "table misfit";
std::string TableMisfitNotice(bool learning);
/// The notice that a window of ours lay over the table while Vantelo learns it.
inline constexpr const char* kOwnWindowOverTableCause = "own window over the table";
inline constexpr const char* kOwnWindowOverTableNotice =
    "Vantelo 的窗口（如连接设置窗口）挡住了球台：挡住时的截图不用来学习球台，请把它移开或关掉。";
/// The notice that Vantelo learned the table of a layout and uses it now: kept beside the
/// program, or for this run only.
std::string LearnedTableCause(const core::TableLayout& layout);
std::string LearnedTableNotice(const capture::LearnedResult& learned);

/// One capture::TableLearner per layout, and TimerLearn, which takes up what they learn. The
/// ports, the program state and the notices belong to the tray form's owner and outlive this
/// object; everything but the learning itself runs on the GUI thread.
class LayoutLearners {
 public:
  LayoutLearners(const platform::Ports& ports, state::ProgramState& state, state::PlayerNotices& notices,
                 capture::TableLearner::Threading threading);
  LayoutLearners(const LayoutLearners&) = delete;
  LayoutLearners& operator=(const LayoutLearners&) = delete;

  /// After the aim scanned the capture (ProgramState::PicDeskCap, of the active layout) and found
  /// `found`; `verdict` is the capture's. A clean capture that plainly does not fit the layout's
  /// empty table, while no learner of that layout runs, is told; with the setting LearnTable on,
  /// a learner starts, keeping what it learns in `appFolder`. While one learns, each capture fit
  /// for learning goes to it; one with a window of ours over the table is told instead.
  void FromCapture(const capture::CaptureVerdict& verdict, const core::BallTable& found, const std::string& appFolder);
  /// The settings were read again: with LearnTable off, a learning still under way stops and
  /// keeps nothing.
  void SettingsReloaded();
  /// Takes up a table that a learner has learned: recognition compares captures of its layout
  /// with it from the next scan on, and the player is told. Off when no learning runs.
  void TimerLearn_Timer();
  /// Stops TimerLearn for good (the tray form's unload).
  void StopTimer() { timerLearn_->SetEnabled(false); }

  const platform::Timer& TimerLearn() const { return *timerLearn_; }
  /// The learning of the layout's table; none before a clean capture of it did not fit. Not
  /// const, so that tests can run a Manual learner.
  capture::TableLearner* Learner(bool largeLayout) { return layouts_.Of(largeLayout).learner.get(); }

 private:
  struct Layout {
    std::unique_ptr<capture::TableLearner> learner;
    bool taken = false;  ///< its table was taken up
  };

  platform::System& system_;
  state::ProgramState& state_;
  state::PlayerNotices& notices_;
  const capture::TableLearner::Threading threading_;
  std::unique_ptr<platform::Timer> timerLearn_;
  core::PerLayout<Layout> layouts_;
};

}  // namespace vantelo::shell
