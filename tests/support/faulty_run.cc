#include "tests/support/faulty_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vardolin::testing {
namespace {

int RunOn(FaultyFileSystem& fs, const ProgramRun& program) {
  FakeConsole console;
  FakeKeyboard keyboard;
  FixedClock clock({1997, 3, 5, 14, 35, 0, 0});
  auto processes = NewPosixProcessRunner();
  Platform platform{&fs, &console, &keyboard, &clock, processes.get()};
  return program(platform);
}

}  // namespace

FaultyOutcome RunWithFaults(const std::string& dir, const ProgramRun& program,
                            const std::function<void(FaultyFileSystem&)>& arm) {
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  auto posix = NewPosixFileSystem();
  FaultyFileSystem fs(*posix);
  if (arm) arm(fs);
  FaultyOutcome out;
  out.status = RunOn(fs, program);
  out.operations = fs.operations();
  std::filesystem::current_path(cwd);
  return out;
}

FaultyOutcome RunWithFaults(const std::string& dir, const ProgramRun& program,
                            int64_t fail_at, int err) {
  return RunWithFaults(dir, program, [&](FaultyFileSystem& fs) {
    if (fail_at > 0) fs.FailAt(fail_at, err);
  });
}

int KilledAtOperation(const std::string& dir, int64_t n, const ProgramRun& program) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(100);
    auto posix = NewPosixFileSystem();
    FaultyFileSystem fs(*posix);
    fs.StopAt(n, [] { _exit(137); });
    _exit(RunOn(fs, program));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vardolin::testing
