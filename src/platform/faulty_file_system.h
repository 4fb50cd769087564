#ifndef VARDOLIN_PLATFORM_FAULTY_FILE_SYSTEM_H_
#define VARDOLIN_PLATFORM_FAULTY_FILE_SYSTEM_H_

// Fault injection beneath the file seam, for tests: counts the operations
// that can fail on a real disk (open, write, truncate, rename, remove, and
// the forcing of a file or a directory to the disk) and makes the Nth one
// fail with an error number, or stops the program there (a write is then
// cut in half first, as a kill in the middle of it leaves it). SyncAll
// forces one file or directory after another, each an operation.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace vardolin {

class FaultyFileSystem : public FileSystem {
 public:
  // `base` outlives this. Without a fault it only counts.
  explicit FaultyFileSystem(FileSystem& base) : base_(base) {}

  // Operation number `n` (from 1) fails with errno `err`.
  void FailAt(int64_t n, int err) {
    at_ = n;
    err_ = err;
    stop_ = nullptr;
  }
  // Operation number `n` calls `stop`, which does not return (it ends the
  // process).
  void StopAt(int64_t n, std::function<void()> stop) {
    at_ = n;
    stop_ = std::move(stop);
  }
  // Every operation whose description ("write PATH", "open PATH",
  // "rename FROM to TO", "truncate PATH", "delete PATH", "sync PATH",
  // "sync directory PATH") contains `part`
  // fails with errno `err`: a disk that stays full.
  void FailEvery(std::string part, int err) {
    fail_every_ = std::move(part);
    err_ = err;
  }
  int64_t operations() const { return count_; }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool Exists(const std::string& path) override { return base_.Exists(path); }
  int64_t Length(const std::string& path) override { return base_.Length(path); }
  int64_t ModifiedTime(const std::string& path) override { return base_.ModifiedTime(path); }
  bool DirectoryExists(const std::string& path) override { return base_.DirectoryExists(path); }
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> Find(const std::string& dir, const std::string& mask) override {
    return base_.Find(dir, mask);
  }
  void MakeDirectory(const std::string& path) override { base_.MakeDirectory(path); }
  std::string Resolve(const std::string& path) override { return base_.Resolve(path); }
  bool IsDirectory(const std::string& path) override { return base_.IsDirectory(path); }
  void SyncDirectory(const std::string& path) override;

  // One operation on `what`: true when it is the one to cut short (the
  // caller then writes part of it and calls Stop).
  bool Step(const std::string& what, bool can_tear);
  void Stop() { stop_(); }

 private:
  FileSystem& base_;
  int64_t count_ = 0;
  int64_t at_ = 0;
  int err_ = 0;
  std::function<void()> stop_;
  std::string fail_every_;
};

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_FAULTY_FILE_SYSTEM_H_
