#include "main/shell/notice_queue.h"

#include <algorithm>

namespace vantelo::shell {

bool NoticeQueue::Add(const std::string& cause, const std::string& text, state::NoticeLevel level) {
  if (std::find(toldCauses_.begin(), toldCauses_.end(), cause) != toldCauses_.end()) return false;
  toldCauses_.push_back(cause);
  waiting_.push_back(Notice{text, level});
  return true;
}

std::optional<NoticeQueue::Balloon> NoticeQueue::Waiting() const {
  if (waiting_.empty()) return std::nullopt;
  Balloon balloon;
  for (const Notice& n : waiting_) {
    balloon.text += (balloon.text.empty() ? "" : "\n") + n.text;
    if (n.level == state::NoticeLevel::Warning) balloon.level = n.level;
  }
  return balloon;
}

}  // namespace vantelo::shell
