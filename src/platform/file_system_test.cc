#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include "platform/error.h"
#include "platform/platform.h"
#include "platform/record_file.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::ListDir;
using testing::PutBytes;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(WildcardMatchTest, DosMasks) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"vn*.ab*", "VN001002.AB3", true},
      {"vn*.ab*", "vn001002.ab", true},
      {"vn*.ab*", "VN001002.AC3", false},
      {"vn*.ab*", "XVN001.AB1", false},
      {"VN*.*", "vn001002.01a", true},
      {"VN*.*", "VN001002", true},
      {"VN*.*", "NV001.01A", false},
      {"*.msg", "12.MSG", true},
      {"*.msg", "12.MSG.bak", false},
      {"*.msg", "12.ms", false},
      {"vrec*.dat", "VREC12.DAT", true},
      {"vrec*.dat", "vrec.dat", true},
      {"vrec*.dat", "vre.dat", false},
      {"vn*.01?", "VN001002.01A", true},
      {"vn*.01?", "VN001002.01", true},
      {"vn*.01?", "VN001002.01AB", false},
      {"*.*", "anything", true},
      {"*.msg", ".msg", false},
      // A mailer's duplicate of a name: the extension runs from the first dot.
      {"vn*.01*", "VN001002.01A.1", true},
      {"vn*.01*", "vn001002.01a.12", true},
      {"vn*.01*", "VN001002.02A.1", false},
      {"vn*.01?", "VN001002.01A.1", false},
      {"*.msg", "2.msg.1", false},
      {"*.*", "VN001002.01A.1", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WildcardMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  std::string P(const std::string& name) { return dir_ / name; }
  TempDir dir_;
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
};

TEST_F(PosixFileSystemTest, NamesMatchWithoutRegardToCase) {
  WriteFileBytes(P("VUsr.Dat"), "abc");
  EXPECT_TRUE(fs_->Exists(P("vusr.dat")));
  EXPECT_EQ(fs_->Length(P("VUSR.DAT")), 3);
  EXPECT_EQ(fs_->Length(P("none.dat")), -1);

  // Opening under another spelling reaches the same file, no second one.
  auto f = fs_->Open(P("VUSR.DAT"), OpenMode::kReadWrite);
  f->WriteAt(3, "d");
  f.reset();
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VUsr.Dat"});
  EXPECT_EQ(ReadFileBytes(P("VUsr.Dat")), "abcd");

  fs_->Rename(P("vusr.DAT"), P("Other.Dat"));
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"Other.Dat"});
  // Renaming onto an existing file under another case replaces it.
  WriteFileBytes(P("Third.dat"), "x");
  fs_->Rename(P("third.dat"), P("OTHER.DAT"));
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"Other.Dat"});
  EXPECT_EQ(ReadFileBytes(P("Other.Dat")), "x");

  fs_->Remove(P("OTHER.dat"));
  EXPECT_TRUE(ListDir(dir_.path()).empty());

  // Several spellings on the disk and none exact: the first in name order.
  for (const char* name : {"vusr.dat", "VUsr.dat", "vUSR.DAT", "VUSR.dat"})
    WriteFileBytes(P(name), name);
  EXPECT_EQ(ReadWholeFile(*fs_, P("Vusr.Dat")), "VUSR.dat");
  EXPECT_EQ(fs_->Resolve(P("VUSR.DAT")), P("VUSR.dat"));
}

TEST_F(PosixFileSystemTest, NewFileKeepsTheProgramsSpellingAndDirectoriesMatch) {
  fs_->MakeDirectory(P("Data/"));
  auto f = fs_->Open(P("DATA/") + "Vtransit.dat", OpenMode::kReadWrite);
  f.reset();
  EXPECT_EQ(ListDir(P("Data")), std::vector<std::string>{"Vtransit.dat"});
  // Backslash separators of a DOS-style prefix work too.
  EXPECT_TRUE(fs_->Exists(dir_.path() + "\\data\\VTRANSIT.DAT"));
}

// Every way a path can stand to the disk, each answered as a walk through
// every component of it answers.
TEST_F(PosixFileSystemTest, LookUpsAnswerForWhatThePathNames) {
  fs_->MakeDirectory(P("Data/Sub"));
  WriteFileBytes(P("Data/VUsr.Dat"), "abc");
  ASSERT_EQ(symlink("Data", P("Link").c_str()), 0);
  ASSERT_EQ(symlink("VUsr.Dat", P("Data/ToUsr").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", P("Data/Dangling").c_str()), 0);
  struct Case {
    const char* asked;
    const char* on_disk;  // as Resolve answers
    int64_t length;       // -1: no file
    bool directory;
    bool in_directory = false;  // neither, in a directory that is there
  } cases[] = {
      {"Data/VUsr.Dat", "Data/VUsr.Dat", 3, false},
      {"Data/vusr.dat", "Data/VUsr.Dat", 3, false},
      {"DATA/VUSR.DAT", "Data/VUsr.Dat", 3, false},
      {"Data//vusr.dat", "Data/VUsr.Dat", 3, false},
      {"data\\vusr.dat", "Data/VUsr.Dat", 3, false},
      {"Data/none.dat", "Data/none.dat", -1, false, true},
      {"DATA/none.dat", "Data/none.dat", -1, false, true},
      {"Nodir/none.dat", "Nodir/none.dat", -1, false},
      {"Data/VUsr.Dat/x", "Data/VUsr.Dat/x", -1, false},
      {"Data/", "Data/", -1, true},
      {"data/sub/", "Data/Sub/", -1, true},
      {"Data/SUB", "Data/Sub", -1, true},
      {"Link/vusr.dat", "Link/VUsr.Dat", 3, false},
      {"link/VUsr.Dat", "Link/VUsr.Dat", 3, false},
      {"Link/none.dat", "Link/none.dat", -1, false, true},
      {"Data/ToUsr", "Data/ToUsr", 3, false},
      {"data/tousr", "Data/ToUsr", 3, false},
      {"Data/Dangling", "Data/Dangling", -1, false, true},
      {"Data/Sub/../vusr.dat", "Data/Sub/../VUsr.Dat", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const std::string asked = P(c.asked);
    EXPECT_EQ(fs_->Resolve(asked), P(c.on_disk));
    EXPECT_EQ(fs_->Exists(asked), c.length >= 0);
    EXPECT_EQ(fs_->Length(asked), c.length);
    EXPECT_EQ(fs_->ModifiedTime(asked) >= 0, c.length >= 0);
    EXPECT_EQ(fs_->IsDirectory(asked), c.directory);
    EXPECT_EQ(fs_->DirectoryExists(asked), c.directory);
    const FileSystem::PathProbe probe = fs_->Probe(asked);
    EXPECT_EQ(probe.path, P(c.on_disk));
    EXPECT_EQ(probe.file, c.length >= 0);
    EXPECT_EQ(probe.directory, c.directory);
    EXPECT_EQ(probe.in_directory, c.in_directory);
    if (c.length >= 0) {
      EXPECT_EQ(ReadWholeFile(*fs_, asked), "abc");
    }
  }
  // A file made under a name that is not there takes the spelling asked
  // for in the directory as on the disk.
  fs_->Open(P("DATA/New.Dat"), OpenMode::kReadWrite);
  fs_->Open(P("Link/Other.Dat"), OpenMode::kAppend);
  EXPECT_EQ(ListDir(P("Data")), (std::vector<std::string>{"Dangling", "New.Dat", "Other.Dat",
                                                          "Sub", "ToUsr", "VUsr.Dat"}));
  EXPECT_THROW(fs_->Open(P("Data/Sub"), OpenMode::kReadOnly), FatalError);
  EXPECT_THROW(fs_->Open(P("data/sub"), OpenMode::kReadWrite), FatalError);
  EXPECT_THROW(fs_->Open(P("Data/none.dat"), OpenMode::kReadOnly), FatalError);
}

TEST_F(PosixFileSystemTest, FindIsSortedCaseInsensitiveAndSkipsDirectories) {
  for (const char* n : {"VN001003.01B", "vn001002.01a", "VN001002.02A", "x.txt"})
    WriteFileBytes(P(n), "");
  fs_->MakeDirectory(P("VN999.01Z"));
  // Links count as what they lead to.
  ASSERT_EQ(symlink("x.txt", P("vn5.01c").c_str()), 0);
  ASSERT_EQ(symlink("VN999.01Z", P("vn6.01d").c_str()), 0);
  EXPECT_EQ(fs_->Find(dir_.path() + "/", "vn*.01*"),
            (std::vector<std::string>{"VN001003.01B", "vn001002.01a", "vn5.01c"}));
  EXPECT_TRUE(fs_->Find(P("missing/"), "*.*").empty());
}

// Names are looked up in remembered listings of directories: every answer
// must be what reading the directory afresh gives, whoever changed it.
TEST_F(PosixFileSystemTest, RememberedListingsFollowEveryChangeOfADirectory) {
  using Change = std::function<void(FileSystem&, const std::string&)>;
  auto external_write = [](const char* name) {
    return Change([name](FileSystem&, const std::string& d) { WriteFileBytes(d + "/" + name, ""); });
  };
  struct Case {
    const char* what;
    std::vector<const char*> before;  // files there when the listing is read
    int pause_ms;  // between the directory's last change and the listing
    Change change;
    std::vector<std::pair<const char*, const char*>> answers;  // asked, on disk
  } cases[] = {
      {"made here", {"a.txt"}, 150,
       [](FileSystem& fs, const std::string& d) { fs.Open(d + "/Made.TXT", OpenMode::kReadWrite); },
       {{"made.txt", "Made.TXT"}, {"A.TXT", "a.txt"}}},
      {"made by another process", {}, 150, external_write("other.dat"),
       {{"OTHER.DAT", "other.dat"}}},
      // The listing is read in the clock tick of the last change, and the
      // next change may fall in that tick too.
      {"made by another process just after a change", {"first.dat"}, 0,
       external_write("second.dat"), {{"SECOND.DAT", "second.dat"}, {"FIRST.DAT", "first.dat"}}},
      // A few clock ticks later: the next change falls in a later one.
      {"made by another process soon after a change", {"first.dat"}, 12,
       external_write("second.dat"), {{"SECOND.DAT", "second.dat"}, {"FIRST.DAT", "first.dat"}}},
      {"renamed here", {"old.txt"}, 150,
       [](FileSystem& fs, const std::string& d) { fs.Rename(d + "/OLD.TXT", d + "/New.Txt"); },
       {{"OLD.TXT", "OLD.TXT"}, {"new.txt", "New.Txt"}}},
      {"renamed by another process", {"old.txt"}, 150,
       [](FileSystem&, const std::string& d) {
         ASSERT_EQ(std::rename((d + "/old.txt").c_str(), (d + "/New.Txt").c_str()), 0);
       },
       {{"OLD.TXT", "OLD.TXT"}, {"new.txt", "New.Txt"}}},
      {"removed here", {"gone.txt", "kept.txt"}, 150,
       [](FileSystem& fs, const std::string& d) { fs.Remove(d + "/GONE.TXT"); },
       {{"GONE.TXT", "GONE.TXT"}, {"KEPT.TXT", "kept.txt"}}},
      {"removed by another process", {"gone.txt"}, 150,
       [](FileSystem&, const std::string& d) { ASSERT_EQ(unlink((d + "/gone.txt").c_str()), 0); },
       {{"GONE.TXT", "GONE.TXT"}}},
      {"a spelling first in name order appears", {"mix.txt"}, 150, external_write("MIX.txt"),
       {{"Mix.Txt", "MIX.txt"}}},
      {"the spelling first in name order goes", {"MIX.txt", "mix.txt"}, 150,
       [](FileSystem&, const std::string& d) { ASSERT_EQ(unlink((d + "/MIX.txt").c_str()), 0); },
       {{"Mix.Txt", "mix.txt"}}},
      // An archiver puts the directory's old times back after filling it.
      {"made and the directory's times set back", {}, 150,
       [](FileSystem&, const std::string& d) {
         struct stat st;
         ASSERT_EQ(stat(d.c_str(), &st), 0);
         WriteFileBytes(d + "/late.dat", "");
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, d.c_str(), times, 0), 0);
       },
       {{"LATE.DAT", "late.dat"}}},
      {"the directory replaced", {"sub/x.txt"}, 150,
       [](FileSystem&, const std::string& d) {
         ASSERT_EQ(std::rename((d + "/sub").c_str(), (d + "/sub.old").c_str()), 0);
         ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
         WriteFileBytes(d + "/sub/Y.txt", "");
       },
       {{"sub/y.txt", "sub/Y.txt"}, {"sub/X.TXT", "sub/X.TXT"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string d = P(c.what);
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
    for (const char* name : c.before) {
      const std::string path = d + "/" + name;
      const size_t slash = path.rfind('/');
      mkdir(path.substr(0, slash).c_str(), 0755);
      WriteFileBytes(path, "");
    }
    // 150 ms: long enough that no later change can fall in the same clock
    // tick, nor within any margin for another machine's clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
    for (const auto& [asked, on_disk] : c.answers) fs_->Resolve(d + "/" + asked);
    c.change(*fs_, d);
    for (const auto& [asked, on_disk] : c.answers) {
      EXPECT_EQ(fs_->Resolve(d + "/" + asked), d + "/" + on_disk) << asked;
      EXPECT_EQ(fs_->Resolve(d + "/" + asked), NewPosixFileSystem()->Resolve(d + "/" + asked)) << asked;
    }
  }
}

// Changes by this process and by others, one right after another, with
// names of several spellings and a directory reached by two paths: every
// answer is what a fresh reading gives.
TEST_F(PosixFileSystemTest, RememberedListingsFollowARunOfChangesByAnyone) {
  const std::string d = P("run");
  ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
  const char* names[] = {"a.txt", "A.TXT", "A.txt", "b.dat", "B.DAT", "c", "sub"};
  const std::string ways[] = {d + "/", d + "/./"};
  std::mt19937 random(16);
  auto any = [&] { return std::string(names[random() % std::size(names)]); };
  for (int step = 0; step < 400; ++step) {
    const std::string x = d + "/" + any(), y = d + "/" + any();
    const unsigned op = random() % 8;
    switch (op) {
      case 0: if (!fs_->IsDirectory(x)) fs_->Open(x, OpenMode::kReadWrite); break;
      case 1: if (fs_->Exists(x)) fs_->Remove(x); break;
      case 2: if (fs_->Exists(x) && !fs_->IsDirectory(y)) fs_->Rename(x, y); break;
      case 3: if (!std::filesystem::is_directory(x)) WriteFileBytes(x, ""); break;
      case 4: unlink(x.c_str()); break;
      case 5: std::rename(x.c_str(), y.c_str()); break;
      case 6: mkdir(x.c_str(), 0755); break;
      case 7: rmdir(x.c_str()); break;
    }
    auto fresh = NewPosixFileSystem();
    for (const std::string& way : ways)
      for (const char* name : names) {
        const std::string path = way + name;
        ASSERT_EQ(fs_->Resolve(path), fresh->Resolve(path)) << "step " << step << " op " << op;
        ASSERT_EQ(fs_->Exists(path), fresh->Exists(path)) << path << " step " << step;
      }
  }
}

TEST_F(PosixFileSystemTest, FailuresAreFatalErrors) {
  try {
    fs_->Open(P("absent.dat"), OpenMode::kReadOnly);
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.code(), kErrFileNotFound);
  }
  EXPECT_THROW(fs_->Remove(P("absent.dat")), FatalError);
  EXPECT_THROW(fs_->Rename(P("absent.dat"), P("b.dat")), FatalError);
}

TEST_F(PosixFileSystemTest, ReplaceWholeFileLeavesTheOldOrTheNewBytes) {
  WriteFileBytes(P("VNet.Log"), "old\r\n");
  // A work file left longer by an interrupted run is emptied first.
  WriteFileBytes(P("vnet.~~~"), "left over from a crash, longer than the new text");
  ReplaceWholeFile(*fs_, P("vnet.log"), P("vnet.~~~"), "new\r\n");
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VNet.Log"});
  EXPECT_EQ(ReadFileBytes(P("VNet.Log")), "new\r\n");
  // A work file that cannot be written leaves the file as it was.
  fs_->MakeDirectory(P("vnet.~~~"));
  EXPECT_THROW(ReplaceWholeFile(*fs_, P("vnet.log"), P("vnet.~~~"), "newer"), FatalError);
  EXPECT_EQ(ReadFileBytes(P("VNet.Log")), "new\r\n");
}

TEST_F(PosixFileSystemTest, SyncAllForcesEveryFileAndRaisesAFailureFromAnyOfThem) {
  // More files than are forced at one time.
  std::vector<std::unique_ptr<File>> open;
  std::vector<File*> files;
  for (int i = 0; i < 40; ++i) {
    open.push_back(fs_->Open(P("f" + std::to_string(i) + ".dat"), OpenMode::kReadWrite));
    open.back()->WriteAt(0, "bytes " + std::to_string(i));
    files.push_back(open.back().get());
  }
  fs_->SyncAll(files, {dir_.path()});
  EXPECT_EQ(ReadFileBytes(P("f39.dat")), "bytes 39");
  // A failure in the middle, or last, is not lost among the others.
  for (size_t at : {size_t{0}, size_t{5}, size_t{12}}) {
    std::vector<std::string> dirs(12, dir_.path());
    dirs.insert(dirs.begin() + static_cast<std::ptrdiff_t>(at), P("gone"));
    try {
      fs_->SyncAll(files, dirs);
      ADD_FAILURE() << "no error, gone at " << at;
    } catch (const FatalError& e) {
      EXPECT_NE(std::string(e.what()).find("gone"), std::string::npos) << e.what();
    }
  }
}

TEST_F(PosixFileSystemTest, RecordCountRoundsToNearestRecord) {
  struct Case {
    size_t length;
    int64_t count;
  } cases[] = {{0, 0}, {41, 0}, {42, 0}, {43, 1}, {84, 1}, {100, 1},
                   {126, 2}, {130, 2}, {168, 2}, {210, 2}, {211, 3}};
  for (const Case& c : cases) {
    WriteFileBytes(P("t.dat"), std::string(c.length, 'x'));
    RecordFile rf(*fs_, P("t.dat"), 84);
    EXPECT_EQ(rf.Count(), c.count) << c.length;
  }
}

TEST_F(PosixFileSystemTest, RecordBufferReadsWritesAndAppends) {
  WriteFileBytes(P("r.dat"), "AAAABBBBCCC");
  RecordFile rf(*fs_, P("r.dat"), 4);
  EXPECT_EQ(rf.Count(), 3);
  rf.Read(3);
  EXPECT_EQ(rf.buffer(), std::string("CCC\0", 4));  // past the end: zeros
  rf.Read(2);
  EXPECT_EQ(rf.buffer(), "BBBB");
  rf.buffer()[0] = 'Z';
  rf.Write(1);
  rf.buffer() = "DDDD";
  EXPECT_EQ(rf.Append(), 4);
  EXPECT_EQ(ReadFileBytes(P("r.dat")), std::string("ZBBBBBBBCCC\0DDDD", 16));
  EXPECT_THROW(rf.Read(0), FatalError);
  // Many records in one read leave the buffer as reading them in turn.
  EXPECT_EQ(rf.ReadRecords(2, 3), std::string("BBBBCCC\0DDDD", 12));
  EXPECT_EQ(rf.buffer(), "DDDD");
  EXPECT_EQ(rf.ReadRecords(4, 2), std::string("DDDD\0\0\0\0", 8));  // past the end: zeros
  EXPECT_EQ(rf.buffer(), std::string(4, '\0'));
  EXPECT_EQ(rf.ReadRecords(1, 0), "");
  EXPECT_EQ(rf.buffer(), std::string(4, '\0'));
  EXPECT_THROW(rf.ReadRecords(0, 1), FatalError);
  // Many records in one write leave the buffer as writing them in turn.
  rf.WriteRecords(3, "EEEEFFFFGGGG");
  EXPECT_EQ(rf.buffer(), "GGGG");
  EXPECT_EQ(rf.Count(), 5);
  EXPECT_EQ(ReadFileBytes(P("r.dat")), "ZBBBBBBBEEEEFFFFGGGG");
  EXPECT_THROW(rf.WriteRecords(1, "HHHHH"), FatalError);
  EXPECT_THROW(rf.WriteRecords(0, "HHHH"), FatalError);
  EXPECT_EQ(ReadFileBytes(P("r.dat")), "ZBBBBBBBEEEEFFFFGGGG");
}

// Reads come from a copy in memory (or, for a big file, from the file);
// every write must be on disk when it returns, and every handle of the
// file must read what any handle wrote.
TEST_F(PosixFileSystemTest, ReadsFollowEveryWriteAndWritesReachTheFile) {
  for (const size_t lead : {size_t{0}, size_t{600} << 10}) {
    // The file's first `lead` bytes stay as they are; the steps work after
    // them.
    const std::string head(lead, '.');
    const auto at = [&](int64_t n) { return static_cast<int64_t>(lead) + n; };
    WriteFileBytes(P("Shared.dat"), head + "0123456789");
    auto a = fs_->Open(P("Shared.dat"), OpenMode::kReadWrite);
    auto read = [](File& f, int64_t offset, size_t n) {
      std::string out(n, '?');
      out.resize(f.ReadAt(offset, out.data(), n));
      return out;
    };
    EXPECT_EQ(read(*a, at(2), 3), "234");  // read alone: a copy is made at the next read
    auto b = fs_->Open(P("SHARED.DAT"), OpenMode::kReadWrite);
    auto log = fs_->Open(P("shared.dat"), OpenMode::kAppend);
    struct Step {
      const char* what;
      std::function<void()> act;
      std::string file;  // the file's bytes after `head` after the step, on disk and as read
    } steps[] = {
        {"overwrite", [&] { b->WriteAt(at(8), "xyz"); }, "01234567xyz"},
        {"beyond the end", [&] { a->WriteAt(at(13), "Q"); }, std::string("01234567xyz\0\0Q", 14)},
        {"append", [&] { log->WriteAt(0, "++"); }, std::string("01234567xyz\0\0Q++", 16)},
        {"truncate", [&] { b->Truncate(at(4)); }, "0123"},
        {"grow by truncate", [&] { a->Truncate(at(6)); }, std::string("0123\0\0", 6)},
        // What the shrink cut off reads as zeros, not as the bytes once there.
        {"beyond the end after a shrink", [&] { b->Truncate(at(2)); a->WriteAt(at(5), "W"); },
         std::string("01\0\0\0W", 6)},
    };
    // Every change gives the content a version no other content has had.
    WriteFileBytes(P("other.dat"), "0123456789");
    std::set<uint64_t> versions = {*a->Version(), *fs_->Open(P("other.dat"), OpenMode::kReadOnly)->Version()};
    EXPECT_EQ(versions.size(), 2u);
    for (const Step& s : steps) {
      s.act();
      const std::string file = head + s.file;
      EXPECT_TRUE(versions.insert(*a->Version()).second) << s.what << lead;
      EXPECT_EQ(b->Version(), a->Version()) << s.what << lead;
      EXPECT_EQ(ReadFileBytes(P("Shared.dat")), file) << s.what << lead;
      for (File* f : {a.get(), b.get()}) {
        EXPECT_EQ(f->Size(), static_cast<int64_t>(file.size())) << s.what << lead;
        EXPECT_EQ(read(*f, 0, file.size() + 100), file) << s.what << lead;
        EXPECT_EQ(read(*f, at(1), 3), s.file.substr(1, 3)) << s.what << lead;
      }
    }
    EXPECT_EQ(read(*a, at(6), 4), "");
    EXPECT_EQ(read(*a, -1, 4), "");
    // Once every handle is closed, an open reads the file afresh.
    a.reset();
    b.reset();
    log.reset();
    WriteFileBytes(P("Shared.dat"), head + "fresh");
    auto c = fs_->Open(P("Shared.dat"), OpenMode::kReadOnly);
    EXPECT_EQ(read(*c, 0, lead + 100), head + "fresh");
  }
}

// Small reads of a big file may come from bytes read ahead of it: read
// again in any order after any change, through whichever handle, they give
// the file's bytes.
TEST_F(PosixFileSystemTest, SmallReadsOfABigFileFollowEveryChange) {
  std::string model(size_t{700} << 10, '\0');
  for (size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>('a' + i % 23);
  WriteFileBytes(P("big.dat"), model);
  auto reader = fs_->Open(P("big.dat"), OpenMode::kReadOnly);
  auto writer = fs_->Open(P("BIG.DAT"), OpenMode::kReadWrite);
  auto log = fs_->Open(P("Big.dat"), OpenMode::kAppend);
  const int64_t from = int64_t{600} << 10;
  constexpr size_t kPiece = 300;
  // The bytes from `from` on in small pieces: backwards from the end, then
  // onwards from `from`.
  auto walks = [&](File& f) {
    std::string back, on;
    for (int64_t o = f.Size() / kPiece * kPiece; o >= from; o -= kPiece) {
      std::string piece(kPiece, '?');
      piece.resize(f.ReadAt(o, piece.data(), kPiece));
      back.insert(0, piece);
    }
    for (int64_t o = from; o < f.Size(); o += kPiece) {
      std::string piece(kPiece, '?');
      piece.resize(f.ReadAt(o, piece.data(), kPiece));
      on += piece;
    }
    return std::pair{back, on};
  };
  auto put = [&](int64_t at, std::string_view bytes) { PutBytes(&model, at, bytes); };
  struct Step {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"as written", [] {}},
      {"a write near the end", [&] { writer->WriteAt(690 << 10, "xyz"); put(690 << 10, "xyz"); }},
      {"a write near the start", [&] { writer->WriteAt(from + 7, "uvw"); put(from + 7, "uvw"); }},
      {"a write across the end",
       [&] {
         const auto end = static_cast<int64_t>(model.size());
         writer->WriteAt(end - 1, "ABC");
         put(end - 1, "ABC");
       }},
      {"an append", [&] { log->WriteAt(0, "++"); put(static_cast<int64_t>(model.size()), "++"); }},
      {"a long write over most of the walk",
       [&] {
         std::string bytes(size_t{90} << 10, 'L');
         for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = static_cast<char>('0' + i % 10);
         writer->WriteAt(from + 1000, bytes);
         put(from + 1000, bytes);
       }},
      {"truncated", [&] { writer->Truncate(680 << 10); model.resize(680 << 10); }},
      {"grown by truncation", [&] { writer->Truncate(690 << 10); model.resize(690 << 10, '\0'); }},
      {"a write past the end", [&] { writer->WriteAt(695 << 10, "Z"); put(695 << 10, "Z"); }},
  };
  for (const Step& s : steps) {
    s.act();
    ASSERT_EQ(ReadFileBytes(P("big.dat")), model) << s.what;
    const std::string tail = model.substr(static_cast<size_t>(from));
    for (File* f : {reader.get(), writer.get()}) {
      const auto [back, on] = walks(*f);
      ASSERT_EQ(back, tail) << s.what << ", backwards";
      ASSERT_EQ(on, tail) << s.what << ", onwards";
    }
  }
}

TEST_F(PosixFileSystemTest, TextFileAppendsLinesWithCrLf) {
  {
    TextFile log(*fs_, P("VNet.Log"));
    log.AppendLine("one");
  }
  TextFile log(*fs_, P("vnet.log"));
  log.AppendLine("\xFE two");
  EXPECT_EQ(ReadFileBytes(P("VNet.Log")), "one\r\n\xFE two\r\n");
}

}  // namespace
}  // namespace vardolin
