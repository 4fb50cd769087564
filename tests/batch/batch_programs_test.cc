// What a sysop's batch file or unit relies on in every batch program: the
// options all of them take, the exit status, the refusal of a directory
// that is no game directory, and one run at a time on a game directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/run_lock.h"
#include "tests/support/test_support.h"

namespace vardolin::testing {
namespace {

namespace fs = std::filesystem;

// Gives each program the same fixed time, so that two runs fall on the same day whenever the tests
// are run.
const std::map<std::string, std::string> kEnv = {{"VARDOLIN_NOW", "1997-03-05 14:35:00"}};

// Every file and directory under `dir` with its bytes ("/" for a directory).
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Paths relative to the directory make two snapshots comparable. Only names and bytes are
    // held, so a file rewritten with the same content counts as unchanged.
    const std::string name = fs::relative(e.path(), dir).string();
    files[name] = e.is_directory() ? "/" : ReadFileBytes(e.path().string());
  }
  return files;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The test framework builds a new fixture object for each test, so each test has a temporary
// directory of its own.
class BatchTest : public ::testing::Test {
 protected:
  // A realm made by the kit, with its network address and one player.
  std::string MakeRealm(const std::string& name = "realm") {
    // The order matters: adding a user needs the vcfg.dat that the first command writes.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"new", name, "--address", "1:100/1"},
          std::vector<std::string>{"user", "add", name, "--name", "Ann Local", "--handle", "Ann"}}) {
      RunResult r = RunProgram("vrealm", args, dir_.path(), "", kEnv);
      // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
      // void.
      EXPECT_EQ(r.exit_code, 0) << r.out;
    }
    return dir_ / name;
  }

  TempDir dir_;
};

TEST_F(BatchTest, HelpVersionAndUnknownArgumentsTouchNoFile) {
  // The common end of the two vnetout errors below.
  const std::string usage_vnetout = "run \"vnetout --help\" for the options.\n";
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* out;  // a part of standard output ("" when it must be empty)
    std::string err;  // all of standard error
  };
  // Two rows also show what is accepted: "/sb" in lower case and "/d5" pass, since the error names
  // the argument after them.
  const Case cases[] = {
      {"vnetout", {"--help"}, 0, "Exit status: 0 the run did its work", ""},
      {"vnetout", {"-h"}, 0, "/SB   - By default, file attach messages", ""},
      {"vnetout", {"/?"}, 0, "/F    - By default, VNetOut places summary", ""},
      {"vnetout", {"--version"}, 0, "vnetout (Vardolin outbound net manager) 2.21\n", ""},
      {"vnetout", {"/X"}, 2, "", "vnetout: unknown option \"/X\"; " + usage_vnetout},
      {"vnetout", {"/sb", "now"}, 2, "", "vnetout: unknown option \"now\"; " + usage_vnetout},
      {"vnetin", {"/?"}, 0, "  --version       the program and its version\n", ""},
      {"vnetin", {"--help"}, 0, "3 refused (wrong configured version", ""},
      {"vnetin", {"--version"}, 0, "vnetin (Vardolin inbound net manager) 2.21\n", ""},
      {"vnetin", {"/F"}, 2, "",
       "vnetin: unknown option \"/F\"; run \"vnetin --help\" for the options.\n"},
      {"vmnt", {"--help"}, 0, "/O    : Normally, VMNT will not allow itself", ""},
      {"vmnt", {"-h"}, 0, "2 usage error, 3 refused", ""},
      {"vmnt", {"--version"}, 0, "vmnt (Vardolin maintenance) 2.21\n", ""},
      {"upgrade", {"--help"}, 0, "converts every user record and sets the configured", ""},
      {"upgrade", {"--version"}, 0, "upgrade (Vardolin 2.20 to 2.21 upgrade) 2.21\n", ""},
      {"upgrade", {"/Y"}, 2, "",
       "upgrade: unknown option \"/Y\"; run \"upgrade --help\" for the options.\n"},
      {"vmnt", {"/d5", "/Q"}, 2, "",
       "vmnt: unknown option \"/Q\"; run \"vmnt --help\" for the options.\n"},
  };
  const std::string realm = MakeRealm();
  // Taken once, before the first case, so each case is held against the untouched realm.
  const auto before = Snapshot(realm);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.args[0]);
    RunResult r = RunProgramApart(c.program, c.args, realm, "", kEnv);
    EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
    // Each text contains the empty text, so a search could not prove that nothing was printed;
    // this case needs a comparison of its own.
    if (*c.out == '\0')
      EXPECT_EQ(r.out, "");
    else
      EXPECT_TRUE(Contains(r.out, c.out)) << r.out;
    EXPECT_EQ(r.err, c.err);
    // Even a log or lock file left behind would show here as an extra entry.
    EXPECT_EQ(Snapshot(realm), before);
  }
}

TEST_F(BatchTest, DirectoryWithoutConfigurationIsRefusedAndStaysEmpty) {
  for (const char* program : {"vnetin", "vnetout", "vmnt"}) {
    SCOPED_TRACE(program);
    // A directory for each program, so that one cannot leave something for the next to find.
    const std::string empty = dir_ / (std::string("empty-") + program);
    fs::create_directory(empty);
    RunResult r = RunProgramApart(program, {}, empty, "", kEnv);
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "");
    // The message is expected to hold the resolved path, which can differ from the one given when
    // the temporary directory lies behind a symbolic link.
    EXPECT_EQ(r.err, std::string(program) + ": vcfg.dat not found in " +
                         fs::canonical(empty).string() + "; run " + program +
                         " from the game directory.\n");
    // A refused program may not leave a log or a lock either.
    EXPECT_TRUE(ListDir(empty).empty());
  }
}

// vmnt's designed stops end with exit status 3 and say why on standard
// error, where a batch file's log sees them.
TEST_F(BatchTest, MaintenanceRefusalsAreNamedOnStandardError) {
  // Describes a realm to build and the one vmnt run in it that must be refused.
  struct Case {
    const char* what;
    std::vector<std::string> kit;  // vrealm new options
    bool player;
    int runs_before;  // vmnt runs of the same day before the one refused
    std::vector<std::string> args;
    const char* keys;
    const char* err;
  };
  // Each row breaks one condition: a realm configured for the older version, an empty user file, a
  // day that has had its maintenance, and a key waiting while a reset is announced.
  const Case cases[] = {
      {"version", {"--version", "2.20"}, true, 0, {}, "",
       "vmnt: refused: vcfg.dat is configured for version 2.20, this program is 2.21.\n"},
      {"no player", {}, false, 0, {}, "", "vmnt: refused: the user file vusr.dat is empty.\n"},
      {"second run", {}, true, 1, {}, "",
       "vmnt: refused: maintenance has already run today; /O runs it again.\n"},
      {"reset aborted", {}, true, 0, {"/RESET"}, "x",
       "vmnt: refused: the game reset was aborted by a key press.\n"},
  };
  // The name of the case is also the name of its realm directory, so the names have to differ from
  // one another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Options such as "--version 2.20" are added after the ones each realm gets.
    std::vector<std::string> kit = {"new", c.what, "--address", "1:100/1"};
    kit.insert(kit.end(), c.kit.begin(), c.kit.end());
    ASSERT_EQ(RunProgram("vrealm", kit, dir_.path(), "", kEnv).exit_code, 0);
    const std::string realm = dir_ / c.what;
    if (c.player) {
      const std::vector<std::string> add = {"user", "add", realm, "--name",
                                            "Ann Local", "--handle", "Ann"};
      ASSERT_EQ(RunProgram("vrealm", add, dir_.path(), "", kEnv).exit_code, 0);
    }
    // These runs must succeed, or the refusal that follows would have another cause. The fixed
    // time puts them on the same day as the refused run.
    for (int i = 0; i < c.runs_before; ++i)
      ASSERT_EQ(RunProgramApart("vmnt", {}, realm, "", kEnv).exit_code, 0);
    RunResult r = RunProgramApart("vmnt", c.args, realm, c.keys, kEnv);
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
}

// A configured directory that is not there is named; the run goes on as
// before, and the groups wait where they are.
TEST_F(BatchTest, MissingConfiguredDirectoriesAreNamed) {
  // Three directories are removed at once, while each program is expected to warn about a single
  // one. The errors are compared whole, so a warning about another's directory would fail the
  // test.
  const std::string realm = MakeRealm();
  fs::remove_all(realm + "/inbound");
  fs::remove_all(realm + "/outbound");
  fs::remove_all(realm + "/work");
  // The warnings give the full resolved path next to the configured name.
  const std::string at = fs::canonical(realm).string() + "/";
  struct Case {
    const char* program;
    std::string err;
  };
  const Case cases[] = {
      {"vnetin", "vnetin: warning: the directory \"inbound/\" of InboundPath in vcfg.dat does "
                 "not exist (looked for " + at + "inbound/).\n"},
      {"vnetout", "vnetout: warning: the directory \"outbound/\" of OutboundPath in vcfg.dat "
                  "does not exist (looked for " + at + "outbound/).\n"},
      {"vmnt", "vmnt: warning: the directory \"work/\" of WorkPath in vcfg.dat does not exist "
               "(looked for " + at + "work/).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    RunResult r = RunProgramApart(c.program, {}, realm, "", kEnv);
    // A missing directory is a warning and not a refusal, so the status stays 0.
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(r.err, c.err);
  }
  // The log gets the warning as well, right after a count of 0 files, and with the configured name
  // only.
  EXPECT_TRUE(Contains(ReadFileBytes(realm + "/VNet.Log"),
                       "   0 file(s) found in inbound directory.\r\n"
                       "   Warning : The inbound directory inbound/ does not exist.\r\n"));
}

TEST_F(BatchTest, OneRunAtATimeAndAStaleLockIsTakenOver) {
  const std::string realm = MakeRealm();
  const std::string lock_file = realm + "/" + RunLock::kFileName;
  // The line by which each program reports a normal end, used below to show that a run after a
  // takeover did its whole work.
  const std::map<std::string, std::string> normal_end = {
      {"vnetin", "VNetIn : Processing ended normally."},
      {"vnetout", "VNETOUT [F1] Processing ended normally."},
      {"vmnt", "Maintenance [F1] completed OK"}};
  // The three programs share one realm. A vmnt run refused for the lock must not count as the
  // day's maintenance, or its next run would be refused as the second of the day.
  for (const auto& [program, end] : normal_end) {
    SCOPED_TRACE(program);
    {
      // The test process itself holds the lock, which is why the message below is expected to name
      // its own process number.
      RunLock held(realm);
      ASSERT_EQ(held.Take(), RunLock::Result::kTaken) << held.message();
      // Taken while the lock is held, so the lock file is part of the picture and the refused
      // program must leave it alone too.
      const auto before = Snapshot(realm);
      RunResult r = RunProgramApart(program, {}, realm, "", kEnv);
      EXPECT_EQ(r.exit_code, 3);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, program + ": refused: another run (process " +
                           std::to_string(getpid()) + ") holds this game directory (" +
                           fs::canonical(lock_file).string() +
                           "); run again when it has ended.\n");
      EXPECT_EQ(Snapshot(realm), before);
    }
    // The lock object went out of scope with the block above, which must release the lock and
    // remove its file.
    EXPECT_FALSE(FileExists(lock_file));

    // A run that was killed leaves its file, but no lock on it.
    WriteFileBytes(lock_file, "999999\n");
    // The file exists but nobody holds a lock on it, so the program is expected to go ahead and
    // name the old process in its message.
    RunResult r = RunProgramApart(program, {}, realm, "", kEnv);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(Contains(r.err, program + ": the lock of process 999999, which ended without "
                                    "releasing it, is taken over"))
        << r.err;
    EXPECT_TRUE(Contains(r.out, end)) << r.out;
    // The program that took the lock over removes the file at its end, so the next one starts
    // without it.
    EXPECT_FALSE(FileExists(lock_file));
  }
}

}  // namespace
}  // namespace vardolin::testing
