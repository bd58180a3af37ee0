#include "main/capture/table_learner.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "picture_files/image_file.h"
#include "recognition/reference_picture.h"
#include "recognition/table_learning.h"

namespace vantelo::capture {

bool FitForLearning(const CaptureVerdict& verdict) { return verdict.Clean() && verdict.ownWindowsHidden == 0; }

TableLearner::TableLearner(platform::System& system, std::string appFolder, const core::TableLayout& layout,
                           Threading threading, TableLearning learning)
    : system_(system),
      appFolder_(std::move(appFolder)),
      layout_(layout),
      learning_(learning ? std::move(learning) : TableLearning(recognition::LearnFromCaptures)),
      worker_(threading, [this](const Snapshot& snapshot, const std::atomic<bool>& stopping) { Learn(snapshot, stopping); }) {}

bool TableLearner::Add(const core::Image& capture) {
  if (capture.width != layout_.LayoutWidth || capture.height != layout_.LayoutHeight || Succeeded()) return false;
  if (!kept_.empty() && kept_.back()->ChangedPixels(capture) < kFewestChangedPixels) return false;
  // Kept as what it shows beyond the first capture: a frame's balls. A capture that shows
  // much else (another table, say) starts a new base; the earlier captures keep theirs.
  const auto muchElse = [&] {
    const size_t quarter = capture.pixels.size() / 4;
    size_t differing = 0;
    for (size_t p = 0; p < capture.pixels.size() && differing <= quarter; ++p) differing += base_->pixels[p] != capture.pixels[p] ? 1 : 0;
    return differing > quarter;
  };
  std::shared_ptr<const core::Image> base = !base_ || muchElse() ? std::make_shared<const core::Image>(capture) : base_;
  auto kept = std::make_shared<const recognition::KeptCapture>(base, capture);
  const size_t oldestStaying = kept_.size() < kMaxLearningCaptures ? 0 : kept_.size() - kMaxLearningCaptures + 1;
  auto snapshot = std::make_unique<Snapshot>(kept_.begin() + static_cast<std::ptrdiff_t>(oldestStaying), kept_.end());
  snapshot->push_back(kept);
  if (!worker_.Post(std::move(snapshot))) return false;  // no thread, no learning; the next capture tries again
  base_ = std::move(base);
  kept_.push_back(std::move(kept));
  if (kept_.size() > kMaxLearningCaptures) kept_.pop_front();
  return true;
}

std::optional<LearnedResult> TableLearner::TakeLearned() {
  std::optional<LearnedResult> taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    taken.swap(learned_);
  }
  // Nothing more is learned: the captures are no longer needed.
  if (taken) kept_.clear(), base_.reset();
  return taken;
}

size_t TableLearner::KeptBytes() const {
  size_t bytes = 0;
  std::vector<const core::Image*> bases;
  for (const std::shared_ptr<const recognition::KeptCapture>& k : kept_) {
    bytes += k->OwnBytes();
    const core::Image* base = k->Base().get();
    if (std::find(bases.begin(), bases.end(), base) != bases.end()) continue;
    bases.push_back(base);
    bytes += sizeof(*base) + base->pixels.capacity() * sizeof(uint32_t);
  }
  return bytes;
}

bool TableLearner::Succeeded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return succeeded_;
}

int32_t TableLearner::Learnings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return learnings_;
}

void TableLearner::Learn(const Snapshot& snapshot, const std::atomic<bool>& stopping) {
  if (Succeeded()) return;
  std::optional<LearnedResult> result;
  if (std::optional<core::Image> table = learning_(layout_, snapshot, stopping)) {
    result.emplace();
    result->layout = layout_;
    result->table = std::move(*table);
    result->captures = snapshot.size();
    Keep(*result);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++learnings_;
    if (!result) return;
    succeeded_ = true;
    learned_ = std::move(result);
  }
  // A snapshot that came meanwhile has nothing left to learn.
  worker_.Discard();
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
