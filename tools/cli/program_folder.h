#pragma once
// What the system tells the process about itself: the folder of the running executable, where
// picture files that replace built-in ones lie, and the command line as UTF-8 texts.
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

/// The folder that holds the running executable; the current folder when it cannot be told.
std::filesystem::path ProgramFolder();

/// The command line, program name first, as UTF-8 texts like every path of the program. On
/// Windows it is read from the system's wide command line, since `argv` holds the ANSI code page
/// and has already lost any character outside it; elsewhere it is `argv` unchanged.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace cli
