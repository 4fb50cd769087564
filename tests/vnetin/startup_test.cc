// Start-up, the validity stops, the alias file and the fatal-error report.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "data/config_record.h"
#include "data/index_record.h"
#include "tests/vnetin/network.h"
#include "tests/support/throwing_file_system.h"
#include "vnetin/vnetin.h"

namespace vardolin::testing {
namespace {

// Runs the inbound program on a small test network and compares what it leaves behind: exit code,
// screen, standard error, log and data files. A test first spoils a data file, through EditConfig
// or EditIndex or by writing or removing it directly, and then starts the run. Exit code 0 is a
// normal end, 3 a refusal by a start-up check and 1 a fatal error. The clock stands at 14:35:00 on
// 03-05-1997, which is why the log header and end line can be compared as whole strings.
const std::string kLogHeader = "\xFE\xFE\xFE VNETIN v2.21 \xFE\xFE\xFE LogDate 03-05-1997 at 14:35:00.";
// A stopped run leaves this line out, so comparing the whole log with or without it shows how far
// the run came. A hex escape takes in all hex digits that follow it, so keep the space between the
// last \xFE and the text.
const std::string kLogEnd = "\xFE\xFE\xFE VNETIN ended normally - 03-05-1997 at 14:35:00.";

// The transit file expected after a run with nothing to process: a single record that holds the
// local file header and the fixed date and time.
std::string LocalHeaderBytes() {
  // The string gets its full record size before Encode writes into it, so bytes that Encode does
  // not set stay zero and still take part in the comparison.
  std::string rec(kTransitRecordSize, '\0');
  LocalFileHeader({1, 100, 1}, "01", kToday, kNowClock).Encode(&rec);
  return rec;
}

// Changes fields of realm A's configuration through a decode, edit and encode round trip. It must
// be called before the run, as the program reads the file at start-up.
void EditConfig(Network& net, const std::function<void(ConfigRecord*)>& edit) {
  std::string bytes = ReadFileBytes(net.A("vcfg.dat"));
  ConfigRecord c = ConfigRecord::Decode(bytes);
  edit(&c);
  // Encoding over the bytes just read, not over a blank string, keeps the old value of any byte
  // that Encode leaves alone.
  c.Encode(&bytes);
  WriteFileBytes(net.A("vcfg.dat"), bytes);
}

// Changes one record of the node index. The number n counts from 1, so record 2 begins at byte (2
// - 1) * kRecordSize; an n whose start lies beyond the end of the file makes substr throw.
void EditIndex(Network& net, int n, const std::function<void(IndexRecord*)>& edit) {
  std::string bytes = ReadFileBytes(net.A("data/vidx.dat"));
  std::string rec = bytes.substr((n - 1) * IndexRecord::kRecordSize, IndexRecord::kRecordSize);
  IndexRecord r = IndexRecord::Decode(rec);
  edit(&r);
  r.Encode(&rec);
  // The slot is replaced by a record of the same length, so the records behind it keep their
  // offsets and numbers.
  bytes.replace((n - 1) * IndexRecord::kRecordSize, IndexRecord::kRecordSize, rec);
  WriteFileBytes(net.A("data/vidx.dat"), bytes);
}

TEST(VnetinStartUp, EmptyRunWritesTransitHeaderAndLogsAndEndsNormally) {
  Network net;
  // Both files are saved before the run, to show afterwards that a run without inbounds leaves
  // them byte for byte as they were.
  const std::string config = ReadFileBytes(net.A("vcfg.dat"));
  const std::string aliases = ReadFileBytes(net.A("valias.dat"));
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(net.A("data/Vtransit.dat")), LocalHeaderBytes());
  EXPECT_EQ(ReadFileBytes(net.A("vcfg.dat")), config);
  EXPECT_EQ(ReadFileBytes(net.A("valias.dat")), aliases);
  // The log is compared as a whole, so an extra line fails the test as much as a missing one.
  EXPECT_EQ(net.LogLines(),
            (std::vector<std::string>{";", kLogHeader, ";", "Scanning Inbounds for net id '01'.",
                                      "   0 file(s) found in inbound directory.",
                                      "No inbounds to process this run.", ";", kLogEnd, ";"}));
  EXPECT_TRUE(HasRun(SplitLines(r.out),
                     {"Status : Opening Files", "   User File (VUsr.Dat)...",
                      "   Configuration File (VCfg.Dat) ...", "   Node Index File (VIdx.Dat) ...",
                      "   Game Static Data File (VGame.dat) ...",
                      "   Local Transit File (Vtrn.dat)...", "   Today's news file (VNewst.vdi)...",
                      "   VNet Log File (VNet.Log)...", "Status : Initialising",
                      "   Loading Route definitions.", "   Inbound Processing Underway ...",
                      "   Loading Alias addresses ...", "Status : Inbound Processing",
                      "Scanning Inbounds for net id '01'.",
                      "   0 file(s) found in inbound directory.",
                      "   No Inbounds to process. Terminating.",
                      "VNetIn : Processing ended normally."}))
      << r.out;
  // Searching backwards from position 0 can match at the very start alone, which makes this a test
  // for the prefix; the rest of the banner line is left open.
  EXPECT_EQ(SplitLines(r.out)[0].rfind(" Vardolin 2.21 Inbound Net Manager", 0), 0u);

  // A transit file that has records keeps them; the second run adds nothing.
  EXPECT_EQ(net.RunA().exit_code, 0);
  EXPECT_EQ(ReadFileBytes(net.A("data/Vtransit.dat")), LocalHeaderBytes());
}

TEST(VnetinStartUp, WrongVersionStopsAfterItsLinesWithoutLogHeader) {
  Network net;
  // The version is the one field changed, so the stop can have no other cause.
  EditConfig(net, [](ConfigRecord* c) { c->Version = "2.20"; });
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.err,
            "vnetin: refused: vcfg.dat is configured for version 2.20, this program is 2.21.\n");
  EXPECT_TRUE(HasRun(SplitLines(r.out),
                     {"ERROR : You are running Vardolin 2.21 with a version 2.20",
                      "        Configuration file. Please enter the 2.21 Manager to",
                      "        update your Configuration file before running Vardolin itself."}))
      << r.out;
  // Neither the log header nor the end line is in this list: the version check comes before the
  // header is written.
  EXPECT_EQ(net.LogLines(),
            (std::vector<std::string>{
                " ", "ERROR!!! Inbound Processing terminated due to incorrect version number. ",
                "         Run VM.EXE to update your configured version.", " "}));
  // The stop must also come before the initialising stage, whose heading would otherwise be on the
  // screen.
  EXPECT_EQ(r.out.find("Status : Initialising"), std::string::npos);
}

// One way to spoil a good network and the stop it must lead to. The screen must show these lines
// and end with the last of them, and standard error must equal the refusal exactly, newline
// included.
struct StopCase {
  const char* name;
  std::function<void(Network&)> setup;
  std::vector<std::string> lines;
  const char* refusal;  // standard error
};

TEST(VnetinStartUp, ValidityStopsInTheirOrderOnScreenOnly) {
  const std::string t = "   Terminated 03-05-1997 at 14:35:00";
  // Shared by the first two cases, which reach the same stop by different edits of index record 1:
  // its zone set to 0, or its node status set to 0.
  const std::vector<std::string> invalid = {
      t + " - Invalid VIDX.DAT File",
      "   Your Index file (vidx.dat) is invalid ... it does not list a Coordinator",
      "   node. Please obtain a current (valid) vidx.dat file from your Coordinator."};
  const std::vector<StopCase> cases = {
      {"coordinator zone 0", [](Network& n) { EditIndex(n, 1, [](IndexRecord* r) { r->IdxZone = 0; }); },
       invalid, "vnetin: refused: the node index data/vidx.dat lists no coordinator.\n"},
      {"no coordinator, zone 0",
       [](Network& n) {
         // Two faults at once settle the order of the checks. LocalZone 0 alone gives the
         // InterRealm message of the last case, so the coordinator message here shows that the
         // index is checked before the zone.
         EditIndex(n, 1, [](IndexRecord* r) { r->NodeStatus = 0; });
         EditConfig(n, [](ConfigRecord* c) { c->LocalZone = 0; });
       },
       invalid, "vnetin: refused: the node index data/vidx.dat lists no coordinator.\n"},
      {"no local realm", [](Network& n) { EditIndex(n, 2, [](IndexRecord* r) { r->RoutingCode = 1; }); },
       {t + " - Local Realm not on Index.",
        "   Your Index file (vidx.dat) does not specify YOUR Realm. Please enter",
        "   the Manager>Network options and identify your Realm on the Index."},
       "vnetin: refused: the node index data/vidx.dat does not mark this realm.\n"},
      {"no default outbound",
       [](Network& n) { EditIndex(n, 1, [](IndexRecord* r) { r->RoutingCode = 0; }); },
       {t + " - No Default Outbound  ",
        "   defined on Index. Please enter the Manager>Network options and ",
        "   specify your Default Outbound (your Primary Uplink). "},
       "vnetin: refused: the node index data/vidx.dat defines no default outbound.\n"},
      {"zone 0", [](Network& n) { EditConfig(n, [](ConfigRecord* c) { c->LocalZone = 0; }); },
       {t + " - InterRealm not Active", "   InterRealm Not Active",
        "   To participate in an InterRealm game, you must define",
        "   your network address using the Manager>Network functions."},
       "vnetin: refused: InterRealm is not active (LocalZone is 0 in vcfg.dat).\n"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new network for each case keeps the edits of one case from causing the stop in the next.
    Network net;
    c.setup(net);
    RunResult r = net.RunA();
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, c.refusal);
    std::vector<std::string> screen = SplitLines(r.out);
    EXPECT_TRUE(HasRun(screen, c.lines)) << r.out;
    // Nothing may follow the explanation on the screen, so the line for a normal end cannot be
    // there either.
    EXPECT_EQ(screen.back(), c.lines.back());
    // Unlike the version stop, these come after the log header is written. The log gets neither
    // the reason nor an end line.
    EXPECT_EQ(net.LogLines(), (std::vector<std::string>{";", kLogHeader, ";"}));
  }
}

TEST(VnetinStartUp, AliasFileOfWrongLengthIsReinitialised) {
  std::string empty(AliasRecord::kRecordSize, '\0');
  // The empty record is encoded from a default AliasRecord, not taken as plain zero bytes, so that
  // it matches whatever form Encode gives to unset fields.
  AliasRecord().Encode(&empty);
  std::string used(AliasRecord::kRecordSize, '\0');
  // The fields are filled with values other than the defaults, so a record that was overwritten
  // can be told from one that was kept.
  AliasRecord{1, 100, 9, 1, 100, 3, "note", 7}.Encode(&used);
  // The expected bytes count only when initialised is true; otherwise the file must equal what the
  // test wrote.
  struct Case {
    int records;
    std::string expected;
    bool initialised;
  };
  std::string ten_empty;
  for (int i = 0; i < 10; ++i) ten_empty += empty;
  // Ten records is the right length. With 9 the file becomes ten empty records. With 11 the first
  // ten are overwritten but the file is not cut, so the eleventh used record is still there.
  const std::vector<Case> cases = {{9, ten_empty, true},
                                   {11, ten_empty + used, true},
                                   {10, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    Network net;
    std::string file;
    for (int i = 0; i < c.records; ++i) file += used;
    WriteFileBytes(net.A("valias.dat"), file);
    RunResult r = net.RunA();
    EXPECT_EQ(ReadFileBytes(net.A("valias.dat")), c.initialised ? c.expected : file);
    const std::vector<std::string> log = net.LogLines();
    // The log text says "not found" for a file of the wrong length too. Counting the lines shows
    // that it is logged once, or not at all when the file is kept.
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "   Alias file (valias.dat) not found. Initialised OK."),
              c.initialised ? 1 : 0);
    EXPECT_EQ(HasRun(SplitLines(r.out), {"   Alias file (valias.dat) not found. Initialising.",
                                         "   Alias file initialised OK."}),
              c.initialised);
  }
}

TEST(VnetinFatalError, UnopenableFileIsReportedInVerrLogAndExitsWithFailure) {
  Network net;
  std::filesystem::remove(net.A("vgame.dat"));
  RunResult r = net.RunA();
  // A file that cannot be opened is a fatal error with exit code 1, as opposed to the 3 of a
  // refusal.
  EXPECT_EQ(r.exit_code, 1);
  // The report goes to a log of its own, and the comparison covers that whole file.
  EXPECT_EQ(SplitLines(ReadFileBytes(net.A("Verr.log"))),
            (std::vector<std::string>{
                ";", "\xFE\xFE\xFE VNETIN v2.21 ERROR \xFE\xFE\xFE LogDate 03-05-1997 : 14:35:00",
                "       Fatal error 53 has occured in module Status.",
                "       PLEASE INFORM THE AUTHOR.", "       VNetIn did NOT complete successfully.",
                ";"}));
  EXPECT_TRUE(HasRun(SplitLines(r.out), {"VNetIn Error : 03-05-1997 : 14:35:00",
                                         "       Please see VERR.LOG for informmation.",
                                         "       Closing ..."}))
      << r.out;
}

// A failure of no kind the run checks for still ends with its report and
// a failing status.
TEST(VnetinFatalError, UnexpectedErrorIsReportedAndExitsWithFailure) {
  Network net;
  // Run is called directly on the platform handed to the callback, in which vmsghead.dat is the
  // file that fails, so the exception arises inside the run itself.
  const RunResult status = RunWithThrowingFile(net.A(), "vmsghead.dat", [](Platform& p) {
    return vnetin::Run({}, p);
  });
  EXPECT_EQ(status.exit_code, 1);
  const std::vector<std::string> report = SplitLines(ReadFileBytes(net.A("Verr.log")));
  // This must be an ASSERT: with fewer than three lines, report[2] below would read past the end
  // of the vector.
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[2], "       Fatal error 51 has occured in module Status.");
}

}  // namespace
}  // namespace vardolin::testing
