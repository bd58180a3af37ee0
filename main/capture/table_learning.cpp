/*
 * Reduces a run of captures to one picture by choosing a colour for each pixel on its own, without
 * looking at its neighbours. The first pass over the captures leaves one candidate colour per
 * pixel, the second counts it, and a third settles the pixels whose candidate falls short. The
 * passes index the same captures again, so the supplier must give the same picture for an index
 * each time. The flags set on the way later decide which pixels the marked picture highlights.
 */
#include "main/capture/table_learning.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vantelo::capture {

namespace {

constexpr uint32_t kNoMajorityMark = core::Rgb(255, 0, 255);

// Runs before any pixel of a supplied picture is read, since the loops index it by the expected
// size. The message counts captures from 1.
void RequireSize(const core::Image& picture, int32_t width, int32_t height, size_t index) {
  if (picture.width == width && picture.height == height) return;
  throw std::runtime_error("capture " + std::to_string(index + 1) + " is " + std::to_string(picture.width) +
                           " x " + std::to_string(picture.height) + " pixels, not " + std::to_string(width) +
                           " x " + std::to_string(height));
}

}  // namespace

LearnedTable LearnEmptyTable(int32_t width, int32_t height, size_t count, const CaptureSupplier& capture) {
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  LearnedTable learned;
  learned.table = core::Image(width, height);
  learned.noMajority.assign(pixels, 0);
  // Leaves before the third pass, which would otherwise index an empty colour list.
  if (count == 0) {
    learned.noMajority.assign(pixels, 1);
    learned.noMajorityCount = static_cast<int64_t>(pixels);
    return learned;
  }

  // First pass: the majority vote of Boyer and Moore leaves per pixel the only colour that can
  // hold a strict majority, if any does.
  std::vector<uint32_t> votes(pixels, 0);
  for (size_t i = 0; i < count; ++i) {
    const core::Image picture = capture(i);
    RequireSize(picture, width, height, i);
    for (size_t p = 0; p < pixels; ++p) {
      const uint32_t colour = picture.pixels[p];
      // At zero votes the next colour takes over. Colours A, B, A give votes 1, 0, 1 and candidate
      // A; A, B, C end with C at one vote, though it has no majority, so the candidate must still
      // be counted.
      if (votes[p] == 0) {
        learned.table.pixels[p] = colour;
        votes[p] = 1;
      } else if (learned.table.pixels[p] == colour) {
        ++votes[p];
      } else {
        --votes[p];
      }
    }
  }

  // Second pass: count that candidate.
  std::vector<uint32_t> seen(pixels, 0);
  for (size_t i = 0; i < count; ++i) {
    const core::Image picture = capture(i);
    RequireSize(picture, width, height, i);
    for (size_t p = 0; p < pixels; ++p) seen[p] += picture.pixels[p] == learned.table.pixels[p] ? 1 : 0;
  }
  std::vector<size_t> open;
  for (size_t p = 0; p < pixels; ++p) {
    // Exactly half is not enough: of 4 captures, 2 leave the pixel open and 3 settle it.
    if (2 * static_cast<size_t>(seen[p]) > count) continue;
    learned.noMajority[p] = 1;
    open.push_back(p);
  }
  learned.noMajorityCount = static_cast<int64_t>(open.size());
  if (open.empty()) return learned;

  // Third pass, for the pixels without a majority only: every colour they show, in capture order.
  std::vector<uint32_t> shown(open.size() * count);
  for (size_t i = 0; i < count; ++i) {
    const core::Image picture = capture(i);
    RequireSize(picture, width, height, i);
    // Each open pixel's colours lie side by side, ready to be sorted as one block.
    for (size_t k = 0; k < open.size(); ++k) shown[k * count + i] = picture.pixels[open[k]];
  }
  std::vector<uint32_t> sorted(count);
  for (size_t k = 0; k < open.size(); ++k) {
    const uint32_t* colours = &shown[k * count];
    sorted.assign(colours, colours + count);
    std::sort(sorted.begin(), sorted.end());
    size_t most = 0;
    // Steps from run to run of equal colours: sorted 5, 5, 7, 9, 9 gives runs 2, 1, 2, so the most
    // is 2.
    for (size_t i = 0; i < count;) {
      const size_t run = static_cast<size_t>(std::upper_bound(sorted.begin() + static_cast<std::ptrdiff_t>(i), sorted.end(), sorted[i]) -
                                             sorted.begin()) - i;
      most = std::max(most, run);
      i += run;
    }
    // Of equally frequent colours, the one the earliest capture shows.
    for (size_t i = 0; i < count; ++i) {
      const auto [first, last] = std::equal_range(sorted.begin(), sorted.end(), colours[i]);
      // Captures showing 9, 5, 7, 5, 9 yield 9, the first whose run reaches 2.
      if (static_cast<size_t>(last - first) == most) {
        learned.table.pixels[open[k]] = colours[i];
        break;
      }
    }
  }
  return learned;
}

core::Image NoMajorityPicture(const LearnedTable& learned) {
  core::Image picture(learned.table.width, learned.table.height);
  for (size_t p = 0; p < picture.pixels.size(); ++p) {
    if (learned.noMajority[p] != 0) {
      picture.pixels[p] = kNoMajorityMark;
      continue;
    }
    const uint32_t c = learned.table.pixels[p];
    // A third of the brightness: the table stays recognisable, and no grey reaches the mark.
    const uint32_t grey = (core::RedOf(c) + core::GreenOf(c) + core::BlueOf(c)) / 9;
    picture.pixels[p] = core::Rgb(grey, grey, grey);
  }
  return picture;
}

}  // namespace vantelo::capture
