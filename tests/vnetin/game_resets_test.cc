// Game resets ordered by the coordinator, recorded in VCFG.DAT and
// acknowledged on request, and messages written into the coordinator log.

#include <gtest/gtest.h>

#include "data/coding.h"
#include "data/config_record.h"
#include "tests/vnetin/network_records.h"
#include "transit/admin_payloads.h"

namespace vardolin::testing {
namespace {

// The day fills bytes 6 to 9, so the flag at byte 10 stands directly behind it. The tests tell the
// three orders apart by type: 37 asks for a reset on a day, 38 cancels one, 44 resets at once.
std::string Reset(int16_t type, int32_t day, char ack) {
  std::string rec = Record(type);
  EncodeInt32(&rec, 6, day);
  rec[10] = ack;
  return rec;
}

// Decodes the file, changes the one field and encodes it back into the buffer that was read. It
// has to run before the delivery, as it sets what the run finds pending.
void SetResetDate(Network& net, int32_t day) {
  std::string bytes = ReadFileBytes(net.A("vcfg.dat"));
  ConfigRecord cfg = ConfigRecord::Decode(bytes);
  cfg.ResetDate = day;
  cfg.Encode(&bytes);
  WriteFileBytes(net.A("vcfg.dat"), bytes);
}

TEST(VnetinGameResets, OnlyTheCoordinatorSetsResetDateAndIsAnsweredOnRequest) {
  struct Case {
    const char* what;
    std::string record;
    NodeAddress from;
    int32_t pending;  // ResetDate before
    int32_t after;
    std::string screen;  // "" when nothing is refused
    std::string ack;     // "" when nothing is sent
  };
  const std::string here = " 1:100/1 - Alpha Realm.";
  const std::string not_coordinator =
      "Reset request arrived from other than Coordinator - ignored.";
  // An upper-case Y alone brings an acknowledgement; N, a blank and y still set the date,
  // silently. A refused order leaves the date as it was and sends no reply even with Y: with
  // 1997090 pending, a request for 1997100 leaves 1997090. An immediate reset is not held back by
  // a pending one and stores 99999999.
  const std::vector<Case> cases = {
      {"request acknowledged", Reset(37, 1997100, 'Y'), kCoordinator, 0, 1997100, "",
       "Reset for 1997100 received by" + here},
      {"request, no acknowledgement", Reset(37, 1997100, 'N'), kCoordinator, 0, 1997100, "", ""},
      {"request, blank flag", Reset(37, 1997100, ' '), kCoordinator, 0, 1997100, "", ""},
      {"request, lower-case flag", Reset(37, 1997100, 'y'), kCoordinator, 0, 1997100, "", ""},
      {"request from another realm", Reset(37, 1997100, 'Y'), kB, 0, 0, not_coordinator, ""},
      {"request while one is pending", Reset(37, 1997100, 'Y'), kCoordinator, 1997090, 1997090,
       "Reset request ignored. Reset already pending.", ""},
      {"cancel acknowledged", Reset(38, 0, 'Y'), kCoordinator, 1997090, 0, "",
       "Reset for 1997090 cancelled on" + here},
      {"cancel of an immediate reset", Reset(38, 0, 'Y'), kCoordinator, 99999999, 0, "",
       "Reset for 99999999 cancelled on" + here},
      {"cancel with nothing pending", Reset(38, 0, 'Y'), kCoordinator, 0, 0,
       "Reset Cancel request ignored. No Reset pending.", ""},
      {"cancel from another realm", Reset(38, 0, 'Y'), kC, 1997090, 1997090,
       "Reset Cancel arrived from other than Coordinator - ignored.", ""},
      {"immediate reset over a pending one", Reset(44, 0, 'Y'), kCoordinator, 1997090, 99999999,
       "", "Immediate Reset received by" + here},
      {"immediate reset, no acknowledgement", Reset(44, 0, 'N'), kCoordinator, 0, 99999999, "",
       ""},
      {"immediate reset from another realm", Reset(44, 0, 'Y'), kB, 0, 0, not_coordinator, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Network net;
    SetResetDate(net, c.pending);
    // Taken after the pending date is set and before the run. Later ResetDate alone is changed in
    // it and the whole file compared, so a run that disturbs another byte of vcfg.dat fails too.
    std::string want_cfg = ReadFileBytes(net.A("vcfg.dat"));
    RunResult r = Deliver(net, GroupFrom(c.from), {c.record});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    ConfigRecord cfg = ConfigRecord::Decode(want_cfg);
    cfg.ResetDate = c.after;
    cfg.Encode(&want_cfg);
    EXPECT_EQ(ReadFileBytes(net.A("vcfg.dat")), want_cfg);
    if (!c.screen.empty()) {
      EXPECT_NE(r.out.find(c.screen), std::string::npos) << r.out;
    }
    const std::vector<std::string> replies = Replies(net);
    // A case without an acknowledgement ends here, since the checks below index into two reply
    // records.
    if (c.ack.empty()) {
      EXPECT_TRUE(replies.empty());
      continue;
    }
    // One group: its header, then a single message record.
    ASSERT_EQ(replies.size(), 2u);
    const TransitHeader h = TransitHeader::Decode(replies[0]);
    EXPECT_EQ(h.Origin, kA);
    EXPECT_EQ(h.Destination, kCoordinator);
    EXPECT_TRUE(h.Redirect.IsNone());
    EXPECT_EQ(h.Text1, "Coord");
    EXPECT_EQ(h.Text2, "Keeper");
    EXPECT_EQ(h.SenderGender, 'M');
    EXPECT_EQ(h.HeaderKind, 0);
    EXPECT_EQ(h.Processed, 0);
    EXPECT_EQ(h.Date, kToday);
    EXPECT_EQ(h.Time, kNowClock);
    EXPECT_EQ(h.NetId, "01");
    EXPECT_EQ(h.Checksum, CSumHeader(replies[0]));
    // The expected message is laid out by hand: type in 2 bytes, checksum in 4, text in 78,
    // together the 84 of a record. The checksum is the one of the reply's own header, which ties
    // the message to its group.
    std::string want(84, ' ');
    EncodeInt16(&want, 0, kCoordinatorMessage);
    EncodeInt32(&want, 2, h.Checksum);
    EncodeText(&want, 6, 78, c.ack);
    EXPECT_EQ(replies[1], want);
  }
}

TEST(VnetinGameResets, MessageGoesIntoTheCoordinatorLog) {
  Network net;
  std::string message = Record(kCoordinatorMessage);
  EncodeText(&message, 6, 78, "  Reset for 1997100 received by 1:100/2 - Beta Realm.");
  // The same message goes twice in one group, so that a log overwritten instead of appended to
  // would show.
  RunResult r = Deliver(net, GroupFrom(kB), {message, message});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The text is logged at its full width of 78, with its leading blanks kept and its end padded,
  // to match the closing rule of 78 signs.
  std::string text = "  Reset for 1997100 received by 1:100/2 - Beta Realm.";
  text.resize(78, ' ');
  const std::string entry =
      ";\r\n=====MESSAGE FROM REMOTE NODE=================================================\r\n" +
      text + "\r\n" + std::string(78, '=') + "\r\n";
  EXPECT_EQ(ReadFileBytes(net.A("data/vcoord.log")), entry + entry);
}

}  // namespace
}  // namespace vardolin::testing
