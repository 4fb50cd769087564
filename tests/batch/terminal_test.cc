// The programs on a real terminal: the scroll region reaches the
// terminal's own last row, and the terminal gets back its scroll region,
// colours and cursor on every way out; grey on black is left to the
// terminal's own colours; TERM=dumb gets no escape sequence; a file or a
// pipe gets what a terminal without colours shows.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vardolin::testing {
namespace {

namespace fs = std::filesystem;

// What a terminal gets back: normal colours, the cursor shown, the whole
// screen to scroll in (the cursor kept where it was).
const std::string kRestore = "\x1b[0m\x1b[?25h\x1b" "7\x1b[r\x1b" "8";

struct TerminalRun {
  int status = -1;  // the exit status, or 128 + the signal
  std::string screen;
};

// Runs a program on a 40-row terminal. Once `kill_at` has appeared on the
// screen, the program gets `signal`.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, std::map<std::string, std::string> env,
                          const std::string& kill_at = "", int signal = SIGTERM) {
  std::vector<std::string> argv_s = {BinPath(program)};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  winsize size{};
  size.ws_row = 40;
  size.ws_col = 100;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    unsetenv("NO_COLOR");
    unsetenv("VARDOLIN_NOPAUSE");
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  TerminalRun run;
  if (pid < 0) return run;
  bool killed = false;
  for (;;) {
    pollfd p{terminal, POLLIN, 0};
    if (poll(&p, 1, 20000) <= 0) break;
    char buf[4096];
    const ssize_t n = read(terminal, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program and its terminal are gone
    run.screen.append(buf, static_cast<size_t>(n));
    if (!kill_at.empty() && !killed && run.screen.find(kill_at) != std::string::npos) {
      kill(pid, signal);
      killed = true;
    }
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The parameters of each colour sequence (ESC [ ... m) on the screen.
std::vector<std::vector<std::string>> ColourSequences(const std::string& screen) {
  std::vector<std::vector<std::string>> sequences;
  for (size_t at = screen.find("\x1b["); at != std::string::npos;
       at = screen.find("\x1b[", at + 2)) {
    const size_t end = screen.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || screen[end] != 'm') continue;
    const std::string list = screen.substr(at + 2, end - at - 2);
    std::vector<std::string> params;
    for (size_t from = 0;;) {
      const size_t semi = list.find(';', from);
      params.push_back(list.substr(from, semi - from));
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    sequences.push_back(params);
  }
  return sequences;
}

bool Has(const std::vector<std::string>& params, const char* param) {
  return std::find(params.begin(), params.end(), param) != params.end();
}

TEST(TerminalTest, ScrollRegionReachesTheLastRowAndIsResetOnEveryWayOut) {
  TempDir dir;
  // Normal colours and the cursor shown: what a program that sets no
  // scroll region leaves.
  const std::string colours_back = "\x1b[0m\x1b[?25h";
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> kit;  // vrealm new options
    std::vector<std::string> args;
    const char* kill_at;
    int status;
    const char* region;  // the scroll region set, "" for none
  };
  const Case cases[] = {
      {"vnetout normal end", "vnetout", {}, {}, "", 0, "\x1b[3;40r"},
      {"vnetout designed stop", "vnetout", {"--version", "2.20"}, {}, "", 3, "\x1b[3;40r"},
      {"vnetout fatal error", "vnetout", {}, {}, "", 1, "\x1b[3;40r"},
      {"vnetout SIGTERM", "vnetout", {}, {"/D"}, "Delaying ... ", 128 + SIGTERM, "\x1b[3;40r"},
      {"vnetout SIGINT", "vnetout", {}, {"/D"}, "Delaying ... ", 128 + SIGINT, "\x1b[3;40r"},
      {"vmnt normal end", "vmnt", {}, {}, "", 0, "\x1b[4;40r"},
      {"vmnt SIGTERM", "vmnt", {}, {"/D5"}, "Pausing ...", 128 + SIGTERM, "\x1b[4;40r"},
      {"upgrade stopped at its check", "upgrade", {}, {}, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> kit = {"new", c.what, "--address", "1:100/1"};
    kit.insert(kit.end(), c.kit.begin(), c.kit.end());
    ASSERT_EQ(RunProgram("vrealm", kit, dir.path()).exit_code, 0);
    const std::string realm = dir / c.what;
    // vmnt refuses a realm without players.
    const std::vector<std::string> add = {"user", "add", realm, "--name",
                                          "Ann Local", "--handle", "Ann"};
    ASSERT_EQ(RunProgram("vrealm", add, dir.path()).exit_code, 0);
    if (c.status == 1) {
      fs::remove(realm + "/data/Vtransit.dat");
      fs::create_directory(realm + "/data/Vtransit.dat");
    }
    std::map<std::string, std::string> env = {{"TERM", "xterm"},
                                              {"VARDOLIN_NOW", "1997-03-05 14:35:00"}};
    if (*c.kill_at == '\0') env["VARDOLIN_NOPAUSE"] = "1";
    // A run that is killed ends by the signal it got.
    const TerminalRun r =
        RunOnTerminal(c.program, c.args, realm, env, c.kill_at, c.status - 128);
    EXPECT_EQ(r.status, c.status) << r.screen;
    // Grey text and a black background are the terminal's own default
    // colours, which a light terminal keeps: never forced as 37 (without
    // bold, which makes it white) or 40.
    const auto colours = ColourSequences(r.screen);
    EXPECT_FALSE(colours.empty());
    for (const std::vector<std::string>& params : colours) {
      EXPECT_FALSE(Has(params, "40")) << ::testing::PrintToString(params);
      EXPECT_FALSE(Has(params, "37") && !Has(params, "1")) << ::testing::PrintToString(params);
    }
    size_t region = 0;
    if (*c.region != '\0') {
      region = r.screen.find(c.region);
      EXPECT_NE(region, std::string::npos) << r.screen;
    }
    // No region of a 24- or 25-row screen, and none left set.
    for (const char* fixed : {"\x1b[3;24r", "\x1b[4;22r"})
      EXPECT_EQ(r.screen.find(fixed), std::string::npos) << r.screen;
    const std::string& restore = *c.region != '\0' ? kRestore : colours_back;
    // Restored after the region was set, and nothing set after that.
    const size_t restored = r.screen.rfind(restore);
    ASSERT_NE(restored, std::string::npos) << r.screen;
    EXPECT_GE(restored, region);
    EXPECT_EQ(r.screen.find('\x1b', restored + restore.size()), std::string::npos) << r.screen;
  }
}

TEST(TerminalTest, DumbTerminalGetsNoEscapeSequence) {
  TempDir dir;
  ASSERT_EQ(RunProgram("vrealm", {"new", "realm", "--address", "1:100/1"}, dir.path()).exit_code,
            0);
  for (const char* program : {"vnetout", "vnetin", "vmnt", "upgrade"}) {
    SCOPED_TRACE(program);
    const TerminalRun r =
        RunOnTerminal(program, {}, dir / "realm",
                      {{"TERM", "dumb"}, {"VARDOLIN_NOPAUSE", "1"},
                       {"VARDOLIN_NOW", "1997-03-05 14:35:00"}});
    EXPECT_NE(r.status, -1);
    EXPECT_FALSE(r.screen.empty());
    EXPECT_EQ(r.screen.find('\x1b'), std::string::npos) << r.screen;
  }
}

// Output to a file or a pipe is gathered before it goes out: it must come
// out whole, in the order a terminal shows it, standard error between the
// lines where it was written, the blanks of a column move counted from
// lines given in pieces, code page 437 converted.
TEST(TerminalTest, AFileOrPipeGetsWhatADumbTerminalShows) {
  TempDir dir;
  // A neighbour whose name is not ASCII, and enough groups for the
  // screen of a run to pass what is gathered at a time.
  WriteFileBytes(dir / "nodes.txt",
                 "1:100/1,name=Home\n1:100/2,name=Caf\xc3\xa9 R\xc3\xa9" "alm,connect=1:100/1\n");
  struct Case {
    const char* what;
    const char* program;
    std::vector<std::string> kit;  // vrealm new options
    bool missing_netmail;          // a warning on standard error mid-run
    const char* shows;             // a text the screen must hold
    size_t at_least;               // bytes of the screen
  };
  const Case cases[] = {
      {"vnetout groups", "vnetout", {}, false, "Caf\xc3\xa9 R\xc3\xa9" "alm.\n", 40000},
      {"vnetout warning", "vnetout", {}, true, "\nvnetout: warning: ", 0},
      {"vnetout designed stop", "vnetout", {"--version", "2.20"}, false, "\nvnetout: refused: ", 0},
      // "OK." after a column move that follows a line of numbers.
      {"vmnt", "vmnt", {}, false, "  OK.\n", 0},
  };
  const std::map<std::string, std::string> env = {{"TERM", "dumb"},
                                                  {"VARDOLIN_NOPAUSE", "1"},
                                                  {"VARDOLIN_NOW", "1997-03-05 14:35:00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One realm, copied for each run: the kit dates its groups by the clock.
    const std::string made = dir / "made";
    fs::remove_all(made);
    std::vector<std::string> kit = {"new", "made", "--address", "1:100/1", "--nodes",
                                    dir / "nodes.txt"};
    kit.insert(kit.end(), c.kit.begin(), c.kit.end());
    ASSERT_EQ(RunProgram("vrealm", kit, dir.path()).exit_code, 0);
    ASSERT_EQ(RunProgram("vrealm", {"user", "add", made, "--name", "Ann Local", "--handle", "Ann"},
                         dir.path()).exit_code, 0);
    ASSERT_EQ(RunProgram("vrealm", {"act", made, "9", "--to", "1:100/2", "--player", "Ann Local",
                                    "--handle", "Ann", "--count", "300", "--line", "Hello.",
                                    "Recipient=Far", "Sender=Ann"},
                         dir.path()).exit_code, 0);
    if (c.missing_netmail) fs::remove_all(made + "/netmail");
    std::string screens[2];
    for (std::string& screen : screens) {
      const std::string realm = dir / "realm";
      fs::remove_all(realm);
      fs::copy(made, realm, fs::copy_options::recursive);
      if (&screen == &screens[0]) {
        const TerminalRun r = RunOnTerminal(c.program, {}, realm, env);
        // The terminal ends its lines with a carriage return too.
        for (char ch : r.screen)
          if (ch != '\r') screen += ch;
      } else {
        screen = RunProgram(c.program, {}, realm, "", env).out;
      }
    }
    EXPECT_NE(screens[0].find(c.shows), std::string::npos) << screens[0];
    EXPECT_GE(screens[0].size(), c.at_least);
    EXPECT_EQ(screens[1], screens[0]);
  }
}

// A realm name comes from the node lists other realms send: its control
// bytes must not reach the sysop's terminal, where they would act as
// commands (here one that sets the window title).
TEST(TerminalTest, ARealmNameSendsNoCommandToTheTerminal) {
  TempDir dir;
  WriteFileBytes(dir / "nodes.txt",
                 "1:100/1,name=Home\n1:100/2,name=Evil\x1b]0;owned\x07 Realm,connect=1:100/1\n");
  const std::string realm = dir / "realm";
  ASSERT_EQ(RunProgram("vrealm", {"new", "realm", "--address", "1:100/1", "--nodes",
                                  dir / "nodes.txt"}, dir.path()).exit_code, 0);
  ASSERT_EQ(RunProgram("vrealm", {"user", "add", realm, "--name", "Ann Local", "--handle", "Ann"},
                       dir.path()).exit_code, 0);
  ASSERT_EQ(RunProgram("vrealm", {"act", realm, "9", "--to", "1:100/2", "--player", "Ann Local",
                                  "--handle", "Ann", "--line", "Hello.", "Recipient=Far",
                                  "Sender=Ann"},
                       dir.path()).exit_code, 0);
  const TerminalRun r = RunOnTerminal("vnetout", {}, realm,
                                      {{"TERM", "dumb"}, {"VARDOLIN_NOPAUSE", "1"},
                                       {"VARDOLIN_NOW", "1997-03-05 14:35:00"}});
  EXPECT_EQ(r.status, 0);
  for (const char* shown : {"Transit Destination 1:100/2 - Evil?]0;owned? Realm.",
                            "Outbound : Evil?]0;owned? Realm - "})
    EXPECT_NE(r.screen.find(shown), std::string::npos) << shown << "\n" << r.screen;
  EXPECT_EQ(r.screen.find('\x1b'), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find('\x07'), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace vardolin::testing
