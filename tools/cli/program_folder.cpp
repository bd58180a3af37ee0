/*
 * Asks the system for the executable's path and for the command line, each with a fallback when
 * the system gives no answer: the current folder for the one, `argv` for the other. The two
 * functions share no state and may be called in either order.
 */
#include "tools/cli/program_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>  // after <windows.h>

#include "text/utf8_text.h"
#endif

namespace cli {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
#ifdef _WIN32
  // The C runtime that mingw-w64 links against has no _get_wpgmptr; ask the system.
  std::wstring path(MAX_PATH, L'\0');
  // A path that does not fit is cut and n equals the buffer size, so n below the size proves it
  // whole. The buffer grows from 260 to 520, 1040 and so on.
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) break;
    if (n < path.size()) {
      path.resize(n);
      return std::filesystem::path(path).parent_path();
    }
    path.resize(path.size() * 2);
  }
#else
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self.parent_path();
#endif
  return std::filesystem::current_path(ec);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
      // On Windows wchar_t is a UTF-16 unit, so copying unit by unit keeps surrogate pairs intact.
      const std::wstring w(wide[i]);
      args.push_back(text::Utf8FromUtf16(std::u16string(w.begin(), w.end())));
    }
    LocalFree(wide);
    return args;
  }
#endif
  return std::vector<std::string>(argv, argv + argc);
}

}  // namespace cli
