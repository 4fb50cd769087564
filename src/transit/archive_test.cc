#include "transit/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include <filesystem>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "data/coding.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_maker.h"
#include "transit/transit_header.h"

namespace vardolin {

// What CTest and gtest show for an archiver: its extension, not its bytes.
void PrintTo(ArchiveType type, std::ostream* os) { *os << ArchiveExtension(type); }

namespace {

using testing::ListDir;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;
using testing::ZipMember;
using testing::ZipOf;

TEST(ArchiveTest, Detection) {
  struct Case {
    std::string bytes;
    ArchiveType want;
  };
  const Case cases[] = {
      {"PK\x03", ArchiveType::kZip},
      {"PKx", ArchiveType::kZip},
      {"PK", ArchiveType::kZip},  // third byte any, even missing
      {"pK\x03", ArchiveType::kNone},
      {"\x60\xEA\x30", ArchiveType::kArj},
      {"\x60\xEA", ArchiveType::kArj},
      {"\xEA\x60\x30", ArchiveType::kNone},
      {"RAR", ArchiveType::kRar},
      {"rAr", ArchiveType::kRar},
      {"RA", ArchiveType::kNone},
      {"Rar!\x1A\x07", ArchiveType::kRar},
      {std::string("\x00\x00\x00", 3), ArchiveType::kNone},  // a file header
      {"", ArchiveType::kNone},
      {"Var", ArchiveType::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DetectArchive(c.bytes), c.want) << ::testing::PrintToString(c.bytes);

  struct Code {
    char code;
    ArchiveType want;
  };
  const Code codes[] = {{'Z', ArchiveType::kZip}, {'z', ArchiveType::kZip},
                        {'A', ArchiveType::kArj}, {'a', ArchiveType::kArj},
                        {'R', ArchiveType::kRar}, {'r', ArchiveType::kRar},
                        {' ', ArchiveType::kNone}, {'N', ArchiveType::kNone},
                        {'\0', ArchiveType::kNone}};
  for (const Code& c : codes) EXPECT_EQ(ArchiveTypeFromCode(c.code), c.want);
}

// A packet of this network: file header and one group of two records.
std::string PacketBytes(const std::string& net_id = "01") {
  std::string bytes;
  std::string rec;
  OutboundFileHeader({99, 100, 5}, {99, 200, 7}, net_id, 1997064, 1435)
      .Encode(&rec);
  bytes += rec;
  TransitHeader group;
  group.RecordType = kGroupHeaderRecord;
  group.Text1 = "Player";
  group.Encode(&rec);
  bytes += rec;
  bytes += std::string(84, 'p');
  return bytes;
}

// The posix file system, recording every file removed.
class RecordingFs : public FileSystem {
 public:
  std::unique_ptr<File> Open(const std::string& p, OpenMode m) override { return fs_->Open(p, m); }
  bool Exists(const std::string& p) override { return fs_->Exists(p); }
  int64_t Length(const std::string& p) override { return fs_->Length(p); }
  int64_t ModifiedTime(const std::string& p) override { return fs_->ModifiedTime(p); }
  void Remove(const std::string& p) override {
    removed.push_back(p);
    fs_->Remove(p);
  }
  void Rename(const std::string& f, const std::string& t) override {
    if (rename_throws) throw FatalError(kErrDiskFull, "disk full");
    fs_->Rename(f, t);
  }
  std::vector<std::string> Find(const std::string& d, const std::string& m) override {
    return fs_->Find(d, m);
  }
  void MakeDirectory(const std::string& p) override { fs_->MakeDirectory(p); }
  std::string Resolve(const std::string& p) override { return fs_->Resolve(p); }
  std::vector<std::string> removed;
  bool rename_throws = false;

 private:
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
};

class RealArchiveTest : public ::testing::TestWithParam<ArchiveType> {
 protected:
  void SetUp() override {
    const char* tool = GetParam() == ArchiveType::kZip ? "zip" : "arj";
    if (!runner_->Available(tool)) GTEST_SKIP() << tool << " not installed";
  }
  // Compresses `bytes` stored as `stored` into the archive `name`.
  void MakeArchive(const std::string& stored, const std::string& bytes,
                   const std::string& name) {
    WriteFileBytes(dir_ / stored, bytes);
    CompressResult c = CompressPacket(*fs_, *runner_, dir_ / stored, GetParam(), work_.path());
    ASSERT_TRUE(c.ok) << c.message;
    if (stored != name) fs_->Rename(dir_ / stored, dir_ / ("x" + name));
    if (stored != name) fs_->Rename(dir_ / ("x" + name), dir_ / name);
  }
  UnpackResult Unpack(const std::string& name, NetIdMatch match = NetIdMatch::kExact) {
    return UnpackPacket(*fs_, *runner_, dir_ / name, "01", match, work_.path());
  }

  TempDir dir_;
  TempDir work_;
  std::unique_ptr<RecordingFs> fs_ = std::make_unique<RecordingFs>();
  std::unique_ptr<ProcessRunner> runner_ = NewPosixProcessRunner();
};

TEST_P(RealArchiveTest, RoundTrip) {
  const std::string path = dir_ / "VN001012.01C";
  const std::string packet = PacketBytes();
  WriteFileBytes(path, packet);
  std::vector<std::string> seen;
  CompressResult c = CompressPacket(
      *fs_, *runner_, path, GetParam(), work_.path(),
      [&](const std::vector<std::string>& argv) { seen = argv; });
  ASSERT_TRUE(c.ok) << c.message;
  EXPECT_EQ(seen, c.command);
  // The archive replaces the packet by a rename: a kill at any moment
  // leaves one of the two whole.
  EXPECT_EQ(std::count(fs_->removed.begin(), fs_->removed.end(), path), 0);
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_TRUE(ListDir(work_.path()).empty());
  EXPECT_EQ(DetectArchiveFile(*fs_, path), GetParam());

  UnpackResult u = Unpack("VN001012.01C");
  EXPECT_EQ(u.status, UnpackStatus::kUnpacked) << u.message;
  EXPECT_EQ(u.type, GetParam());
  EXPECT_TRUE(u.valid());
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(ReadFileBytes(path), packet);
  EXPECT_TRUE(ListDir(work_.path()).empty());
}

// The mailer may deliver the packet under another letter case than the
// one the archive holds.
TEST_P(RealArchiveTest, PacketFoundInLowerCase) {
  MakeArchive("VN001012.01C", PacketBytes(), "vn001012.01c");
  UnpackResult u = Unpack("vn001012.01c", NetIdMatch::kIgnoreCase);
  EXPECT_EQ(u.status, UnpackStatus::kUnpacked) << u.message;
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"vn001012.01c"});
  EXPECT_EQ(ReadFileBytes(dir_ / "vn001012.01c"), PacketBytes());
}

TEST_P(RealArchiveTest, InvalidPacketIsLeftAsFound) {
  MakeArchive("VN001012.01C", PacketBytes("02"), "VN001012.01C");
  const std::string path = dir_ / "VN001012.01C";
  const std::string archive = ReadFileBytes(path);
  UnpackResult u = Unpack("VN001012.01C");
  EXPECT_EQ(u.status, UnpackStatus::kNotPacket);
  EXPECT_FALSE(u.valid());
  EXPECT_TRUE(u.check.exists);
  EXPECT_TRUE(u.check.is_transit);
  EXPECT_FALSE(u.check.net_id_matches);
  EXPECT_EQ(u.check.net_id, "02");
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(ReadFileBytes(path), archive);
}

// An archive that holds some other file: nothing of it is extracted.
TEST_P(RealArchiveTest, OtherMembersAreNotExtracted) {
  MakeArchive("vusr.dat", PacketBytes(), "VN001012.01C");
  const std::string path = dir_ / "VN001012.01C";
  const std::string archive = ReadFileBytes(path);
  UnpackResult u = Unpack("VN001012.01C");
  EXPECT_EQ(u.status, UnpackStatus::kNotPacket);
  EXPECT_FALSE(u.check.exists);
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(ReadFileBytes(path), archive);
}

// A mailer stores a second file of a taken name as NAME.1: the archive
// holds the packet as NAME (here in another letter case), which takes the
// archive's place; the pending NAME is never touched.
TEST_P(RealArchiveTest, DuplicateNameFromTheMailer) {
  MakeArchive("vn001012.01c", PacketBytes(), "VN001012.01C.1");
  WriteFileBytes(dir_ / "VN001012.01C", "another realm's pending packet");
  UnpackResult u = Unpack("VN001012.01C.1");
  EXPECT_EQ(u.status, UnpackStatus::kUnpacked) << u.message;
  EXPECT_TRUE(u.valid());
  EXPECT_EQ(ListDir(dir_.path()),
            (std::vector<std::string>{"VN001012.01C", "VN001012.01C.1"}));
  EXPECT_EQ(ReadFileBytes(dir_ / "VN001012.01C.1"), PacketBytes());
  EXPECT_EQ(ReadFileBytes(dir_ / "VN001012.01C"), "another realm's pending packet");
}

// A file of the archive's old work name is no leftover of this program:
// compression never removes it.
TEST_P(RealArchiveTest, ForeignFileOfTheWorkNameIsKept) {
  const std::string path = dir_ / "VN001012.01C";
  WriteFileBytes(path, PacketBytes());
  const std::string other =
      dir_ / ("VN001012." + std::string(ArchiveExtension(GetParam())));
  WriteFileBytes(other, "not an archive");
  ASSERT_TRUE(CompressPacket(*fs_, *runner_, path, GetParam(), work_.path()).ok);
  EXPECT_EQ(ReadFileBytes(other), "not an archive");
  EXPECT_TRUE(Unpack("VN001012.01C").valid());
}

INSTANTIATE_TEST_SUITE_P(Archivers, RealArchiveTest,
                         ::testing::Values(ArchiveType::kZip,
                                           ArchiveType::kArj),
                         [](const auto& info) {
                           return std::string(ArchiveExtension(info.param));
                         });

// Stands in for the archivers: installed or not, what a run leaves in the
// archive it is to make (the argument before the last), its exit status.
class FakeRunner : public ProcessRunner {
 public:
  int Run(const std::vector<std::string>& argv, bool) override {
    runs.push_back(argv);
    if (throws) throw FatalError(kErrDiskFull, "disk full");
    if (!output.empty()) WriteFileBytes(argv[argv.size() - 2], output);
    if (!extracted.empty()) WriteFileBytes(argv[argv.size() - 2] + argv.back(), extracted);
    if (!own_file.empty()) {
      const std::string& archive = argv[argv.size() - 2];
      WriteFileBytes(archive.substr(0, archive.rfind('/') + 1) + own_file, "temporary");
    }
    return status;
  }
  bool Available(const std::string&) override { return installed; }
  std::vector<std::vector<std::string>> runs;
  bool installed = true;
  int status = 0;
  std::string output;
  std::string extracted;  // what an extraction leaves as the member
  std::string own_file;   // a file of its own beside the archive, left there
  bool throws = false;
};

// A compression that fails leaves the packet as it was. Archivers write
// temporary files of their own beside the archive they make, and one that
// is killed leaves them there: they land in the work directory, never
// among the packets, and every compression removes what an earlier one
// left, whether it fails or not.
TEST(ArchiveTest, FailedCompressionKeepsThePacket) {
  TempDir dir;
  TempDir work;
  auto fs = NewPosixFileSystem();
  const std::string path = dir / "VN001012.01C";
  WriteFileBytes(path, PacketBytes());
  const std::string whole = ZipOf({{"VN001012.01C", PacketBytes()}});
  struct Case {
    const char* what;
    bool installed;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"not installed", false, 0, ""},
      {"exit status", true, 12, whole.substr(0, 100)},
      {"exit status, whole archive", true, 12, whole},
      {"no archive made", true, 0, ""},
      {"partial archive", true, 0, whole.substr(0, 100)},
      {"another member", true, 0, ZipOf({{"VN001012.01D", PacketBytes()}})},
      {"packet cut short", true, 0,
       ZipOf({{"VN001012.01C", PacketBytes().substr(0, 84)}})},
  };
  for (const Case& c : cases) {
    FakeRunner runner;
    runner.installed = c.installed;
    runner.status = c.status;
    runner.output = c.output;
    runner.own_file = "ziQ7c02L";
    WriteFileBytes(work / "zi4Xb21Q", "an earlier archiver's temporary file");
    CompressResult r = CompressPacket(*fs, runner, path, ArchiveType::kZip, work.path());
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.message.empty()) << c.what;
    EXPECT_EQ(runner.runs.size(), c.installed ? 1u : 0u) << c.what;
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"}) << c.what;
    EXPECT_EQ(ReadFileBytes(path), PacketBytes()) << c.what;
    EXPECT_TRUE(ListDir(work.path()).empty()) << c.what;
  }
  WriteFileBytes(work / "zi4Xb21Q", "an earlier archiver's temporary file");
  WriteFileBytes(work / "VN001012.01C", "PK\x03\x04 half an earlier archive");
  FakeRunner runner;
  runner.output = whole;
  runner.own_file = "ziQ7c02L";
  EXPECT_TRUE(CompressPacket(*fs, runner, path, ArchiveType::kZip, work.path()).ok);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(ReadFileBytes(path), whole);
  EXPECT_TRUE(ListDir(work.path()).empty());
}

// What a peer may put into a ZIP archive: every archive that is not one
// regular, readable member of the packet's name within the size limit is
// left exactly as it arrived, and nothing else appears in the directory.
TEST(ArchiveTest, CraftedZipArchives) {
  const std::string packet = PacketBytes();
  std::string bad_crc = ZipOf({{"VN001012.01C", packet}});
  bad_crc[bad_crc.find("Vardolin")] ^= 1;
  const std::string big(kMaxPacketBytes + 1, '\0');
  std::string big_plain = packet + std::string(kMaxPacketBytes, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    UnpackStatus want;
  };
  const Case cases[] = {
      {"the packet", ZipOf({{"other", "x"}, {"vn001012.01c", packet}}), UnpackStatus::kUnpacked},
      {"a symbolic link", ZipOf({{"VN001012.01C", "../out/VN001002.01A", ZipMember::kSymlink}}),
       UnpackStatus::kRefused},
      {"a directory", ZipOf({{"VN001012.01C/", "", ZipMember::kDirectory}}),
       UnpackStatus::kRefused},
      {"the name twice", ZipOf({{"VN001012.01C", packet}, {"vn001012.01c", packet}}),
       UnpackStatus::kRefused},
      {"a bad CRC", bad_crc, UnpackStatus::kFailed},
      {"cut short", ZipOf({{"VN001012.01C", packet}}).substr(0, 120), UnpackStatus::kFailed},
      {"not a zip at all", "PK\x03\x04 zip bytes", UnpackStatus::kFailed},
      {"inflates beyond the limit", ZipOf({{"VN001012.01C", packet + big}}, true),
       UnpackStatus::kTooLarge},
      {"a plain packet beyond the limit", big_plain, UnpackStatus::kTooLarge},
      {"only another member", ZipOf({{"VN001012.01D", packet}}), UnpackStatus::kNotPacket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    TempDir work;
    auto fs = NewPosixFileSystem();
    const std::string path = dir / "VN001012.01C";
    WriteFileBytes(path, c.bytes);
    FakeRunner runner;
    UnpackResult u = UnpackPacket(*fs, runner, path, "01", NetIdMatch::kExact, work.path());
    EXPECT_EQ(u.status, c.want) << u.message;
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"});
    EXPECT_EQ(ReadFileBytes(path), c.want == UnpackStatus::kUnpacked ? packet : c.bytes);
    if (c.want != UnpackStatus::kUnpacked && c.want != UnpackStatus::kNotPacket) {
      EXPECT_FALSE(u.message.empty());
    }
  }
}

// The external ARJ program behind the same checks: a failure or a throw
// while it runs leaves the archive as it came and the work directory empty.
TEST(ArchiveTest, ArjFailuresLeaveTheArchive) {
  auto real = NewPosixProcessRunner();
  if (!real->Available("arj")) GTEST_SKIP() << "arj not installed";
  TempDir dir;
  TempDir work;
  auto fs = NewPosixFileSystem();
  const std::string path = dir / "VN001012.01C";
  WriteFileBytes(path, PacketBytes());
  ASSERT_TRUE(CompressPacket(*fs, *real, path, ArchiveType::kArj, work / "w").ok);
  const std::string archive = ReadFileBytes(path);
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    bool throws;
    UnpackStatus want;
    size_t runs;
  };
  const Case cases[] = {
      {"exit status", archive, 2, false, UnpackStatus::kFailed, 1},
      {"no member extracted", archive, 0, false, UnpackStatus::kFailed, 1},
      {"headers cut short", archive.substr(0, 70), 0, false, UnpackStatus::kFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(path, c.bytes);
    FakeRunner runner;
    runner.status = c.status;
    UnpackResult u = UnpackPacket(*fs, runner, path, "01", NetIdMatch::kExact, work / "w");
    EXPECT_EQ(u.status, c.want);
    EXPECT_FALSE(u.message.empty());
    EXPECT_EQ(runner.runs.size(), c.runs);
    EXPECT_EQ(ReadFileBytes(path), c.bytes);
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"});
  }
  WriteFileBytes(path, archive);
  FakeRunner throwing;
  throwing.throws = true;
  EXPECT_THROW(UnpackPacket(*fs, throwing, path, "01", NetIdMatch::kExact, work / "w"),
               FatalError);
  EXPECT_EQ(ReadFileBytes(path), archive);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_TRUE(ListDir(work / "w").empty());
}

// A failure while the unpacked packet takes the archive's place (here the
// rename) leaves the archive as it came and no temporary file.
TEST(ArchiveTest, FailureWhileReplacingLeavesTheArchive) {
  TempDir dir;
  RecordingFs fs;
  FakeRunner runner;
  const std::string path = dir / "VN001012.01C";
  const std::string archive = ZipOf({{"VN001012.01C", PacketBytes()}});
  WriteFileBytes(path, archive);
  fs.rename_throws = true;
  EXPECT_THROW(UnpackPacket(fs, runner, path, "01", NetIdMatch::kExact, dir / "w"), FatalError);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(ReadFileBytes(path), archive);
}

// A run killed while it wrote a temporary file leaves it behind: it never
// blocks unpacking or compressing that packet later, and is gone after.
TEST(ArchiveTest, TemporaryFileOfAKilledRunIsNoObstacle) {
  auto real = NewPosixProcessRunner();
  if (!real->Available("zip")) GTEST_SKIP() << "zip not installed";
  TempDir dir;
  TempDir work;
  auto fs = NewPosixFileSystem();
  const std::string path = dir / "VN001012.01C";
  const std::string leftover = dir / "~VN001012.01C";
  const std::string packet = PacketBytes();

  WriteFileBytes(path, ZipOf({{"VN001012.01C", packet}}));
  WriteFileBytes(leftover, "PK\x03\x04 half an archive, longer than the packet" + packet);
  FakeRunner runner;
  EXPECT_EQ(UnpackPacket(*fs, runner, path, "01", NetIdMatch::kExact, work.path()).status,
            UnpackStatus::kUnpacked);
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(ReadFileBytes(path), packet);

  WriteFileBytes(leftover, "PK\x03\x04 half an archive");
  const CompressResult c = CompressPacket(*fs, *real, path, ArchiveType::kZip, work.path());
  EXPECT_TRUE(c.ok) << c.message;
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(UnpackPacket(*fs, runner, path, "01", NetIdMatch::kExact, work.path()).status,
            UnpackStatus::kUnpacked);
  EXPECT_EQ(ReadFileBytes(path), packet);
}

// Of an ARJ member only the bytes its header describes are taken, and
// only a member whose header calls it a plain file.
TEST(ArchiveTest, ArjMemberMustBeWhatTheHeaderSays) {
  auto real = NewPosixProcessRunner();
  if (!real->Available("arj")) GTEST_SKIP() << "arj not installed";
  TempDir dir;
  auto fs = NewPosixFileSystem();
  const std::string path = dir / "VN001012.01C";
  const std::string packet = PacketBytes();
  WriteFileBytes(path, packet);
  ASSERT_TRUE(CompressPacket(*fs, *real, path, ArchiveType::kArj, dir / "w").ok);
  const std::string archive = ReadFileBytes(path);
  std::string other = packet;
  other[100] ^= 1;
  // The member's basic header follows the archive header and its CRC and
  // end of extended headers.
  const size_t member = 4 + DecodeInt16(archive, 2) + 4 + 2 + 4;
  std::string directory = archive;
  directory[member + 6] = 3;  // file type: directory
  struct Case {
    const char* what;
    std::string bytes;
    std::string extracted;
    UnpackStatus want;
  };
  const Case cases[] = {
      {"the member", archive, packet, UnpackStatus::kUnpacked},
      {"other bytes of its size", archive, other, UnpackStatus::kFailed},
      {"a directory", directory, packet, UnpackStatus::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(path, c.bytes);
    FakeRunner runner;
    runner.extracted = c.extracted;
    UnpackResult u = UnpackPacket(*fs, runner, path, "01", NetIdMatch::kExact, dir / "w");
    EXPECT_EQ(u.status, c.want) << u.message;
    EXPECT_EQ(ReadFileBytes(path), c.want == UnpackStatus::kUnpacked ? packet : c.bytes);
    EXPECT_TRUE(ListDir(dir / "w").empty());
  }
}

TEST(ArchiveTest, ArchivesThatAreNotUnpacked) {
  struct Case {
    const char* name;
    bool installed;
    UnpackStatus want;
  };
  const std::string arj = std::string("\x60\xEA", 2) + "arj bytes";
  const Case cases[] = {
      {"-d.01C", true, UnpackStatus::kRefused},
      {"@list.01C", true, UnpackStatus::kRefused},
      {"vn*.01C", true, UnpackStatus::kRefused},
      {"vn?1.01C", true, UnpackStatus::kRefused},
      {"vn[1].01C", true, UnpackStatus::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto fs = NewPosixFileSystem();
    const std::string path = dir / c.name;
    WriteFileBytes(path, arj);
    FakeRunner runner;
    runner.installed = c.installed;
    UnpackResult u = UnpackPacket(*fs, runner, path, "01", NetIdMatch::kExact, dir / "w");
    EXPECT_EQ(u.status, c.want);
    EXPECT_EQ(u.type, ArchiveType::kArj);
    EXPECT_FALSE(u.valid());
    EXPECT_FALSE(u.message.empty());
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(ReadFileBytes(path), arj);
  }
}

// Archives an earlier version left under their work names when it was
// killed while unpacking: its own get their packet names back.
TEST(ArchiveTest, WorkNamedArchivesGetTheirNamesBack) {
  const std::string packet = PacketBytes();
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    const char* other;  // a file already in the directory
    const char* want;   // the archive's name afterwards
  };
  const Case cases[] = {
      {"own archive", "VN002001.zip", ZipOf({{"VN002001.01A", packet}}), nullptr,
       "VN002001.01A"},
      {"name taken", "VN002001.zip", ZipOf({{"VN002001.01A", packet}}), "vn002001.01a",
       "VN002001.zip"},
      {"another member", "VN002001.zip", ZipOf({{"readme.txt", packet}}), nullptr,
       "VN002001.zip"},
      {"another net id", "VN002001.zip", ZipOf({{"VN002001.02A", packet}}), nullptr,
       "VN002001.zip"},
      {"not its work name", "VN002002.zip", ZipOf({{"VN002001.01A", packet}}), nullptr,
       "VN002002.zip"},
      {"two members", "VN002001.zip",
       ZipOf({{"VN002001.01A", packet}, {"VN002001.01B", packet}}), nullptr, "VN002001.zip"},
      {"a link", "VN002001.zip", ZipOf({{"VN002001.01A", "x", ZipMember::kSymlink}}), nullptr,
       "VN002001.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    auto fs = NewPosixFileSystem();
    WriteFileBytes(dir / c.name, c.bytes);
    if (c.other) WriteFileBytes(dir / c.other, "pending");
    const std::vector<RenamedArchive> r = RecoverWorkNamedArchives(
        *fs, dir.path(), [](const std::string& n) { return WildcardMatch("vn*.01*", n); });
    EXPECT_EQ(r.size(), std::string(c.want) != c.name ? 1u : 0u);
    EXPECT_EQ(ReadFileBytes(dir / c.want), c.bytes);
    if (c.other) {
      EXPECT_EQ(ReadFileBytes(dir / c.other), "pending");
    }
  }
}

TEST(ArchiveTest, PlainPacketIsOnlyChecked) {
  TempDir dir;
  auto fs = NewPosixFileSystem();
  FakeRunner runner;
  WriteFileBytes(dir / "vn001012.01c", PacketBytes());
  UnpackResult u = UnpackPacket(*fs, runner, dir / "VN001012.01C", "01",
                                NetIdMatch::kExact, dir / "w");
  EXPECT_EQ(u.status, UnpackStatus::kPlain);
  EXPECT_TRUE(u.valid());
  EXPECT_TRUE(runner.runs.empty());
}

// Paths reach the archivers directory-qualified, so none reads as a switch.
TEST(ArchiveTest, CommandPathsAreQualified) {
  TempDir dir;
  auto fs = NewPosixFileSystem();
  WriteFileBytes(dir / "VN001012.01C", PacketBytes());
  FakeRunner runner;
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  CompressPacket(*fs, runner, "VN001012.01C", ArchiveType::kArj, "w");
  std::filesystem::current_path(cwd);
  CompressPacket(*fs, runner, dir / "VN001012.01C", ArchiveType::kZip, dir / "w");
  ASSERT_EQ(runner.runs.size(), 2u);
  EXPECT_EQ(runner.runs[0].back(), "./VN001012.01C");
  EXPECT_EQ(runner.runs[0][runner.runs[0].size() - 2], "./w/VN001012.01C");
  EXPECT_EQ(runner.runs[1].back(), dir / "VN001012.01C");
  EXPECT_EQ(CommandText({"arj", "e", "x"}), "arj e x");
}

}  // namespace
}  // namespace vardolin
