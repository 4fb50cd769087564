/*
 * Tests the switch by interrupting it at each changing operation in turn and then finishing it as
 * the next program would. CrashingFileSystem wraps the real one, counts opens, writes, truncates,
 * syncs, renames and removals, and throws Crash at a chosen one, which leaves the disk as it
 * stood. CompleteFileSwitch then runs on the real file system, and the files are compared with the
 * old and the new set.
 */
#include "platform/file_switch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "platform/error.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::ListDir;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Unrelated to FatalError, so the test's catch does not take a real failure for the simulated
// crash.
struct Crash {};

// The posix file system, stopped dead (as by kill -9) at its Nth change.
class CrashingFileSystem : public FileSystem {
 public:
  CrashingFileSystem(FileSystem& real, int crash_at) : real_(real), left_(crash_at) {}

  class CrashingFile : public File {
   public:
    CrashingFile(std::unique_ptr<File> f, CrashingFileSystem& fs) : f_(std::move(f)), fs_(fs) {}
    int64_t Size() override { return f_->Size(); }
    size_t ReadAt(int64_t o, char* b, size_t n) override { return f_->ReadAt(o, b, n); }
    void WriteAt(int64_t o, std::string_view d) override {
      // Step and Check are called apart here, where Tick joins them, to leave room for the torn
      // write: left_ is 0 only between the two.
      fs_.Step();
      // Half the bytes reach the file before the crash.
      if (fs_.left_ == 0) f_->WriteAt(o, d.substr(0, d.size() / 2));
      fs_.Check();
      f_->WriteAt(o, d);
    }
    void Truncate(int64_t s) override { fs_.Tick(); f_->Truncate(s); }
    void Sync() override { fs_.Tick(); f_->Sync(); }
    const std::string& path() const override { return f_->path(); }

   private:
    std::unique_ptr<File> f_;
    CrashingFileSystem& fs_;
  };

  std::unique_ptr<File> Open(const std::string& p, OpenMode m) override {
    Tick();
    return std::make_unique<CrashingFile>(real_.Open(p, m), *this);
  }
  bool Exists(const std::string& p) override { return real_.Exists(p); }
  int64_t Length(const std::string& p) override { return real_.Length(p); }
  int64_t ModifiedTime(const std::string& p) override { return real_.ModifiedTime(p); }
  void Remove(const std::string& p) override { Tick(); real_.Remove(p); }
  void Rename(const std::string& f, const std::string& t) override { Tick(); real_.Rename(f, t); }
  std::vector<std::string> Find(const std::string& d, const std::string& m) override {
    return real_.Find(d, m);
  }
  void MakeDirectory(const std::string& p) override { real_.MakeDirectory(p); }
  std::string Resolve(const std::string& p) override { return real_.Resolve(p); }

  // Check leaves left_ at -1 and later steps only lower it, so a crash is not thrown twice; a run
  // that got through keeps left_ above 0.
  bool crashed() const { return left_ < 0; }

 private:
  void Step() { --left_; }
  void Check() { if (left_ == 0) { left_ = -1; throw Crash{}; } }
  // With crash_at 3, left_ goes 2, 1, 0, and the third operation throws before it reaches the real
  // file system.
  void Tick() { Step(); Check(); }

  FileSystem& real_;
  int left_;
};

TEST(FileSwitchTest, AKillAtAnyChangeLeavesAllOldOrAllNew) {
  const std::map<std::string, std::string> old_files = {
      {"vusr.dat", "old users"}, {"data/vmsghead.dat", "old heads"},
      {"data/vrec7.dat", "old recon"}};
  const std::map<std::string, std::string> new_files = {
      {"vusr.dat", "new users, longer"}, {"data/vmsghead.dat", ""},
      {"data/vrec5.dat", "renumbered recon"}};
  bool finished = false;
  // Each of the 3 new files and the list takes 4 steps (open, truncate, write, sync), 16 in all;
  // the deciding rename is the 17th, then come 3 renames and 2 removals. So n from 1 to 17 leaves
  // the old files, 18 to 22 the new ones after completion, and 23 runs through.
  for (int n = 1; !finished; ++n) {
    SCOPED_TRACE(n);
    TempDir dir;
    auto real = NewPosixFileSystem();
    std::filesystem::create_directory(dir / "data");
    for (const auto& [name, bytes] : old_files) WriteFileBytes(dir / name, bytes);
    // A work file left by an earlier interrupted switch.
    WriteFileBytes(dir / "vusr.dat.sw~", "stale work file that is much longer");
    const std::string list = dir / kSwitchListName;
    CrashingFileSystem fs(*real, n);
    try {
      SwitchFiles(fs,
                  {{dir / "vusr.dat", "new users, longer"},
                   {dir / "data/vmsghead.dat", ""},
                   {dir / "data/vrec5.dat", "renumbered recon"},
                   {dir / "data/vrec7.dat", std::nullopt}},
                  list);
      finished = true;
    } catch (const Crash&) {
    }
    EXPECT_EQ(fs.crashed(), !finished);
    // The next program starts.
    CompleteFileSwitch(*real, list);
    // Work files may stay behind after an undecided switch, so they are left out of the
    // comparison.
    std::map<std::string, std::string> now;
    for (const std::string& d : {std::string(""), std::string("data/")})
      for (const std::string& name : ListDir(dir / d))
        if (name != "data" && name.find(".sw~") == std::string::npos &&
            name != kSwitchListName)
          now[d + name] = ReadFileBytes(dir / (d + name));
    EXPECT_TRUE(now == old_files || now == new_files) << now.size();
    if (finished) {
      EXPECT_EQ(now, new_files);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / kSwitchListName));
  }
}

TEST(FileSwitchTest, NothingToCompleteWithoutAList) {
  TempDir dir;
  auto fs = NewPosixFileSystem();
  WriteFileBytes(dir / "vusr.dat.sw~", "undecided");
  WriteFileBytes(dir / "vusr.dat", "old");
  const std::string list = dir / kSwitchListName;
  EXPECT_FALSE(CompleteFileSwitch(*fs, list));
  // A kind other than R or D counts as damage and throws before vusr.dat is changed.
  WriteFileBytes(list, "X\tbroken\r\n");
  EXPECT_THROW(CompleteFileSwitch(*fs, list), FatalError);
  EXPECT_EQ(ReadFileBytes(dir / "vusr.dat"), "old");
}

}  // namespace
}  // namespace vardolin
