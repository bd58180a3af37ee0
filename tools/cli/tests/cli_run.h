#pragma once
// vantelo-cli run as a user runs it, for the tests of its commands: a scratch folder of the test's
// own, and one run of the program with its output, errors and exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#endif

namespace cli_test {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

class CliRun : public testing::Test {
 protected:
  void SetUp() override {
    // A random suffix keeps two checkouts testing on one machine out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("vantelo_cli_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(std::random_device{}()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  /// Runs vantelo-cli with `args` (already quoted as a shell takes them).
  RunResult Run(const std::string& args) const {
    const std::string errFile = PathOf("stderr.txt");
    std::string command = std::string("\"") + VANTELO_CLI + "\" " + args + " 2>\"" + errFile + "\"";
#ifdef _WIN32
    // cmd.exe drops the first and the last quote of a command line that holds more than two.
    command = "\"" + command + "\"";
#endif
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = pclose(pipe);
#ifdef _WIN32
    r.exitCode = status;
#else
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    r.err = text.str();
    return r;
  }

  std::filesystem::path dir_;
};

}  // namespace cli_test
