/*
 * Passes file operations on to a base file system, but announces opens, writes, truncates, syncs,
 * renames and removals to Step first, under a description such as "write PATH". Step counts the
 * operation, then throws, stops the run or lets it go ahead. Files from Open keep a reference to
 * their FaultyFileSystem, so they share its one counter and must not outlive it.
 */
#include "platform/faulty_file_system.h"

#include "platform/error.h"

namespace vardolin {
namespace {

class FaultyFile : public File {
 public:
  FaultyFile(FaultyFileSystem& fs, std::unique_ptr<File> base)
      : fs_(fs), base_(std::move(base)) {}
  int64_t Size() override { return base_->Size(); }
  size_t ReadAt(int64_t offset, char* buf, size_t n) override {
    return base_->ReadAt(offset, buf, n);
  }
  void WriteAt(int64_t offset, std::string_view data) override {
    // A stopped write of 9 bytes leaves its first 4; one of 0 or 1 byte cannot be cut, so Step
    // stops before it.
    if (fs_.Step("write " + base_->path(), data.size() > 1)) {
      base_->WriteAt(offset, data.substr(0, data.size() / 2));
      fs_.Stop();
    }
    base_->WriteAt(offset, data);
  }
  void Truncate(int64_t size) override {
    fs_.Step("truncate " + base_->path(), false);
    base_->Truncate(size);
  }
  void Sync() override {
    fs_.Step("sync " + base_->path(), false);
    base_->Sync();
  }
  const std::string& path() const override { return base_->path(); }
  std::optional<uint64_t> Version() override { return base_->Version(); }

 private:
  FaultyFileSystem& fs_;
  std::unique_ptr<File> base_;
};

}  // namespace

bool FaultyFileSystem::Step(const std::string& what, bool can_tear) {
  // Throws before counting, so operations failed this way do not advance count_.
  if (!fail_every_.empty() && what.find(fail_every_) != std::string::npos) ThrowErrno(err_, what);
  // The first count is 1, so an at_ of 0 never matches.
  if (++count_ != at_) return false;
  if (!stop_) ThrowErrno(err_, what);
  if (can_tear) return true;
  stop_();
  return false;
}

std::unique_ptr<File> FaultyFileSystem::Open(const std::string& path, OpenMode mode) {
  Step("open " + path, false);
  return std::make_unique<FaultyFile>(*this, base_.Open(path, mode));
}

void FaultyFileSystem::Remove(const std::string& path) {
  Step("delete " + path, false);
  base_.Remove(path);
}

void FaultyFileSystem::SyncDirectory(const std::string& path) {
  Step("sync directory " + path, false);
  base_.SyncDirectory(path);
}

void FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  Step("rename " + from + " to " + to, false);
  base_.Rename(from, to);
}

}  // namespace vardolin
