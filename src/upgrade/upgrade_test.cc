/*
 * Tests complete upgrade runs on real files in a temporary directory, which Kit fills by running
 * the vrealm program. One test makes a write to the user file fail midway, checks that the
 * configuration is untouched, then runs the real upgrade program on the same directory to finish
 * the job. The other injects an error while the configuration file is in use and checks the
 * message and the exit status.
 */
#include "upgrade/upgrade.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/support/throwing_file_system.h"

namespace vardolin::upgrade {
namespace {

using testing::ReadFileBytes;
using testing::RunProgram;
using testing::TempDir;

// The real files of a directory, where the writes to one file fail from
// its `writes_allowed`-th write on, as on a full disk.
class FailingFileSystem : public FileSystem {
 public:
  FailingFileSystem(std::string root, std::string failing, int writes_allowed)
      : inner_(NewPosixFileSystem()),
        root_(std::move(root)),
        failing_(std::move(failing)),
        writes_left_(writes_allowed) {}

  // The name is compared before the root is put in front, so `failing` must be spelled just as the
  // upgrade opens it, such as "vusr.dat".
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    std::unique_ptr<File> file = inner_->Open(In(path), mode);
    if (path != failing_) return file;
    return std::make_unique<FailingFile>(std::move(file), &writes_left_);
  }
  bool Exists(const std::string& path) override {
    return inner_->Exists(In(path));
  }
  int64_t Length(const std::string& path) override {
    return inner_->Length(In(path));
  }
  int64_t ModifiedTime(const std::string& path) override {
    return inner_->ModifiedTime(In(path));
  }
  void Remove(const std::string& path) override { inner_->Remove(In(path)); }
  void Rename(const std::string& from, const std::string& to) override {
    inner_->Rename(In(from), In(to));
  }
  std::vector<std::string> Find(const std::string& dir,
                                const std::string& mask) override {
    return inner_->Find(In(dir), mask);
  }
  bool DirectoryExists(const std::string& path) override {
    return inner_->DirectoryExists(In(path));
  }
  void MakeDirectory(const std::string& path) override {
    inner_->MakeDirectory(In(path));
  }
  std::string Resolve(const std::string& path) override {
    return inner_->Resolve(In(path));
  }

 private:
  class FailingFile : public File {
   public:
    FailingFile(std::unique_ptr<File> inner, int* writes_left)
        : inner_(std::move(inner)), writes_left_(writes_left) {}
    int64_t Size() override { return inner_->Size(); }
    size_t ReadAt(int64_t offset, char* buf, size_t n) override {
      return inner_->ReadAt(offset, buf, n);
    }
    void WriteAt(int64_t offset, std::string_view data) override {
      // Throws before the inner write, so a refused write leaves the file's bytes alone. With an
      // allowance of 1 the first call writes and lowers the counter to 0, and the second throws.
      if (*writes_left_ <= 0) throw FatalError(kErrDiskFull, "disk full");
      --*writes_left_;
      inner_->WriteAt(offset, data);
    }
    void Truncate(int64_t size) override { inner_->Truncate(size); }
    void Sync() override { inner_->Sync(); }
    const std::string& path() const override { return inner_->path(); }

   private:
    std::unique_ptr<File> inner_;
    // Points into the FailingFileSystem that opened this file, which must therefore outlive it.
    int* writes_left_;
  };

  // An empty path stands for the root itself, without a trailing slash.
  std::string In(const std::string& path) const {
    return path.empty() ? root_ : root_ + "/" + path;
  }

  std::unique_ptr<FileSystem> inner_;
  std::string root_;
  std::string failing_;
  // Shared by every open of the failing file, so opening it again does not renew the allowance.
  int writes_left_;
};

// ASSERT_EQ returns only from the function it stands in, so after a failed command the calling
// test still goes on.
void Kit(const std::vector<std::string>& args) {
  testing::RunResult r = RunProgram("vrealm", args, ".");
  ASSERT_EQ(r.exit_code, 0) << r.out;
}

// A write that fails stops the run with a clear line before the version is
// set, so the installation still says 2.20 and a rerun finishes the job.
TEST(UpgradeRunTest, FailedUserWriteLeavesTheVersionForARerun) {
  TempDir dir;
  Kit({"new", dir.path(), "--version", "2.20"});
  for (const char* handle : {"Alaric", "Brunhilde", "Cedric"})
    Kit({"user", "add", dir.path(), "--name", handle, "--handle", handle});
  // Kept to show below that the stopped run changed no byte of the configuration.
  const std::string config = ReadFileBytes(dir / "vcfg.dat");

  // One write to the user file succeeds and the next fails, which stops the run with the
  // conversion only partly done.
  FailingFileSystem fs(dir.path(), "vusr.dat", 1);
  testing::FakeConsole console;
  testing::FakeKeyboard keyboard("y");
  Platform platform;
  platform.fs = &fs;
  platform.console = &console;
  platform.keyboard = &keyboard;
  EXPECT_EQ(upgrade::Run(platform), 1);
  const std::vector<std::string> lines = console.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Upgrade stopped by error 61: disk full");
  // This progress line is printed just before SetUpgradedVersion, so its absence shows that the
  // step was not reached.
  EXPECT_EQ(console.text().find("Setting Config"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir / "vcfg.dat"), config);

  // The rerun starts again at record 1, so it also covers converting a record a second time.
  testing::RunResult rerun = RunProgram("upgrade", {}, dir.path(), "y");
  EXPECT_EQ(rerun.exit_code, 0);
  // Handles start 14 columns apart: Alaric has 6 characters and 8 spaces, Brunhilde 9 and 5.
  EXPECT_NE(rerun.out.find("Alaric        Brunhilde     Cedric"),
            std::string::npos)
      << rerun.out;
  // The version field is padded with a space, hence five bytes for "2.21".
  EXPECT_EQ(ReadFileBytes(dir / "vcfg.dat").substr(384, 5), "2.21 ");
  const std::string users = ReadFileBytes(dir / "vusr.dat");
  ASSERT_EQ(users.size(), 3u * 350);
  // Offsets count from the start of each 350-byte record. Bytes 268 to 273 must be zero, and the
  // four at 274 must equal the four at 122.
  for (size_t at = 0; at < users.size(); at += 350) {
    EXPECT_EQ(users.substr(at + 268, 6), std::string(6, '\0')) << at;
    EXPECT_EQ(users.substr(at + 274, 4), users.substr(at + 122, 4)) << at;
  }
}

// A failure of no kind the run checks for still ends with its line and a
// failing status.
TEST(UpgradeRunTest, UnexpectedErrorIsShownAndFailsTheRun) {
  TempDir dir;
  Kit({"new", dir.path(), "--version", "2.20"});
  // The lambda picks the overload without arguments, so the command line plays no part here.
  const testing::RunResult r = testing::RunWithThrowingFile(
      dir.path(), "vcfg.dat", [](Platform& p) { return upgrade::Run(p); });
  EXPECT_EQ(r.exit_code, 1);
  // The words "by an error" come from the std::exception handler; a FatalError would show "by
  // error" and a code.
  EXPECT_NE(r.out.find("Upgrade stopped by an error: injected failure"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace vardolin::upgrade
