#include "main/capture/capture_archive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <utility>

#include "picture_files/image_file.h"

namespace vantelo::capture {

namespace {

bool Digits(std::string_view text, size_t from, size_t count) {
  if (from + count > text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                     text.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The time part "YYYYMMDD-HHMMSS-mmm" of a capture's name, which sorts as the time does; empty
// for any other file.
std::string_view TimeOf(std::string_view name) {
  for (std::string_view prefix : {"capture800-", "capture1024-"}) {
    if (!name.starts_with(prefix)) continue;
    const std::string_view rest = name.substr(prefix.size());
    // The length, 19 for the time and 4 for the extension, is tested first, which keeps rest[8]
    // and rest[15] in range.
    const bool shaped = rest.size() == 23 && Digits(rest, 0, 8) && rest[8] == '-' && Digits(rest, 9, 6) &&
                        rest[15] == '-' && Digits(rest, 16, 3) && rest.substr(19) == ".png";
    return shaped ? rest.substr(0, 19) : std::string_view();
  }
  return {};
}

// A capture being written has its name with this after it until it is whole.
constexpr std::string_view kUnfinished = ".new";

}  // namespace

std::string CaptureFileName(const core::TableLayout& layout, const platform::LocalTime& t) {
  char name[64];
  std::snprintf(name, sizeof name, "capture%d-%04d%02d%02d-%02d%02d%02d-%03d.png", layout.LayoutWidth, t.year, t.month,
                t.day, t.hour, t.minute, t.second, t.millisecond);
  return name;
}

std::string CaptureFolder(const std::string& appFolder) { return appFolder + kCaptureFolderName; }

std::string CaptureFilePath(const std::string& appFolder, const std::string& name) {
  // The first character decides: "/opt/app/" gives a slash, while "C:\app\" or an empty folder
  // gives a backslash.
  const char separator = !appFolder.empty() && appFolder.front() == '/' ? '/' : '\\';
  return CaptureFolder(appFolder) + separator + name;
}

std::vector<std::string> CapturesToRemove(const std::vector<std::string>& names, size_t keep) {
  // The views and pointers refer into `names`, so no string is copied until a name is chosen for
  // removal.
  std::vector<std::pair<std::string_view, const std::string*>> captures;
  for (const std::string& name : names) {
    if (const std::string_view time = TimeOf(name); !time.empty()) captures.emplace_back(time, &name);
  }
  std::vector<std::string> remove;
  // With keep 200, room is 199, so 200 captures lose one; keep 0 and keep 1 both remove every
  // capture.
  const size_t room = keep == 0 ? 0 : keep - 1;
  // This return also keeps the unsigned captures.size() - room below from wrapping.
  if (captures.size() <= room) return remove;
  // Equal times are ordered by full name, so capture1024- goes before capture800-.
  std::sort(captures.begin(), captures.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first < b.first : *a.second < *b.second; });
  for (size_t i = 0; i < captures.size() - room; ++i) remove.push_back(*captures[i].second);
  return remove;
}

bool SaveCapture(platform::System& system, const std::string& appFolder, const core::Image& capture,
                 const core::TableLayout& layout, const platform::LocalTime& time) {
  try {
    const std::string folder = CaptureFolder(appFolder);
    if (!system.CreateFolder(folder)) return false;
    const std::vector<std::string> names = system.FilesIn(folder);
    for (const std::string& old : CapturesToRemove(names, kMaxSavedCaptures)) {
      system.RemoveFile(CaptureFilePath(appFolder, old));
    }
    // Left by a write that never ended (the program was ended meanwhile): only one writer runs.
    for (const std::string& name : names) {
      const std::string_view n = name;
      if (n.ends_with(kUnfinished) && !TimeOf(n.substr(0, n.size() - kUnfinished.size())).empty()) {
        system.RemoveFile(CaptureFilePath(appFolder, name));
      }
    }
    const std::vector<uint8_t> png = picture_files::PngBytes(capture);
    if (png.empty()) return false;
    // Written under another name and renamed once whole, so that a write cut short (a crash, the
    // power) never leaves a broken picture under a capture's name for calibrate to stumble on.
    const std::string file = CaptureFilePath(appFolder, CaptureFileName(layout, time));
    const std::string unfinished = file + std::string(kUnfinished);
    if (!system.WriteWholeFile(unfinished, png)) return false;
    if (system.RenameFile(unfinished, file)) return true;
    system.RemoveFile(unfinished);
    return false;
  } catch (...) {
    // Out of memory, or a port that throws: the aim does not care.
    return false;
  }
}

}  // namespace vantelo::capture
