// Time polls, worms and routing reports at realm a: requests answered,
// answers recorded in the index or filed in the report files.

#include <gtest/gtest.h>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/index_record.h"
#include "tests/vnetin/network_records.h"
#include "transit/admin_payloads.h"

namespace vardolin::testing {
namespace {

// The days stand at offset 6. The four bytes before them, where a's own answers carry the checksum
// of their group header, stay as Record made them.
std::string TimePollAnswer(int32_t days) {
  std::string rec = Record(kTimePollResponse);
  EncodeInt32(&rec, 6, days);
  return rec;
}

// Checks a reply group header of a to `to`.
void ExpectReplyHeader(const std::string& rec, const NodeAddress& to, const std::string& text) {
  // Decoded from the raw record, which is also what the checksum at the end is worked out from.
  const TransitHeader h = TransitHeader::Decode(rec);
  EXPECT_EQ(h.RecordType, kGroupHeaderRecord);
  EXPECT_EQ(h.Origin, kA);
  EXPECT_EQ(h.Destination, to);
  EXPECT_TRUE(h.Redirect.IsNone());
  EXPECT_EQ(h.Text1, text);
  EXPECT_EQ(h.Text2, text);
  EXPECT_EQ(h.SenderGender, '-');
  EXPECT_EQ(h.HeaderKind, 0);
  EXPECT_EQ(h.Processed, 0);
  // Date and time are those of a's run, not those of the request, which may be days old.
  EXPECT_EQ(h.Date, kToday);
  EXPECT_EQ(h.Time, kNowClock);
  EXPECT_EQ(h.NetId, "01");
  EXPECT_EQ(h.Checksum, CSumHeader(rec));
}

// A request's age, today less its header's date, goes into b's In counters and is sent back in the
// answer. An answer does the same with its own age and adds the days it carries to the Out
// counters. So an answer two days old that carries 5 takes the totals from 10 to 12 and from 20 to
// 25, and each poll count up by one. A future date, a negative time or a realm not on the index
// changes nothing and gets no answer.
TEST(VnetinDiagnostics, TimePollsAreAnsweredAndCounted) {
  struct Case {
    const char* what;
    NodeAddress from;
    int32_t sent;  // the group header's date
    std::string record;
    // Amounts added to the starting values, not the final values.
    int32_t in_days, in_polls, out_days, out_polls;  // b's counters after
    bool answered;
  };
  const std::vector<Case> cases = {
      {"request three days old", kB, kToday - 3, Record(kTimePollRequest), 3, 1, 0, 0, true},
      {"request of today", kB, kToday, Record(kTimePollRequest), 0, 1, 0, 0, true},
      {"request dated tomorrow", kB, kToday + 1, Record(kTimePollRequest), 0, 0, 0, 0, false},
      {"request from a realm not on the index", {7, 7, 7}, kToday - 3, Record(kTimePollRequest),
       0, 0, 0, 0, false},
      {"answer", kB, kToday - 2, TimePollAnswer(5), 2, 1, 5, 1, false},
      {"answer dated tomorrow", kB, kToday + 1, TimePollAnswer(5), 0, 0, 0, 0, false},
      {"answer of a negative time", kB, kToday - 2, TimePollAnswer(-4), 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Network net;
    std::vector<std::string> idx = IndexRecords(net);
    // Record 3 is b. Four different starting values make a swapped or overwritten counter show up.
    ChangeRecord(&idx, 3, [](IndexRecord& r) {
      r.InDaysTotal = 10;
      r.InPolls = 2;
      r.OutDaysTotal = 20;
      r.OutPolls = 4;
    });
    WriteIndexRecords(net, idx);
    TransitHeader group = GroupFrom(c.from);
    group.Date = c.sent;
    RunResult r = Deliver(net, group, {c.record});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    // The same edit on the copy in memory gives the expected index, so the comparison below also
    // catches a change to any other field or record.
    ChangeRecord(&idx, 3, [&](IndexRecord& rec) {
      rec.InDaysTotal += c.in_days;
      rec.InPolls += c.in_polls;
      rec.OutDaysTotal += c.out_days;
      rec.OutPolls += c.out_polls;
    });
    EXPECT_EQ(IndexRecords(net), idx);
    const std::vector<std::string> replies = Replies(net);
    if (!c.answered) {
      EXPECT_TRUE(replies.empty());
      continue;
    }
    // One group header and one payload record.
    ASSERT_EQ(replies.size(), 2u);
    ExpectReplyHeader(replies[0], kB, "VNetIn");
    EXPECT_EQ(DecodeInt16(replies[1], 0), kTimePollResponse);
    // The answer repeats the checksum of the header it travels under, which ties the two records
    // together.
    EXPECT_EQ(DecodeInt32(replies[1], 2), TransitHeader::Decode(replies[0]).Checksum);
    // The age that a measured is what the asking realm gets to add to its Out total.
    EXPECT_EQ(DecodeInt32(replies[1], 6), c.in_days);
  }
}

// A request one day old would take the total from 2147483647 past the largest 32-bit number. The
// run has to stop with exit code 1 before it writes the index, so the poll count stays as it was
// too, and the error log names the step.
TEST(VnetinDiagnostics, CounterOverflowIsAFatalError) {
  Network net;
  std::vector<std::string> idx = IndexRecords(net);
  ChangeRecord(&idx, 3, [](IndexRecord& r) { r.InDaysTotal = 2147483647; });
  WriteIndexRecords(net, idx);
  TransitHeader group = GroupFrom(kB);
  group.Date = kToday - 1;
  RunResult r = Deliver(net, group, {Record(kTimePollRequest)});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  EXPECT_EQ(IndexRecords(net), idx);
  EXPECT_NE(ReadFileBytes(net.A("Verr.log")).find("TimePollRequest"), std::string::npos);
}

// Builds one stage of a worm's trail. Date and time lie before the run's clock, so a stage that a
// adds itself can be told from one that is passed through. In the text, the digits after "Worm"
// are the stage number that the report turns into a mark.
std::string Worm(int16_t type, const std::string& id, const std::string& text,
                 int16_t writer = 4) {
  WormPayload w;
  w.RecordType = type;
  w.WriterRecord = writer;
  w.Date = kToday - 2;
  w.Time = 910;
  w.WormId = id;
  w.Text = text;
  std::string rec = Record(type);
  w.Encode(&rec);
  return rec;
}

// At its destination the worm goes home with its trail and two stages of
// its own; the group after it is applied as usual.
TEST(VnetinDiagnostics, WormAtItsDestinationIsReturnedWithItsTrail) {
  Network net;
  const std::string sent = Worm(32, "ABCD", "Worm001Sent from 1:100/3");
  const std::string passed =
      Worm(32, "ABCD", "Worm002Passed through 1:100/2 on 1997063 at 10:00:00", 3);
  std::string message = Record(kCoordinatorMessage);
  EncodeText(&message, 6, 78, "after the worm");
  // The second group, from another realm, shows that returning a worm does not end the reading of
  // the packet.
  RunResult r = DeliverGroups(net, {{GroupFrom(kC), {sent, passed}}, {GroupFrom(kB), {message}}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("     Destination achieved. Returning Worm to Originator."),
            std::string::npos);
  const std::vector<std::string> replies = Replies(net);
  // A header, the two stages received and the two that a adds.
  ASSERT_EQ(replies.size(), 5u);
  ExpectReplyHeader(replies[0], kC, "VNetIn");
  for (int i = 0; i < 2; ++i) {
    std::string back = i == 0 ? sent : passed;
    // The trail goes back in its order and byte for byte, old dates and writers included; only the
    // record type turns from 32 to 33.
    EncodeInt16(&back, 0, 33);
    EXPECT_EQ(replies[1 + i], back);
  }
  std::string stage = Worm(33, "ABCD", "Worm004Arrived at 1:100/1 on 03-05-1997 at 14:35:00.", 2);
  // a's own stages carry 0 in the number at offset 2, and the date and time of the run in place of
  // the older ones that Worm filled in.
  EncodeInt32(&stage, 2, 0);
  EncodeInt32(&stage, 8, kToday);
  EncodeInt16(&stage, 12, kNowClock);
  EXPECT_EQ(replies[3], stage);
  // The last record differs from the one before it in its text alone, so the same buffer is used
  // again.
  EncodeText(&stage, 18, 66, "Worm004Returning from Alpha Realm (v2.21).");
  EXPECT_EQ(replies[4], stage);
  EXPECT_NE(ReadFileBytes(net.A("data/vcoord.log")).find("after the worm"), std::string::npos);
}

// The stage number is cut from the text and picks the mark: 3 and 2 have one each, while 1 and 4
// share the third. The lines stand in the order of the records, 3, 2, 4, 1, and are not sorted by
// stage.
TEST(VnetinDiagnostics, WormResponsesAreReportedWithTheirStageMarks) {
  Network net;
  const std::string pad(20, ' ');
  RunResult r = Deliver(net, GroupFrom(kB),
                        {Worm(33, "W001", "Worm003Went through 1:100/2 (v2.21)."),
                         Worm(33, "W001", "Worm002Passed through 1:100/2"),
                         Worm(33, "W001", "Worm004Arrived at 1:100/3"),
                         Worm(33, "W001", "Worm001Sent from 1:100/1")});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  auto line = [](const std::string& mark, const std::string& text) {
    std::string rest = text;
    // Pads the text to the fixed width of its column, so each line is 14 + 3 + 1 + 59 = 77
    // characters before the line end.
    rest.resize(59, ' ');
    return "Worm [W001] : " + mark + " " + rest + "\r\n";
  };
  EXPECT_EQ(ReadFileBytes(net.A("data/VWORM.RPT")),
            line("\xC4\xC4\xC4", "Went through 1:100/2 (v2.21).") +
                line("\xCD\xCD\xCD", "Passed through 1:100/2") +
                line("\xF0\xF0\xF0", "Arrived at 1:100/3") +
                line("\xF0\xF0\xF0", "Sent from 1:100/1"));
}

// Pads with blanks or cuts, whichever the width asks for.
std::string Fit(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The report lists the index in record order, then ten alias lines, used or not. A row gives the
// address 13 characters and the names 34, each followed by a blank, so routing starts at offset
// 53. That is why 12345:6789/1234 ends at "/12" and the sysop's name after "(Sy".
TEST(VnetinDiagnostics, RoutingRequestIsAnsweredWithTheRoutingReport) {
  Network net;
  // A long address and long names show the column cuts; an alias and the
  // reset and self-correction settings their lines.
  std::vector<std::string> idx = IndexRecords(net);
  ChangeRecord(&idx, 4, [](IndexRecord& r) {
    r.SetAddress({12345, 6789, 1234});
    r.BbsName = "A Very Long Realm Name For Cut";
    r.SysopName = "Sysop Of A Long Name";
    r.NodeStatus = 100;
  });
  // Mail type 1 on the first record is what turns up as "(Hold)" in that realm's row.
  ChangeRecord(&idx, 1, [](IndexRecord& r) { r.MailType = 1; });
  WriteIndexRecords(net, idx);
  std::string aliases = ReadFileBytes(net.A("valias.dat"));
  AliasRecord a;
  a.AliasFromZone = 7;
  a.AliasFromNet = 7;
  a.AliasFromNode = 7;
  a.AliasToZone = 1;
  a.AliasToNet = 100;
  a.AliasToNode = 2;
  // Encoded over the bytes read from the file, so the other aliases stay unused, as the report
  // must say.
  a.Encode(&aliases);
  WriteFileBytes(net.A("valias.dat"), aliases);
  std::string cfg_bytes = ReadFileBytes(net.A("vcfg.dat"));
  ConfigRecord cfg = ConfigRecord::Decode(cfg_bytes);
  // The year and the day of the year, as in 1997064 for March 5, 1997.
  cfg.ResetDate = 1997100;
  cfg.SelfCorrectDays = 7;
  cfg.Encode(&cfg_bytes);
  WriteFileBytes(net.A("vcfg.dat"), cfg_bytes);

  RunResult r = Deliver(net, GroupFrom(kB), {Record(kRoutingInfoRequest)});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("     Generating Routing Info for Originator."), std::string::npos);
  const std::string rule =
      "----------    --- -------------------------------    -------------------------";
  std::vector<std::string> want = {
      "Routing at Alpha Realm - processed 1997064 (03-05-1997 : 14:35:00)",
      "Alpha Realm is running Vardolin v2.21. Reset scheduled for 1997100",
      "Self Correction enabled every 7 day(s).",
      rule,
      "Node       Status BBS (Sysop)                        Routing (Mail Type)",
      rule,
      Fit("1:100/100     [C] Coord Keep (Sysop)", 53) + "Default Outbound (Hold)",
      Fit("1:100/1       [A] Alpha Realm (Sysop)", 53) + "This Node",
      Fit("1:100/2       [A] Beta Realm (Sysop)", 53) + "Route to 1:100/100",
      "12345:6789/12 [I] A Very Long Realm Name For Cut (Sy Route to 1:100/100",
      rule,
      "--- Alias Data ---",
      "Alias 1 : Inbounds for 7:7/7 are being converted to 1:100/2"};
  for (int n = 2; n <= 10; ++n) want.push_back("Alias " + std::to_string(n) + " : Not used.");
  const std::vector<std::string> replies = Replies(net);
  // The header and one record for each line; the count is checked before the loop indexes into the
  // replies.
  ASSERT_EQ(replies.size(), 1 + want.size());
  ExpectReplyHeader(replies[0], kB, "VNetIn2");
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i]);
    EXPECT_EQ(DecodeInt16(replies[1 + i], 0), kRoutingResponse);
    // After the two bytes of the type the line fills the rest of the record, padded with blanks to
    // 82.
    EXPECT_EQ(replies[1 + i].substr(2), Fit(want[i], 82));
  }
}

// The received lines are written between a heading, which has the date and time of a's run, and a
// closing rule. Leading blanks must survive, since the report's layout depends on them, and each
// line is filled up to 82 characters.
TEST(VnetinDiagnostics, RoutingReportIsFiled) {
  Network net;
  std::vector<std::string> lines;
  for (const char* text : {"Routing at Beta Realm", "   indented, trailing kept   "}) {
    RoutingResponsePayload p;
    p.Line = text;
    std::string rec = Record(kRoutingResponse);
    p.Encode(&rec);
    lines.push_back(rec);
  }
  // A message in a second group, to show that the packet is read on after the report.
  std::string message = Record(kCoordinatorMessage);
  EncodeText(&message, 6, 78, "after the report");
  RunResult r = DeliverGroups(net, {{GroupFrom(kB), lines}, {GroupFrom(kB), {message}}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The closing rule has the same width: 31 + 18 + 31 = 80.
  const std::string double_rule(80, '\xCD');
  EXPECT_EQ(ReadFileBytes(net.A("data/VROUTE.RPT")),
            " \r\n" + double_rule + "\r\n" +
                "            Routing Report Created 1997064 (03-05-1997 at 14:35:00)\r\n" +
                double_rule + "\r\n" + Fit("Routing at Beta Realm", 82) + "\r\n" +
                Fit("   indented, trailing kept", 82) + "\r\n" + std::string(31, '\xCD') +
                " End Routing Info " + std::string(31, '\xCD') + "\r\n");
  EXPECT_NE(ReadFileBytes(net.A("data/vcoord.log")).find("after the report"), std::string::npos);
}

}  // namespace
}  // namespace vardolin::testing
