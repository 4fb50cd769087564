#ifndef VARDOLIN_FUZZ_FUZZ_SUPPORT_H_
#define VARDOLIN_FUZZ_FUZZ_SUPPORT_H_

// What the fuzz targets share: no external programs, and a stop that
// makes a broken promise a finding.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/process.h"

namespace vardolin::fuzzing {

// An archiver is never found: a fuzzed archive is read in-process or not
// at all.
class NoProcesses : public ProcessRunner {
 public:
  int Run(const std::vector<std::string>&, bool) override { return -1; }
  bool Available(const std::string&) override { return false; }
};

// A property every input must keep; a broken one aborts (the fuzzer saves
// the input).
inline void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace vardolin::fuzzing

#endif  // VARDOLIN_FUZZ_FUZZ_SUPPORT_H_
