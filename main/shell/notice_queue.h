#pragma once
// The notices told to the player and not yet shown: each cause once per run, and those that wait
// shown together, as one balloon from the tray icon.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "main/state/seams.h"

namespace vantelo::shell {

class NoticeQueue {
 public:
  /// What one balloon shows.
  struct Balloon {
    std::string text;  ///< the waiting notices' texts, one a line, in the order told
    state::NoticeLevel level = state::NoticeLevel::Information;  ///< a warning when any of them is one
  };

  /// Keeps the notice for the next balloon; false when its cause was told before in this run,
  /// which drops it.
  bool Add(const std::string& cause, const std::string& text, state::NoticeLevel level);
  /// The notices that wait, as one balloon; empty when none waits.
  std::optional<Balloon> Waiting() const;
  /// The balloon that Waiting gave came out: its notices are gone.
  void Shown() { waiting_.clear(); }
  size_t Pending() const { return waiting_.size(); }

 private:
  struct Notice {
    std::string text;
    state::NoticeLevel level = state::NoticeLevel::Information;
  };
  std::vector<std::string> toldCauses_;
  std::vector<Notice> waiting_;
};

}  // namespace vantelo::shell
