// vantelo-cli: the recognition and prediction of the programs, on image files and JSON.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/command.h"
#include "tools/cli/program_folder.h"

namespace cli {

std::vector<std::pair<std::string, Registrar>>& Commands() {
  // Created on the first call, so registrations in other source files can use it during static
  // initialisation, whatever order those files are initialised in.
  static std::vector<std::pair<std::string, Registrar>> commands;
  return commands;
}

CommandRegistration::CommandRegistration(std::string name, Registrar registrar) {
  Commands().emplace_back(std::move(name), std::move(registrar));
}

}  // namespace cli

int main(int argc, char** argv) {
  CLI::App app{"vantelo-cli: ball recognition and shot prediction on files"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("vantelo-cli ") + VANTELO_VERSION);
  auto& commands = cli::Commands();
  // Registration order depends on static initialisation across files, which is not fixed; sorting
  // gives the help and the list of names a stable order.
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // Left to the parser, a mistyped command only reads "A subcommand is required".
  if (argc > 1 && argv[1][0] != '-') {
    // A first argument starting with '-' skips this check, so --help and --version reach the
    // parser.
    const std::string_view given = argv[1];
    const bool known = std::any_of(commands.begin(), commands.end(), [&](const auto& c) { return c.first == given; });
    if (!known) {
      std::string names;
      for (const auto& c : commands) names += (names.empty() ? "" : ", ") + c.first;
      std::fprintf(stderr, "vantelo-cli: unknown command '%s'; the commands are: %s\n", argv[1], names.c_str());
      return 2;
    }
  }
  int exitCode = 0;
  for (auto& [name, registrar] : commands) registrar(app, exitCode);
  // argPointers points into these strings, so args must stay unchanged until the parse is done.
  const std::vector<std::string> args = cli::Utf8Arguments(argc, argv);
  std::vector<const char*> argPointers;
  for (const std::string& a : args) argPointers.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argPointers.size()), argPointers.data());
  } catch (const CLI::CallForHelp& e) {
    // Help and version requests are ParseError subclasses in CLI11, so they have to be caught
    // before it; app.exit prints the text and returns 0.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "vantelo-cli: %s\n", e.what());
    return 2;
  } catch (const cli::UsageError& e) {
    std::fprintf(stderr, "vantelo-cli: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    // UsageError is also a std::exception, so its handler must stay above this one to keep code 2
    // for bad input and 1 for other failures.
    std::fprintf(stderr, "vantelo-cli: %s\n", e.what());
    return 1;
  }
  return exitCode;
}
