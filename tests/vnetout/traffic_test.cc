// End-to-end runs of the outbound manager: the groups it writes itself
// (redirected messages, broadcast copies, launched invasions) and the stops
// that keep every group when the index cannot route it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/agent_mit.h"
#include "data/coding.h"
#include "data/message_base.h"
#include "data/user_record.h"
#include "tests/vnetout/network_fixture.h"

namespace vardolin::vnetout_test {
namespace {

// Record 0 of a packet or transit file is its file header, so the first group starts at byte kRec.
constexpr size_t kRec = kTransitRecordSize;

// The groups of a packet or transit file: each a list of whole records.
std::vector<std::vector<std::string>> Groups(const std::string& path) {
  // Starts at index 1 to skip the file header. Each group header record opens a new list and the
  // records after it join that list, so the record at index 1 must be a group header: back() needs
  // a group to exist.
  std::vector<std::vector<std::string>> groups;
  const std::vector<std::string> recs = Records(path, kRec);
  for (size_t i = 1; i < recs.size(); ++i) {
    if (DecodeInt16(recs[i], 0) == kGroupHeaderRecord) groups.emplace_back();
    groups.back().push_back(recs[i]);
  }
  return groups;
}

// Adds access to a realm's files beneath the programs, so that a test can plant messages or
// routing that vrealm was not asked for, and check what vnetout stored.
class TrafficTest : public NetworkTest {
 protected:
  auto Fs() { return NewPosixFileSystem(); }

  void Post(const std::string& realm, const NewMessage& m) {
    // The file system object is held in a local declared before the record files, because they
    // refer to it and must be destroyed first.
    auto fs = Fs();
    RecordFile h(*fs, Path(realm + "/data/vmsghead.dat"), MessageHeader::kRecordSize);
    RecordFile t(*fs, Path(realm + "/data/vmsgtext.dat"), MessageText::kRecordSize);
    MessageBase(h, t).Post(m);
  }
  // Element 0 is message header record 1.
  std::vector<MessageHeader> Headers(const std::string& realm) {
    std::vector<MessageHeader> out;
    for (const std::string& r :
         Records(Path(realm + "/data/vmsghead.dat"), MessageHeader::kRecordSize))
      out.push_back(MessageHeader::Decode(r));
    return out;
  }
  // Collects the text of one message by scanning the whole text file for lines that name its
  // header record, which is counted from 1. Lines come back in file order.
  std::vector<std::string> Lines(const std::string& realm, int32_t header) {
    std::vector<std::string> out;
    for (const std::string& r :
         Records(Path(realm + "/data/vmsgtext.dat"), MessageText::kRecordSize)) {
      const MessageText t = MessageText::Decode(r);
      if (t.HeaderRec == header) out.push_back(t.LineText);
    }
    return out;
  }
  // User numbers start at 1, so user n is element n - 1.
  UserRecord User(const std::string& realm, int n) {
    return UserRecord::Decode(Records(Path(realm + "/vusr.dat"), UserRecord::kRecordSize).at(n - 1));
  }
  void SetRouting(const std::string& realm, int rec, int16_t code) {
    // PatchIndex takes a plain function pointer, so the lambda cannot capture the code. A static
    // variable can be used without capture, and it is assigned anew on each call.
    static int16_t value;
    value = code;
    PatchIndex(realm, rec, [](IndexRecord* r) { r->RoutingCode = value; });
  }
};

// A message for an agent goes to the player's home realm once, every line
// whole (78 characters), and only the lines that point back to it.
TEST_F(TrafficTest, RedirectsAMessageForAnAgentOnceWithWholeLines) {
  MakeRealm("leaf2");
  // The first user added is number 1, an agent whose home is leaf 1; the second is number 2, a
  // local player. The two messages below address them by these numbers.
  Kit({"user", "add", "leaf2", "--name", "Al Smith", "--handle", "Alaric",
       "--agent", "1:100/1"});
  Kit({"user", "add", "leaf2", "--name", "Bo Jones", "--handle", "Boris"});
  // 70 + 8 = 78 characters, the full width of a line. The digits at the end would show a cut or a
  // shift.
  const std::string long_line = std::string(70, 'x') + "12345678";
  NewMessage to_agent;
  to_agent.ToUser = 1;
  to_agent.FromName = "Boris";
  to_agent.Lines = {long_line, "Yours, Boris"};
  to_agent.Date = kToday;
  to_agent.Word43 = 7;
  Post("leaf2", to_agent);
  // Differs from the first message just in its addressee, so the user's agent setting alone
  // decides which of the two leaves.
  NewMessage to_local = to_agent;
  to_local.ToUser = 2;
  Post("leaf2", to_local);

  RunResult r = Out("leaf2");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "   Redirected 1 messages.\n"));
  // The name holds the sender's index record, the next hop's index record and the net id: 003 is
  // leaf 2, 001 is the hub. The message is meant for leaf 1 but travels through the hub.
  const auto groups = Groups(Path("leaf2/outbound/VN003001.01A"));
  ASSERT_EQ(groups.size(), 1u);
  const auto& g = groups[0];
  ASSERT_EQ(g.size(), 4u);  // header, missive, two lines
  const TransitHeader h = TransitHeader::Decode(g[0]);
  EXPECT_EQ(h.Origin, kLeaf2);
  EXPECT_EQ(h.Destination, kLeaf1);
  EXPECT_EQ(h.Text1, "VMNT Redirected.");
  EXPECT_EQ(h.Text2, "Boris");
  // The checksum is computed again from the header record as written, so it must have been set
  // after the other fields were final.
  EXPECT_EQ(h.Checksum, CSumHeader(g[0]));
  EXPECT_EQ(DecodeInt16(g[1], 0), 9);
  EXPECT_EQ(DecodeText(g[1], 6, 20), "Al Smith");
  EXPECT_EQ(DecodeInt32(g[1], 26), kToday);
  EXPECT_EQ(DecodeInt16(g[1], 30), kTime);
  EXPECT_EQ(DecodeInt16(g[1], 42), 1);
  // The value given as Word43 travels along at offset 44. Offset 46 holds leaf 2's index number,
  // because the message names no other realm as its source.
  EXPECT_EQ(DecodeInt16(g[1], 44), 7);
  EXPECT_EQ(DecodeInt16(g[1], 46), kLeaf2Rec);
  EXPECT_EQ(DecodeText(g[1], 48, 20), "Boris");
  EXPECT_EQ(DecodeInt16(g[2], 0), 10);
  // No length is given, so this compares everything after the first 6 bytes: the line must fill
  // its record exactly, with 6 + 78 = 84 bytes in all.
  EXPECT_EQ(g[2].substr(6), long_line);
  EXPECT_EQ(DecodeText(g[3], 6, 78), "Yours, Boris");
  // The date stamped on the message marks it as redirected; the local player's message keeps 0.
  EXPECT_EQ(Headers("leaf2")[0].RedirectDate, kToday);
  EXPECT_EQ(Headers("leaf2")[1].RedirectDate, 0);

  // A second run finds the stamp and adds nothing, so the packet still holds one group.
  ASSERT_EQ(Out("leaf2").exit_code, 0);
  EXPECT_EQ(Groups(Path("leaf2/outbound/VN003001.01A")).size(), 1u);
  EXPECT_TRUE(Contains(Log("leaf2"), "   Redirected 0 messages from the local message base.\r\n"));
}

// Messages the base cannot vouch for are bypassed, each with its line, and
// stay for the next run; a message from another realm leaves with that
// realm as its origin.
TEST_F(TrafficTest, RedirectionBypassesMessagesWithBadReferences) {
  MakeRealm("leaf2");
  Kit({"user", "add", "leaf2", "--name", "Al Smith", "--handle", "Alaric",
       "--agent", "1:100/1"});
  NewMessage m;
  m.ToUser = 1;
  m.FromName = "Boris";
  m.Lines = {"Hail"};
  m.Date = kToday;
  // Each message has one line, so message n owns text record n. The fifth case below relies on
  // this when it points at record 6.
  for (int i = 0; i < 6; ++i) Post("leaf2", m);
  struct Case {
    void (*patch)(MessageHeader*);
    const char* line;  // "" for the message that leaves
  };
  // Case n is applied to message n. User 9 does not exist in a realm with one user, realm 99 is
  // outside the four index records, and text record 999 is beyond the six lines posted. The last
  // case names a valid realm, so its message leaves.
  const Case cases[] = {
      {[](MessageHeader* h) { h->ToUser = 9; },
       "   Error : Message destined for invalid user  9. Bypassing."},
      {[](MessageHeader* h) { h->ToUser = -2; },
       "   Error : Message destined for invalid user -2. Bypassing."},
      {[](MessageHeader* h) { h->FromRealm = 99; },
       "   Error : Destination realm# invalid :  99. Bypassing."},
      {[](MessageHeader* h) { h->FirstTextRec = 999; },
       "ERROR : Invalid Message header index to message text. Bypassing message."},
      {[](MessageHeader* h) { h->FirstTextRec = 6; },  // the next message's line
       "ERROR : Invalid text/header reference in message index. Bypassing."},
      {[](MessageHeader* h) { h->FromRealm = kHubRec; }, ""},
  };
  {
    // The block destroys the record files before vnetout opens the same file.
    auto fs = Fs();
    RecordFile heads(*fs, Path("leaf2/data/vmsghead.dat"), MessageHeader::kRecordSize);
    for (int n = 1; n <= 6; ++n) {
      heads.Read(n);
      MessageHeader h = MessageHeader::Decode(heads.buffer());
      // One header at a time is decoded, spoiled and written back; the text file is left as it
      // was, so the header alone carries the bad reference.
      cases[n - 1].patch(&h);
      h.Encode(&heads.buffer());
      heads.Write(n);
    }
  }
  // Started directly instead of through Out, which has no way to set VARDOLIN_NOPAUSE.
  RunResult r = RunProgram("vnetout", {}, Path("leaf2"), "",
                           {{"VARDOLIN_NOW", kNow}, {"VARDOLIN_NOPAUSE", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string log = Log("leaf2");
  for (const Case& c : cases) {
    if (*c.line == '\0') continue;
    // The same line must reach both the screen, where it ends in a bare newline, and the log,
    // where it ends in CR LF.
    EXPECT_TRUE(Contains(r.out, std::string(c.line) + "\n")) << c.line;
    EXPECT_TRUE(Contains(log, std::string(c.line) + "\r\n")) << c.line;
  }
  const auto headers = Headers("leaf2");
  // A bypassed message gets no date, which leaves it open for a later run.
  for (int n = 0; n < 5; ++n) EXPECT_EQ(headers[n].RedirectDate, 0) << n + 1;
  EXPECT_EQ(headers[5].RedirectDate, kToday);
  const auto groups = Groups(Path("leaf2/outbound/VN003001.01A"));
  ASSERT_EQ(groups.size(), 1u);
  // Leaf 2 writes the group, but the origin is the hub, taken from the message's FromRealm; the
  // other redirection test shows leaf 2 as origin where none is named.
  EXPECT_EQ(TransitHeader::Decode(groups[0][0]).Origin, kHub);
  EXPECT_EQ(TransitHeader::Decode(groups[0][0]).Destination, kLeaf1);
}

// Declarations and agent kills are copied to every other realm of the
// index (N - 1 groups) and tossed in the same run.
TEST_F(TrafficTest, BroadcastsReachEveryOtherRealm) {
  struct Case {
    const char* what;
    std::vector<std::string> act;
  };
  const Case cases[] = {
      {"declaration", {"9", "--kind", "2", "--line", "War!", "Recipient=All Vardolin Players"}},
      {"agent kill", {"34", "--kind", "4", "DecommissionCheck=4242"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so the packets of the first do not count in the second.
    Reset();
    MakeRealm("leaf1");
    std::vector<std::string> act = {"act", "leaf1"};
    act.insert(act.end(), c.act.begin(), c.act.end());
    act.insert(act.end(), {"--to", "1:100/100", "--player", "Al Smith", "--handle", "Alaric"});
    Kit(act);
    // Read before vnetout runs, because a successful run takes the handled group out of the
    // transit file.
    const auto source = Groups(Path("leaf1/data/Vtransit.dat"))[0];
    const TransitHeader sh = TransitHeader::Decode(source[0]);
    RunResult r = Out("leaf1");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The index has four realms, so leaf 1 writes 4 - 1 = 3 copies. Those for the hub and leaf 2
    // share the hub's packet; the neighbour is mailed directly and has its own, ending in 004.
    auto via_hub = Groups(Path("leaf1/outbound/VN002001.01A"));
    auto direct = Groups(Path("leaf1/outbound/VN002004.01A"));
    ASSERT_EQ(via_hub.size(), 2u);
    ASSERT_EQ(direct.size(), 1u);
    // Must keep the same order as dests, since the loop pairs them by position.
    std::vector<std::vector<std::string>> copies = {via_hub[0], via_hub[1], direct[0]};
    const NodeAddress dests[] = {kHub, kLeaf2, kNeighbour};
    for (size_t i = 0; i < copies.size(); ++i) {
      const TransitHeader h = TransitHeader::Decode(copies[i][0]);
      EXPECT_EQ(h.Origin, kLeaf1);
      EXPECT_EQ(h.Destination, dests[i]);
      // The copies are ordinary groups although the source was marked as a declaration or an agent
      // kill.
      EXPECT_EQ(h.HeaderKind, kKindOrdinary);
      EXPECT_EQ(h.Text1, sh.Text1);
      EXPECT_EQ(h.Date, sh.Date);
      EXPECT_EQ(h.Checksum, CSumHeader(copies[i][0]));
      ASSERT_EQ(copies[i].size(), source.size());
      // A declaration's payload is copied byte for byte. An agent kill keeps the first 6 bytes of
      // its record, and its text is replaced by a marker.
      if (sh.HeaderKind == kKindDeclaration) {
        EXPECT_EQ(copies[i][1], source[1]);
      } else {
        EXPECT_EQ(copies[i][1].substr(0, 6), source[1].substr(0, 6));
        const std::string marker = copies[i][1].substr(6);
        // The text field is 78 wide: 69 marker characters and 9 blanks. Position 68 must not be
        // blank, which fixes the marker's length at exactly 69.
        EXPECT_EQ(marker.substr(69), std::string(9, ' '));
        EXPECT_NE(marker[68], ' ');
        for (char ch : marker.substr(0, 69)) EXPECT_TRUE(ch >= ' ' && ch < 127);
        // The marker is made once for the broadcast, so each copy must carry the same one as the
        // first.
        EXPECT_EQ(marker, copies[0][1].substr(6));
      }
    }
    // Just the file header is left: the source group has been taken out.
    EXPECT_EQ(Transit("leaf1").size(), kRec);
  }
}

// A broadcast group without its payload record is shown, logged and
// dropped; the groups after it still leave, and the next run goes on.
TEST_F(TrafficTest, MalformedBroadcastIsDroppedNotBlocking) {
  struct Case {
    std::vector<std::string> act;
    const char* error;
  };
  // Each group's kind calls for one record type and its first record has another: kind 2 needs
  // type 9 but gets 2, kind 4 needs type 34 but gets 9.
  const Case cases[] = {
      {{"2", "--kind", "2"}, "Err14 : Expected text record type 9, got type  2 ."},
      {{"9", "--kind", "4", "--line", "x"}, "Err20 : Expected text record type 34, got type  9 ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Reset();
    MakeRealm("leaf1");
    std::vector<std::string> act = {"act", "leaf1"};
    act.insert(act.end(), c.act.begin(), c.act.end());
    act.insert(act.end(), {"--to", "1:100/100"});
    Kit(act);
    // Queued behind the bad group to show that the run carries on past it.
    Missive("leaf1", "1:100/100", "After the bad one");
    RunResult r = Out("leaf1");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, std::string(c.error) + "\n")) << r.out;
    EXPECT_TRUE(Contains(Log("leaf1"), std::string(c.error) + "\r\n"));
    EXPECT_TRUE(Contains(r.out, "Processing ended normally."));
    const auto sent = Groups(Path("leaf1/outbound/VN002001.01A"));
    // One group, so nothing of the bad broadcast was sent. Its records are the header, the missive
    // and the line, which puts the text in element 2.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(DecodeText(sent[0][2], 6, 78), "After the bad one");
    EXPECT_EQ(Transit("leaf1").size(), kRec);
    // The bad group was removed from the transit file along with the good one, so its error does
    // not come back.
    RunResult again = Out("leaf1");
    EXPECT_FALSE(Contains(again.out, c.error));
  }
}

// Routing that cannot end at a neighbour stops the run before anything is
// lost: the group stays unsent in the local transit file.
TEST_F(TrafficTest, RoutingThatLeadsNowhereStopsTheRunKeepingTheGroup) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int16_t>> routing;
    const char* line;
  };
  // In the first case record 4 is routed through 3 and record 3 through 4, so following the route
  // never reaches a direct neighbour. In the second, record 9 is beyond the four on the index.
  const Case cases[] = {
      {"loop", {{kNeighbourRec, kLeaf2Rec}, {kLeaf2Rec, kNeighbourRec}},
       "Err11 ... A loop exists in your routing definition."},
      {"no such record", {{kNeighbourRec, 9}},
       "Err11 : Node 1:100/3 is routed via index record 9, which is not on the index file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    MakeRealm("leaf1");
    // The routing is spoiled behind vrealm's back, after the realm has a valid index.
    for (const auto& [rec, code] : c.routing) SetRouting("leaf1", rec, code);
    Missive("leaf1", "1:100/3", "Hail");
    const std::string before = Transit("leaf1");
    RunResult r = Out("leaf1");
    // Exit code 3 tells a refused run from a normal one, and the reason is shown a second time
    // with the program's name before it.
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(Contains(r.out, std::string(c.line) + "\n")) << r.out;
    EXPECT_TRUE(Contains(r.out, "vnetout: refused: " + std::string(c.line) + "\n")) << r.out;
    EXPECT_TRUE(Contains(Log("leaf1"), std::string(c.line) + "\r\n"
                                       "Please run VM>Network>Routing to correct this error.\r\n"));
    EXPECT_FALSE(Contains(r.out, "Processing ended normally."));
    // The whole file is compared, so not even a flag in the group's header may have changed.
    EXPECT_EQ(Transit("leaf1"), before);
    EXPECT_TRUE(ListDir(Path("leaf1/outbound")).empty());
  }
}

// A stop in the middle of the transit file keeps what came before it: the
// group tossed before the stop is in its packet and marked handled, so the
// next run sends it no second time.
TEST_F(TrafficTest, AStopAfterATossedGroupSendsThatGroupOnce) {
  MakeRealm("leaf1");
  // The loop between leaf 2 and the neighbour leaves the hub's route intact: the first missive can
  // go, and the second causes the stop.
  SetRouting("leaf1", kNeighbourRec, kLeaf2Rec);
  SetRouting("leaf1", kLeaf2Rec, kNeighbourRec);
  Missive("leaf1", "1:100/100", "First");
  Missive("leaf1", "1:100/3", "Hail");
  const std::string before = Transit("leaf1");
  // Both runs must end in the same state. The second meets the flag on the first group, skips it
  // and stops at the same place.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    RunResult r = Out("leaf1");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    const auto sent = Groups(Path("leaf1/outbound/VN002001.01A"));
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 3u);
    EXPECT_EQ(DecodeText(sent[0][2], 6, 78), "First");
    const std::string transit = Transit("leaf1");
    // A stopped run does not compact the file: the sent group is still there, marked as handled in
    // its header, which is the record after the file header.
    ASSERT_EQ(transit.size(), before.size());
    EXPECT_EQ(DecodeInt16(transit, kRec + kHeaderProcessedOffset), 1);
    // The stopped group, after the file header and the first group, as it was.
    EXPECT_EQ(transit.substr(4 * kRec), before.substr(4 * kRec));
  }
}

// A record where a group header belongs, a packet name that would leave
// the outbound directory, and a packet path no tosser can send as a file
// attach (a blank or a comma splits it into names) stop the run with every group kept and no packet made.
TEST_F(TrafficTest, StopsOnAStrayRecordOrAnEscapingPacketName) {
  struct Case {
    const char* what;
    std::vector<std::string> realm_args;
    bool stray_record;
    std::string line;
    // The default lets the cases that keep the usual outbound directory leave this out.
    std::string outbound = "outbound";
  };
  // Ends the expected text of both path cases; it begins with a newline because the message has
  // two lines.
  const std::string path_fix =
      "\n        Correct it in this game directory with: vrealm set . OutboundPath=DIR/";
  const Case cases[] = {
      {"stray record", {}, true, "Err05 : Expected Header record, got type  9 ."},
      {"net id with a separator", {"--config", "NetId=a/"}, false,
       "ERROR : Packet name \"VN002001.a/A\" would leave the outbound directory (NetId \"a/\")."
       "\n        Correct it in this game directory with: vrealm set . NetId=ID"},
      {"path with a blank", {"--config", "OutboundPath=out box/"}, false,
       "ERROR : The file attach path \"out box/VN002001.01A\" holds a blank or a comma: "
       "no mailer can send it." + path_fix, "out box"},
      {"path with a comma", {"--config", "OutboundPath=out,box/"}, false,
       "ERROR : The file attach path \"out,box/VN002001.01A\" holds a blank or a comma: "
       "no mailer can send it." + path_fix, "out,box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // The realm is made by hand here, because MakeRealm takes no extra settings; the node list
    // therefore has to be written first.
    WriteNodeList();
    std::vector<std::string> args = {"new", "leaf1", "--nodes", "nodes.txt",
                                     "--address", "1:100/1", "--uplink", "1:100/100"};
    args.insert(args.end(), c.realm_args.begin(), c.realm_args.end());
    Kit(args);
    Missive("leaf1", "1:100/100", "Hail");
    if (c.stray_record) {
      const std::string t = Transit("leaf1");
      // Puts a copy of record 2, the missive, between the file header and the first group header.
      // The run then meets type 9 where it expects a header.
      WriteFileBytes(Path("leaf1/data/Vtransit.dat"),
                     t.substr(0, kRec) + t.substr(2 * kRec, kRec) + t.substr(kRec));
    }
    // Makes sure the directory exists, so that the empty listing below means that no packet was
    // made.
    std::filesystem::create_directories(Path("leaf1/" + c.outbound));
    const std::string before = Transit("leaf1");
    RunResult r = Out("leaf1");
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_TRUE(Contains(r.out, c.line + "\n")) << r.out;
    std::string logged = c.line;
    // The log ends each line with CR LF, so newlines inside the text are changed too. Stepping by
    // 2 passes the inserted pair; a step of 0 would find the same newline forever.
    for (size_t at = 0; (at = logged.find('\n', at)) != std::string::npos; at += 2)
      logged.replace(at, 1, "\r\n");
    EXPECT_TRUE(Contains(Log("leaf1"), logged + "\r\n"));
    EXPECT_EQ(Transit("leaf1"), before);
    EXPECT_TRUE(ListDir(Path("leaf1/" + c.outbound)).empty());
    EXPECT_TRUE(ListDir(Path("leaf1/netmail")).empty());
    // The packet counter for the hub is untouched, so the refusal came before a packet was
    // numbered.
    EXPECT_EQ(Index("leaf1", kHubRec).PacketSeq, 0);
  }
}

// Groups for unknown nodes and for this realm are dropped with their lines;
// a group for a node known by an alias goes to that node's packet.
TEST_F(TrafficTest, UnknownHomeAndAliasedDestinations) {
  MakeRealm("leaf1");
  {
    auto fs = Fs();
    RecordFile aliases(*fs, Path("leaf1/valias.dat"), AliasRecord::kRecordSize);
    aliases.Read(1);
    AliasRecord a = AliasRecord::Decode(aliases.buffer());
    // Alias record 1 maps 1:200/5 to 1:100/3, the neighbour.
    a.AliasFromZone = 1, a.AliasFromNet = 200, a.AliasFromNode = 5;
    a.AliasToZone = 1, a.AliasToNet = 100, a.AliasToNode = 3;
    a.Encode(&aliases.buffer());
    aliases.Write(1);
  }
  // One destination is absent from the index, one is leaf 1 itself, and one is found through the
  // alias alone.
  Missive("leaf1", "2:200/9", "Nobody");
  Missive("leaf1", "1:100/1", "Myself");
  Missive("leaf1", "1:200/5", "Moved");
  RunResult r = Out("leaf1");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The screen and the log word this error differently, so each text is checked on its own.
  EXPECT_TRUE(Contains(r.out, "Error : Destination node  2 : 200 / 9  not found on Index file.\n"));
  EXPECT_TRUE(Contains(Log("leaf1"), "ALERT!! Destination node  2 : 200 / 9  not found on Index file.\r\n"));
  EXPECT_TRUE(Contains(Log("leaf1"), "ERROR VNetOut-1 : Destination node  1 : 100 / 1  defined as HOME realm!\r\n"));
  // One packet in all: the two dropped groups made none, and the aliased one went to index record
  // 4.
  EXPECT_EQ(ListDir(Path("leaf1/outbound")), std::vector<std::string>{"VN002004.01A"});
  const auto g = Groups(Path("leaf1/outbound/VN002004.01A"));
  ASSERT_EQ(g.size(), 1u);
  // The header keeps the address it was written with.
  EXPECT_EQ(TransitHeader::Decode(g[0][0]).Destination, (NodeAddress{1, 200, 5}));
  // Dropped groups leave the transit file just as sent ones do, so they are not reported again.
  EXPECT_EQ(Transit("leaf1").size(), kRec);
}

// One recon request a day leaves for each realm.
TEST_F(TrafficTest, SecondReconOfTheDayForARealmIsBypassed) {
  MakeRealm("leaf1");
  // Two equal requests in one run: the first is forwarded, and the second meets the date that the
  // first has left.
  for (int i = 0; i < 2; ++i)
    Kit({"act", "leaf1", "2", "--to", "1:100/2", "--player", "Al Smith"});
  RunResult r = Out("leaf1");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(r.out, "         Recon for 'Leaf Two' forwarded to destination.\n"));
  EXPECT_TRUE(Contains(r.out, "         Duplicate Recon Request for 'Leaf Two' - Recon bypassed.\n"));
  EXPECT_EQ(Groups(Path("leaf1/outbound/VN002001.01A")).size(), 1u);
  // The date is kept in the target's index record, so the limit holds for each realm separately
  // and also between runs.
  EXPECT_EQ(Index("leaf1", kLeaf2Rec).LastReconOutDate, kToday);
}

// A compaction interrupted before its rename leaves Vtransit.new; the next
// run replaces it and keeps only the groups not yet sent: here a group
// header that is the file's last record, which is not tossed this run.
TEST_F(TrafficTest, CompactionKeepsUnsentGroupsAndReplacesALeftoverWorkFile) {
  MakeRealm("leaf1");
  // Filler bytes that are no valid records; if the run added to the old work file instead of
  // replacing it, they would show up in the result.
  WriteFileBytes(Path("leaf1/data/Vtransit.new"), std::string(1000, 'j'));
  Missive("leaf1", "1:100/2", "Sent");
  const std::string t = Transit("leaf1");
  // Copied before the run, while the header is still unmarked, so the copy counts as not yet sent.
  const std::string lone_header = t.substr(kRec, kRec);
  WriteFileBytes(Path("leaf1/data/Vtransit.dat"), t + lone_header);
  ASSERT_EQ(Out("leaf1").exit_code, 0);
  // What remains is the file header and the lone header, byte for byte; the group between them was
  // sent and removed.
  EXPECT_EQ(Transit("leaf1"), t.substr(0, kRec) + lone_header);
  EXPECT_FALSE(FileExists(Path("leaf1/data/Vtransit.new")));
}

class InvasionTest : public TrafficTest {
 protected:
  // The setup is a method of its own because a test that calls Reset has to build the realm again,
  // and SetUp runs once for each test.
  void SetUp() override { MakeAgentRealm(); }
  void MakeAgentRealm() {
    MakeRealm("leaf2");
    Kit({"user", "add", "leaf2", "--name", "Al Smith", "--handle", "Alaric",
         "--agent", "1:100/1", "--soldiers", "500", "--gender", "F"});
  }
  // Queues an order to attack the hub. The raid date is year * 1000 + day of the year, as in
  // kToday.
  void Order(int32_t raid_date, int soldiers) {
    Kit({"act", "leaf2", "6", "--kind", "1", "--to", "1:100/100", "--player",
         "Al Smith", "--handle", "Alaric", "RaidDate=" + std::to_string(raid_date),
         "TargetHandle=Victor", "Soldiers=" + std::to_string(soldiers),
         "Target=3", "AttackMorale=80"});
  }
  std::vector<MitRecord> Mits() {
    std::vector<MitRecord> out;
    for (const std::string& r : Records(Path("leaf2/vmit.dat"), MitRecord::kRecordSize))
      out.push_back(MitRecord::Decode(r));
    return out;
  }
};

// Held until its raid date, then sent with its MIT record and letter.
TEST_F(InvasionTest, HeldUntilTheRaidDateThenSent) {
  // Orders all 500 soldiers for tomorrow, 1997065, so today's run must hold the group and change
  // nothing in the transit file.
  Order(kToday + 1, 500);
  const std::string before = Transit("leaf2");
  RunResult held = Out("leaf2");
  ASSERT_EQ(held.exit_code, 0) << held.out;
  EXPECT_TRUE(Contains(held.out, "Date of Raid is  1997065 \nTesting against today :  1997064 \n"));
  EXPECT_TRUE(Contains(Log("leaf2"), "Invasion date has not yet been reached. Bypassing.\r\n"));
  EXPECT_EQ(Transit("leaf2"), before);
  EXPECT_TRUE(ListDir(Path("leaf2/outbound")).empty());

  // The same order with the clock moved to March 6. 08:05:09 becomes 805 in the time fields: hours
  // * 100 + minutes, without the seconds.
  RunResult sent = Out("leaf2", {}, "1997-03-06 08:05:09");
  ASSERT_EQ(sent.exit_code, 0) << sent.out;
  const auto g = Groups(Path("leaf2/outbound/VN003001.01A"));
  ASSERT_EQ(g.size(), 1u);
  ASSERT_EQ(g[0].size(), 2u);
  const TransitHeader h = TransitHeader::Decode(g[0][0]);
  EXPECT_EQ(h.Origin, kLeaf2);
  EXPECT_EQ(h.Destination, kHub);
  EXPECT_EQ(h.HeaderKind, kKindOrdinary);
  EXPECT_EQ(h.Text1, "Al Smith");
  EXPECT_EQ(h.Text2, "Alaric");
  EXPECT_EQ(h.SenderGender, 'F');
  EXPECT_EQ(h.Date, kToday + 1);
  EXPECT_EQ(h.Time, 805);
  const std::string& inv = g[0][1];
  // The order was queued as record type 6; what leaves for the target is type 12.
  EXPECT_EQ(DecodeInt16(inv, 0), 12);
  EXPECT_EQ(DecodeInt32(inv, 10), 500);
  EXPECT_EQ(DecodeText(inv, 14, 20), "Victor");
  EXPECT_EQ(DecodeInt16(inv, 34), 3);
  EXPECT_EQ(DecodeInt16(inv, 36), 80);
  EXPECT_EQ(inv.substr(42, 4), "2.21");
  // The number drawn for this invasion lies between 1 and 200000. It must be the same in the
  // packet and in the MIT record checked below, which ties the two together.
  const int32_t number = DecodeInt32(inv, 38);
  EXPECT_GE(number, 1);
  EXPECT_LE(number, 200000);

  const auto mits = Mits();
  ASSERT_EQ(mits.size(), 1u);
  EXPECT_EQ(mits[0].Owner, 1);
  EXPECT_EQ(mits[0].OwnerHandle, "Alaric");
  EXPECT_EQ(mits[0].TargetName, "Victor");
  EXPECT_EQ(mits[0].Target(), kHub);
  EXPECT_EQ(mits[0].Objective, 3);
  EXPECT_EQ(mits[0].AttackMorale, 80);
  EXPECT_EQ(mits[0].DateSent, kToday + 1);
  EXPECT_EQ(mits[0].ReturnedFlag, 0);
  EXPECT_EQ(mits[0].Soldiers, 500);
  EXPECT_EQ(mits[0].InvasionNumber, number);
  // 500 - 500 = 0: the soldiers leave the player's record when the invasion is sent.
  EXPECT_EQ(User("leaf2", 1).Soldiers, 0);

  const auto headers = Headers("leaf2");
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].ToUser, 1);
  EXPECT_EQ(headers[0].FromName, "Invasion Commander");
  EXPECT_EQ(headers[0].MsgTime, 805);
  // The letter is message 1, and its closing line shows the time with seconds, unlike the stored
  // 805.
  EXPECT_EQ(Lines("leaf2", 1),
            (std::vector<std::string>{
                "Alaric,", "", "As per your instructions, your force of 500 Mercenaries",
                "has left to Invade Victor on Hub Realm.",
                "The Primary Attack Objective is to pillage the Castle Vault.",
                "I hope to report back soon with news of a resounding victory!", "",
                "Regards, Invasion Force Commander.",
                "(Dated Mar 06 1997 at 08:05:09.)"}));
  EXPECT_EQ(Transit("leaf2").size(), kRec);
}

TEST_F(InvasionTest, TooFewSoldiersGetALetterOfRegret) {
  // One more than the 500 in the barracks. With the test above, where exactly 500 may go, this
  // fixes the limit.
  Order(kToday, 501);
  ASSERT_EQ(Out("leaf2").exit_code, 0);
  EXPECT_TRUE(ListDir(Path("leaf2/outbound")).empty());
  EXPECT_TRUE(Mits().empty());
  EXPECT_EQ(User("leaf2", 1).Soldiers, 500);
  EXPECT_EQ(Lines("leaf2", 1),
            (std::vector<std::string>{
                "Alaric,", "", "By your order, you wanted a force of 501 Soldiers",
                "to invade Victor on Hub Realm today.", "",
                "I regret we were unable to launch the invasion as there are only",
                "500 Soldiers occupying your Barracks at the moment.", "",
                "Apologies, Invasion Force Commander."}));
  // The order is dropped and not held for a later day, so the letter is written once.
  EXPECT_EQ(Transit("leaf2").size(), kRec);
}

// The invasion number is one no open MIT record carries, even when the
// clock-seeded draw repeats an earlier run's number.
TEST_F(InvasionTest, InvasionNumberIsNotTakenByAnOpenMitRecord) {
  Order(kToday, 100);
  ASSERT_EQ(Out("leaf2").exit_code, 0);
  // This run serves to learn which number the draw gives at kNow.
  const MitRecord first = Mits().at(0);

  Reset();
  MakeAgentRealm();
  {
    auto fs = Fs();
    // Plants that number in a new realm before the same order runs at the same clock time. The
    // draw hits the taken number and has to move on to another.
    RecordFile mit(*fs, Path("leaf2/vmit.dat"), MitRecord::kRecordSize);
    first.Encode(&mit.buffer());
    mit.Write(1);
  }
  Order(kToday, 100);
  ASSERT_EQ(Out("leaf2").exit_code, 0);
  const auto mits = Mits();
  // The planted record stays first, and the new invasion is added behind it.
  ASSERT_EQ(mits.size(), 2u);
  EXPECT_NE(mits[1].InvasionNumber, first.InvasionNumber);
  EXPECT_EQ(DecodeInt32(Groups(Path("leaf2/outbound/VN003001.01A"))[0][1], 38),
            mits[1].InvasionNumber);
}

// Orders the run cannot carry out: an order group without its order record
// (a peer can pass one through this realm), a sender or target that is not
// there: the order is dropped with its lines, no soldier leaves, and the
// groups behind it are sent.
TEST_F(InvasionTest, OrdersThatCannotBeCarriedOut) {
  struct Case {
    const char* what;
    std::string player;
    std::string to;
    bool retype;  // the order record has another type
    std::vector<std::string> lines;  // in VNet.Log
  };
  const Case cases[] = {
      {"another record", "Al Smith", "1:100/100", true,
       {"Err10 : Expected invasion record type 6, got type  9  on record  3 ",
        "       This group has been dropped."}},
      {"sender missing", "Nobody Here", "1:100/100", false,
       {"ERROR VNetOut-2 :Unexpected error. Couldn't find user on user file ...",
        "                 Invasion by 'Nobody Here' aborted."}},
      {"target missing", "Al Smith", "1:100/77", false,
       {"03-05-1997 : 14:35:00 - Error, desination node ( 1: 100/ 77) not in index file.",
        "Outbound Invasion from Alaric has not been sent."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    MakeAgentRealm();
    // Order fixes the player and the target, so the command is written out here. The raid date is
    // today, so nothing is held back for its date.
    Kit({"act", "leaf2", "6", "--kind", "1", "--to", c.to, "--player", c.player, "--handle",
         "Alaric", "RaidDate=" + std::to_string(kToday), "TargetHandle=Victor", "Soldiers=100",
         "Target=3", "AttackMorale=80"});
    std::string t = Transit("leaf2");
    // The order is the third record, after the file header and the group header, so it starts at
    // byte 2 * kRec; the log calls it record 3. The two bytes are 9, low byte first, and the
    // explicit length keeps the zero byte in the string.
    if (c.retype) t.replace(2 * kRec, 2, std::string("\x09\x00", 2));
    WriteFileBytes(Path("leaf2/data/Vtransit.dat"), t);
    Missive("leaf2", "1:100/100", "Behind the order");
    // The missive is added at the end of the file, so everything past the old size is its group.
    const std::string behind = Transit("leaf2").substr(t.size());
    RunResult r = RunProgram("vnetout", {}, Path("leaf2"), "",
                             {{"VARDOLIN_NOW", kNow}, {"VARDOLIN_NOPAUSE", "1"}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::string log;
    // The expected lines are joined into one text, so they must stand next to each other and in
    // this order in the log.
    for (const std::string& l : c.lines) log += l + "\r\n";
    EXPECT_TRUE(Contains(Log("leaf2"), log)) << Log("leaf2");
    EXPECT_EQ(ListDir(Path("leaf2/outbound")), std::vector<std::string>{"VN003001.01A"});
    // After its file header the packet equals the missive's group byte for byte, so nothing of the
    // order went with it.
    EXPECT_EQ(ReadFileBytes(Path("leaf2/outbound/VN003001.01A")).substr(kRec), behind);
    EXPECT_TRUE(Mits().empty());
    EXPECT_EQ(User("leaf2", 1).Soldiers, 500);
    EXPECT_EQ(Transit("leaf2"), t.substr(0, kRec)) << "the order leaves the transit file";
  }
}

}  // namespace
}  // namespace vardolin::vnetout_test
