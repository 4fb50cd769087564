// The text files a run rewrites: the logs cut to their last days, the
// visitor's book, the news roll-over and the .asc/.ans copies.

#include <gtest/gtest.h>

#include "data/coding.h"
#include "tests/vmnt/realm.h"

namespace vardolin::testing {
namespace {

// Puts CR LF after each line, the last included, so an empty list gives an empty text and two
// lines give two line ends.
std::string Text(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + "\r\n";
  return t;
}

// Builds a run's header line as the log tests expect it: the three FE bytes, program and version,
// the bytes again, then the date as MM-DD-YYYY. A caller that wants the parameters on the same
// line appends them itself.
std::string Header(const std::string& program, const std::string& date) {
  return "\xFE\xFE\xFE " + program + " v2.21 \xFE\xFE\xFE LogDate " + date + " at 10:00:00.";
}

TEST(VmntLogStripping, KeepsTheRunsOfTheLastDaysAcrossAYearEnd) {
  // 5 January 2027, day 2027005; 30 days kept: 6 December 2026 (2026340)
  // is the oldest day kept.
  const std::string now = "2027-01-05 06:00:00";
  // Three runs, each opened by a ";" line and a header. The first is dated day 2026339 and goes,
  // together with the two lines before any header; the second is dated 2026340 and stays with
  // everything after it. The FE line inside it carries a date of November 2026 but no program
  // name: taken for a header, it would wrongly end the kept part.
  const std::string log = Text({
      "before any header",
      ";",
      Header("VNETOUT", "12-05-2026") + " (Parms - None)",
      "a run 31 days old",
      ";",
      Header("VNETIN", "12-06-2026"),
      "a run 30 days old",
      "\xFE\xFE\xFE LogDate 11-01-2026 at the start of a line is no header",
      ";",
      Header("VNETOUT", "12-26-2026") + " (Parms - /F)",
      "ten days old",
  });
  // The kept part starts at the header itself. The ";" in front of it stands before the cut and
  // goes with the older run, while the ";" in front of the second kept header lies inside the kept
  // text and stays.
  const std::vector<std::string> kept = {
      Header("VNETIN", "12-06-2026"),
      "a run 30 days old",
      "\xFE\xFE\xFE LogDate 11-01-2026 at the start of a line is no header",
      ";",
      Header("VNETOUT", "12-26-2026") + " (Parms - /F)",
      "ten days old",
  };
  Realm realm({"--config", "LogKeepDays=30"});
  realm.AddUser("Ann", {"LastLogon=2027004"});
  realm.Write("VNet.Log", log);
  realm.Write("Verr.log", log);
  // No line here follows a header dated within the 30 days, so nothing qualifies and the log has
  // to end up empty.
  realm.Write("data/vplay.log", Text({"no header at all", "goes"}));
  // This is the log the run itself writes to, so old text and the lines of the present run meet in
  // one file.
  realm.Write("Vmnt.log", log);
  RunResult r = realm.Run({}, now);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(realm.Lines("VNet.Log"), kept);
  EXPECT_EQ(realm.Lines("Verr.log"), kept);
  EXPECT_EQ(realm.Bytes("data/vplay.log"), "");
  // This run's own part follows, header first.
  std::vector<std::string> own = realm.Lines("Vmnt.log");
  // The kept part has 6 lines, so more than 8 are asked for: the old part, the ";" and header read
  // below as own[6] and own[7], and at least one line of the run's own text. Being fatal, the
  // check also protects those two accesses.
  ASSERT_GT(own.size(), kept.size() + 2);
  EXPECT_EQ(std::vector<std::string>(own.begin(), own.begin() + 6), kept);
  EXPECT_EQ(own[6], ";");
  EXPECT_EQ(own[7], "\xFE\xFE\xFE VMNT v2.21 \xFE\xFE\xFE LogDate 01-05-2027 at 06:00:00. (Parms - None)");
  // Each stripped log has a work file with the extension .~~~ in its own directory; none of them
  // may outlast the run.
  for (const char* work : {"vnet.~~~", "verr.~~~", "vmnt.~~~", "data/vplay.~~~"})
    EXPECT_FALSE(realm.Has(work)) << work;
  EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out), {"Stripping Log Files ...",
                                               "     Processing vnet.log.",
                                               "     Retaining 30 days log data."}))
      << r.out;
}

TEST(VmntLogStripping, BypassedOutsideOneTo999Days) {
  // 0 and 1000 are the nearest values on either side of the accepted range, and -1 covers a
  // negative setting.
  for (const char* days : {"0", "1000", "-1"}) {
    SCOPED_TRACE(days);
    // The first piece has to be a std::string, as adding two C strings would not compile.
    Realm realm({"--config", std::string("LogKeepDays=") + days});
    realm.AddUser("Ann");
    realm.Write("VNet.Log", "no header\r\n");
    RunResult r = realm.Run();
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out),
                       {"Stripping Log Files ...",
                        "Log Stripping not requested in the Manager. Bypassed.", " OK."}))
        << r.out;
    // With stripping active a text without a header would be emptied, as vplay.log is in the test
    // above. Unchanged bytes therefore prove that the step left the log alone.
    EXPECT_EQ(realm.Bytes("VNet.Log"), "no header\r\n");
    // A bypassed step must not create a log that was missing before.
    EXPECT_FALSE(realm.Has("data/vplay.log"));
  }
}

// Lays out one 84-byte book entry: a 16-bit number at offset 0, the day at offset 2 as 32 bits,
// and the comment from offset 6, padded with spaces. The comment may have at most 78 characters; a
// longer one would make the record grow past 84 and shift the entries after it.
std::string Entry(int32_t day, const std::string& comment) {
  std::string rec(84, ' ');
  EncodeInt16(&rec, 0, 7);
  EncodeInt32(&rec, 2, day);
  rec.replace(6, comment.size(), comment);
  return rec;
}

TEST(VmntVisitorsBook, KeepsThreeDaysOnceItHoldsTen) {
  // 2 January 2027: the entries of 2027002, 2027001 and 2026365 stay.
  const std::string now = "2027-01-02 06:00:00";
  // Ten entries, deliberately out of date order and with repeated days. Four are older than
  // 2026365 and go; six stay, among them 2027010, which lies after the day of the run.
  const std::vector<int32_t> days = {2026300, 2026364, 2026365, 2027001, 2027002,
                                     2026364, 2027002, 2026001, 2027010, 2026365};
  std::string book, kept;
  for (size_t i = 0; i < days.size(); ++i) {
    const std::string e = Entry(days[i], "comment " + std::to_string(i));
    book += e;
    // Year times 1000 plus day of the year sorts by date, so a plain comparison works across the
    // year end: 2026365 is below 2027001. Appending in loop order also states that the survivors
    // keep their order in the file.
    if (days[i] >= 2026365) kept += e;
  }
  {
    Realm realm;
    realm.AddUser("Ann", {"LastLogon=2027001"});
    realm.Write("Vvisit.dat", book);
    ASSERT_EQ(realm.Run({}, now).exit_code, 0);
    EXPECT_EQ(realm.Bytes("Vvisit.dat"), kept);
    EXPECT_FALSE(realm.Has("Vvisit.tmp"));
  }
  {
    Realm realm;
    realm.AddUser("Ann", {"LastLogon=2027001"});
    // One entry short of the limit. These nine still include days such as 2026300 that the
    // trimming would remove, so an unchanged file shows that the count is what holds it back.
    const std::string nine = book.substr(0, 84 * 9);
    realm.Write("Vvisit.dat", nine);
    RunResult r = realm.Run({}, now);
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(realm.Bytes("Vvisit.dat"), nine);
    EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out),
                       {"Trimming the Visitor's Book ...", "   No comments to trim .."}));
  }
}

// What today's news file contains right after a roll-over, colour codes included. The date is that
// of the default test clock, day 1997064, as 31 + 28 + 5 = 64.
const std::vector<std::string> kMasthead = {
    "^H^WThe Vardolin Daily", " ",
    "^L^CAll the news that's fit to read for ^WMar 5 1997!",
    "^H^Y*----------------------------------------------------------*", " "};

TEST(VmntNews, TodaysNewsBecomesYesterdays) {
  {
    Realm realm;
    realm.AddUser("Ann");
    // The text ends without CR LF, so the comparison below catches a roll-over that copies by
    // lines and completes the last one.
    realm.Write("data/Vnewst.vdi", "^L^WSomething happened\r\n partial");
    realm.Write("data/Vnewsy.vdi", "old news\r\n");
    RunResult r = realm.Run();
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(realm.Bytes("data/vnewsy.vdi"), "^L^WSomething happened\r\n partial");
    EXPECT_EQ(realm.Lines("data/vnewst.vdi"), kMasthead);
    EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out), {"Rolling over the news files ...  OK."}))
        << r.out;
    for (const std::string& name : ListDir(realm.Path("data")))
      EXPECT_EQ(name.find(".new"), std::string::npos) << name;  // no work file left
  }
  {
    Realm realm;
    realm.AddUser("Ann");
    // With neither file present the roll-over must still succeed: yesterday's news reads as empty
    // and today's begins with the masthead.
    std::filesystem::remove(realm.Found("data/vnewst.vdi"));
    std::filesystem::remove(realm.Found("data/vnewsy.vdi"));
    ASSERT_EQ(realm.Run().exit_code, 0);
    EXPECT_EQ(realm.Bytes("data/vnewsy.vdi"), "");
    EXPECT_EQ(realm.Lines("data/vnewst.vdi"), kMasthead);
  }
}

TEST(VmntDisplayCopies, PlainAndAnsiFormsOfEachLine) {
  // One source line with the text expected for it in the .asc copy and in the .ans copy.
  struct Case {
    std::string line, plain, ansi;
  };
  const std::string esc = "\x1b[";
  // A caret and the character after it are removed as a pair, known code or not: "^^X" loses both
  // carets and keeps the X, and a caret at the end of a line goes by itself. In the ANSI form a
  // capital letter sets the foreground (^R gives 31) and a small one the background (^r gives 41).
  // ^H is bold, ^L a reset and ^\x0f a clear screen. Byte B3 passes through unchanged in both
  // forms.
  const std::vector<Case> cases = {
      {"^H^WThe Vardolin Daily", "The Vardolin Daily", esc + "1m" + esc + "37mThe Vardolin Daily"},
      {"^^X two carets", "X two carets", "X two carets"},
      {"ends with a caret^", "ends with a caret", "ends with a caret"},
      {"^Zunknown code", "unknown code", "unknown code"},
      {"^H^W", "", esc + "1m" + esc + "37m"},
      {"^k^K^r^R^g^G^y^Y", "",
       esc + "40m" + esc + "30m" + esc + "41m" + esc + "31m" + esc + "42m" + esc + "32m" + esc +
           "43m" + esc + "33m"},
      {"^b^B^m^M^c^C^w^W^L^\x0f", "",
       esc + "44m" + esc + "34m" + esc + "45m" + esc + "35m" + esc + "46m" + esc + "36m" + esc +
           "47m" + esc + "37m" + esc + "0m" + esc + "2J"},
      {"plain \xB3 text", "plain \xB3 text", "plain \xB3 text"},
  };
  Realm realm;
  realm.AddUser("Ann");
  // The three texts grow side by side, so one run checks all the cases and a line wrongly dropped
  // or added shifts everything after it.
  std::string source, plain, ansi;
  for (const Case& c : cases) {
    source += c.line + "\r\n";
    plain += c.plain + "\r\n";
    ansi += c.ansi + "\r\n";
  }
  realm.Write("data/Vscorel.vdi", source);
  // This realm inactive: no scoreboard is built over the file above.
  realm.SetIndex(2, [](IndexRecord& x) { x.NodeStatus = 50; });
  // No realm scoreboard yet: its old copies go, the rest is made.
  realm.Write("text/vscorer.asc", "stale");
  realm.Write("text/vscorer.ans", "stale");
  // The copies have to be asked for with /A; without it the step is bypassed by default.
  RunResult r = realm.Run({"/A"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(realm.Bytes("text/vscorel.asc"), plain);
  EXPECT_EQ(realm.Bytes("text/vscorel.ans"), ansi);
  EXPECT_FALSE(realm.Has("text/vscorer.asc"));
  EXPECT_FALSE(realm.Has("text/vscorer.ans"));
  // The copy shows the new masthead without its codes, so the copies must be made after the news
  // roll-over of the same run.
  EXPECT_EQ(realm.Lines("text/vnewst.asc"),
            (std::vector<std::string>{"The Vardolin Daily", " ",
                                      "All the news that's fit to read for Mar 5 1997!",
                                      "*----------------------------------------------------------*",
                                      " "}));
  EXPECT_TRUE(realm.Has("text/vnewsy.ans"));
  std::vector<std::string> screen = Realm::SplitCrLf(r.out);
  // A missing source file is reported on the screen and the step still ends in OK; it does not
  // fail the run.
  EXPECT_TRUE(HasRun(screen, {"Creating ASC/ANS files by user (/A) request. ",
                              "   data/vscorer.vdi not found - no ASC/ANS copy made.", " OK."}))
      << r.out;
  EXPECT_NE(std::find(screen.begin(), screen.end(), "Maintenance [F1] completed OK"),
            screen.end());
}

}  // namespace
}  // namespace vardolin::testing
