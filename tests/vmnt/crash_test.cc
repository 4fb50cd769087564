// A maintenance run under a kill or a failing disk at every file operation:
// the text files it rewrites whole (the news files, the logs it strips,
// the visitor's book) hold their old bytes or their new bytes, never
// neither and never a mix, and a rerun ends with every file as one run
// without faults leaves it: the day's work done once.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "data/coding.h"
#include "data/message_base.h"
#include "platform/journal.h"
#include "tests/support/faulty_run.h"
#include "tests/vmnt/realm.h"
#include "vmnt/vmnt.h"

namespace vardolin::testing {
namespace {

namespace stdfs = std::filesystem;

// The rewritten files, by the names the realm kit and the programs give
// them. Vmnt.log is left out: a stopped run's own lines stay in it.
const std::vector<std::string> kRewritten = {
    "data/vnewst.vdi", "data/vnewsy.vdi", "VNet.Log", "Verr.log", "data/vplay.log",
    "Vvisit.dat"};

int Vmnt(Platform& p) { return vmnt::Run({}, p); }

std::string Header(const std::string& date) {
  return "\xFE\xFE\xFE VNETIN v2.21 \xFE\xFE\xFE LogDate " + date + " at 10:00:00.\r\n";
}

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  for (const std::string& name : kRewritten) {
    const std::string path = dir + name;
    out.push_back(FileExists(path) ? ReadFileBytes(path) : "<missing>");
  }
  return out;
}

// What the next program finds: a stopped run's journal played back.
int PlayBackJournal(Platform& p) {
  RecoverJournal(*p.fs, kJournalFileName);
  return 0;
}

// Logs to strip, news to roll over, a visitors' book to trim, and with
// `players`, users and letters for the daily update, the purge and the
// packing.
void Fill(Realm& realm, bool players) {
  realm.AddUser("Ann");
  const std::string log = Header("02-01-1997") + "a month old\r\n" + Header("03-04-1997") +
                          "yesterday\r\n";
  realm.Write("VNet.Log", log);
  realm.Write("Verr.log", log);
  realm.Write("data/vplay.log", log);
  realm.Write("data/vnewst.vdi", "today's news\r\n");
  realm.Write("data/vnewsy.vdi", "yesterday's news\r\n");
  std::string book;
  for (int i = 0; i < 12; ++i) {
    std::string rec(84, ' ');
    EncodeInt32(&rec, 2, i % 2 ? kToday : 1997001);
    rec.replace(6, 9, "comment " + std::to_string(i % 10));
    book += rec;
  }
  realm.Write("Vvisit.dat", book);
  if (!players) return;
  for (const char* name : {"Bob", "Cid", "Dee"}) realm.AddUser(name);
  realm.SetUser(3, [](UserRecord& u) { u.UserStatus = '0'; });  // deleted: packed away
  for (int i = 1; i <= 8; ++i) {
    NewMessage m;
    m.ToUser = static_cast<int16_t>(i % 4 + 1);
    m.FromName = "Herald";
    m.Lines = {"letter " + std::to_string(i), "second line"};
    m.Date = i % 3 ? kToday : 1997001;  // a third are old: purged
    realm.Post(m);
  }
}

TEST(VmntCrash, RewrittenFilesHoldTheirOldOrNewBytesAfterAStopAnywhere) {
  Realm realm({"--config", "LogKeepDays=7"});
  Fill(realm, false);
  const std::string fresh = realm.Path();
  const std::vector<std::string> old_files = Files(fresh);

  TempDir work;
  const std::string clean = work / "clean/";
  stdfs::copy(fresh, clean, stdfs::copy_options::recursive);
  const auto [status, operations] = RunWithFaults(clean, Vmnt);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> new_files = Files(clean);
  for (size_t f = 0; f < kRewritten.size(); ++f)
    ASSERT_NE(new_files[f], old_files[f]) << kRewritten[f] << " is not rewritten";

  const std::string run = work / "run/";
  for (int64_t n = 1; n <= operations; ++n) {
    for (int err : {0, ENOSPC}) {
      stdfs::remove_all(run);
      stdfs::copy(fresh, run, stdfs::copy_options::recursive);
      if (err == 0) {
        EXPECT_EQ(KilledAtOperation(run, n, Vmnt), 137) << "kill at " << n;
      } else {
        EXPECT_EQ(RunWithFaults(run, Vmnt, n, err).status, 1) << "full disk at " << n;
      }
      RunWithFaults(run, PlayBackJournal);
      const std::vector<std::string> now = Files(run);
      for (size_t f = 0; f < kRewritten.size(); ++f) {
        // A full disk's report is appended to the error log after its
        // text, old or new.
        const bool report = err != 0 && kRewritten[f] == "Verr.log";
        auto is = [&](const std::string& want) {
          return report ? now[f].rfind(want, 0) == 0 : now[f] == want;
        };
        EXPECT_TRUE(is(old_files[f]) || is(new_files[f]))
            << kRewritten[f] << " after a stop " << err << " at " << n << ":\n"
            << now[f];
      }
    }
  }
}

using Snapshot = std::map<std::string, std::string>;

// Every file of the realm but the logs of the runs themselves.
Snapshot Everything(const std::string& dir) {
  Snapshot files;
  for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    const std::string name = stdfs::relative(e.path(), dir).string();
    const std::string upper = ToUpper(name);
    if (upper == "VMNT.LOG" || upper == "VERR.LOG" || upper == "VARDOLIN.LCK") continue;
    files[name] = ReadFileBytes(e.path().string());
  }
  return files;
}

std::string Differences(const Snapshot& got, const Snapshot& want) {
  std::string out;
  for (const auto& [name, bytes] : got)
    if (!want.count(name) || want.at(name) != bytes) out += " " + name;
  for (const auto& [name, bytes] : want)
    if (!got.count(name)) out += " -" + name;
  return out;
}

TEST(VmntCrash, AStopAnywhereThenARerunDoesTheDaysWorkOnce) {
  Realm realm({"--config", "LogKeepDays=7"});
  Fill(realm, true);
  const std::string fresh = realm.Path();

  TempDir work;
  const std::string clean = work / "clean/";
  stdfs::copy(fresh, clean, stdfs::copy_options::recursive);
  const auto [status, operations] = RunWithFaults(clean, Vmnt);
  ASSERT_EQ(status, 0);
  const Snapshot expected = Everything(clean);
  ASSERT_NE(expected.at("vusr.dat"), ReadFileBytes(fresh + "vusr.dat")) << "no day's work";
  ASSERT_NE(expected.at("data/vmsghead.dat"), ReadFileBytes(fresh + "data/vmsghead.dat"));

  const std::string run = work / "run/";
  for (int64_t n = 1; n <= operations; ++n) {
    for (int err : {0, ENOSPC, EIO}) {
      stdfs::remove_all(run);
      stdfs::copy(fresh, run, stdfs::copy_options::recursive);
      if (err == 0) {
        EXPECT_EQ(KilledAtOperation(run, n, Vmnt), 137) << "kill at " << n;
      } else {
        EXPECT_EQ(RunWithFaults(run, Vmnt, n, err).status, 1) << "error " << err << " at " << n;
        const std::string report = ReadFileBytes(run + "Verr.log");
        EXPECT_NE(report.find(err == ENOSPC ? "Fatal error 61" : "Fatal error 57"),
                  std::string::npos)
            << "error " << err << " at " << n;
      }
      RunWithFaults(run, PlayBackJournal);
      // Stopped after its commit (while it removed what the commit left
      // behind), the run's work is done: a rerun the same day is refused.
      if (Everything(run) == expected) {
        EXPECT_EQ(RunWithFaults(run, Vmnt).status, 3) << "rerun after " << err << " at " << n;
        continue;
      }
      EXPECT_EQ(RunWithFaults(run, Vmnt).status, 0) << "rerun after " << err << " at " << n;
      EXPECT_EQ(Differences(Everything(run), expected), "") << "stop " << err << " at " << n;
    }
  }
}

}  // namespace
}  // namespace vardolin::testing
