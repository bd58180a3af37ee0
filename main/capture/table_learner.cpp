#include "main/capture/table_learner.h"

#include <exception>
#include <system_error>
#include <utility>

#include "picture_files/image_file.h"
#include "recognition/reference_picture.h"
#include "recognition/table_learning.h"

namespace vantelo::capture {

namespace {

int64_t ChangedPixels(const core::Image& a, const core::Image& b) {
  int64_t changed = 0;
  for (size_t p = 0; p < a.pixels.size(); ++p) changed += a.pixels[p] != b.pixels[p] ? 1 : 0;
  return changed;
}

}  // namespace

bool FitForLearning(const CaptureVerdict& verdict) { return verdict.Clean() && verdict.ownWindowsHidden == 0; }

TableLearner::TableLearner(platform::System& system, std::string appFolder, const core::TableLayout& layout,
                           Threading threading, TableLearning learning)
    : system_(system),
      appFolder_(std::move(appFolder)),
      layout_(layout),
      threading_(threading),
      learning_(learning ? std::move(learning) : TableLearning(recognition::LearnFromCaptures)) {}

TableLearner::~TableLearner() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool TableLearner::Add(const core::Image& capture) {
  if (capture.width != layout_.LayoutWidth || capture.height != layout_.LayoutHeight || Succeeded()) return false;
  if (!kept_.empty() && ChangedPixels(*kept_.back(), capture) < kFewestChangedPixels) return false;
  if (threading_ == Threading::OwnThread && !thread_.joinable()) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return false;  // no thread, no learning; the next capture tries again
    }
  }
  kept_.push_back(std::make_shared<const core::Image>(capture));
  if (kept_.size() > kMaxLearningCaptures) kept_.pop_front();
  auto next = std::make_unique<Snapshot>(kept_.begin(), kept_.end());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.swap(next);
  }
  changed_.notify_all();
  // `next` holds the snapshot that was still waiting, if any: freed here, outside the lock.
  return true;
}

std::optional<LearnedResult> TableLearner::TakeLearned() {
  std::optional<LearnedResult> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(learned_);
  }
  // Nothing more is learned: the captures are no longer needed.
  if (taken) kept_.clear();
  return taken;
}

bool TableLearner::Succeeded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return succeeded_;
}

int32_t TableLearner::Learnings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return learnings_;
}

bool TableLearner::RunPending() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!pending_) return false;
  Learn(lock, std::move(pending_));
  return true;
}

bool TableLearner::WaitUntilIdle(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return pending_ == nullptr && !busy_; });
}

void TableLearner::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || pending_ != nullptr; });
    if (stopping_) return;
    Learn(lock, std::move(pending_));
  }
}

void TableLearner::Learn(std::unique_lock<std::mutex>& lock, std::unique_ptr<Snapshot> snapshot) {
  if (succeeded_) return;
  busy_ = true;
  lock.unlock();
  std::optional<LearnedResult> result;
  try {
    if (std::optional<core::Image> table = learning_(layout_, *snapshot, stopping_)) {
      result.emplace();
      result->layout = layout_;
      result->table = std::move(*table);
      result->captures = snapshot->size();
      Keep(*result);
    }
  } catch (const std::exception&) {
    // Out of memory, say: this learning is lost, the next capture tries again.
    result.reset();
  }
  snapshot.reset();
  lock.lock();
  busy_ = false;
  ++learnings_;
  if (result) {
    succeeded_ = true;
    learned_ = std::move(result);
    pending_.reset();
  }
  changed_.notify_all();
}

void TableLearner::Keep(LearnedResult& result) {
  const std::string stem = appFolder_ + recognition::ReferenceFileStem(layout_);
  result.file = appFolder_ + recognition::LearnedTableFileName(layout_);
  // Written under another name first: a file cut short would be refused at the next start, and
  // the earlier pictures stay as they were until the new one is whole.
  const std::string fresh = result.file + ".new";
  const std::vector<uint8_t> png = picture_files::PngBytes(result.table);
  if (png.empty() || !system_.WriteWholeFile(fresh, png)) return;

  // A picture of the layout beside the program did not fit this game; the .bmp would even be
  // taken before the learned .png. Both go aside as "-old", never deleted: the .png first, so
  // that the learned picture can take its name, the .bmp last. An earlier "-old" picture is
  // parked under ".prev" rather than replaced, and only deleted once every step is done. A step
  // that fails (a folder in the way, a file held open) has the steps before it undone in reverse,
  // so that the player's pictures are either all where they were or all where they belong.
  enum class Step { Park, Aside, Learned };
  struct Rename {
    std::string from, to;
    Step step;
  };
  std::vector<Rename> renames;
  const auto setAside = [&](const char* ext) {
    const std::string earlier = stem + ext, aside = stem + "-old" + ext;
    if (!system_.FileExists(earlier)) return;
    if (system_.FileExists(aside)) renames.push_back({aside, aside + ".prev", Step::Park});
    renames.push_back({earlier, aside, Step::Aside});
  };
  setAside(".png");
  renames.push_back({fresh, result.file, Step::Learned});
  setAside(".bmp");
  size_t done = 0;
  while (done < renames.size() && system_.RenameFile(renames[done].from, renames[done].to)) ++done;
  result.kept = done == renames.size();
  if (!result.kept) {
    while (done > 0 && system_.RenameFile(renames[done - 1].to, renames[done - 1].from)) --done;
    system_.RemoveFile(fresh);
  }
  // What stays renamed: everything once kept, else whatever could not be moved back.
  for (size_t i = 0; i < done; ++i) {
    if (renames[i].step == Step::Aside) result.movedAside.push_back(renames[i].to);
    if (renames[i].step == Step::Park && result.kept) system_.RemoveFile(renames[i].to);
  }
}

}  // namespace vantelo::capture
