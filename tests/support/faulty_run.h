#ifndef VARDOLIN_TESTS_SUPPORT_FAULTY_RUN_H_
#define VARDOLIN_TESTS_SUPPORT_FAULTY_RUN_H_

// A program run in a realm directory on the real disk through the fault
// injector of the file layer, with the screen, keyboard and clock of the
// tests (5 March 1997, 14:35): to fail one file operation, or to stop the
// process there as a kill does.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
class FaultyFileSystem;
}

namespace vardolin::testing {

using ProgramRun = std::function<int(Platform&)>;

// Runs `program` in `dir` over `fs`, with the tests' screen and clock and
// `keyboard` (a fresh one when none is given): its status and its screen.
RunResult RunInDirectory(const std::string& dir, FileSystem& fs, const ProgramRun& program,
                         FakeKeyboard* keyboard = nullptr);

struct FaultyOutcome {
  int status = -1;
  int64_t operations = 0;  // the file operations the run made
};

// Runs `program` in `dir`; operation `fail_at` (from 1, 0 for none) fails
// with errno `err`.
FaultyOutcome RunWithFaults(const std::string& dir, const ProgramRun& program,
                            int64_t fail_at = 0, int err = 0);

// The same with the injector armed by `arm` (a disk that stays full, say).
FaultyOutcome RunWithFaults(const std::string& dir, const ProgramRun& program,
                            const std::function<void(FaultyFileSystem&)>& arm);

// Runs `program` in `dir` in a child process that ends with status 137 at
// operation `n` (a write in hand cut in half first); the child's exit
// status.
int KilledAtOperation(const std::string& dir, int64_t n, const ProgramRun& program);

// Files by their path below a realm directory, with their bytes, to
// compare a stopped and rerun realm with one a run without faults left.
using RealmFiles = std::map<std::string, std::string>;

// Every file below `dir`, but those named in `skip` (in any letter case):
// the logs, whose lines of a stopped run stay.
RealmFiles FilesBelow(const std::string& dir, const std::vector<std::string>& skip);

// A fresh copy of the realm `from` as `to` (what was there goes first).
void CopyRealm(const std::string& from, const std::string& to);

// The names of the files that differ, for a readable failure: " NAME" for
// other bytes or a file too many, " -NAME" for a file missing.
std::string Differences(const RealmFiles& got, const RealmFiles& want);

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_SUPPORT_FAULTY_RUN_H_
