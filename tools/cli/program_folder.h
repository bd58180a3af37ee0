#pragma once
// The folder of the running executable, where picture files that replace built-in ones lie.
#include <filesystem>

namespace cli {

/// The folder that holds the running executable; the current folder when it cannot be told.
std::filesystem::path ProgramFolder();

}  // namespace cli
