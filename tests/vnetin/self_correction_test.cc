// Self-correction at realm a: its index sent to a downlink that asks
// (type 40), and its uplink's index lines (type 41) applied, from the
// uplink only.

#include <gtest/gtest.h>

#include <algorithm>

#include "data/coding.h"
#include "data/index_record.h"
#include "tests/vnetin/network_records.h"
#include "transit/admin_payloads.h"

namespace vardolin::testing {
namespace {

// Builds one line of an uplink's index as a type 41 record. Status 10 marks the coordinator; 0,
// 100 and 200 mean active, inactive and to be deleted, as in the index itself.
std::string IndexLine(const NodeAddress& node, int16_t status, const std::string& bbs,
                      const NodeAddress& connect, const std::string& sysop = "Sysop") {
  SelfCorrectionResponsePayload p;
  p.Node = node;
  p.NodeStatus = status;
  p.BbsName = bbs;
  p.SysopName = sysop;
  p.RoutingCode = 7;  // the uplink's own routing: never taken over
  p.Connect = connect;
  std::string rec = Record(kSelfCorrectionResponse);
  p.Encode(&rec);
  return rec;
}

// Whether a's directory `dir` holds `name` in any letter case.
bool HasFile(Network& net, const std::string& dir, const std::string& name) {
  for (const std::string& f : ListDir(net.A(dir)))
    if (EqualsIgnoreCase(f, name)) return true;
  return false;
}

// Looks the file up in the directory listing and opens it under the name found there, so the
// letter case chosen by the program does not matter.
std::string UrgentFile(Network& net) {
  for (const std::string& f : ListDir(net.A("data")))
    if (EqualsIgnoreCase(f, "VURGENT.!!!")) return ReadFileBytes(net.A("data/" + f));
  return "";
}

// Checks the answer as raw bytes: one group header to b, then one line for each index record, in
// index order.
TEST(VnetinSelfCorrection, RequestIsAnsweredWithTheWholeIndex) {
  Network net;
  RunResult r = Deliver(net, GroupFrom(kB), {Record(kSelfCorrectionRequest)});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("              Generating IDX update data for Originator."),
            std::string::npos);
  const std::vector<std::string> replies = Replies(net);
  const std::vector<std::string> idx = IndexRecords(net);
  // Stops the test on a wrong count, because the header and each line are read by position below.
  ASSERT_EQ(replies.size(), 1 + idx.size());
  const TransitHeader h = TransitHeader::Decode(replies[0]);
  EXPECT_EQ(h.Origin, kA);
  EXPECT_EQ(h.Destination, kB);
  EXPECT_TRUE(h.Redirect.IsNone());
  EXPECT_EQ(h.Text1, "VNetIn");
  EXPECT_EQ(h.Text2, "VNetIn");
  EXPECT_EQ(h.SenderGender, '-');
  EXPECT_EQ(h.HeaderKind, 0);
  EXPECT_EQ(h.Processed, 0);
  EXPECT_EQ(h.Date, kToday);
  EXPECT_EQ(h.Time, kNowClock);
  EXPECT_EQ(h.NetId, "01");
  // Computed again from the header as it was written. Every line must repeat the same value at
  // offset 2, which ties it to its group.
  EXPECT_EQ(h.Checksum, CSumHeader(replies[0]));
  for (size_t n = 0; n < idx.size(); ++n) {
    SCOPED_TRACE(n + 1);
    const IndexRecord rec = IndexRecord::Decode(idx[n]);
    // The layout is spelled out by offset instead of using the payload's own encoder, so an error
    // in that encoder cannot hide. The last field starts at 76 and takes 6 bytes, which makes 82;
    // the two bytes after it are not compared.
    std::string want(84, ' ');
    EncodeInt16(&want, 0, kSelfCorrectionResponse);
    EncodeInt32(&want, 2, h.Checksum);
    EncodeAddress(&want, 6, rec.Address());
    EncodeInt16(&want, 12, rec.NodeStatus);
    EncodeText(&want, 14, 30, rec.BbsName);
    EncodeText(&want, 44, 30, rec.SysopName);
    EncodeInt16(&want, 74, rec.RoutingCode);
    EncodeAddress(&want, 76, rec.Connect());
    EXPECT_EQ(replies[1 + n].substr(0, 82), want.substr(0, 82));
  }
}

// One response of the uplink: names, status and connect addresses taken
// over, a node added, unknown nodes of status 50 and 200 left out, a node
// listed twice, a node missing made inactive, a routing loop reported,
// and the links evaluated again. A stale temporary file is not read.
TEST(VnetinSelfCorrection, ResponseFromTheUplinkAlignsTheIndex) {
  Network net;
  const NodeAddress epsilon{1, 100, 5};
  // This line would add 1:100/66 if the old file were read or appended to, and the index
  // comparison below would then fail.
  WriteFileBytes(net.A("work/VIDXUPD.TMP"), IndexLine({1, 100, 66}, 0, "Stale", kA));
  std::vector<std::string> idx = IndexRecords(net);
  // Gamma starts out marked for deletion. None of the lines names it, so it must end at 100 like
  // any other node the uplink lacks, even though that lowers its status.
  ChangeRecord(&idx, 4, [](IndexRecord& r) { r.NodeStatus = 200; });
  WriteIndexRecords(net, idx);
  // The order of the lines matters for epsilon: the first adds it as active, and the second then
  // finds it on the index and updates it. An unknown node at 50 or 200 is not added at all.
  RunResult r = Deliver(
      net, GroupFrom(kCoordinator),
      {IndexLine(kCoordinator, 10, "Coord Keep", {}),
       IndexLine(kA, 0, "Alpha Realm", kCoordinator),
       // b says it connects to a, while a routes b through the uplink.
       IndexLine(kB, 0, "Beta Renamed", kA, "Bea Sysop"),
       IndexLine(epsilon, 0, "Epsilon Realm", kCoordinator, "Eve"),
       IndexLine({1, 100, 6}, 50, "Pending Realm", kCoordinator),
       IndexLine({1, 100, 7}, 200, "Gone Realm", kCoordinator),
       IndexLine(epsilon, 100, "Epsilon Again", kB, "Eve")});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The count covers all lines received, including the two that are then left out and the second
  // one for epsilon.
  EXPECT_TRUE(HasRun(SplitLines(r.out),
                     {"              7 index line(s) recieved from uplink. Processing."}))
      << r.out;

  // b connects to a: after the evaluation a mails it directly.
  ChangeRecord(&idx, 3, [](IndexRecord& rec) {
    rec.BbsName = "Beta Renamed";
    rec.SysopName = "Bea Sysop";
    rec.SetConnect(kA);
    rec.RoutingCode = 0;
  });
  ChangeRecord(&idx, 4, [](IndexRecord& rec) { rec.NodeStatus = 100; });
  // Name, status and connect address come from epsilon's second line, so the later line wins. The
  // code 3 is b's record number: data for epsilon goes through b.
  idx.push_back(NewIndexRecord([&](IndexRecord& rec) {
    rec.SetAddress(epsilon);
    rec.BbsName = "Epsilon Again";
    rec.SysopName = "Eve";
    rec.NodeStatus = 100;
    rec.RoutingCode = 3;  // below b, now a's downlink
    rec.NodeNetId = "01";
    rec.SetConnect(kB);
  }));
  EXPECT_EQ(IndexRecords(net), idx);
  // The lines pass through this temporary file, and it must be gone after the run whether it was
  // left by an earlier run or made by this one.
  EXPECT_FALSE(HasFile(net, "work", "VIDXUPD.TMP"));

  // The same block goes to the screen and to the log, so both are checked against one list.
  const std::string rule(77, '-');
  const std::vector<std::string> deactivated = {
      rule, "03-05-1997:14:35:00 - Node Gamma Realm set inactive by Self Correction.",
      "The node doesn't exist on your uplink (Default Outbound).", rule};
  EXPECT_TRUE(HasRun(SplitLines(r.out), deactivated)) << r.out;
  EXPECT_TRUE(HasRun(net.LogLines(), deactivated));
  EXPECT_NE(r.out.find("    Evaluating Network Links ..."), std::string::npos);

  const std::string urgent = " URGENT   URGENT   URGENT   URGENT   URGENT   URGENT   URGENT\r\n";
  std::string five;
  for (int i = 0; i < 5; ++i) five += urgent;
  // With a sending b's data to the uplink and the uplink sending it back to a, it would circle.
  // The loop is reported although the evaluation in the same run sets b to direct mail, and the
  // text already uses the new name from b's line.
  EXPECT_EQ(UrgentFile(net),
            five +
                "03-05-1997:14:35:00 - Vardolin network self correction has detected a\r\n"
                "routing loop between your Realm and your Default Outbound (your uplink)\r\n"
                "for the realm 'Beta Renamed -  1 : 100 / 2 .\r\n"
                "Please check your routing definitions and those of your uplink to verify\r\n"
                "which routing definition is correct and fix the one that is not.\r\n"
                "Self correction will continue to report this error until it is corrected\r\n"
                "as it is SEVERE. The nodes data is in a loop between your Realm and your\r\n"
                "uplink's Realm. Until corrected, the node can never participate in your game.\r\n" +
                five);
}

// The list holds two nodes with status 10, the known coordinator and a new one. The new one takes
// the role and the old one drops to 0, although its own line still says 10.
TEST(VnetinSelfCorrection, CoordinatorMovesWithTheUplinksList) {
  struct Case {
    const char* what;
    NodeAddress coordinator;
    std::string first_line;
    int record;
  };
  const NodeAddress nova{1, 100, 9};
  for (const Case& c :
       {Case{"to a node on the index", kB,
             "Coordinator changed by self correction. Was Coord Keep                    ", 3},
        Case{"to a node added", nova,
             "Message : Coordinator node changed by self correction. Was Coord Keep           "
             "         ",
             5}}) {
    SCOPED_TRACE(c.what);
    Network net;
    std::vector<std::string> idx = IndexRecords(net);
    // These four lines repeat the index as it stands and so change nothing themselves. They are
    // needed because a node missing from the list would be made inactive.
    std::vector<std::string> lines = {IndexLine(kCoordinator, 10, "Coord Keep", {}),
                                      IndexLine(kA, 0, "Alpha Realm", kCoordinator),
                                      IndexLine(kB, 0, "Beta Realm", kCoordinator),
                                      IndexLine(kC, 0, "Gamma Realm", kCoordinator)};
    // In the first case b is now listed twice, with status 0 and then with 10, and the later line
    // decides.
    lines.push_back(IndexLine(c.coordinator, 10, "Nova Keep", kCoordinator, "Nova Sysop"));
    RunResult r = Deliver(net, GroupFrom(kCoordinator), lines);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Names are padded to 30 characters in this message: "Nova Keep" has 9, so 21 spaces follow.
    EXPECT_TRUE(HasRun(net.LogLines(),
                       {c.first_line,
                        "is now Nova Keep" + std::string(21, ' ') + "      03-05-1997 - 14:35:00"}))
        << ReadFileBytes(net.A("VNet.Log"));
    ChangeRecord(&idx, 1, [](IndexRecord& rec) { rec.NodeStatus = 0; });
    if (c.record == 3) {
      ChangeRecord(&idx, 3, [](IndexRecord& rec) {
        rec.NodeStatus = 10;
        rec.BbsName = "Nova Keep";
        rec.SysopName = "Nova Sysop";
      });
    } else {
      // The new coordinator is still reached through record 1. The role moves, but the uplink
      // stays the same.
      idx.push_back(NewIndexRecord([&](IndexRecord& rec) {
        rec.SetAddress(nova);
        rec.BbsName = "Nova Keep";
        rec.SysopName = "Nova Sysop";
        rec.NodeStatus = 10;
        rec.RoutingCode = 1;
        rec.NodeNetId = "01";
        rec.SetConnect(kCoordinator);
      }));
    }
    EXPECT_EQ(IndexRecords(net), idx);
  }
}

// Lines from any realm but the uplink are ignored whole: nothing changes,
// no temporary file is made, and the next group is applied as usual.
TEST(VnetinSelfCorrection, ResponseFromAnotherRealmChangesNothing) {
  // Two known realms that are not the uplink, and one that is on no index record. All three must
  // be refused in the same way.
  for (const NodeAddress& from : {kB, kC, NodeAddress{7, 7, 7}}) {
    SCOPED_TRACE(AddressText(from));
    Network net;
    const std::string before = ReadFileBytes(net.A("data/vidx.dat"));
    // The text is encoded by hand after the type and checksum: 78 bytes from offset 6 fill the
    // record up to 84.
    std::string message = Record(kCoordinatorMessage);
    EncodeText(&message, 6, 78, "after the lines");
    // Either line would show if it were applied: one claims the coordinator's status, the other
    // adds a node. The message group follows in the same packet to prove that skipping the lines
    // ends where their group ends.
    RunResult r = DeliverGroups(
        net, {{GroupFrom(from),
               {IndexLine(from, 10, "Usurper", kA), IndexLine({1, 100, 8}, 0, "Fake", from)}},
              {GroupFrom(kB), {message}}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ReadFileBytes(net.A("data/vidx.dat")), before);
    EXPECT_FALSE(HasFile(net, "work", "VIDXUPD.TMP"));
    EXPECT_EQ(UrgentFile(net), "");
    // The refusal goes to the screen and to the log in the same words and names both the sender
    // and the configured uplink.
    const std::string line = "Self correction response from " + AddressText(from) +
                             " ignored: it is not your uplink (Default Outbound) 1:100/100. "
                             "Index unchanged.";
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
    const std::vector<std::string> log = net.LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end());
    EXPECT_NE(ReadFileBytes(net.A("data/vcoord.log")).find("after the lines"), std::string::npos);
  }
}

}  // namespace
}  // namespace vardolin::testing
