// Node list directives of the coordinator (types 20 and 31) applied to the
// index of realm a (1:100/1, a leaf below the coordinator 1:100/100), and
// the rule that only the coordinator may send them.

#include <gtest/gtest.h>

#include <functional>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/index_record.h"
#include "tests/vnetin/network_records.h"
#include "transit/admin_payloads.h"

namespace vardolin::testing {
namespace {

// The test network's list ends at record 4 (1:100/3), so 1:100/4 is free and an addition of it
// must land in record 5.
constexpr NodeAddress kNew{1, 100, 4};
// No record holds this address in these tests, so it serves both as an unknown node and as an
// unknown connect node.
constexpr NodeAddress kNowhere{1, 100, 9};
// Frames the warnings and rejections in VNet.Log. The expected lines must match in full, so its
// length counts.
const std::string kRule =
    "*---------------------------------------------------------------------------*";

// Builds one directive record. What `second` means depends on the directive: the connect node for
// 1 and 5, the new address for 2. The cases for 3 and 4 just repeat the node there. The default
// net id "02" differs from the "01" of the group header, so an added record that holds "02" must
// have it from the payload.
std::string Directive(int16_t directive, const NodeAddress& node, const NodeAddress& second,
                      const std::string& bbs = "Delta Realm", const std::string& sysop = "Dee Delta",
                      const std::string& net_id = "02") {
  IndexFileUpdatePayload p;
  p.Directive = directive;
  p.Node = node;
  p.Second = second;
  p.BbsName = bbs;
  p.SysopName = sysop;
  p.NodeNetId = net_id;
  // The record gets its type first and the payload is then encoded over it. The type is read back
  // at offset 0 in DirectiveFromAnotherRealmChangesNothing to tell the two forms apart.
  std::string rec = Record(kIndexFileUpdate);
  p.Encode(&rec);
  return rec;
}

// The old form is given no directive number, second address or net id here, which is why the
// record expected from it has no connect address and the net id "01".
std::string OldFormAddition(const NodeAddress& node) {
  NodeFileUpdatePayload p;
  p.Node = node;
  p.BbsName = "Delta Realm";
  p.SysopName = "Dee Delta";
  std::string rec = Record(kNodeFileUpdate);
  p.Encode(&rec);
  return rec;
}

// The whole news file after an addition, line by line. The carets are plain characters in the
// file, and the date follows from the fixed clock of the run.
const std::vector<std::string> kAdditionNews = {
    " ", "^L^W03-05-1997^G Marvelous News! A new Vardol, ^WDelta Realm^G,",
    "has joined the Realms! Please do all you can to make them feel", "COMPLETELY welcome! :-)",
    " "};

// Record 5 as a directive adds it, routed by the link evaluation through
// the uplink (record 1) unless it connects to a itself.
std::string Delta(const NodeAddress& connect, int16_t routing = 1) {
  return NewIndexRecord([&](IndexRecord& r) {
    r.SetAddress(kNew);
    r.BbsName = "Delta Realm";
    r.SysopName = "Dee Delta";
    // A positive code is the number of the index record that data goes through, and 0 means the
    // node is mailed directly. The default 1 thus leads to the coordinator, while a node connected
    // to a itself needs 0.
    r.RoutingCode = routing;
    r.NodeNetId = "02";
    r.SetConnect(connect);
  });
}

// Each case delivers one directive from the coordinator. The expected index is the raw index from
// before the run with the case's change applied to it, so a byte altered in some other record
// fails the case as well.
TEST(VnetinNodeList, DirectivesOfTheCoordinator) {
  struct Case {
    const char* what;
    std::string directive;
    // The statuses form a ladder: 0 is active, 100 inactive, 200 marked for physical deletion.
    // Directive 3 moves a node one step up (0 to 100, 100 to 200) and leaves 200 alone; directive
    // 4 takes 200 back to 0.
    int16_t gamma_status;  // record 4 (1:100/3) before the run
    // Edits the expected records, not the file. A null function means that the index must come out
    // of the run unchanged.
    std::function<void(std::vector<std::string>&)> change;
    std::vector<std::string> screen;  // consecutive lines
    std::vector<std::string> log;     // consecutive lines of VNet.Log
    // Compared as a whole, unlike screen and log, so an empty list demands that no news was
    // written. Deleting an inactive node, for example, is logged but not announced.
    std::vector<std::string> news;    // the whole news file
    // Whether the links are evaluated after the directive. The cases that fail on a lookup or a
    // duplicate address skip it; those that change nothing for another reason, such as the unknown
    // directive 9 or the deletion of a node already at 200, still run it.
    bool evaluated;
    std::string absent = "";  // a text the screen must not show
  };
  // The log writes the date as month-day-year. Other messages give the same day as 1997064: the
  // year, then day 31 + 28 + 5 = 64.
  const std::string stamp = "03-05-1997 - 14:35:00 :";
  // The cases follow the directive numbers: 1 add, 2 update, 3 delete, 4 reactivate, 5 connection
  // update, and 9 for a number outside these. Date and name formats differ between messages, as in
  // "Mar 5 1997" beside "03-05-1997" or the padded name in the reactivation news, and must be kept
  // as they are.
  const std::vector<Case> cases = {
      {"add, connected to a node routed through the uplink",
       Directive(1, kNew, kB), 0, [](auto& idx) { idx.push_back(Delta(kB)); },
       {"    New Node -  1 : 100 / 4  - Delta Realm,    added successfully. "},
       {"----------------------------------------NODE ADDITION-------------",
        stamp,
        "    New Node - 1:100/4 - Delta Realm (Dee Delta)",
        "    successfully added to Index on  1997064 ",
        "    Delta Realm has been connected to 1:100/2.",
        "------------------------------------------------------------------"},
       kAdditionNews, true},
      {"add, connected to this realm: mailed directly",
       Directive(1, kNew, kA), 0, [](auto& idx) { idx.push_back(Delta(kA, 0)); },
       {"    New Node -  1 : 100 / 4  - Delta Realm,    added successfully. "},
       {"    Delta Realm has been connected to 1:100/1."}, kAdditionNews, true},
      {"add, connect node unknown: routed to the uplink",
       Directive(1, kNew, kNowhere), 0, [](auto& idx) { idx.push_back(Delta(kNowhere)); },
       {"Warning : Nodelist addition has invalid Connect node. See VNET.LOG for info."},
       {" ", kRule, "03-05-1997 - 14:35:00 WARNING!!!",
        "   A new realm arrived for addition to your nodelist. The node",
        "   doesn't already exist & will be added OK, but the 'Connect'",
        "   node (the node to which the new node is supposed to route it's",
        "   data to) doesn't exist in your Index file. Data for this new",
        "   node is therefore being routed to your Default outbound rather",
        "   than the node specified by your realm coordinator.",
        "   The addition has been processed for node :",
        "    1 : 100 / 4  - Delta Realm.",
        "   The Connect node address which could not be located was :",
        "    1 : 100 / 9 .", kRule, " "},
       kAdditionNews, true},
      {"add, address already on the index", Directive(1, kC, kB, "Gamma Realm"), 0, nullptr,
       {"   Warning : Nodelist addition ignored. See VNET.LOG for info."},
       {" ", kRule, "03-05-1997 - 14:35:00 WARNING!!!",
        "        A new realm arrived for addition to your nodelist but could not be",
        "        added as it already exists! The addition has been bypassed for node :",
        "         1 : 100 / 3  - Gamma Realm.", kRule, " "},
       {}, false},
      {"update names", Directive(2, kC, kC, "Gamma Reborn", "Gus Gamma"), 0,
       [](auto& idx) {
         // The directive repeats gamma's own address as the second one, so just the names may
         // change and the message about a modified address must not appear.
         ChangeRecord(&idx, 4, [](IndexRecord& r) {
           r.BbsName = "Gamma Reborn";
           r.SysopName = "Gus Gamma";
         });
       },
       {"    BBS Name updated.", "    Sysop Name updated."}, {}, {}, true,
       "Node address modified"},
      {"update, node unknown", Directive(2, kNowhere, kNew, "Nowhere"), 0, nullptr,
       {"    Node -  1 : 100 / 9  - Nowhere,",
        "    update could not be processed. The node is not in your index file!"},
       {stamp, "    Node -  1 : 100 / 9  - Nowhere,",
        "    update could not be processed. The node is not in your index file!"},
       {}, false},
      {"delete an active node", Directive(3, kC, kC), 0,
       [](auto& idx) { ChangeRecord(&idx, 4, [](IndexRecord& r) { r.NodeStatus = 100; }); },
       {"    Node -  1 : 100 / 3  deletion has been processed.",
        "    The node has been marked inactive."},
       {stamp, "    Node -  1 : 100 / 3  deletion has been processed.",
        "    The node has been marked inactive."},
       {" ", "^L^WMar 5 1997^G Bow your heads for Fallen Foes!",
        "Realm Authorities regret to inform you of the demise of one of our gallant",
        "foes! Due to a natural disaster of gargantuan proportion, the Vardol of",
        "^WGamma Realm^G is no longer with us.",
        "We hope they can rejoin us at some time in the future!", " "},
       true},
      {"delete an inactive node", Directive(3, kC, kC), 100,
       [](auto& idx) { ChangeRecord(&idx, 4, [](IndexRecord& r) { r.NodeStatus = 200; }); },
       {"    Node -  1 : 100 / 3  deletion has been processed.",
        "    The node has been marked for physical delete next Maintenance run."},
       {"Mar 5 1997 - 14:35:00 :", "    Node -  1 : 100 / 3  deletion has been processed.",
        "    The node has been marked for physical delete next Maintenance run."},
       {}, true},
      {"delete a deleted node: nothing", Directive(3, kC, kC), 200, nullptr, {}, {}, {}, true,
       "deletion"},
      {"delete, node unknown", Directive(3, kNowhere, kNowhere), 0, nullptr,
       {"    Node -  1 : 100 / 9  deletion could not be processed.",
        "    The node is not in your index file!"},
       {stamp, "    Node -  1 : 100 / 9  deletion could not be processed.",
        "    The node is not in your index file!"},
       {}, false},
      {"reactivate", Directive(4, kC, kC), 200,
       [](auto& idx) { ChangeRecord(&idx, 4, [](IndexRecord& r) { r.NodeStatus = 0; }); },
       {"    Node -  1 : 100 / 3  reactivation has been processed.",
        "    The node has been marked ACTIVE."},
       {stamp, "    Node -  1 : 100 / 3  reactivation has been processed.",
        "    The node has been marked ACTIVE."},
       {" ", "^L^W03-05-1997^G Everyone Rejoice! The Vardol of ^WGamma Realm                   ^G",
        "has rejoined the Realms! Join with others and be sure to give them",
        "a WARM welcome back! ", " "},
       true},
      {"reactivate, node unknown", Directive(4, kNowhere, kNowhere), 0, nullptr,
       {"    Node -  1 : 100 / 9  reactivation could not be processed.",
        "    The node is not in your index file!"},
       {stamp, "    Node -  1 : 100 / 9  reactivation could not be processed."}, {}, false},
      {"connection update", Directive(5, kC, kB), 0,
       [](auto& idx) { ChangeRecord(&idx, 4, [](IndexRecord& r) { r.SetConnect(kB); }); }, {},
       {}, {}, true},
      {"connection update, node unknown", Directive(5, kNowhere, kB), 0, nullptr,
       {"    Node -  1 : 100 / 9  not found on Index.", "    Update could not be processed."},
       {stamp, "    Node -  1 : 100 / 9  not found on Index."}, {}, false},
      {"connection update, connect node unknown", Directive(5, kC, kNowhere), 0, nullptr,
       {"    Node -  1 : 100 / 9  not found on Index.", "    Connection update Cancelled."},
       {stamp, "    Node -  1 : 100 / 9  not found on Index.", "    Connection update Cancelled."},
       {}, false},
      {"unknown directive: the links only", Directive(9, kC, kB), 0, nullptr, {}, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new network for each case, since index, log and news would otherwise carry over into the
    // next one.
    Network net;
    std::vector<std::string> idx = IndexRecords(net);
    // Sets the starting status in the copy that is then written to disk. The same copy becomes the
    // baseline for the expected index, so file and expectation start out equal.
    ChangeRecord(&idx, 4, [&](IndexRecord& r) { r.NodeStatus = c.gamma_status; });
    WriteIndexRecords(net, idx);
    RunResult r = Deliver(net, GroupFrom(kCoordinator), {c.directive});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // Calling an empty std::function throws, so cases without a change have to be skipped here.
    if (c.change) c.change(idx);
    // Compares raw records, which also covers their number: a refused addition must not leave a
    // fifth record behind.
    EXPECT_EQ(IndexRecords(net), idx);
    EXPECT_TRUE(HasRun(SplitLines(r.out), c.screen)) << r.out;
    EXPECT_TRUE(HasRun(net.LogLines(), c.log)) << ReadFileBytes(net.A("VNet.Log"));
    EXPECT_EQ(SplitLines(ReadFileBytes(net.A("data/vnewst.vdi"))), c.news);
    // Checks both directions: the line must appear when the links are evaluated and must be
    // missing when they are not.
    EXPECT_EQ(r.out.find("    Evaluating Network Links ...") != std::string::npos, c.evaluated);
    // Searching for an empty text succeeds at position 0, so without this guard the cases that
    // name no absent text would fail.
    if (!c.absent.empty()) {
      EXPECT_EQ(r.out.find(c.absent), std::string::npos);
    }
  }
}

// An address change moves the node, the connect addresses that named it
// and, for this realm's own record, the configured address; the old
// address becomes an alias (the oldest one goes when all ten are used).
TEST(VnetinNodeList, AddressChangeKeepsAliasesConnectionsAndConfigurationInStep) {
  struct Case {
    const char* what;
    NodeAddress node;
    // Number of the moving node's record, from 1. The value 2 is a's own record and switches on
    // the extra expectations below for reply origin, routing and configuration.
    int record;
    bool aliases_full;
    int alias_record;  // the record the new alias takes
  };
  const NodeAddress moved{2, 200, 20};
  // In the first case only alias 1 is in use, so the new alias takes record 2. In the second all
  // ten are used and record 7, the oldest, has to give way.
  for (const Case& c : {Case{"another node, first free alias", kC, 4, false, 2},
                        Case{"this realm, all aliases used", kA, 2, true, 7}}) {
    SCOPED_TRACE(c.what);
    Network net;
    // Kept in memory through the whole case: written as the starting index now, then edited step
    // by step into the expected one.
    std::vector<std::string> idx = IndexRecords(net);
    // Record 3 connects to the node that moves.
    ChangeRecord(&idx, 3, [&](IndexRecord& r) { r.SetConnect(c.node); });
    WriteIndexRecords(net, idx);
    // The loop below writes into these records by position and does not extend the list, so the
    // file must already hold at least ten of them.
    std::vector<std::string> aliases = net.Records(net.A("valias.dat"), AliasRecord::kRecordSize);
    // Fills aliases 7:7/1 and up, all leading to b. None of them concerns the moving node, so
    // apart from the record that is replaced they must survive unchanged.
    for (int n = 1; n <= (c.aliases_full ? 10 : 1); ++n) {
      AliasRecord a;
      a.AliasFromZone = 7;
      a.AliasFromNet = 7;
      a.AliasFromNode = static_cast<int16_t>(n);
      a.AliasToZone = 1;
      a.AliasToNet = 100;
      a.AliasToNode = 2;
      // A date is the year times 1000 plus the day of the year, so the smaller number is the older
      // one: 1996001 comes before 1997001.
      a.AliasDate = n == 7 ? 1996001 : 1997001;  // record 7 is the oldest
      a.Encode(&aliases[n - 1]);
    }
    std::string alias_bytes;
    for (const std::string& a : aliases) alias_bytes += a;
    WriteFileBytes(net.A("valias.dat"), alias_bytes);
    // Taken before the run, because the run may rewrite the configuration and the expectation is
    // built from the old bytes.
    const std::string cfg_before = ReadFileBytes(net.A("vcfg.dat"));

    // A time poll after the directive: still for this run's address, and
    // answered from the address configured now.
    TransitHeader poll = GroupFrom(kB);
    poll.Date = kToday - 1;
    RunResult r = DeliverGroups(net, {{GroupFrom(kCoordinator), {Directive(2, c.node, moved, "", "")}},
                                      {poll, {Record(kTimePollRequest)}}});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    const std::vector<std::string> replies = Replies(net);
    // Two records are one group header and one answer. The assertion stops the test here if they
    // are missing, since replies[0] is read next.
    ASSERT_EQ(replies.size(), 2u);
    // When a itself has moved, the answer must already carry 2:200/20, although the poll was
    // addressed to the old address in the same packet.
    EXPECT_EQ(TransitHeader::Decode(replies[0]).Origin, c.record == 2 ? moved : kA);
    EXPECT_TRUE(HasRun(SplitLines(r.out),
                       {"              Node address modified. Updating Alias list.",
                        "    BBS Name updated.", "    Sysop Name updated."}))
        << r.out;
    // The node keeps its place in the index: the same record gets the new address, and no record
    // is added or removed.
    ChangeRecord(&idx, c.record, [&](IndexRecord& rec) {
      rec.SetAddress(moved);
      rec.BbsName = "";
      rec.SysopName = "";
    });
    // Record 3 now connects to the moved node: for this realm that makes
    // it a direct downlink.
    ChangeRecord(&idx, 3, [&](IndexRecord& rec) {
      // The connect address follows the move in both cases. The routing changes only when a itself
      // moved, because record 3 then hangs directly below this realm and gets code 0.
      rec.SetConnect(moved);
      if (c.record == 2) rec.RoutingCode = 0;
      // The poll comes from b, which is record 3, so its inbound counters belong in the same
      // record as the changed connect address.
      rec.InDaysTotal = 1;  // the time poll
      rec.InPolls = 1;
    });
    EXPECT_EQ(IndexRecords(net), idx);

    // The new alias leads from the old address to the new one, so that mail still sent to the old
    // address can be translated.
    AliasRecord want;
    want.AliasFromZone = c.node.zone;
    want.AliasFromNet = c.node.net;
    want.AliasFromNode = c.node.node;
    want.AliasToZone = moved.zone;
    want.AliasToNet = moved.net;
    want.AliasToNode = moved.node;
    want.AliasDate = kToday;
    // The note gives the date as day-month-year without leading zeros, unlike the 03-05-1997 of
    // the log.
    want.AliasNote = "Added by Vnetin : 5-3-1997";
    // Alias records are numbered from 1 and the vector from 0. Comparing the full list afterwards
    // shows that no other alias was touched.
    want.Encode(&aliases[c.alias_record - 1]);
    EXPECT_EQ(net.Records(net.A("valias.dat"), AliasRecord::kRecordSize), aliases);

    std::string cfg_want = cfg_before;
    // Only a move of this realm alters the configuration. For any other node the file must stay
    // equal to the bytes read before the run.
    if (c.record == 2) {
      ConfigRecord cfg = ConfigRecord::Decode(cfg_want);
      cfg.LocalZone = moved.zone;
      cfg.LocalNet = moved.net;
      cfg.LocalNode = moved.node;
      // Encodes over the bytes read earlier, so the comparison covers the whole file and not just
      // the three address fields.
      cfg.Encode(&cfg_want);
    }
    EXPECT_EQ(ReadFileBytes(net.A("vcfg.dat")), cfg_want);
  }
}

// The old form only adds, and only a node the index does not hold.
TEST(VnetinNodeList, OldFormAdditionFromTheCoordinatorOfANewNodeOnly) {
  struct Case {
    const char* what;
    NodeAddress from;
    NodeAddress node;
    bool added;
    std::string screen;
  };
  // The second case has the right sender but a known address, the third a free address but the
  // wrong sender. Each therefore tests one condition by itself.
  for (const Case& c :
       {Case{"new node", kCoordinator, kNew, true,
             "Adding Node 1:100/4,BBS Name : Delta Realm, Sysop Name : Dee Delta."},
        Case{"already on the index", kCoordinator, kC, false,
             "   Warning : Nodelist addition ignored. See VNET.LOG for info."},
        Case{"not from the coordinator", kB, kNew, false, ""}}) {
    SCOPED_TRACE(c.what);
    Network net;
    std::vector<std::string> idx = IndexRecords(net);
    RunResult r = Deliver(net, GroupFrom(c.from), {OldFormAddition(c.node)});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The two refused cases leave the baseline as it is, so the comparison below then demands an
    // unchanged index.
    if (c.added)
      idx.push_back(NewIndexRecord([](IndexRecord& rec) {
        rec.SetAddress(kNew);
        rec.BbsName = "Delta Realm";
        rec.SysopName = "Dee Delta";
        // The links are not evaluated after the old form, so this code has to be set by the
        // addition itself.
        rec.RoutingCode = 1;  // the default outbound record
        rec.NodeNetId = "01";
      }));
    EXPECT_EQ(IndexRecords(net), idx);
    if (!c.screen.empty()) {
      EXPECT_NE(r.out.find(c.screen), std::string::npos) << r.out;
    }
    // The announcement depends on the sender alone: it also appears when the coordinator's
    // addition is then ignored as a duplicate, but not for b.
    EXPECT_EQ(r.out.find("Inbound Node Index update.") != std::string::npos,
              c.from == kCoordinator);
    // Unlike directive 1 of the newer form, an addition in the old form does not lead to a link
    // evaluation, even when the node is added.
    EXPECT_EQ(r.out.find("    Evaluating Network Links ..."), std::string::npos);
  }
}

// Whatever a directive asks, from any realm but the coordinator it changes
// nothing and is logged; through an alias the translated origin counts.
TEST(VnetinNodeList, DirectiveFromAnotherRealmChangesNothing) {
  struct Case {
    const char* what;
    NodeAddress from;
    std::string record;
    bool applied;
  };
  // On no index record. It counts as an unknown realm until the last case sets up an alias that
  // leads from it to the coordinator.
  const NodeAddress aliased{7, 7, 7};
  // The last two cases send the same directive from the same address. The alias and the header
  // kind are all that differ, so they alone decide between rejection and acceptance.
  const std::vector<Case> cases = {
      {"add", kB, Directive(1, kNew, kB), false},
      {"update", kB, Directive(2, kC, kNew), false},
      {"delete", kC, Directive(3, kC, kC), false},
      {"reactivate", kB, Directive(4, kC, kC), false},
      {"connection update", kB, Directive(5, kC, kB), false},
      {"unknown directive", kB, Directive(9, kC, kB), false},
      {"old form addition", kB, OldFormAddition(kNew), false},
      {"an unknown realm", aliased, Directive(1, kNew, kB), false},
      {"the coordinator through an alias", aliased, Directive(1, kNew, kB), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Network net;
    TransitHeader group = GroupFrom(c.from);
    if (c.applied) {
      // The whole alias file is read and the record encoded at its start, which fills the first
      // alias and keeps the rest of the file.
      std::string aliases = ReadFileBytes(net.A("valias.dat"));
      AliasRecord a;
      a.AliasFromZone = 7;
      a.AliasFromNet = 7;
      a.AliasFromNode = 7;
      a.AliasToZone = kCoordinator.zone;
      a.AliasToNet = kCoordinator.net;
      a.AliasToNode = kCoordinator.node;
      a.Encode(&aliases);
      WriteFileBytes(net.A("valias.dat"), aliases);
      group.HeaderKind = 5;  // alias-eligible
    }
    const std::string before = ReadFileBytes(net.A("data/vidx.dat"));
    RunResult r = Deliver(net, group, {c.record});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    if (c.applied) {
      // Here it is enough that the index changed; DirectivesOfTheCoordinator checks what an
      // addition writes. The checks for a rejection below do not apply to this case.
      EXPECT_NE(ReadFileBytes(net.A("data/vidx.dat")), before);
      continue;
    }
    EXPECT_EQ(ReadFileBytes(net.A("data/vidx.dat")), before);
    EXPECT_EQ(ReadFileBytes(net.A("data/vnewst.vdi")), "");
    const std::string from = AddressText(c.from);
    // The log names the node from the rejected record. The type is tested first because the two
    // forms have different payloads. The name is "Delta Realm" even for 1:100/3, which the index
    // calls Gamma Realm, so it comes from the directive and not from the index.
    const std::string node = DecodeInt16(c.record, 0) == kNodeFileUpdate
                                 ? " 1 : 100 / 4  - Delta Realm."
                                 : IndexFileUpdatePayload::Decode(c.record).Node == kNew
                                       ? " 1 : 100 / 4  - Delta Realm."
                                       : " 1 : 100 / 3  - Delta Realm.";
    // The message shows the address the group came from. For 7:7/7 that is the untranslated one,
    // since no alias exists in the rejected cases.
    EXPECT_TRUE(HasRun(net.LogLines(),
                       {" ", kRule, "03-05-1997 - 14:35:00 *** ERROR ***",
                        "  An Index update directive arrived from " + from + ".",
                        "  " + from + " is *NOT* your coordinator node! Index update REJECTED",
                        "  for inbound " + node, kRule, " "}))
        << ReadFileBytes(net.A("VNet.Log"));
  }
}

}  // namespace
}  // namespace vardolin::testing
