/*
 * Runs the command-line program as a child process and collects what it printed and its exit code.
 * RunCli hands the arguments to the platform's Execute, which sends both output streams to files
 * in the scratch folder and waits for the child to end; the files are then read back and removed.
 * The fixture supplies a scratch folder for each test, and CommandWords splits a typed line into
 * arguments without a shell.
 */
#include "tools/cli/tests/cli_run.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <fstream>
#include <iterator>
#include <random>

#ifndef _WIN32
// POSIX leaves the declaration of environ to the program; it is passed on below so that the child
// inherits the environment.
extern char** environ;
#endif

namespace cli::testing {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays, so a stray one still shows up
    // in a comparison.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

#ifdef _WIN32
// The program's runtime splits its command line by these rules: a backslash is literal unless a
// run of them ends at a quote.
std::wstring QuoteArg(const std::wstring& arg) {
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      // The run before the quote has already been copied once, so adding one more than its length
      // doubles it and escapes the quote: one backslash and a quote become three backslashes and a
      // quote.
      if (c == L'"') q.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    q += c;
  }
  // Doubles a run at the end, which would otherwise escape the closing quote.
  q.append(backslashes, L'\\');
  return q + L"\"";
}

int Execute(const std::vector<std::string>& args, const fs::path& outFile, const fs::path& errFile) {
  std::wstring command = QuoteArg(fs::path(VANTELO_CLI).wstring());
  for (const std::string& a : args) command += L" " + QuoteArg(fs::path(a).wstring());
  // The child can write to these handles only if they are inheritable and CreateProcessW is told
  // to inherit.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE err = CreateFileW(errFile.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  int code = -1;
  // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
  // constant.
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(pi.hProcess, &exitCode);
    code = static_cast<int>(exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // The files were opened without sharing, so they must be closed here before RunCli can read
  // them.
  CloseHandle(out);
  CloseHandle(err);
  return code;
}
#else
int Execute(const std::vector<std::string>& args, const fs::path& outFile, const fs::path& errFile) {
  std::vector<std::string> words{VANTELO_CLI};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into `words`, which must not change until the child has been spawned.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit code and counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace

// The file names are fixed, so two runs in one scratch folder must follow one another.
RunResult RunCli(const std::vector<std::string>& args, const fs::path& scratch) {
  const fs::path outFile = scratch / "cli-stdout.txt";
  const fs::path errFile = scratch / "cli-stderr.txt";
  RunResult r;
  r.exitCode = Execute(args, outFile, errFile);
  r.out = ReadText(outFile);
  r.err = ReadText(errFile);
  fs::remove(outFile);
  fs::remove(errFile);
  return r;
}

std::vector<std::string> CommandWords(const std::string& commandLine) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from `word` being empty, so that a pair of quotes with nothing between them still
  // yields an empty argument.
  bool inWord = false;
  bool quoted = false;
  for (char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

void CliRun::SetUp() {
  // The test's name and a random suffix keep the parallel tests, and two checkouts testing on one
  // machine, out of each other's files.
  dir_ = fs::temp_directory_path() /
         ("vantelo_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
          std::to_string(std::random_device{}()));
  // Clears anything left under the same name, so the test starts with an empty folder.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void CliRun::TearDown() { fs::remove_all(dir_); }

}  // namespace cli::testing
