#include "main/shell/layout_learners.h"

#include <optional>
#include <utility>

#include "recognition/reference_fit.h"
#include "recognition/reference_picture.h"

namespace vantelo::shell {

std::string TableMisfitNotice(bool learning) {
  if (learning) return "球台图片与这个游戏的球台不符：Vantelo 正从接下来的截图中学习这个球台，学会后会告诉你。";
  return "球台图片与这个游戏的球台不符。自动学习已关闭（Vantelo.ini 中 LearnTable=0），校准步骤见 help.htm。";
}

std::string LearnedTableCause(const core::TableLayout& layout) {
  return "learned table" + std::to_string(layout.LayoutWidth);
}

std::string LearnedTableNotice(const capture::LearnedResult& learned) {
  const std::string name = recognition::LearnedTableFileName(learned.layout);
  std::string text = "Vantelo 已从 " + std::to_string(learned.captures) + " 次截图学会这个游戏的球台，现在就用它";
  if (learned.kept) {
    text += "，并已存为 Vantelo.exe 旁的 " + name + "。";
  } else {
    text += "；但不能在 Vantelo.exe 旁保存 " + name + "（文件夹不能写入），下次启动须重新学习。";
  }
  for (const std::string& aside : learned.movedAside) {
    const std::string shortName = aside.substr(aside.find_last_of("\\/") + 1);
    text += "原来的图片改名为 " + shortName + "。";
  }
  return text;
}

LayoutLearners::LayoutLearners(const platform::Ports& ports, state::ProgramState& state,
                               state::PlayerNotices& notices, capture::TableLearner::Threading threading)
    : system_(ports.system),
      state_(state),
      notices_(notices),
      threading_(threading),
      timerLearn_(ports.timers.CreateTimer()) {
  timerLearn_->SetInterval(kLearnIntervalMs);
  timerLearn_->SetTickHandler([this] { TimerLearn_Timer(); });
}

void LayoutLearners::FromCapture(const capture::CaptureVerdict& verdict, const core::BallTable& found,
                                 const std::string& appFolder) {
  // Only the game's own pixels tell whether the picture fits.
  if (!verdict.Clean()) return;
  std::unique_ptr<capture::TableLearner>& learner = layouts_.Of(state_.layout).learner;
  const bool learning = state_.settings.LearnTable != 0;
  if (!learner) {
    const recognition::ScanInput in{state_.PicDeskCap, state_.emptyTables.Of(state_.layout), state_.layout};
    if (recognition::AssessReference(in, found).fits) return;
    notices_.Tell(kTableMisfitCause, TableMisfitNotice(learning), state::NoticeLevel::Information);
    if (!learning) return;
    learner = std::make_unique<capture::TableLearner>(system_, appFolder, state_.layout, threading_);
    timerLearn_->SetEnabled(true);
  }
  if (!learning || learner->Succeeded()) return;
  if (!capture::FitForLearning(verdict)) {
    // The game repainted what our window uncovered for the copy, but that is not learned from:
    // left where it opened, the link window would keep the learning waiting for ever.
    notices_.Tell(kOwnWindowOverTableCause, kOwnWindowOverTableNotice, state::NoticeLevel::Information);
    return;
  }
  learner->Add(state_.PicDeskCap);
}

void LayoutLearners::SettingsReloaded() {
  if (state_.settings.LearnTable != 0) return;
  for (const bool large : {false, true}) {
    if (!layouts_.Of(large).taken) layouts_.Of(large).learner.reset();
  }
}

void LayoutLearners::TimerLearn_Timer() {
  bool learning = false;
  for (const bool large : {false, true}) {
    Layout& layout = layouts_.Of(large);
    if (!layout.learner || layout.taken) continue;
    std::optional<capture::LearnedResult> learned = layout.learner->TakeLearned();
    if (!learned) {
      learning = true;
      continue;
    }
    layout.taken = true;
    notices_.Tell(LearnedTableCause(learned->layout), LearnedTableNotice(*learned), state::NoticeLevel::Information);
    state_.emptyTables.Of(learned->layout) = std::move(learned->table);
  }
  if (!learning) timerLearn_->SetEnabled(false);
}

}  // namespace vantelo::shell
