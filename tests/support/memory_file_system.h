#ifndef VARDOLIN_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
#define VARDOLIN_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_

// A file system held in memory, for whole runs without a disk (the fuzz
// targets): names match without regard to case, "\" is a separator, and a
// failure is a FatalError as on the real disk. Copying it copies every
// file, so one prepared realm serves many runs.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/file_system.h"

namespace vardolin::testing {

class MemoryFileSystem : public FileSystem {
 public:
  struct Content {
    std::string bytes;
    uint64_t version = 0;  // also the modification time
  };
  struct Entry {
    std::string name;  // the path as spelled when created
    std::shared_ptr<Content> content;
  };

  MemoryFileSystem() = default;
  MemoryFileSystem(const MemoryFileSystem& other);
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Every file below `dir` on the real disk, under its path from `dir`.
  void LoadFrom(const std::string& dir);
  // The bytes of a file; empty when it does not exist.
  std::string Bytes(const std::string& path) const;
  const std::map<std::string, Entry>& files() const { return files_; }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool Exists(const std::string& path) override;
  int64_t Length(const std::string& path) override;
  int64_t ModifiedTime(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> Find(const std::string& dir, const std::string& mask) override;
  void MakeDirectory(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override { return IsDirectory(path); }
  std::string Resolve(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;

 private:
  friend class MemoryFile;
  Entry* Lookup(const std::string& path);
  void Touch(Content& c) { c.version = ++clock_; }
  // The folded path of a file's directory must be a directory.
  void CheckDirectory(const std::string& key, const std::string& path);

  std::map<std::string, Entry> files_;       // by folded path
  std::map<std::string, std::string> dirs_;  // folded path: as spelled
  uint64_t clock_ = 0;
};

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_SUPPORT_MEMORY_FILE_SYSTEM_H_
