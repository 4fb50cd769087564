#ifndef VARDOLIN_PLATFORM_FILE_SYSTEM_H_
#define VARDOLIN_PLATFORM_FILE_SYSTEM_H_

// The file seam. Names are matched as on DOS: without regard to letter case,
// in every component of a path, with "\" accepted as a separator. A new file
// is created under the name as the program spells it. Every failure of the
// operating system is raised as FatalError.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin {

enum class OpenMode {
  kReadWrite,  // random access; a missing file is created empty
  kReadOnly,   // random access; a missing file is a fatal error
  kAppend,     // text appended at the end; a missing file is created
};

// An open file, kept for the whole run.
class File {
 public:
  virtual ~File() = default;
  virtual int64_t Size() = 0;
  // Reads up to n bytes at offset; returns the count read, short at the end.
  virtual size_t ReadAt(int64_t offset, char* buf, size_t n) = 0;
  // Writes at offset, extending the file when needed (kAppend: at the end).
  virtual void WriteAt(int64_t offset, std::string_view data) = 0;
  virtual void Truncate(int64_t size) = 0;
  // Forces the written bytes to the disk.
  virtual void Sync() = 0;
  // The path as it is on disk.
  virtual const std::string& path() const = 0;
  // A value naming the file's present content in this process: it changes
  // with every write or truncation through any handle of the file, and no
  // other file has it, so what a caller derived from the content stays
  // valid while it is unchanged. nullopt when unknown (derive afresh).
  virtual std::optional<uint64_t> Version() { return std::nullopt; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<File> Open(const std::string& path, OpenMode mode) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Length in bytes, -1 when the file does not exist.
  virtual int64_t Length(const std::string& path) = 0;
  // When the file's content last changed, in nanoseconds since the epoch
  // (only for ordering files); -1 when the file does not exist.
  virtual int64_t ModifiedTime(const std::string& path) = 0;
  virtual void Remove(const std::string& path) = 0;
  // Renames a file; an existing file of the target name is replaced.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // File names (as on disk, without the directory) in directory `dir` that
  // match the DOS wildcard `mask`, sorted by name. An empty `dir` is the
  // current directory; a missing directory has no matches.
  virtual std::vector<std::string> Find(const std::string& dir,
                                        const std::string& mask) = 0;
  virtual void MakeDirectory(const std::string& path) = 0;
  // Whether `path` names a directory ("" is the current one). A file
  // system that cannot tell answers true: the callers only warn or refuse
  // on false.
  virtual bool DirectoryExists(const std::string& path) {
    (void)path;
    return true;
  }
  // The path an operation on `path` uses: existing components as on disk,
  // the rest as spelled.
  virtual std::string Resolve(const std::string& path) = 0;
  // Whether `path` is an existing directory.
  virtual bool IsDirectory(const std::string& path);
  // What `path` names, in one look-up where the file system can: the path
  // Resolve gives, and what Exists and IsDirectory would say of it and,
  // when neither holds, of the directory a file of that name would be
  // made in.
  struct PathProbe {
    std::string path;
    bool file = false;       // a file is there
    bool directory = false;  // a directory is there
    bool in_directory = false;  // neither, and its directory is there (or the path has none)
  };
  virtual PathProbe Probe(const std::string& path);
  // Forces a directory's entries (files created, renamed, removed) to the
  // disk.
  virtual void SyncDirectory(const std::string& path);
  // Forces the written bytes of every file and the entries of every
  // directory to the disk, and returns when all of them are there; raises
  // the first failure.
  virtual void SyncAll(const std::vector<File*>& files, const std::vector<std::string>& dirs);

  // Changes take effect in batches (see journal.h). A program calls
  // Checkpoint where its files are consistent (a group applied and marked
  // handled): a batch is committed only there, or by Commit. Rollback
  // undoes every change since the last commit. Flush puts the changes
  // held in memory into the files before another program reads them (they
  // stay undone by a rollback). A file system without batches writes at
  // once and ignores these.
  virtual void Checkpoint() {}
  virtual void Commit() {}
  virtual void Rollback() {}
  virtual void Flush() {}

 protected:
  // Probe's in_directory of a resolved `path` that is neither a file nor a
  // directory.
  bool InDirectory(const std::string& path);
};

// DOS wildcard match of an 8.3-style mask ("*" and "?"), ignoring case. A
// name without a dot has an empty extension, and the extension is all that
// follows the first dot ("VN001002.01A.1" has "01A.1"); "*" in the name
// part matches up to the dot, "*" in the extension part matches the rest.
bool WildcardMatch(std::string_view mask, std::string_view name);

// `name` in upper case, as file names compare (ASCII letters only).
std::string FoldName(std::string_view name);

// Reads a whole file; an empty string when it does not exist.
std::string ReadWholeFile(FileSystem& fs, const std::string& path);
// Creates or replaces a file with the given bytes.
void WriteWholeFile(FileSystem& fs, const std::string& path,
                    std::string_view data);
// Replaces a file whole so that a crash at any moment leaves either the old
// or the new bytes under `path`, never neither: the bytes go to `temp_path`
// (in the same directory, emptied first), are forced to the disk, and that
// file is renamed over `path`.
void ReplaceWholeFile(FileSystem& fs, const std::string& path,
                      const std::string& temp_path, std::string_view data);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_FILE_SYSTEM_H_
