/*
 * Tests the agent and MIT records at two levels: the byte codecs alone, then lookup and storage in
 * real record files in a temporary directory. The file tests build their records in a fixed order,
 * and the expected record numbers follow from that order.
 */
#include "data/agent_mit.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/codec_test_util.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::TempDir;

TEST(AgentMitRecordTest, RoundTrip) {
  testing::ExpectCodecRoundTrip<AgentRecord>();
  // The pair is offset and width: bytes 70..79 must keep the buffer's old content. AgentRecord
  // passes no such range, so its fields must account for every byte.
  testing::ExpectCodecRoundTrip<MitRecord>({{70, 10}});
}

class AgentMitTest : public ::testing::Test {
 protected:
  // Zone and net are fixed, so `node` alone tells realms apart. `gold` marks which report a record
  // holds.
  AgentRecord Report(const char* owner, const char* handle, int16_t node,
                     int32_t gold) {
    AgentRecord r;
    r.OwnerName = owner;
    r.AgentHandle = handle;
    r.AgentZone = 1;
    r.AgentNet = 2;
    r.AgentNode = node;
    r.GoldInHand = gold;
    return r;
  }

  TempDir dir_;
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
};

TEST_F(AgentMitTest, AgentReportsByOwnerHandleAndRealm) {
  RecordFile agents(*fs_, dir_ / "vagent.dat", AgentRecord::kRecordSize);
  struct Step {
    AgentRecord report;
    int64_t record;  // where it lands
  } steps[] = {
      {Report("John Smith", "Sir Bob", 3, 1), 1},
      {Report("John Smith", "Sir Bob", 4, 2), 2},    // another realm
      {Report("John Smith", "Sir Bob", 3, 3), 1},    // the same agent again
      {Report("JOHN smith", "sir BOB", 3, 4), 1},    // letter case ignored
      {Report(" John Smith", " Sir Bob", 4, 5), 2},  // trimmed
      {Report("John Smith", "Sir Rob", 3, 6), 3},    // another handle
  };
  // The steps share one file, so each expected number depends on the steps before it; reordering
  // them changes the results.
  for (const Step& s : steps)
    EXPECT_EQ(StoreAgentReport(agents, s.report), s.record)
        << s.report.OwnerName << "/" << s.report.AgentHandle;
  EXPECT_EQ(agents.Count(), 3);
  // Steps 1, 3 and 4 all land here. The last one wins whole, with its gold of 4 and its spelling
  // of the name.
  agents.Read(1);
  EXPECT_EQ(AgentRecord::Decode(agents.buffer()).GoldInHand, 4);
  EXPECT_EQ(AgentRecord::Decode(agents.buffer()).OwnerName, "JOHN smith");
  agents.Read(2);
  EXPECT_EQ(AgentRecord::Decode(agents.buffer()).GoldInHand, 5);
  EXPECT_EQ(FindAgentRecord(agents, "john smith ", "SIR ROB", {1, 2, 3}), 3);
  // Record 3 has this owner and handle but node 3: a match on the names alone is not enough.
  EXPECT_EQ(FindAgentRecord(agents, "John Smith", "Sir Rob", {1, 2, 4}), 0);
}

TEST_F(AgentMitTest, MitByTargetAndInvasionNumber) {
  RecordFile mits(*fs_, dir_ / "vmit.dat", MitRecord::kRecordSize);
  struct Row {
    NodeAddress target;
    int32_t number;
  } rows[] = {
      {{1, 2, 3}, 17}, {{1, 2, 4}, 18}, {{1, 2, 3}, 18}, {{1, 2, 3}, 18}};
  for (const Row& r : rows) {
    MitRecord m;
    m.TargetZone = r.target.zone;
    m.TargetNet = r.target.net;
    m.TargetNode = r.target.node;
    m.InvasionNumber = r.number;
    m.Encode(&mits.buffer());
    mits.Append();
  }
  // Records 3 and 4 are identical, so this pins down that the scan stops at the lower one.
  EXPECT_EQ(FindMitRecord(mits, {1, 2, 3}, 18), 3);  // the first match
  EXPECT_EQ(FindMitRecord(mits, {1, 2, 4}, 18), 2);
  // Node 4 is in record 2 and number 17 in record 1: both parts must match in the same record.
  EXPECT_EQ(FindMitRecord(mits, {1, 2, 4}, 17), 0);
  EXPECT_EQ(FindMitRecord(mits, {1, 2, 3}, 0), 0);  // a gold return
}

}  // namespace
}  // namespace vardolin
