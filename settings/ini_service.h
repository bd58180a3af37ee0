#pragma once
// The private-profile service: read or write one key of one section of an INI file.
#include <cstdint>
#include <span>
#include <string_view>

namespace settings {

/// The largest settings file that is read or written at all. The programs' own are about 2 KB;
/// the system's service holds the whole file in memory with the overhead of each line and looks
/// each key up line by line, so it grows and slows with the file (under Wine 20 MB of empty lines
/// cost Vantelo's start 57 MB and 1 s more, 1 MB of keys 26 MB and 0.8 s more).
inline constexpr uint64_t kMaxIniFileBytes = 64u << 10;

/// Access to INI files by full path. Section and key names match without regard to case.
/// Implementations: PortableIniService (files), MemoryIniService (texts in memory) and, in the
/// Windows build, Win32IniService over the system's own service.
///
/// Text encoding. Every text crossing this interface is UTF-8, like every other text of the
/// program: the path `file`, the names, the values and the defaults. The files themselves keep
/// the narrow code page of the system, as users' editors and earlier files hold them: the ANSI
/// code page on Windows, where Win32IniService converts between the two (a character that code
/// page lacks is written as "?"); UTF-8 on Linux, where the portable services take the file's
/// bytes as they are.
class IniService {
 public:
  virtual ~IniService() = default;

  /// Copies the value of `key` in `section` of `file` into `buffer`: the text after "=" with the
  /// blanks around it and one pair of surrounding quotes (" or ') removed, or `defaultValue`
  /// without its trailing spaces when the file, the section or the key is missing. At most
  /// buffer.size() - 1 bytes are copied, never ending inside a UTF-8 character, then a
  /// terminating NUL; returns how many bytes were copied (0 for an empty buffer, which is left
  /// untouched).
  virtual uint32_t ReadKey(std::string_view file, std::string_view section, std::string_view key,
                           std::string_view defaultValue, std::span<char> buffer) = 0;

  /// Sets `key` in `section` of `file` to `value`, creating the file, the section and the key as
  /// needed; true when the service reports success.
  virtual bool WriteKey(std::string_view file, std::string_view section, std::string_view key,
                        std::string_view value) = 0;

  /// True when `file` exists and holds more than kMaxIniFileBytes. Such a file is never opened:
  /// every read gives the default and every write fails, touching nothing.
  virtual bool TooLarge(std::string_view file) = 0;
};

}  // namespace settings
