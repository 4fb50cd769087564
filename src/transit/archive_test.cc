#include "transit/archive.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "transit/transit_header.h"

namespace vardolin {
namespace {

using testing::ListDir;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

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
    CompressResult c = CompressPacket(*fs_, *runner_, dir_ / stored, GetParam());
    ASSERT_TRUE(c.ok) << c.message;
    if (stored != name) fs_->Rename(dir_ / stored, dir_ / ("x" + name));
    if (stored != name) fs_->Rename(dir_ / ("x" + name), dir_ / name);
  }

  TempDir dir_;
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
  std::unique_ptr<ProcessRunner> runner_ = NewPosixProcessRunner();
};

TEST_P(RealArchiveTest, RoundTrip) {
  const std::string path = dir_ / "VN001012.01C";
  const std::string packet = PacketBytes();
  WriteFileBytes(path, packet);
  std::vector<std::string> seen;
  CompressResult c = CompressPacket(
      *fs_, *runner_, path, GetParam(),
      [&](const std::vector<std::string>& argv) { seen = argv; });
  ASSERT_TRUE(c.ok) << c.message;
  EXPECT_EQ(seen, c.command);
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(DetectArchiveFile(*fs_, path), GetParam());

  UnpackResult u = UnpackPacket(*fs_, *runner_, path, "01", NetIdMatch::kExact);
  EXPECT_EQ(u.status, UnpackStatus::kUnpacked) << u.message;
  EXPECT_EQ(u.type, GetParam());
  EXPECT_TRUE(u.valid());
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(ReadFileBytes(path), packet);
}

// The mailer may deliver the packet under another letter case than the
// one the archive holds.
TEST_P(RealArchiveTest, PacketFoundInLowerCase) {
  MakeArchive("VN001012.01C", PacketBytes(), "vn001012.01c");
  UnpackResult u = UnpackPacket(*fs_, *runner_, dir_ / "vn001012.01c", "01",
                                NetIdMatch::kIgnoreCase);
  EXPECT_EQ(u.status, UnpackStatus::kUnpacked) << u.message;
  ASSERT_EQ(ListDir(dir_.path()).size(), 1u);
  EXPECT_EQ(ReadFileBytes(dir_.path() + "/" + ListDir(dir_.path())[0]),
            PacketBytes());
}

TEST_P(RealArchiveTest, InvalidPacketIsLeftAsFound) {
  MakeArchive("VN001012.01C", PacketBytes("02"), "VN001012.01C");
  const std::string path = dir_ / "VN001012.01C";
  const std::string archive = ReadFileBytes(path);
  UnpackResult u = UnpackPacket(*fs_, *runner_, path, "01", NetIdMatch::kExact);
  EXPECT_EQ(u.status, UnpackStatus::kRestored);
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
  UnpackResult u = UnpackPacket(*fs_, *runner_, path, "01", NetIdMatch::kExact);
  EXPECT_EQ(u.status, UnpackStatus::kRestored);
  EXPECT_FALSE(u.check.exists);
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_EQ(ReadFileBytes(path), archive);
}

// A mailer stores a second file of a taken name as NAME.1: the archive
// holds the packet as NAME, which is extracted only once NAME is gone and
// takes the archive's name.
TEST_P(RealArchiveTest, DuplicateNameFromTheMailer) {
  MakeArchive("VN001012.01C", PacketBytes(), "VN001012.01C.1");
  const std::string path = dir_ / "VN001012.01C.1";
  const std::string archive = ReadFileBytes(path);
  WriteFileBytes(dir_ / "VN001012.01C", "first");
  UnpackResult u = UnpackPacket(*fs_, *runner_, path, "01", NetIdMatch::kExact);
  EXPECT_EQ(u.status, UnpackStatus::kRefused);
  EXPECT_EQ(u.message, "the name VN001012.01C is in use");
  EXPECT_EQ(ReadFileBytes(path), archive);
  EXPECT_EQ(ReadFileBytes(dir_ / "VN001012.01C"), "first");

  std::remove((dir_ / "VN001012.01C").c_str());
  u = UnpackPacket(*fs_, *runner_, path, "01", NetIdMatch::kExact);
  EXPECT_EQ(u.status, UnpackStatus::kUnpacked) << u.message;
  EXPECT_TRUE(u.valid());
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C.1"});
  EXPECT_EQ(ReadFileBytes(path), PacketBytes());
}

TEST_P(RealArchiveTest, LeftoverArchiveIsReplaced) {
  const std::string path = dir_ / "VN001012.01C";
  WriteFileBytes(path, PacketBytes());
  const std::string leftover =
      dir_ / ("VN001012." + std::string(ArchiveExtension(GetParam())));
  WriteFileBytes(leftover, "not an archive");
  ASSERT_TRUE(CompressPacket(*fs_, *runner_, path, GetParam()).ok);
  EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"VN001012.01C"});
  EXPECT_TRUE(
      UnpackPacket(*fs_, *runner_, path, "01", NetIdMatch::kExact).valid());
}

INSTANTIATE_TEST_SUITE_P(Archivers, RealArchiveTest,
                         ::testing::Values(ArchiveType::kZip,
                                           ArchiveType::kArj));

// Stands in for the archivers: installed or not, and what a run does.
class FakeRunner : public ProcessRunner {
 public:
  int Run(const std::vector<std::string>& argv, bool) override {
    runs.push_back(argv);
    return status;
  }
  bool Available(const std::string&) override { return installed; }
  std::vector<std::vector<std::string>> runs;
  bool installed = true;
  int status = 0;
};

TEST(ArchiveTest, FailedCompressionKeepsThePacket) {
  TempDir dir;
  auto fs = NewPosixFileSystem();
  const std::string path = dir / "VN001012.01C";
  WriteFileBytes(path, PacketBytes());
  struct Case {
    const char* what;
    bool installed;
    int status;
  };
  const Case cases[] = {
      {"not installed", false, 0},
      {"exit status", true, 12},
      {"no archive made", true, 0},
  };
  for (const Case& c : cases) {
    FakeRunner runner;
    runner.installed = c.installed;
    runner.status = c.status;
    CompressResult r = CompressPacket(*fs, runner, path, ArchiveType::kZip);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_FALSE(r.message.empty()) << c.what;
    EXPECT_EQ(runner.runs.size(), c.installed ? 1u : 0u) << c.what;
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"VN001012.01C"});
    EXPECT_EQ(ReadFileBytes(path), PacketBytes()) << c.what;
  }
}

TEST(ArchiveTest, ArchivesThatAreNotUnpacked) {
  struct Case {
    const char* name;
    bool installed;
    const char* other;  // a file already in the directory
    UnpackStatus want;
  };
  const Case cases[] = {
      {"VN001012.01C", false, nullptr, UnpackStatus::kNoArchiver},
      {"VN001012.01C", true, "vn001012.ZIP", UnpackStatus::kRefused},
      {"-d.01C", true, nullptr, UnpackStatus::kRefused},
      {"@list.01C", true, nullptr, UnpackStatus::kRefused},
      {"vn*.01C", true, nullptr, UnpackStatus::kRefused},
      {"vn?1.01C", true, nullptr, UnpackStatus::kRefused},
      {"vn[1].01C", true, nullptr, UnpackStatus::kRefused},
      {"1.zi", true, nullptr, UnpackStatus::kRefused},  // no work name
      {"VN001012.ziP", true, nullptr, UnpackStatus::kRefused},  // is its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto fs = NewPosixFileSystem();
    const std::string path = dir / c.name;
    WriteFileBytes(path, "PK\x03\x04 zip bytes");
    if (c.other) WriteFileBytes(dir / c.other, "someone else's");
    FakeRunner runner;
    runner.installed = c.installed;
    UnpackResult u = UnpackPacket(*fs, runner, path, "01", NetIdMatch::kExact);
    EXPECT_EQ(u.status, c.want);
    EXPECT_EQ(u.type, ArchiveType::kZip);
    EXPECT_FALSE(u.valid());
    EXPECT_FALSE(u.message.empty());
    EXPECT_TRUE(runner.runs.empty());
    EXPECT_EQ(ReadFileBytes(path), "PK\x03\x04 zip bytes");
    if (c.other) {
      EXPECT_EQ(ReadFileBytes(dir / c.other), "someone else's");
    }
  }
}

TEST(ArchiveTest, PlainPacketIsOnlyChecked) {
  TempDir dir;
  auto fs = NewPosixFileSystem();
  FakeRunner runner;
  WriteFileBytes(dir / "vn001012.01c", PacketBytes());
  UnpackResult u = UnpackPacket(*fs, runner, dir / "VN001012.01C", "01",
                                NetIdMatch::kExact);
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
  CompressPacket(*fs, runner, "VN001012.01C", ArchiveType::kArj);  // cwd
  CompressPacket(*fs, runner, dir / "VN001012.01C", ArchiveType::kZip);
  ASSERT_EQ(runner.runs.size(), 2u);
  EXPECT_EQ(runner.runs[0].back(), "./VN001012.01C");
  EXPECT_EQ(runner.runs[0][runner.runs[0].size() - 2], "./VN001012.arj");
  EXPECT_EQ(runner.runs[1].back(), dir / "VN001012.01C");
  EXPECT_EQ(CommandText({"arj", "e", "x"}), "arj e x");
}

}  // namespace
}  // namespace vardolin
