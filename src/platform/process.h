#ifndef VARDOLIN_PLATFORM_PROCESS_H_
#define VARDOLIN_PLATFORM_PROCESS_H_

#include <string>
#include <vector>

namespace vardolin {

// Runs external programs. No shell is involved: argv[0] is looked up on PATH
// and the arguments reach the program exactly as given.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs the command and waits for it. Returns its exit status, or -1 when
  // it could not be started (not found). The program's output goes to the
  // screen unless `quiet`.
  virtual int Run(const std::vector<std::string>& argv, bool quiet = true) = 0;
  // Whether `program` is found on PATH.
  virtual bool Available(const std::string& program) = 0;
};

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_PROCESS_H_
