// The scheduling examples shipped for sysops: the systemd units pass
// systemd's own check and name programs that exist, the cron line runs the
// very sequence of the service, and logrotate takes its snippet. (The binkd
// and crashmail files are run for real by the mailer test.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::ReadFileBytes;
using testing::RunPath;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFileBytes;

// Reads the shipped files from the source tree and checks them with the host's own tools or by
// comparing text. ExecStarts, built on Lines, supplies the service's commands to both the systemd
// and the cron test. The systemd test works on a copy with its paths rewritten by Replaced, while
// the cron test reduces each path to a bare name through ProgramName. The tests share only this
// path, so their order does not matter.
const std::string kContrib = std::string(VARDOLIN_SOURCE_DIR) + "/contrib/";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(at, nl - at));
    // A final newline adds no empty line: "a\n" gives one line, "a\n\n" gives "a" and "".
    at = nl + 1;
  }
  return out;
}

// The service's commands in order, as written.
std::vector<std::string> ExecStarts(const std::string& unit) {
  std::vector<std::string> out;
  // The equals sign is part of the prefix, so ExecStartPre= lines are not taken.
  for (const std::string& line : Lines(unit))
    if (line.rfind("ExecStart=", 0) == 0) out.push_back(line.substr(10));
  return out;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the sample cannot
  // loop forever.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string ProgramName(const std::string& command) {
  std::string program = command.substr(0, command.find(' '));
  // Without a slash, npos + 1 wraps to 0 and the whole name is kept.
  return program.substr(program.find_last_of('/') + 1);
}

TEST(ContribTest, SystemdUnitsPassVerifyAndNameProgramsThatExist) {
  TempDir dir;
  // The kit's programs from this build where the sysop installs them.
  const std::string service = Replaced(ReadFileBytes(kContrib + "systemd/vardolin-daily.service"),
                                       "/usr/local/bin/", std::string(VARDOLIN_BIN_DIR) + "/");
  WriteFileBytes(dir / "vardolin-daily.service", service);
  WriteFileBytes(dir / "vardolin-daily.timer",
                 ReadFileBytes(kContrib + "systemd/vardolin-daily.timer"));
  RunResult r = RunPath("/usr/bin/systemd-analyze",
                        {"verify", "--man=no", dir / "vardolin-daily.service",
                         dir / "vardolin-daily.timer"},
                        dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // Silence is required as well, so a warning fails the test even when the exit status is 0.
  EXPECT_EQ(r.out, "");
  std::vector<std::string> commands = ExecStarts(service);
  // Without a fixed count, an empty list would pass the loop below unnoticed.
  ASSERT_EQ(commands.size(), 6u);
  for (const std::string& command : commands) {
    const std::string program = command.substr(0, command.find(' '));
    EXPECT_EQ(access(program.c_str(), X_OK), 0) << program;
  }
}

TEST(ContribTest, CronRunsTheSequenceOfTheService) {
  std::vector<std::string> service;
  for (const std::string& command :
       ExecStarts(ReadFileBytes(kContrib + "systemd/vardolin-daily.service")))
    service.push_back(ProgramName(command) + command.substr(command.find(' ') == std::string::npos
                                                                ? command.size()
                                                                : command.find(' ')));
  std::string job;
  // Comments and variable settings are skipped; the last line left wins, and a job containing "="
  // would be skipped too.
  for (const std::string& line : Lines(ReadFileBytes(kContrib + "cron/vardolin")))
    if (!line.empty() && line[0] != '#' && line.find('=') == std::string::npos) job = line;
  const std::string start = "0 4 * * * bbs cd /bbs/game && ";
  ASSERT_EQ(job.rfind(start, 0), 0u) << job;
  job = job.substr(start.size(), job.find(" </dev/null") - start.size());
  std::vector<std::string> cron;
  // Splits at each " && ", four characters long: "a && b" gives "a" and "b".
  for (size_t at = 0;;) {
    size_t next = job.find(" && ", at);
    cron.push_back(job.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 4;
  }
  // Cron commands are compared as written, so they must be bare program names with the service's
  // exact arguments.
  EXPECT_EQ(cron, service);
}

TEST(ContribTest, LogrotateTakesTheSnippet) {
  TempDir dir;
  // Debug mode is a dry run: no log is rotated.
  RunResult r = RunPath("/usr/sbin/logrotate",
                        {"--debug", "--state", dir / "state", kContrib + "logrotate/vardolin"},
                        dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("considering log /var/log/binkd/binkd.log"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vardolin
