#ifndef VARDOLIN_TESTS_SUPPORT_FAULTY_RUN_H_
#define VARDOLIN_TESTS_SUPPORT_FAULTY_RUN_H_

// A program run in a realm directory on the real disk through the fault
// injector of the file layer, with the screen, keyboard and clock of the
// tests (5 March 1997, 14:35): to fail one file operation, or to stop the
// process there as a kill does.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace vardolin {
class FaultyFileSystem;
}

namespace vardolin::testing {

using ProgramRun = std::function<int(Platform&)>;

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

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_SUPPORT_FAULTY_RUN_H_
