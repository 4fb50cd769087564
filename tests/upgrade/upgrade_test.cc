// End-to-end runs of the upgrade program on realms made by the realm kit.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::ReadFileBytes;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr size_t kUserSize = 350;
constexpr size_t kLastLogon = 122;
constexpr size_t kNewFields = 268;  // Decay268, DailyZero270, DailyZero272, JoinDate
// Offset in vcfg.dat of the five-byte version text.
constexpr size_t kVersion = 384;

// A run gets this far even when vcfg.dat is missing: the error block for it follows directly.
const char kHeader[] =
    "Vardolin version 2.20 to 2.21 conversion utility.\n"
    "--------------------------------------------------------------------------"
    "\n\n"
    "Checking Config file ...\n";
// The screen is compared byte for byte, so the spelling here must match the program's. The prompt
// ends without a newline; the echoed key follows on its line.
const char kChecksPassed[] =
    "Checking User file ...\n"
    "Checking Existing Verion information ...\n"
    "\n"
    "Config, User and Version check passed OK. Do you wish to run this "
    "utility\n"
    "and upgrade your Vardolin 2.20 game to operate with version 2.21? "
    "(Y/N) : ";
const std::string kNoChanges =
    "\nOK. Returning you to the system with no changes applied.\n";
const std::string kEndOfInput =
    "\nNo answer given: end of input. Returning you to the system with no "
    "changes applied.\n";
const char kUpdating[] = "Updating User File ...\n\n";
// The first newline ends the row of handles, which is still open after the last player; the second
// leaves a blank line.
const char kFinished[] =
    "\n\nSetting Config version info ...\n"
    "Done.\n";

// `s` must not be longer than `width`: the unsigned difference would wrap and the string
// constructor throw. Pad("2.21", 5) gives "2.21" and one blank.
std::string Pad(const std::string& s, size_t width) {
  return s + std::string(width - s.size(), ' ');
}

// Overwrites four bytes in place, lowest first, so the string must already reach offset + 4.
// 1997123 is 0x1E7943 and becomes 43 79 1E 00; going through uint32_t gives -1 four FF bytes.
void PutInt32(std::string* bytes, size_t offset, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i)
    (*bytes)[offset + i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

// The user file as a correct conversion leaves it: in every whole record the
// three new int16 fields 0 and JoinDate the record's LastLogon, every other
// byte (a partial last record included) as it was.
std::string Converted(std::string users) {
  // Only whole records pass the condition. With seven records and a tail of 214 bytes, 2664 in
  // all, the last start taken is 2100; 2450 + 350 is past the end.
  for (size_t at = 0; at + kUserSize <= users.size(); at += kUserSize) {
    // Six zero bytes cover the three int16 fields at 268 to 272; JoinDate follows at 274 and gets
    // the raw bytes of LastLogon, so 0 and negative dates are copied too.
    users.replace(at + kNewFields, 6, std::string(6, '\0'));
    users.replace(at + kNewFields + 6, 4, users.substr(at + kLastLogon, 4));
  }
  return users;
}

// Replaces exactly five bytes, so the length of the file and everything around the version stay
// the same.
std::string WithVersion(std::string config, const std::string& version) {
  config.replace(kVersion, 5, Pad(version, 5));
  return config;
}

// Each test gets a new fixture and so a directory of its own. A test sets up the files, keeps
// copies of their bytes, runs the program with the keys to type, and compares its screen and both
// files with what the copies predict.
class UpgradeTest : public ::testing::Test {
 protected:
  // Calls the virtual NewRealm here and not in a constructor, where a derived fixture's override
  // would not be reached.
  void SetUp() override { NewRealm(); }

  // Every test starts from a realm configured as 2.20, without players.
  virtual void NewRealm() { Kit({"new", dir_.path(), "--version", "2.20"}); }

  // Runs the realm kit. A failed ASSERT leaves only this helper: from SetUp it keeps the test body
  // from running, but a body that calls AddUser goes on with the failure recorded.
  void Kit(const std::vector<std::string>& args) {
    RunResult r = RunProgram("vrealm", args, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }

  void AddUser(const std::string& handle, int32_t last_logon) {
    Kit({"user", "add", dir_.path(), "--name", "User " + handle, "--handle",
         handle, "--set", "LastLogon=" + std::to_string(last_logon)});
  }

  // Players whose handles fill the print zones in two rows.
  void AddPlayers() {
    // The order is that of the records and of kPlayerRows. The dates include the last day of a
    // leap year (1996366), 0 and -1, as the conversion must copy LastLogon without judging it.
    AddUser("Alaric", 1997123);
    AddUser("Brunhilde", 1996366);
    AddUser("Cedric the Bold", 1997001);
    AddUser("Dagmar", 0);
    AddUser("Eadric", 1998250);
    AddUser("Frideswide", -1);
    AddUser("Godwin", 1997064);
  }

  // Gives every byte of every user record outside the identity, LastLogon
  // and the new fields a value of its own, so that a conversion that
  // rewrites anything else shows.
  void ScrambleUserBytes() {
    std::string users = Users();
    for (size_t i = 0; i < users.size(); ++i) {
      size_t at = i % kUserSize;
      // Bytes 0 to 39 and LastLogon at 122 to 125 are kept. The new fields from 268 are
      // overwritten as well, so the values found there afterwards must come from the conversion.
      if (at < 40 || (at >= kLastLogon && at < kLastLogon + 4)) continue;
      // As 37 is odd, 256 bytes in a row would all differ, and the same offset in the next record
      // differs too: byte 40 gets 211 and byte 390 gets 105.
      users[i] = static_cast<char>((i * 37 + 11) & 0xff);
    }
    WriteFileBytes(dir_ / "vusr.dat", users);
  }

  // Reads the disk at each call, so a test has to save the result before the upgrade to have
  // something to compare with.
  std::string Users() { return ReadFileBytes(dir_ / "vusr.dat"); }
  std::string Config() { return ReadFileBytes(dir_ / "vcfg.dat"); }
  RunResult Upgrade(const std::string& keys) {
    return RunProgram("upgrade", {}, dir_.path(), keys);
  }

  TempDir dir_;
};

// Print zones are 14 columns wide. "Cedric the Bold" has 15 characters and takes two zones, so the
// first row fills 14 + 14 + 28 + 14 = 70 columns before Eadric, in the fifth zone, ends it.
// Godwin's row stays open.
const std::string kPlayerRows =
    Pad("Alaric", 14) + Pad("Brunhilde", 14) + Pad("Cedric the Bold", 28) +
    Pad("Dagmar", 14) + "Eadric\n" + Pad("Frideswide", 14) + Pad("Godwin", 14);

TEST_F(UpgradeTest, YConvertsEveryRecordAndSetsTheVersion) {
  AddPlayers();
  ScrambleUserBytes();
  // A partial record at the end is kept as it is, even one longer than half
  // a record, which the rounded record count would take for a record.
  WriteFileBytes(dir_ / "vusr.dat",
                 Users() + "PARTIAL RECORD" + std::string(200, 'T'));
  // Taken after the scrambling and the added tail, so both belong to what must survive. The file
  // holds 2450 + 214 = 2664 bytes, or 7.6 records, which rounding would make 8.
  const std::string users = Users();
  const std::string config = Config();

  RunResult r = Upgrade("y");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string(kHeader) + kChecksPassed + "Y\n" + kUpdating +
                       kPlayerRows + kFinished);
  EXPECT_EQ(Users(), Converted(users));
  EXPECT_EQ(Config(), WithVersion(config, "2.21"));

  // The converted installation is refused the second time, unchanged.
  const std::string converted = Users();
  // The version check refuses before the prompt, so this key is not what keeps the files
  // unchanged.
  r = Upgrade("y");
  EXPECT_NE(r.out.find("A Vardolin 2.21 installation has been detected."),
            std::string::npos)
      << r.out;
  EXPECT_EQ(Users(), converted);
  EXPECT_EQ(Config(), WithVersion(config, "2.21"));
}

// Checks the new fields against a number written out here, not through Converted, which copies
// bytes from the same file. It also covers the capital Y.
TEST_F(UpgradeTest, RecordValuesAfterConversion) {
  AddUser("Alaric", 1997123);
  std::string users = Users();
  // Whatever the new fields held before, they get their starting values.
  users.replace(kNewFields, 10, "\x7f\x01\x02\x03\x04\x05\x06\x07\x08\x09");
  WriteFileBytes(dir_ / "vusr.dat", users);
  ASSERT_EQ(Upgrade("Y").exit_code, 0);
  std::string expected(10, '\0');
  // JoinDate is the last four of the ten bytes, after the three int16 fields.
  PutInt32(&expected, 6, 1997123);
  EXPECT_EQ(Users().substr(kNewFields, 10), expected);
}

// Starting again from the first record does no harm, because the conversion reads LastLogon and
// never changes it: a record converted twice equals one converted once.
TEST_F(UpgradeTest, RerunOfAnInterruptedConversionFinishesIt) {
  AddPlayers();
  ScrambleUserBytes();
  const std::string users = Users();
  const std::string config = Config();
  // Interrupted after three records: the version still says 2.20.
  std::string partial = Converted(users.substr(0, 3 * kUserSize)) +
                        users.substr(3 * kUserSize);
  WriteFileBytes(dir_ / "vusr.dat", partial);

  RunResult r = Upgrade("y");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Users(), Converted(users));
  EXPECT_EQ(Config(), WithVersion(config, "2.21"));
}

struct AnswerCase {
  // Becomes part of the gtest test name, so it must be unique in its suite and hold only letters,
  // digits or underscores.
  const char* name;
  const char* keys;
  bool converts;
  // The echo of the keys and, when the answer is not Y, the closing message. The test itself adds
  // the conversion's screen for the cases that convert.
  std::string after_prompt;
};

// What CTest and gtest show for a case: its name, not its bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class UpgradeAnswerTest : public UpgradeTest,
                          public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UpgradeAnswerTest, OnlyYConverts) {
  const AnswerCase& c = GetParam();
  AddPlayers();
  const std::string users = Users();
  const std::string config = Config();

  RunResult r = Upgrade(c.keys);
  // Declining and running out of input also end with status 0; only the screen and the files tell
  // the outcomes apart.
  EXPECT_EQ(r.exit_code, 0);
  std::string screen = std::string(kHeader) + kChecksPassed + c.after_prompt;
  if (c.converts) screen += kUpdating + kPlayerRows + kFinished;
  EXPECT_EQ(r.out, screen);
  EXPECT_EQ(Users(), c.converts ? Converted(users) : users);
  EXPECT_EQ(Config(), c.converts ? WithVersion(config, "2.21") : config);
}

// "ny" shows that the first N decides and the y after it has no effect. Other keys are echoed in
// capitals, each with a newline, and the prompt keeps waiting; a typed newline therefore shows as
// two. At end of input a newline closes the prompt's line only if no key has done so.
INSTANTIATE_TEST_SUITE_P(
    Keys, UpgradeAnswerTest,
    ::testing::Values(
        AnswerCase{"LowerN", "ny", false, "N\n" + kNoChanges},
        AnswerCase{"UpperN", "N", false, "N\n" + kNoChanges},
        AnswerCase{"OtherKeysThenY", "x7Y", true, "X\n7\nY\n"},
        AnswerCase{"OtherKeysThenN", "q\nn", false,
                   "Q\n\n\nN\n" + kNoChanges},
        AnswerCase{"EndOfInput", "", false, "\n" + kEndOfInput},
        AnswerCase{"EndOfInputAfterOtherKeys", "zz", false,
                   "Z\nZ\n" + kEndOfInput}),
    [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
  const char* name;
  const char* stored;  // the five bytes of Version, padded
  bool passes;
  // The version as the refusal names it, without its blanks; not used when the case passes.
  const char* shown;
};

// What CTest and gtest show for a case: its name, not its bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class UpgradeVersionTest : public UpgradeTest,
                           public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UpgradeVersionTest, OnlyTrimmedTwoTwentyPasses) {
  const VersionCase& c = GetParam();
  AddUser("Alaric", 1997123);
  // Written before the copies are taken, so "unchanged" below means still holding the altered
  // version.
  WriteFileBytes(dir_ / "vcfg.dat", WithVersion(Config(), c.stored));
  const std::string users = Users();
  const std::string config = Config();

  RunResult r = Upgrade("y");
  EXPECT_EQ(r.exit_code, 0);
  if (c.passes) {
    EXPECT_EQ(r.out, std::string(kHeader) + kChecksPassed + "Y\n" + kUpdating +
                         Pad("Alaric", 14) + kFinished);
    EXPECT_EQ(Users(), Converted(users));
    EXPECT_EQ(Config(), WithVersion(config, "2.21"));
    return;
  }
  // A refusal also ends with status 0 and shows no prompt. The blanks before some newlines are
  // part of the expected screen.
  EXPECT_EQ(r.out,
            std::string(kHeader) +
                "Checking User file ...\n"
                "Checking Existing Verion information ...\n"
                "\n"
                "-*ERROR*-\n"
                "\n"
                "This utility upgrades a Vardolin 2.20 installation to the "
                "file \n"
                "structures required for Vardolin 2.21. 2.21 will not "
                "operate \n"
                "correctly with version 2.20 (or prior release) file "
                "formats. \n"
                "\n"
                "A Vardolin " +
                c.shown +
                " installation has been detected. Please run\n"
                "this utility with a v2.20 game installed.\n");
  EXPECT_EQ(Users(), users);
  EXPECT_EQ(Config(), config);
}

// " 2.20" fills all five bytes and passes once trimmed. "2.20a" must fail, which it would not if
// only four characters were compared.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpgradeVersionTest,
    ::testing::Values(VersionCase{"LeadingBlank", " 2.20", true, ""},
                      VersionCase{"Current", "2.21", false, "2.21"},
                      VersionCase{"Older", " 2.1 ", false, "2.1"},
                      VersionCase{"FifthCharacter", "2.20a", false, "2.20a"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpgradeTest, MissingFilesShowTheirErrorBlocks) {
  auto block = [](const std::string& word, const std::string& name) {
    return "\n-*ERROR*-\n\nCan't find " + word + " file, " + name +
           ". This utility should be run from your\n"
           "Vardolin game directory, where " +
           name +
           " should reside. \n"
           "Please rerun this upgrade program from that directory.\n";
  };
  AddUser("Alaric", 1997123);
  const std::string users = Users();
  const std::string config = Config();

  // The configuration is checked first and is still there, so the run reaches the user file check
  // before it stops.
  std::filesystem::remove(dir_ / "vusr.dat");
  RunResult r = Upgrade("y");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string(kHeader) + "Checking User file ...\n" +
                       block("User", "VUSR.DAT"));
  EXPECT_EQ(Config(), config);
  // Looking for the file must not create it, as opening it for writing could.
  EXPECT_FALSE(testing::FileExists(dir_ / "vusr.dat"));

  std::filesystem::remove(dir_ / "vcfg.dat");
  // The user file is put back so that the configuration alone is missing; the run then stops
  // before "Checking User file".
  WriteFileBytes(dir_ / "vusr.dat", users);
  r = Upgrade("y");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, std::string(kHeader) + block("config", "VCFG.DAT"));
  EXPECT_EQ(Users(), users);
  EXPECT_FALSE(testing::FileExists(dir_ / "vcfg.dat"));
}

// A realm without players has a user file of no bytes. No handle is printed, but the version must
// still move to 2.21.
TEST_F(UpgradeTest, EmptyUserFileStillSetsTheVersion) {
  ASSERT_EQ(Users(), "");
  const std::string config = Config();
  RunResult r = Upgrade("y");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            std::string(kHeader) + kChecksPassed + "Y\n" + kUpdating + kFinished);
  EXPECT_EQ(Users(), "");
  EXPECT_EQ(Config(), WithVersion(config, "2.21"));
}

// The user file lies in the game directory, not under DataPath; a file of
// that name under DataPath is not the realm's and stays as it is.
class UpgradeDataPathTest : public UpgradeTest {
 protected:
  void NewRealm() override {
    Kit({"new", dir_.path(), "--version", "2.20", "--config",
         "DataPath=elsewhere/"});
  }
};

TEST_F(UpgradeDataPathTest, ConvertsTheUserFileOfTheGameDirectory) {
  AddPlayers();
  const std::string users = Users();
  // Proves that DataPath is in effect; without this the test could pass on a realm that keeps
  // everything in one directory.
  ASSERT_TRUE(testing::FileExists(dir_ / "elsewhere/vidx.dat"));
  // Both files start with the same bytes, so converting the wrong one, or both, shows.
  WriteFileBytes(dir_ / "elsewhere/vusr.dat", users);

  ASSERT_EQ(Upgrade("y").exit_code, 0);
  EXPECT_EQ(Users(), Converted(users));
  EXPECT_EQ(ReadFileBytes(dir_ / "elsewhere/vusr.dat"), users);
}

}  // namespace
}  // namespace vardolin
