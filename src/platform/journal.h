#ifndef VARDOLIN_PLATFORM_JOURNAL_H_
#define VARDOLIN_PLATFORM_JOURNAL_H_

// Changes that take effect together or not at all: a rollback journal
// beneath the file seam, so that the programs' handlers never see it.
//
// Writes and truncations are held in memory (reads see them) until they
// are flushed. A flush first appends to the journal, for every file it is
// about to change, the file's length (or that it did not exist) and the
// old bytes of what it will change or cut off (bytes written with their
// own value need none), forces the journal to the disk, and only then
// changes the files. A commit flushes and ends the batch: a rollback
// during the run goes back to it. It forces nothing: at a durable point
// (Close, Flush, or a journal past 16 MB) the files the committed batches
// changed and the directories whose entries changed are forced, and then
// a durable mark in the journal. A journal found at start-up is played back before anything
// else: every batch since the last durable mark, newest entry first:
// every file gets its old bytes and length back, files made are removed,
// removed and renamed files come back. So a kill or a power cut undoes
// the run back to its last durable point, and nothing of it is lost: the
// rerun does it again.
//
// The batches of a run follow one another in one journal file, made (and
// its name forced) by the run's first batch and removed by Close: no name
// is made, removed or forced per batch, and a batch that changed nothing
// touches it not at all. Another program (an archiver) sees the files as
// this one does only after Flush, and what it writes itself is not
// journaled: what was committed before it is on the disk for good, and a
// later stop undoes only the batches after. A batch rolled back during
// the run is marked undone.
//
// A removal, and the rename of a file made in this batch, wait for the
// flush like writes do (reads, Exists and Find see them at once): a
// removed file (or one a rename replaces) is kept under a hidden backup
// name until the durable point, which removes the backups once its mark
// is forced; start-up removes those a power cut kept. The rename of a
// file already on the disk is done at once, journaled as above.
//
// Switching several files at once (the packing of a maintenance run, say):
// write the new files under work names, Rename each over its old one, then
// Commit. A kill before the durable point leaves every old file in place.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vardolin {

// In the game directory; a hidden name no file mask of the programs finds.
inline constexpr const char* kJournalFileName = ".vjournal";

class JournaledFileSystem : public FileSystem {
 public:
  // `base` outlives this. A batch is committed at a checkpoint once it
  // holds `batch_bytes` bytes of changes (0: at every checkpoint).
  JournaledFileSystem(FileSystem& base, std::string journal_path,
                      int64_t batch_bytes);
  // Changes not committed are dropped; a journal on the disk is played
  // back by the next start.
  ~JournaledFileSystem() override;

  // Plays back a journal an interrupted run left. Call first of all.
  // Whether there was one.
  bool Recover();

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override;
  bool Exists(const std::string& path) override;
  int64_t Length(const std::string& path) override;
  int64_t ModifiedTime(const std::string& path) override;
  bool DirectoryExists(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  std::vector<std::string> Find(const std::string& dir,
                                const std::string& mask) override;
  void MakeDirectory(const std::string& path) override;
  std::string Resolve(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  void SyncDirectory(const std::string& path) override;

  void Checkpoint() override;
  void Commit() override;
  // Commits and removes the journal: the end of the run.
  void Close();
  void Rollback() override;
  void Flush() override;

  struct Node;  // one file's state

 private:
  friend class JournaledFile;
  std::string Key(const std::string& resolved) const;
  std::shared_ptr<Node> FindNode(const std::string& key);
  size_t Read(Node& node, int64_t offset, char* buf, size_t n);
  void Write(Node& node, int64_t offset, std::string_view data);
  void Truncate(Node& node, int64_t size);
  void Release(Node& node);
  // Journals and applies the changes held for `nodes`.
  void FlushNodes(const std::vector<std::shared_ptr<Node>>& nodes);
  void JournalNode(Node& node, std::string* entries);
  void ApplyNode(Node& node);
  char* Scratch();  // a buffer of the run for joined changes and old bytes
  // Appends `entries` (after the batch's start), forced to the disk.
  void AppendToJournal(const std::string& entries);
  void ForceJournal();  // a mark appended without force
  // A record of `kind` naming `batch`, outside any batch.
  void AppendMark(char kind, uint64_t batch, bool force);
  // Forces what the batches committed since the last durable mark wrote,
  // then marks them durable in the journal and removes their backups.
  void MakeDurable();
  void WriteOut();      // every node's changes, journaled and applied
  std::string BackupName(const std::string& resolved);
  void Forget(const std::shared_ptr<Node>& node);
  // `path` (on the disk) is removed at the flush.
  void RemoveLater(const std::string& key, const std::string& path);
  void EndBatch();

  FileSystem& base_;
  std::string journal_path_;
  int64_t batch_bytes_;
  std::map<std::string, std::shared_ptr<Node>> nodes_;  // by folded path
  int64_t pending_bytes_ = 0;
  std::unique_ptr<File> journal_;  // open from the run's first batch on
  int64_t journal_end_ = 0;        // the bytes the run has put in it
  bool unforced_ = false;          // some of them not forced yet
  uint64_t batch_;                 // the number of this batch's entries
  bool batch_started_ = false;     // its start is in the journal
  // Written in this batch: forced to the disk at the commit.
  std::map<std::string, std::shared_ptr<Node>> written_;
  std::set<std::string> dirs_to_sync_;
  std::vector<std::string> backups_;
  int64_t backup_serial_ = 0;
  // Committed since the last durable mark: forced at the next one.
  struct Committed {
    std::vector<std::shared_ptr<Node>> written;
    std::set<std::string> dirs;
    std::vector<std::string> backups;
    uint64_t last_batch = 0;
    bool pending = false;
  };
  Committed committed_;
  // A force or a journal write failed (or is under way): what reached the
  // disk is not known, so a rollback undoes every batch since the last
  // durable mark.
  bool force_failed_ = false;
  std::unique_ptr<char[]> scratch_;
};

// After a fatal error: undoes the batch, then has `report(undone)` write
// the report (a change of its own; `undone` tells whether the rollback
// succeeded) and commits it, closing the journal. A failure of either leaves the journal for
// the next run to play back.
void UndoAndReport(JournaledFileSystem& journal, const std::function<void(bool undone)>& report);

// Plays back a journal an interrupted run left at `journal_path`: undoes
// its batch, or finishes a committed one, and empties the journal once
// that is on the disk. Whether there was one.
bool RecoverJournal(FileSystem& fs, const std::string& journal_path);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_JOURNAL_H_
