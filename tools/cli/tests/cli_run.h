#pragma once
// vantelo-cli run as a user runs it, for the tests of its commands: a scratch folder of the test's
// own, and one run of the program with its output, errors and exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cli::testing {

struct RunResult {
  int exitCode = -1;  ///< -1 when the program did not start or did not exit by itself
  std::string out;    ///< standard output; CR LF read as LF
  std::string err;    ///< standard error; CR LF read as LF
};

/// Runs vantelo-cli with `args` exactly as given (no shell between), its standard output and
/// error caught in files of `scratch`.
RunResult RunCli(const std::vector<std::string>& args, const std::filesystem::path& scratch);

/// The arguments of a command line as a user types it: words between spaces, where a stretch in
/// double quotes is part of a word without its quotes (a file pattern that the program expands
/// itself). No other character is special.
std::vector<std::string> CommandWords(const std::string& commandLine);

class CliRun : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  /// Runs vantelo-cli with the arguments of `commandLine` (see CommandWords).
  RunResult Run(const std::string& commandLine) const { return RunCli(CommandWords(commandLine), dir_); }
  /// Runs vantelo-cli with `args` exactly as given: for arguments that hold spaces or quotes.
  RunResult RunArgs(const std::vector<std::string>& args) const { return RunCli(args, dir_); }

  std::filesystem::path dir_;
};

}  // namespace cli::testing
