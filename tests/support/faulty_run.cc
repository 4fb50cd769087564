/*
 * Runs a program function inside the test process, or in a forked child when it is to be stopped,
 * over the real disk with fake screen, keyboard and clock. The in-process runs switch the working
 * directory, which belongs to the whole process, so they must not overlap. The tree left behind is
 * then read into a map and compared with another.
 */
#include "tests/support/faulty_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "data/coding.h"
#include "platform/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vardolin::testing {
namespace {

// The platform holds pointers to locals here, so `program` must not keep them after it returns.
RunResult RunOn(FileSystem& fs, const ProgramRun& program, FakeKeyboard* keyboard) {
  FakeConsole console;
  FakeKeyboard own_keyboard;
  FixedClock clock({1997, 3, 5, 14, 35, 0, 0});
  auto processes = NewPosixProcessRunner();
  Platform platform{&fs, &console, keyboard != nullptr ? keyboard : &own_keyboard, &clock,
                    processes.get()};
  RunResult r;
  r.exit_code = program(platform);
  r.out = console.text();
  return r;
}

}  // namespace

RunResult RunInDirectory(const std::string& dir, FileSystem& fs, const ProgramRun& program,
                         FakeKeyboard* keyboard) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  RunResult r = RunOn(fs, program, keyboard);
  std::filesystem::current_path(cwd);
  return r;
}

FaultyOutcome RunWithFaults(const std::string& dir, const ProgramRun& program,
                            const std::function<void(FaultyFileSystem&)>& arm) {
  auto posix = NewPosixFileSystem();
  FaultyFileSystem fs(*posix);
  if (arm) arm(fs);
  FaultyOutcome out;
  out.status = RunInDirectory(dir, fs, program).exit_code;
  out.operations = fs.operations();
  return out;
}

FaultyOutcome RunWithFaults(const std::string& dir, const ProgramRun& program,
                            int64_t fail_at, int err) {
  return RunWithFaults(dir, program, [&](FaultyFileSystem& fs) {
    // With 0 nothing is armed and the run just counts its operations, which gives the range to try
    // for `fail_at`.
    if (fail_at > 0) fs.FailAt(fail_at, err);
  });
}

int KilledAtOperation(const std::string& dir, int64_t n, const ProgramRun& program) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(100);
    auto posix = NewPosixFileSystem();
    FaultyFileSystem fs(*posix);
    // _exit skips destructors and buffered output, so no cleanup in the child tidies up what a
    // kill would leave.
    fs.StopAt(n, [] { _exit(137); });
    _exit(RunOn(fs, program, nullptr).exit_code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1; 100 can mean that `dir` could not be entered.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RealmFiles FilesBelow(const std::string& dir, const std::vector<std::string>& skip) {
  namespace stdfs = std::filesystem;
  RealmFiles files;
  for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = stdfs::relative(e.path(), dir).string();
    bool skipped = false;
    // The whole relative path is compared: "a.log" skips "A.LOG" but not "sub/A.LOG".
    for (const std::string& s : skip) skipped = skipped || ToUpper(s) == ToUpper(name);
    if (!skipped) files[name] = ReadFileBytes(e.path().string());
  }
  return files;
}

void CopyRealm(const std::string& from, const std::string& to) {
  // Without this, copying onto files that already exist would fail.
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

// Got {A:1, B:2} against want {A:1, B:3, C:4} gives " B -C"; equal maps give an empty string.
std::string Differences(const RealmFiles& got, const RealmFiles& want) {
  std::string out;
  for (const auto& [name, bytes] : got)
    if (!want.count(name) || want.at(name) != bytes) out += " " + name;
  for (const auto& [name, bytes] : want)
    if (!got.count(name)) out += " -" + name;
  return out;
}

}  // namespace vardolin::testing
