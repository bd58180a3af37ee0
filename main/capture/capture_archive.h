#pragma once
// The folder of saved captures beside the program (setting SaveCaptures): the file names, which
// files make room for a new one, and the writing itself through the system port.
#include <cstddef>
#include <string>
#include <vector>

#include "core/image.h"
#include "core/table_model.h"
#include "platform/ports/system.h"

namespace vantelo::capture {

/// The folder beside the program that holds the saved captures.
inline constexpr const char* kCaptureFolderName = "captures";
/// The most captures the folder holds; the oldest go first.
inline constexpr size_t kMaxSavedCaptures = 200;

/// "capture800-20261214-211530-123.png" or "capture1024-...": the layout, then the local date,
/// time and millisecond of the capture.
std::string CaptureFileName(const core::TableLayout& layout, const platform::LocalTime& time);

/// The folder of the captures inside `appFolder` (the program's folder with its separator at
/// the end, as settings::AppFolder gives it), and a file in it.
std::string CaptureFolder(const std::string& appFolder);
std::string CaptureFilePath(const std::string& appFolder, const std::string& name);

/// Of the file names in the capture folder, the captures (names in the form of CaptureFileName,
/// either layout) to remove, oldest first, so that `keep` - 1 remain and one more makes `keep`.
/// Other files are never named.
std::vector<std::string> CapturesToRemove(const std::vector<std::string>& names, size_t keep);

/// Writes `capture` as a PNG into the capture folder of `appFolder`, creating the folder when it
/// is missing and first removing the oldest captures beyond kMaxSavedCaptures - 1. The file takes
/// the capture's name only once it is whole; one left unfinished by an earlier run is removed.
/// False on any failure (nothing written then, or a capture lost); never throws.
bool SaveCapture(platform::System& system, const std::string& appFolder, const core::Image& capture,
                 const core::TableLayout& layout, const platform::LocalTime& time);

}  // namespace vantelo::capture
