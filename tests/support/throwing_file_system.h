#ifndef VARDOLIN_TESTS_SUPPORT_THROWING_FILE_SYSTEM_H_
#define VARDOLIN_TESTS_SUPPORT_THROWING_FILE_SYSTEM_H_

// A failure none of the programs' own checks raise: opening the file whose
// path ends with a given name throws a plain std::runtime_error, as a
// library or the allocator might.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/faulty_run.h"
#include "tests/support/test_support.h"

namespace vardolin::testing {

class ThrowingFileSystem : public FileSystem {
 public:
  explicit ThrowingFileSystem(std::string suffix) : suffix_(std::move(suffix)) {}
  std::unique_ptr<File> Open(const std::string& p, OpenMode m) override {
    if (p.ends_with(suffix_)) throw std::runtime_error("injected failure");
    return fs_->Open(p, m);
  }
  bool Exists(const std::string& p) override { return fs_->Exists(p); }
  int64_t Length(const std::string& p) override { return fs_->Length(p); }
  int64_t ModifiedTime(const std::string& p) override { return fs_->ModifiedTime(p); }
  void Remove(const std::string& p) override { fs_->Remove(p); }
  void Rename(const std::string& a, const std::string& b) override { fs_->Rename(a, b); }
  std::vector<std::string> Find(const std::string& d, const std::string& m) override {
    return fs_->Find(d, m);
  }
  void MakeDirectory(const std::string& p) override { fs_->MakeDirectory(p); }
  std::string Resolve(const std::string& p) override { return fs_->Resolve(p); }

 private:
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
  std::string suffix_;
};

// Runs a program's Run in `dir` over a ThrowingFileSystem: its status and
// its screen.
inline RunResult RunWithThrowingFile(const std::string& dir, const std::string& suffix,
                                     const std::function<int(Platform&)>& run) {
  ThrowingFileSystem fs(suffix);
  return RunInDirectory(dir, fs, run);
}

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_SUPPORT_THROWING_FILE_SYSTEM_H_
