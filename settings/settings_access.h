#pragma once
// The program folder and the two settings operations every reader and writer goes through.
#include <string>
#include <string_view>

#include "settings/ini_service.h"

namespace settings {

/// Characters of the buffer of one read; a value longer than kIniBufferSize - 1 is cut there.
inline constexpr size_t kIniBufferSize = 255;

/// The folder prefix of every settings path, from the folder that holds the running executable.
/// A Windows folder longer than 3 characters gets a backslash appended; a drive root such as
/// "D:\" already ends in one and is used unchanged. A POSIX folder ("/opt/app") gets "/" unless it
/// already ends in one. A folder that already ends in a separator never gets a second.
std::string AppFolder(std::string_view exeFolder);

/// The value of `key` in `section` of `file`, cut to kIniBufferSize - 1 characters and trimmed of
/// blanks and tabs at both ends; "" when the file, the section or the key is missing.
std::string ReadIniString(IniService& ini, std::string_view file, std::string_view section,
                          std::string_view key);

/// Writes one key. Refuses (false, nothing written) an entry that cannot be stored as one line
/// (IsStorableEntry: a CR, LF or NUL would let a typed value add lines of its own to the file);
/// otherwise hands the texts to the service unchanged and returns its result.
bool WriteIniString(IniService& ini, std::string_view file, std::string_view section,
                    std::string_view key, std::string_view value);

}  // namespace settings
