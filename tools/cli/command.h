#pragma once
// Sub-commands of vantelo-cli register themselves here; each lives in its own cmd_*.cpp file.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

/// Bad input from the user: main prints the message on one line of stderr and exits with code 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// Adds one sub-command to `app`; the sub-command's callback does the work and may throw
/// UsageError. A callback that wants another exit code than 0 stores it in `exitCode`.
using Registrar = std::function<void(CLI::App& app, int& exitCode)>;

struct CommandRegistration {
  CommandRegistration(std::string name, Registrar registrar);
};

/// All registrations, sorted by name.
std::vector<std::pair<std::string, Registrar>>& Commands();

}  // namespace cli
