#ifndef VARDOLIN_TESTS_VNETOUT_REALM_SNAPSHOT_H_
#define VARDOLIN_TESTS_VNETOUT_REALM_SNAPSHOT_H_

// A realm's files after a run, to compare a stopped and rerun realm with
// one that ran without faults.

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "tests/support/faulty_run.h"
#include "tests/support/test_support.h"
#include "transit/archive.h"

namespace vardolin::vnetout_test {

// Every file of the realm but the logs; a compressed packet by what it
// holds (an archive also holds the time its packet was written).
inline testing::RealmFiles Snapshot(const std::string& dir, const std::string& scratch) {
  namespace stdfs = std::filesystem;
  testing::RealmFiles files;
  auto fs = NewPosixFileSystem();
  auto runner = NewPosixProcessRunner();
  for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = stdfs::relative(e.path(), dir).string();
    if (name == "VNet.Log" || name == "Verr.log" || name == "vardolin.lck") continue;
    std::string bytes = testing::ReadFileBytes(e.path().string());
    if (DetectArchive(bytes.substr(0, 3)) != ArchiveType::kNone) {
      stdfs::remove_all(scratch);
      stdfs::create_directories(scratch);
      const std::string copy = scratch + "/" + e.path().filename().string();
      testing::WriteFileBytes(copy, bytes);
      UnpackPacket(*fs, *runner, copy, "01", NetIdMatch::kExact, scratch + "/work/");
      bytes = "unpacked:" + testing::ReadFileBytes(copy);
    }
    files[name] = bytes;
  }
  return files;
}

}  // namespace vardolin::vnetout_test

#endif  // VARDOLIN_TESTS_VNETOUT_REALM_SNAPSHOT_H_
