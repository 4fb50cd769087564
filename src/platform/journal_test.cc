#include "platform/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/faulty_file_system.h"
#include "platform/platform.h"
#include "platform/record_file.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::ListDir;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// A stop in the middle of a batch, thrown where the process would die:
// nothing runs after it but the destructors, which write nothing.
struct Killed {};

using Files = std::map<std::string, std::string>;

Files Snapshot(const TempDir& dir) {
  Files files;
  for (const std::string& name : ListDir(dir.path()))
    files[name] = ReadFileBytes(dir / name);
  return files;
}

// The files as the programs see them during a run: the journal and the
// backups it keeps until the run's next durable point have hidden names.
Files Visible(const TempDir& dir) {
  Files files = Snapshot(dir);
  for (auto it = files.begin(); it != files.end();)
    it = it->first[0] == '.' ? files.erase(it) : std::next(it);
  return files;
}

void Seed(const TempDir& dir) {
  WriteFileBytes(dir / "Grow.dat", "0123456789");
  WriteFileBytes(dir / "Shrink.dat", "abcdefghij");
  WriteFileBytes(dir / "Gone.dat", "gone");
  WriteFileBytes(dir / "Work.dat", "new contents");
  WriteFileBytes(dir / "Main.dat", "old contents");
  WriteFileBytes(dir / "Swap.dat", "old swap");
  WriteFileBytes(dir / "Again.dat", "first");
}

// One batch touching files in every way the programs do.
void Batch(JournaledFileSystem& fs, const TempDir& dir) {
  {
    auto grow = fs.Open(dir / "GROW.DAT", OpenMode::kReadWrite);
    grow->WriteAt(2, "xy");
    grow->WriteAt(10, "tail");
    grow->WriteAt(14, "more");
    auto log = fs.Open(dir / "grow.dat", OpenMode::kAppend);
    log->WriteAt(0, "!");
  }
  {
    auto shrink = fs.Open(dir / "Shrink.dat", OpenMode::kReadWrite);
    shrink->Truncate(3);
    shrink->WriteAt(5, "Z");
  }
  WriteWholeFile(fs, dir / "Made.dat", "made here");
  fs.Remove(dir / "gone.dat");
  fs.Rename(dir / "work.dat", dir / "MAIN.DAT");
  ReplaceWholeFile(fs, dir / "Swap.dat", dir / "Swap.new", "new swap");
  fs.Remove(dir / "Again.dat");
  WriteWholeFile(fs, dir / "again.dat", "second");
  fs.Close();
}

const Files kAfter = {
    {"Again.dat", "second"},
    {"Grow.dat", "01xy456789tailmore!"},
    {"Main.dat", "new contents"},
    {"Made.dat", "made here"},
    {"Shrink.dat", std::string("abc\0\0Z", 6)},
    {"Swap.dat", "new swap"},
};

TEST(JournalTest, ReadsSeeTheBatchAndCommitWritesIt) {
  TempDir dir;
  Seed(dir);
  auto posix = NewPosixFileSystem();
  JournaledFileSystem fs(*posix, dir / kJournalFileName, 0);
  {
    auto f = fs.Open(dir / "Grow.dat", OpenMode::kReadWrite);
    f->WriteAt(8, "ABCD");
    f->Truncate(11);
    f->WriteAt(13, "Q");
    EXPECT_EQ(ReadWholeFile(fs, dir / "grow.dat"), std::string("01234567ABC\0\0Q", 14));
    EXPECT_EQ(ReadFileBytes(dir / "Grow.dat"), "0123456789");  // not yet
    WriteWholeFile(fs, dir / "New.dat", "n");
    EXPECT_TRUE(fs.Exists(dir / "NEW.DAT"));
    EXPECT_EQ(fs.Length(dir / "new.dat"), 1);
    EXPECT_EQ(fs.Find(dir.path(), "*.dat"),
              (std::vector<std::string>{"Again.dat", "Gone.dat", "Grow.dat", "Main.dat",
                                        "New.dat", "Shrink.dat", "Swap.dat", "Work.dat"}));
  }
  fs.Commit();
  EXPECT_EQ(ReadFileBytes(dir / "Grow.dat"), std::string("01234567ABC\0\0Q", 14));
  EXPECT_EQ(ReadFileBytes(dir / "New.dat"), "n");
  fs.Close();
  EXPECT_FALSE(testing::FileExists(dir / kJournalFileName));
}

// What the disk cannot open or make is refused at once, as the disk
// refuses it; a file made in a directory spelled otherwise takes the
// directory's spelling.
TEST(JournalTest, WhatCannotBeOpenedIsRefusedAsOnTheDisk) {
  TempDir dir;
  auto posix = NewPosixFileSystem();
  posix->MakeDirectory(dir / "Sub");
  JournaledFileSystem fs(*posix, dir / kJournalFileName, 0);
  const struct {
    const char* path;
    OpenMode mode;
  } cases[] = {
      {"sub", OpenMode::kReadWrite},         // a directory
      {"None/x.dat", OpenMode::kReadWrite},  // no such directory
      {"x.dat", OpenMode::kReadOnly},        // no such file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_THROW(fs.Open(dir / c.path, c.mode), FatalError);
    EXPECT_FALSE(fs.Exists(dir / c.path));
  }
  WriteWholeFile(fs, dir / "SUB/Made.dat", "m");
  EXPECT_TRUE(fs.Exists(dir / "sub/made.dat"));
  fs.Commit();
  fs.Close();
  EXPECT_EQ(ReadFileBytes(dir / "Sub/Made.dat"), "m");
}

TEST(JournalTest, RemovalsAndRenamesOfNewFilesWaitForTheCommit) {
  TempDir dir;
  WriteFileBytes(dir / "Old.dat", "old");
  WriteFileBytes(dir / "Keep.dat", "keep");
  const Files before = Snapshot(dir);
  auto posix = NewPosixFileSystem();
  JournaledFileSystem fs(*posix, dir / kJournalFileName, 0);
  ReplaceWholeFile(fs, dir / "Old.dat", dir / "Old.tmp", "new");
  fs.Remove(dir / "keep.dat");
  WriteWholeFile(fs, dir / "Made.tmp", "made");
  fs.Rename(dir / "made.tmp", dir / "Made.dat");
  // Seen at once, through every question the programs ask.
  EXPECT_EQ(ReadWholeFile(fs, dir / "old.dat"), "new");
  EXPECT_FALSE(fs.Exists(dir / "Old.tmp"));
  EXPECT_FALSE(fs.Exists(dir / "Keep.dat"));
  EXPECT_EQ(fs.Length(dir / "keep.dat"), -1);
  EXPECT_EQ(fs.Find(dir.path(), "*.*"), (std::vector<std::string>{"Made.dat", "Old.dat"}));
  // Not a byte on the disk yet, no journal either.
  EXPECT_EQ(Snapshot(dir), before);
  fs.Commit();
  EXPECT_EQ(Visible(dir), (Files{{"Made.dat", "made"}, {"Old.dat", "new"}}));
  // A file removed and made afresh in one batch, then the batch undone.
  WriteWholeFile(fs, dir / "Old.dat", "newer");
  fs.Remove(dir / "Old.dat");
  WriteWholeFile(fs, dir / "old.dat", "newest");
  fs.Flush();
  EXPECT_EQ(ReadFileBytes(dir / "Old.dat"), "newest");
  fs.Rollback();
  EXPECT_EQ(Visible(dir), (Files{{"Made.dat", "made"}, {"Old.dat", "new"}}));
  fs.Close();
  EXPECT_EQ(Snapshot(dir), (Files{{"Made.dat", "made"}, {"Old.dat", "new"}}));
}

TEST(JournalTest, ABatchThatChangedNothingWritesNothing) {
  TempDir dir;
  WriteFileBytes(dir / "a.dat", "bytes");
  auto posix = NewPosixFileSystem();
  FaultyFileSystem counting(*posix);
  {
    JournaledFileSystem fs(counting, dir / kJournalFileName, 0);
    EXPECT_EQ(ReadWholeFile(fs, dir / "a.dat"), "bytes");
    fs.Commit();
    fs.Close();
  }
  EXPECT_EQ(counting.operations(), 1);  // the open of a.dat
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"a.dat"});
}

// The batches of a run follow one another in the journal. Wherever the
// journal ends (a kill, a power cut, a record cut short), every batch
// since the last durable mark is undone, as far as its journal goes: a
// commit alone makes nothing stand, a durable point (here the hand-over
// to another program) makes what was committed before it stand.
TEST(JournalTest, EveryBatchSinceTheLastDurableMarkIsPlayedBack) {
  TempDir dir;
  WriteFileBytes(dir / "a.dat", "original");
  WriteFileBytes(dir / "b.dat", "original");
  auto posix = NewPosixFileSystem();
  std::string committed, both;
  {
    JournaledFileSystem fs(*posix, dir / kJournalFileName, 0);
    fs.Open(dir / "a.dat", OpenMode::kReadWrite)->WriteAt(0, "FIRST!!!");
    fs.Commit();
    committed = ReadFileBytes(dir / kJournalFileName);
    fs.Open(dir / "b.dat", OpenMode::kReadWrite)->WriteAt(0, "SECOND!!");
    fs.Flush();
    both = ReadFileBytes(dir / kJournalFileName);
  }
  ASSERT_GT(both.size(), committed.size());
  for (size_t cut = committed.size(); cut <= both.size(); ++cut) {
    WriteFileBytes(dir / "a.dat", "FIRST!!!");
    WriteFileBytes(dir / "b.dat", "SECOND!!");
    WriteFileBytes(dir / kJournalFileName, both.substr(0, cut));
    EXPECT_TRUE(RecoverJournal(*posix, dir / kJournalFileName));
    EXPECT_EQ(ReadFileBytes(dir / "a.dat"), cut == both.size() ? "FIRST!!!" : "original") << cut;
    const std::string b = ReadFileBytes(dir / "b.dat");
    EXPECT_TRUE(b == "original" || (b == "SECOND!!" && cut < both.size())) << cut;
    EXPECT_FALSE(testing::FileExists(dir / kJournalFileName)) << cut;
  }
}

// A rollback during the run undoes the batch under way only: the batch
// committed before it stands, and is forced to the disk then, so that the
// next start keeps it. A stop before the rollback undoes both.
TEST(JournalTest, ARollbackKeepsTheCommittedBatch) {
  for (const bool rolled_back : {true, false}) {
    TempDir dir;
    WriteFileBytes(dir / "a.dat", "original");
    WriteFileBytes(dir / "b.dat", "original");
    auto posix = NewPosixFileSystem();
    {
      JournaledFileSystem fs(*posix, dir / kJournalFileName, 0);
      fs.Open(dir / "a.dat", OpenMode::kReadWrite)->WriteAt(0, "FIRST!!!");
      fs.Commit();
      fs.Open(dir / "b.dat", OpenMode::kReadWrite)->WriteAt(0, "SECOND!!");
      fs.Rename(dir / "b.dat", dir / "c.dat");  // on the disk at once
      ASSERT_EQ(ReadFileBytes(dir / "c.dat"), "SECOND!!");
      if (rolled_back) {
        fs.Rollback();
        EXPECT_EQ(Visible(dir), (Files{{"a.dat", "FIRST!!!"}, {"b.dat", "original"}}));
        EXPECT_EQ(ReadWholeFile(fs, dir / "a.dat"), "FIRST!!!");
      }
    }
    RecoverJournal(*posix, dir / kJournalFileName);
    EXPECT_EQ(Snapshot(dir),
              (Files{{"a.dat", rolled_back ? "FIRST!!!" : "original"}, {"b.dat", "original"}}))
        << (rolled_back ? "rolled back" : "stopped");
  }
}

TEST(JournalTest, ChangesCloseTogetherOrFarApartReachTheFileAsWritten) {
  const std::string far(5000, 'p');  // farther apart than one write spans
  // Appends past what a piece of the changes held holds, then a rewrite
  // across two pieces.
  std::vector<std::pair<int64_t, std::string>> appends;
  std::string appended;
  for (int i = 0; i < 2000; ++i) {
    appends.emplace_back(appended.size(), std::string(50, static_cast<char>('a' + i % 26)));
    appended += appends.back().second;
  }
  appends.emplace_back(65450, std::string(120, '!'));
  appended.replace(65450, 120, 120, '!');
  struct Case {
    const char* what;
    std::string before;
    std::vector<std::pair<int64_t, std::string>> writes;
    std::string after;
  } cases[] = {
      {"close together", "0123456789", {{1, "a"}, {4, "b"}, {8, "c"}}, "0a23b567c9"},
      {"side by side", "0123456789", {{4, "cd"}, {2, "ab"}}, "01abcd6789"},
      {"over the end of one", "0123456789", {{2, "abc"}, {4, "XYZ"}}, "01abXYZ789"},
      {"far apart", far, {{0, "x"}, {4999, "y"}}, "x" + far.substr(1, 4998) + "y"},
      {"up to the end and past it", "0123456789", {{8, "a"}, {10, "bc"}}, "01234567a9bc"},
      {"past the end, a hole between", "0123", {{1, "a"}, {6, "b"}}, std::string("0a23\0\0b", 7)},
      {"a long run of appends", "", appends, appended},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "Packet.dat", c.before);
    auto posix = NewPosixFileSystem();
    JournaledFileSystem fs(*posix, dir / kJournalFileName, 0);
    {
      auto f = fs.Open(dir / "Packet.dat", OpenMode::kReadWrite);
      for (const auto& [at, bytes] : c.writes) f->WriteAt(at, bytes);
    }
    EXPECT_EQ(ReadWholeFile(fs, dir / "Packet.dat"), c.after) << c.what << ", held";
    fs.Commit();
    EXPECT_EQ(ReadFileBytes(dir / "Packet.dat"), c.after) << c.what;
  }
}

TEST(JournalTest, RollbackBringsBackTheLastCommit) {
  TempDir dir;
  Seed(dir);
  const Files before = Snapshot(dir);
  auto posix = NewPosixFileSystem();
  JournaledFileSystem fs(*posix, dir / kJournalFileName, 0);
  auto grow = fs.Open(dir / "Grow.dat", OpenMode::kReadWrite);
  grow->WriteAt(0, "changed");
  fs.Flush();  // on the disk, still undone by a rollback
  EXPECT_EQ(ReadFileBytes(dir / "Grow.dat"), "changed789");
  WriteWholeFile(fs, dir / "Made.dat", "x");
  fs.Remove(dir / "Gone.dat");
  fs.Rename(dir / "Work.dat", dir / "Main.dat");
  fs.Rollback();
  EXPECT_EQ(Visible(dir), before);
  char buf[10];
  ASSERT_EQ(grow->ReadAt(0, buf, 10), 10u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_FALSE(fs.Exists(dir / "Made.dat"));
}

// Writes, cuts and reads in every order, over a file of the disk and one
// made in the run: what a handle reads is what a plain file would hold,
// and so is the disk after each commit; a rollback brings back the
// commit before. Writes far apart, side by side, across several held
// changes and past pieces of a long append.
TEST(JournalTest, HeldChangesReadAsAPlainFileWould) {
  TempDir dir;
  std::string seeded(9000, '\0');
  for (size_t i = 0; i < seeded.size(); ++i) seeded[i] = static_cast<char>('A' + i % 26);
  WriteFileBytes(dir / "Old.dat", seeded);
  auto posix = NewPosixFileSystem();
  JournaledFileSystem fs(*posix, dir / kJournalFileName, 0);
  struct Model {
    std::string name, now, committed;
    std::unique_ptr<File> file;
  } models[] = {{"Old.dat", seeded, seeded, nullptr}, {"New.dat", "", "", nullptr}};
  for (Model& m : models) m.file = fs.Open(dir / m.name, OpenMode::kReadWrite);
  std::mt19937 random(1997);
  auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
  bool committed = false;  // till then the new file is not on the disk
  for (int step = 0; step < 3000; ++step) {
    Model& m = models[below(2)];
    const size_t size = m.now.size();
    const size_t op = below(100);
    if (op < 55) {
      // Mostly records of a grid, 0 to 2 bytes apart; others anywhere;
      // now and then one longer than a piece.
      size_t length = 14 + below(3), at = below(size / 16 + 10) * 16;
      if (below(2) == 0) {
        length = below(10) == 0 ? 1 + below(70000) : 1 + below(300);
        at = below(10) == 0 ? size : below(size + 200);
      }
      const std::string bytes(length, static_cast<char>('a' + step % 26));
      m.file->WriteAt(static_cast<int64_t>(at), bytes);
      if (m.now.size() < at + length) m.now.resize(at + length, '\0');
      m.now.replace(at, length, bytes);
    } else if (op < 60) {
      const size_t to = below(size + 100);
      m.file->Truncate(static_cast<int64_t>(to));
      m.now.resize(to, '\0');
    } else if (op < 95) {
      const size_t at = below(size + 10);
      const size_t length = 1 + below(below(4) == 0 ? 80000 : 400);
      std::string got(length, '?');
      got.resize(m.file->ReadAt(static_cast<int64_t>(at), got.data(), length));
      ASSERT_EQ(got, at < size ? m.now.substr(at, length) : "") << "step " << step << " " << m.name;
    } else if (op < 99 || !committed) {
      fs.Commit();
      committed = true;
      for (Model& each : models) {
        ASSERT_EQ(ReadFileBytes(dir / each.name), each.now) << "step " << step << " " << each.name;
        each.committed = each.now;
      }
    } else {
      fs.Rollback();
      for (Model& each : models) each.now = each.committed;
    }
    ASSERT_EQ(m.file->Size(), static_cast<int64_t>(m.now.size())) << "step " << step;
  }
  for (Model& m : models) EXPECT_EQ(ReadWholeFile(fs, dir / m.name), m.now) << m.name;
}

// A kill at every file operation of a batch, a torn write at every write,
// and an error at every operation: what the next start finds after its
// playback is the batch whole or not at all.
TEST(JournalTest, StopAtEveryOperationLeavesAllOrNothing) {
  int64_t operations = 0;
  {
    TempDir dir;
    Seed(dir);
    auto posix = NewPosixFileSystem();
    FaultyFileSystem counting(*posix);
    JournaledFileSystem fs(counting, dir / kJournalFileName, 0);
    Batch(fs, dir);
    operations = counting.operations();
    EXPECT_EQ(Snapshot(dir), kAfter);
  }
  ASSERT_GT(operations, 10);
  for (int errno_or_kill : {0, ENOSPC, EIO}) {
    for (int64_t n = 1; n <= operations; ++n) {
      TempDir dir;
      Seed(dir);
      const Files before = Snapshot(dir);
      auto posix = NewPosixFileSystem();
      bool failed = false;
      {
        FaultyFileSystem faulty(*posix);
        if (errno_or_kill == 0)
          faulty.StopAt(n, [] { throw Killed{}; });
        else
          faulty.FailAt(n, errno_or_kill);
        JournaledFileSystem fs(faulty, dir / kJournalFileName, 0);
        try {
          Batch(fs, dir);
        } catch (const Killed&) {
          failed = true;
        } catch (const FatalError&) {
          failed = true;
          fs.Rollback();
          const Files rolled_back = Visible(dir);
          if (rolled_back != kAfter) {
            EXPECT_EQ(rolled_back, before) << "rollback at " << n;
          }
        }
      }
      RecoverJournal(*posix, dir / kJournalFileName);
      const Files after = Snapshot(dir);
      // The commit's last steps (removing backups and the journal) may be
      // the ones stopped: the batch has taken effect then.
      if (after != kAfter) {
        EXPECT_EQ(after, before) << "stop at " << n << " " << errno_or_kill;
      }
      if (!failed) {
        EXPECT_EQ(after, kAfter);
      }
    }
  }
}

// Files as a power cut leaves them: what was forced to the disk (File::Sync
// for a file's bytes and length, SyncDirectory for the names) stays; of
// the rest, any part may have reached the disk or not: each file's bytes
// as forced or as last written (or, appended since, a part of what was
// appended), the names as forced or as last made. One directory.
class PowerCutFileSystem : public FileSystem {
 public:
  struct Inode {
    std::string cache, disk;
  };
  using Names = std::map<std::string, std::shared_ptr<Inode>>;

  explicit PowerCutFileSystem(const Files& durable) {
    for (const auto& [name, bytes] : durable)
      names_[name] = disk_names_[name] = std::make_shared<Inode>(Inode{bytes, bytes});
  }

  // The files after a power cut now: `lost` drops every change not
  // forced, otherwise `random` decides what of them reached the disk.
  PowerCutFileSystem AfterPowerCut(bool lost, std::mt19937& random) const {
    const Names& names = lost || random() % 2 ? disk_names_ : names_;
    Files kept;
    for (const auto& [name, inode] : names) {
      std::string bytes = inode->disk;
      if (!lost) {
        const std::string& c = inode->cache;
        if (c.size() > bytes.size() && c.compare(0, bytes.size(), bytes) == 0)
          bytes = c.substr(0, bytes.size() + random() % (c.size() - bytes.size() + 1));
        else if (random() % 2)
          bytes = c;
      }
      kept[name] = bytes;
    }
    return PowerCutFileSystem(kept);
  }

  Files Visible() const {
    Files files;
    for (const auto& [name, inode] : names_) files[name] = inode->cache;
    return files;
  }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    auto it = names_.find(path);
    if (it == names_.end()) {
      if (mode == OpenMode::kReadOnly) ThrowErrno(ENOENT, "open " + path);
      it = names_.emplace(path, std::make_shared<Inode>()).first;
    }
    return std::make_unique<CutFile>(*this, it->second, path, mode == OpenMode::kAppend);
  }
  bool Exists(const std::string& path) override { return names_.count(path) > 0; }
  int64_t Length(const std::string& path) override {
    auto it = names_.find(path);
    return it == names_.end() ? -1 : static_cast<int64_t>(it->second->cache.size());
  }
  int64_t ModifiedTime(const std::string& path) override { return Exists(path) ? 0 : -1; }
  void Remove(const std::string& path) override {
    if (names_.erase(path) == 0) ThrowErrno(ENOENT, "delete " + path);
  }
  void Rename(const std::string& from, const std::string& to) override {
    auto it = names_.find(from);
    if (it == names_.end()) ThrowErrno(ENOENT, "rename " + from + " to " + to);
    auto inode = it->second;
    names_.erase(it);
    names_[to] = inode;
  }
  std::vector<std::string> Find(const std::string&, const std::string& mask) override {
    std::vector<std::string> out;
    for (const auto& [name, inode] : names_)
      if (WildcardMatch(mask, name)) out.push_back(name);
    return out;
  }
  void MakeDirectory(const std::string&) override {}
  std::string Resolve(const std::string& path) override { return path; }
  bool IsDirectory(const std::string& path) override { return path.empty(); }
  void SyncDirectory(const std::string&) override {
    FailSync(nullptr);
    disk_names_ = names_;
  }

  // Force number `n` (from 1; of a file or a directory) fails with EIO,
  // as a disk error does. A file's bytes it was to force are lost: the
  // kernel drops the pages it could not write, a later read finds the
  // disk's bytes, and a later force succeeds without them.
  void FailSyncAt(int64_t n) { fail_sync_at_.push_back(n); }
  int64_t syncs() const { return syncs_; }

 private:
  void FailSync(Inode* file) {
    ++syncs_;
    if (std::find(fail_sync_at_.begin(), fail_sync_at_.end(), syncs_) == fail_sync_at_.end())
      return;
    if (file != nullptr) file->cache = file->disk;
    ThrowErrno(EIO, "sync");
  }

  class CutFile : public File {
   public:
    CutFile(PowerCutFileSystem& fs, std::shared_ptr<Inode> inode, std::string path, bool append)
        : fs_(fs), inode_(std::move(inode)), path_(std::move(path)), append_(append) {}
    int64_t Size() override { return static_cast<int64_t>(inode_->cache.size()); }
    size_t ReadAt(int64_t offset, char* buf, size_t n) override {
      const std::string& c = inode_->cache;
      if (offset >= Size()) return 0;
      const size_t count = std::min(n, c.size() - static_cast<size_t>(offset));
      std::memcpy(buf, c.data() + offset, count);
      return count;
    }
    void WriteAt(int64_t offset, std::string_view data) override {
      std::string& c = inode_->cache;
      const size_t at = append_ ? c.size() : static_cast<size_t>(offset);
      if (c.size() < at + data.size()) c.resize(at + data.size(), '\0');
      c.replace(at, data.size(), data);
    }
    void Truncate(int64_t size) override { inode_->cache.resize(static_cast<size_t>(size), '\0'); }
    void Sync() override {
      fs_.FailSync(inode_.get());
      inode_->disk = inode_->cache;
    }
    const std::string& path() const override { return path_; }

   private:
    PowerCutFileSystem& fs_;
    std::shared_ptr<Inode> inode_;
    std::string path_;
    bool append_;
  };

  Names names_, disk_names_;
  int64_t syncs_ = 0;
  std::vector<int64_t> fail_sync_at_;
};

// Three batches of a run: with a file made, with backups, with a line
// appended.
void ThreeBatches(JournaledFileSystem& fs) {
  {
    auto a = fs.Open("a.dat", OpenMode::kReadWrite);
    a->WriteAt(2, "XY");
    a->WriteAt(8, "tail");
  }
  WriteWholeFile(fs, "made.dat", "made");
  fs.Commit();
  ReplaceWholeFile(fs, "b.dat", "b.new", "new b");
  fs.Remove("gone.dat");
  fs.Open("a.dat", OpenMode::kReadWrite)->Truncate(4);
  fs.Commit();
  fs.Open("log.txt", OpenMode::kAppend)->WriteAt(0, "end\n");
  fs.Close();
}

// The files before ThreeBatches and after each of its batches.
std::array<Files, 4> ThreeBatchesStates() {
  std::array<Files, 4> s;
  s[0] = {{"a.dat", "01234567"}, {"b.dat", "old b"}, {"gone.dat", "gone"}, {"log.txt", "start\n"}};
  s[1] = s[0];
  s[1]["a.dat"] = "01XY4567tail";
  s[1]["made.dat"] = "made";
  s[2] = s[1];
  s[2]["a.dat"] = "01XY";
  s[2]["b.dat"] = "new b";
  s[2].erase("gone.dat");
  s[3] = s[2];
  s[3]["log.txt"] = "start\nend\n";
  return s;
}

// The forces of ThreeBatches run on `before` without a fault.
int64_t ThreeBatchesSyncs(const Files& before) {
  PowerCutFileSystem disk(before);
  JournaledFileSystem fs(disk, kJournalFileName, 0);
  ThreeBatches(fs);
  return disk.syncs();
}

// A power cut at every file operation (and after the run), with what was
// not forced lost, or any part of it kept: the next start's playback
// leaves the files as before a batch, never between, and once the run
// has ended, as it left them.
TEST(JournalTest, PowerCutAtEveryOperationLeavesWholeBatches) {
  const auto [before, first, second, third] = ThreeBatchesStates();
  int64_t operations = 0;
  {
    PowerCutFileSystem disk(before);
    FaultyFileSystem counting(disk);
    JournaledFileSystem fs(counting, kJournalFileName, 0);
    ThreeBatches(fs);
    operations = counting.operations();
    EXPECT_EQ(disk.Visible(), third);
  }
  std::mt19937 random(1997);
  for (int64_t n = 1; n <= operations + 1; ++n) {
    PowerCutFileSystem disk(before);
    {
      FaultyFileSystem faulty(disk);
      faulty.StopAt(n, [] { throw Killed{}; });
      JournaledFileSystem fs(faulty, kJournalFileName, 0);
      try {
        ThreeBatches(fs);
      } catch (const Killed&) {
      }
    }
    for (int cut = 0; cut < 8; ++cut) {
      PowerCutFileSystem after = disk.AfterPowerCut(cut == 0, random);
      RecoverJournal(after, kJournalFileName);
      const Files files = after.Visible();
      if (n > operations) {
        EXPECT_EQ(files, third) << "power cut " << cut << " after the run";
      } else {
        EXPECT_TRUE(files == before || files == first || files == second || files == third)
            << "power cut " << cut << " at " << n << ": " << ::testing::PrintToString(files);
      }
      // What the playback did is on the disk: a second cut finds it done.
      PowerCutFileSystem again = after.AfterPowerCut(true, random);
      RecoverJournal(again, kJournalFileName);
      EXPECT_EQ(again.Visible(), files) << "power cut " << cut << " at " << n;
    }
  }
}

// Journals as the programs wrote them before: of one batch, each entry
// checked by the CRC-32 of its kind and body; of batches that follow one
// another, the old bytes in an entry per range. A crash under them leaves
// one, which the next start plays back.
TEST(JournalTest, JournalsOfTheFormatsBeforeArePlayedBack) {
  auto crc32 = [](std::string_view data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
      crc ^= byte;
      for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
  };
  auto u32 = [](uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  auto i64 = [&](int64_t v) {
    return u32(static_cast<uint32_t>(v)) + u32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
  };
  auto text = [&](std::string_view t) { return u32(static_cast<uint32_t>(t.size())) + std::string(t); };
  // An entry checked after `batch`, the batch's number ("" in one batch).
  auto entry = [&](const std::string& batch, char kind, const std::string& body) {
    const std::string checked = kind + body;
    return u32(static_cast<uint32_t>(body.size())) + checked + u32(crc32(batch + checked));
  };
  TempDir dir;
  const std::string a = dir / "a.dat", made = dir / "made.dat";
  const std::string batch = i64(0x1234567890ABCDEF), done = i64(0x0FEDCBA987654321);
  const struct Case {
    const char* what;
    std::string journal;
  } cases[] = {
      {"one batch", "VJOURNAL1\n" + entry("", 'F', text(a) + i64(8)) +
                        entry("", 'B', text(a) + i64(0) + text("original")) +
                        entry("", 'F', text(made) + i64(-1))},
      {"batches", "VJOURNAL3\n" + entry(i64(0), 'H', done) + entry(done, 'F', text(a) + i64(8)) +
                      entry(done, 'B', text(a) + i64(0) + text("ORIGINAL")) +
                      entry(done, 'C', "") + entry(i64(0), 'H', batch) +
                      entry(batch, 'F', text(a) + i64(8)) +
                      entry(batch, 'B', text(a) + i64(0) + text("orig")) +
                      entry(batch, 'B', text(a) + i64(4) + text("inal")) +
                      entry(batch, 'F', text(made) + i64(-1))},
  };
  auto posix = NewPosixFileSystem();
  for (const Case& c : cases) {
    WriteFileBytes(dir / "a.dat", "CHANGED!+");
    WriteFileBytes(dir / "made.dat", "made");
    WriteFileBytes(dir / kJournalFileName, c.journal);
    EXPECT_TRUE(RecoverJournal(*posix, dir / kJournalFileName)) << c.what;
    EXPECT_EQ(Snapshot(dir), (Files{{"a.dat", "original"}})) << c.what;
  }
}

// A batch that changes a few scattered bytes of a big file, in two
// flushes: records rewritten with a mark changed (one as it was), then the
// whole file rewritten, cut short and written past its end. Its journal
// holds little more than the changed bytes; after a power cut at any byte
// of it, with every block of the file as it was before or after any flush
// that may have begun (a flush changes the file only once its journal is
// whole), the file is brought back exactly.
TEST(JournalTest, ScatteredChangesOfABigFileAreUndoneFromASmallJournal) {
  std::string s0(300000, '\0');
  for (size_t i = 0; i < s0.size(); ++i) s0[i] = static_cast<char>('a' + i * 7 % 23);
  // Close enough together to be written in a few joined writes.
  std::vector<std::pair<int64_t, std::string>> records;
  std::string s1 = s0;
  for (size_t at = 100; at + 84 <= 296000; at += 3700) {
    std::string record = s0.substr(at, 84);
    const size_t kind = records.size() % 4;
    if (kind != 3) record[73] = '!';
    if (kind == 1) record[83] = '!';  // close to the mark
    if (kind == 2) record[10] = '!';  // far from it
    records.emplace_back(at, record);
    s1.replace(at, 84, record);
  }
  std::string whole = s1;
  whole[100 + 73] = s0[100 + 73];   // back as before the batch
  whole.replace(262142, 4, "WXYZ");  // across the blocks it is compared in
  whole[299950] = '!';               // cut off
  const std::string s2 = whole.substr(0, 299900) + "re" + std::string(98, '\0') + "tail";

  PowerCutFileSystem disk({{"big.dat", s0}});
  std::string first, journal;
  {
    JournaledFileSystem fs(disk, kJournalFileName, 0);
    auto f = fs.Open("big.dat", OpenMode::kReadWrite);
    for (const auto& [at, record] : records) f->WriteAt(at, record);
    fs.Flush();
    first = disk.Visible()[kJournalFileName];
    ASSERT_EQ(disk.Visible()["big.dat"], s1);
    f->WriteAt(0, whole);
    f->Truncate(299900);
    f->WriteAt(299900, "re");
    f->WriteAt(300000, "tail");
    fs.Flush();
    journal = disk.Visible()[kJournalFileName];
    ASSERT_EQ(disk.Visible()["big.dat"], s2);
  }
  // About 250 bytes changed, the 100 cut off, the paths: far less than the
  // bytes the writes spanned.
  EXPECT_LT(journal.size(), 1000u);
  const std::array<const std::string*, 3> states = {&s0, &s1, &s2};
  constexpr size_t kBlock = 512;  // a sector
  std::mt19937 random(1997);
  // Whether playing back the journal cut at `cut` brings back s0.
  auto undone = [&](size_t cut) {
    const size_t begun = cut < first.size() ? 1 : cut < journal.size() ? 2 : 3;
    std::string file(states[random() % begun]->size(), '\0');
    for (size_t at = 0; at < file.size(); at += kBlock) {
      const std::string& from = *states[random() % begun];
      if (at < from.size()) file.replace(at, kBlock, from, at, std::min(kBlock, file.size() - at));
    }
    PowerCutFileSystem after({{"big.dat", file}, {kJournalFileName, journal.substr(0, cut)}});
    RecoverJournal(after, kJournalFileName);
    const Files files = after.Visible();
    const std::string& got = files.begin()->second;
    if (files.size() == 1 && got == s0) return true;
    const auto differs = std::mismatch(got.begin(), got.end(), s0.begin(), s0.end()).first;
    ADD_FAILURE() << "cut " << cut << ": " << files.size() << " files, length " << got.size()
                  << ", first difference at " << differs - got.begin();
    return false;
  };
  bool ok = true;
  for (size_t cut = 0; ok && cut < journal.size(); ++cut) ok = undone(cut);
  // The whole journal: the second flush may have reached any part of the
  // file.
  for (int mix = 0; ok && mix < 16; ++mix) ok = undone(journal.size());
}

// A flush that changes more old bytes of a file than one journal record
// takes: they go in several, each undone whole, the last one cut short
// undone as far as the records before it go.
TEST(JournalTest, OldBytesPastWhatOneRecordTakesAreUndone) {
  std::string before(1500000, '\0');
  for (size_t i = 0; i < before.size(); ++i) before[i] = static_cast<char>('a' + i * 7 % 23);
  std::string after(before.size(), '!');
  after.replace(1100000, 4, before, 1100000, 4);  // a few bytes as they were
  PowerCutFileSystem disk({{"big.dat", before}});
  {
    JournaledFileSystem fs(disk, kJournalFileName, 0);
    auto f = fs.Open("big.dat", OpenMode::kReadWrite);
    f->WriteAt(0, after);
    fs.Flush();
  }
  Files files = disk.Visible();
  ASSERT_EQ(files["big.dat"], after);
  const std::string journal = files[kJournalFileName];
  for (const size_t cut : {journal.size(), journal.size() - 100}) {
    // Cut short, the flush was not begun: only the records before the cut
    // are played back, over the old bytes.
    PowerCutFileSystem cutoff(
        {{"big.dat", cut == journal.size() ? after : before}, {kJournalFileName, journal.substr(0, cut)}});
    RecoverJournal(cutoff, kJournalFileName);
    EXPECT_TRUE(cutoff.Visible() == (Files{{"big.dat", before}})) << "cut at " << cut;
  }
}

// A force failing at every force of the run, the bytes it was to force
// lost with it: the failure reaches the caller, and the rollback (then the
// next start's playback, with or without a power cut) leaves the files as
// the last commit left them, never between.
TEST(JournalTest, FailedForceThatLosesItsBytesIsRolledBackToTheLastCommit) {
  const auto [before, first, second, third] = ThreeBatchesStates();
  const int64_t syncs = ThreeBatchesSyncs(before);
  ASSERT_GT(syncs, 5);
  std::mt19937 random(1997);
  for (int64_t n = 1; n <= syncs; ++n) {
    PowerCutFileSystem disk(before);
    disk.FailSyncAt(n);
    int code = 0;
    Files rolled_back;
    {
      JournaledFileSystem fs(disk, kJournalFileName, 0);
      try {
        ThreeBatches(fs);
      } catch (const FatalError& e) {
        code = e.code();
        fs.Rollback();
        rolled_back = disk.Visible();
        rolled_back.erase(kJournalFileName);
      }
    }
    EXPECT_EQ(code, kErrDeviceIo) << "force " << n << " failed unseen";
    EXPECT_TRUE(rolled_back == before || rolled_back == first || rolled_back == second ||
                rolled_back == third)
        << "rollback after force " << n << ": " << ::testing::PrintToString(rolled_back);
    for (int cut = 0; cut < 4; ++cut) {
      PowerCutFileSystem after = cut == 0 ? disk : disk.AfterPowerCut(cut == 1, random);
      RecoverJournal(after, kJournalFileName);
      const Files files = after.Visible();
      EXPECT_TRUE(files == before || files == first || files == second || files == third)
          << "force " << n << " failed, cut " << cut << ": " << ::testing::PrintToString(files);
      if (cut == 0) {
        EXPECT_EQ(files, rolled_back) << "force " << n;
      }
    }
  }
}

// A second force failing while the first failure is undone, then the
// report line appended: whatever the rollback got done, the files the next
// start plays back are a whole batch's, the log with or without the line,
// never with a gap.
TEST(JournalTest, ASecondFailedForceDuringTheRollbackLeavesNoGap) {
  const auto [before, first, second, third] = ThreeBatchesStates();
  const int64_t syncs = ThreeBatchesSyncs(before);
  auto whole = [&](Files files) {
    const auto log = files.find("log.txt");
    if (log != files.end() && log->second.size() >= 7 &&
        log->second.compare(log->second.size() - 7, 7, "report\n") == 0)
      log->second.resize(log->second.size() - 7);
    return files == before || files == first || files == second || files == third;
  };
  for (int64_t n = 1; n <= syncs; ++n) {
    for (int64_t m = n + 1; m <= n + 8; ++m) {
      PowerCutFileSystem disk(before);
      disk.FailSyncAt(n);
      disk.FailSyncAt(m);
      {
        JournaledFileSystem fs(disk, kJournalFileName, 0);
        try {
          ThreeBatches(fs);
        } catch (const FatalError&) {
          UndoAndReport(fs, [&](bool) {
            try {
              fs.Open("log.txt", OpenMode::kAppend)->WriteAt(0, "report\n");
              fs.Commit();
            } catch (const FatalError&) {
            }
          });
        }
      }
      RecoverJournal(disk, kJournalFileName);
      const Files files = disk.Visible();
      EXPECT_TRUE(whole(files)) << "forces " << n << " and " << m << " failed: "
                                << ::testing::PrintToString(files);
    }
  }
}

TEST(JournalTest, LeftoverJournalCutShortIsPlayedBackAsFarAsItGoes) {
  TempDir dir;
  WriteFileBytes(dir / "a.dat", "original");
  auto posix = NewPosixFileSystem();
  std::string journal;
  {
    FaultyFileSystem counting(*posix);
    JournaledFileSystem fs(counting, dir / kJournalFileName, 0);
    auto f = fs.Open(dir / "a.dat", OpenMode::kReadWrite);
    f->WriteAt(0, "CHANGED!");
    fs.Flush();
    journal = ReadFileBytes(dir / kJournalFileName);
  }
  // Every cut of the journal: a whole entry is played back, a torn one is
  // ignored (its change was not begun), garbage after it changes nothing.
  for (size_t cut = 0; cut <= journal.size(); ++cut) {
    WriteFileBytes(dir / "a.dat", "CHANGED!");
    WriteFileBytes(dir / kJournalFileName, journal.substr(0, cut) + "garbage");
    EXPECT_TRUE(RecoverJournal(*posix, dir / kJournalFileName));
    const std::string a = ReadFileBytes(dir / "a.dat");
    EXPECT_TRUE(a == "original" || (a == "CHANGED!" && cut < journal.size())) << cut;
    EXPECT_FALSE(testing::FileExists(dir / kJournalFileName)) << cut;
  }
  EXPECT_FALSE(RecoverJournal(*posix, dir / kJournalFileName));
}

}  // namespace
}  // namespace vardolin
