// A whole inbound run in-process on a realm held in memory, with a fuzzed
// packet (plain or zipped) in its inbound directory. The realm is made
// once by the realm kit; every input runs on a fresh copy of it. A run
// ends normally or with its fatal-error report, and leaves no journal
// behind; a second run then has nothing left to take.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/journal.h"
#include "platform/platform.h"
#include "tests/support/memory_file_system.h"
#include "tests/support/test_support.h"
#include "vnetin/vnetin.h"
#include "vrealm/vrealm.h"

namespace vardolin::fuzzing {
namespace {

const DateTime kNow{1997, 3, 5, 14, 35, 0, 0};

testing::MemoryFileSystem* realm = nullptr;
// Where the runs take their lock: the process's own directory stays the
// fuzzer's, which writes its findings there.
std::string lock_dir;

void Kit(Platform& platform, const std::vector<std::string>& args) {
  std::ostringstream err;
  if (vrealm::Run(args, platform, err) != 0) {
    std::fprintf(stderr, "realm kit failed: %s\n", err.str().c_str());
    std::abort();
  }
}

// The realm under test, 1:100/1 with two players, in memory.
void MakeRealm() {
  namespace stdfs = std::filesystem;
  char dir_template[] = "/tmp/vnetin-fuzz-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  const stdfs::path home = stdfs::current_path();
  if (!dir || chdir(dir) != 0) std::abort();
  lock_dir = dir;
  testing::WriteFileBytes("nodes",
                          "1:100/100,name=Coord Keep\n1:100/1,name=Alpha Realm\n"
                          "1:100/2,name=Beta Realm\n1:100/3,name=Gamma Realm\n");
  auto fs = NewPosixFileSystem();
  NullConsole console;
  testing::FakeKeyboard keyboard;
  testing::FixedClock clock(kNow);
  NoProcesses processes;
  Platform platform{fs.get(), &console, &keyboard, &clock, &processes};
  Kit(platform, {"new", "a", "--address", "1:100/1", "--name", "Alpha Realm", "--nodes", "nodes"});
  Kit(platform, {"user", "add", "a", "--name", "Ann Local", "--handle", "Ann"});
  Kit(platform, {"user", "add", "a", "--name", "Bob Local", "--handle", "Bob"});
  realm = new testing::MemoryFileSystem;
  realm->LoadFrom("a");
  stdfs::remove_all("a");
  stdfs::remove("nodes");
  if (chdir(home.c_str()) != 0) std::abort();
}

int RunOn(testing::MemoryFileSystem& fs) {
  NullConsole console;
  testing::FakeKeyboard keyboard;
  testing::FixedClock clock(kNow);
  NoProcesses processes;
  Platform platform{&fs, &console, &keyboard, &clock, &processes};
  const std::filesystem::path home = std::filesystem::current_path();
  if (chdir(lock_dir.c_str()) != 0) std::abort();
  const int status = vnetin::Run({}, platform);
  if (chdir(home.c_str()) != 0) std::abort();
  return status;
}

}  // namespace
}  // namespace vardolin::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vardolin::fuzzing::MakeRealm();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vardolin;
  using namespace vardolin::fuzzing;
  testing::MemoryFileSystem fs(*realm);
  WriteWholeFile(fs, "inbound/vn004001.01a",
                 std::string_view(reinterpret_cast<const char*>(data), size));
  const int status = RunOn(fs);
  Require(status == 0 || status == 1, "a run ends normally or with a fatal error");
  Require(!fs.Exists(kJournalFileName), "no journal is left behind");
  if (status == 1) Require(fs.Length("Verr.log") > 0, "a fatal error is reported");
  // Whatever the packet held, later runs get past it: a group that fails
  // twice is set aside.
  int runs = 1;
  for (int s = status; s != 0; ++runs) {
    Require(runs < 64, "later runs get past a failing packet");
    s = RunOn(fs);
    Require(s == 0 || s == 1, "a later run ends normally or with a fatal error");
  }
  return 0;
}
