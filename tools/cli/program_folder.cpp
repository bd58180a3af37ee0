#include "tools/cli/program_folder.h"

#include <cstdlib>
#include <system_error>

namespace cli {

std::filesystem::path ProgramFolder() {
  std::error_code ec;
#ifdef _WIN32
  wchar_t* path = nullptr;
  if (_get_wpgmptr(&path) == 0 && path != nullptr && *path != 0) {
    return std::filesystem::path(path).parent_path();
  }
#else
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self.parent_path();
#endif
  return std::filesystem::current_path(ec);
}

}  // namespace cli
