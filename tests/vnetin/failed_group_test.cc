// A group whose handling ends in a fatal error stops no later run: rolled
// back, tried once more by the next run on its own, then set aside for
// the sysop, while every other group of the packet is applied once. A
// failing disk is never the group's fault.

#include <gtest/gtest.h>

#include <cerrno>

#include "data/coding.h"
#include "tests/vnetin/in_process.h"
#include "transit/payload_layouts.h"
#include "transit/record_types.h"
#include "vnetin/steps.h"

namespace vardolin::testing {
namespace {

// Gold that the vault cannot hold: the sum overflows, a fatal error.
std::string OverflowingGold() {
  std::string rec = Record(kInboundBullionTransfer);
  const PayloadLayout& layout = *FindPayloadLayout(kInboundBullionTransfer);
  EXPECT_TRUE(SetField(*FindPayloadField(layout, "Gold"), &rec, "1000", nullptr));
  return rec;
}

// Missive, overflowing gold for Bea's castle, missive.
struct Fixture {
  Network net;
  std::string packet = net.A("inbound/vn004001.01a");
  std::string bad_group;

  Fixture() {
    net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
    net.AddUser("a", {"--name", "Bea Sender", "--handle", "^YBea Agent", "--agent", "1:100/2",
                      "--password", "secret", "--set", "GoldInVault=2147483000"});
    bad_group = HeaderRecord(GroupTo({1, 100, 1})) + OverflowingGold();
    WriteFileBytes(packet, PacketFileHeader() + HeaderRecord(GroupTo({1, 100, 1})) +
                               MissiveTo("Ann") + LineRecord("first") + bad_group +
                               HeaderRecord(GroupTo({1, 100, 1})) + MissiveTo("Ann") +
                               LineRecord("third"));
  }
  std::vector<std::string> Delivered() {
    std::vector<std::string> out;
    for (const Message& m : net.Messages())
      for (const std::string& l : m.lines) out.push_back(TrimRight(l));
    return out;
  }
  bool Logged(const std::string& text) {
    for (const std::string& l : net.LogLines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST(VnetinFailedGroup, FailsTwiceThenIsSetAsideAndTheOthersApplyOnce) {
  Fixture f;
  const std::string at = "Group at record 5 of ";

  EXPECT_EQ(RunIn(f.net.A()).status, 1);
  EXPECT_NE(ReadFileBytes(f.net.A("Verr.log")).find("Fatal error 6"), std::string::npos);
  EXPECT_EQ(f.Delivered(), std::vector<std::string>{}) << "the failed batch is rolled back";
  EXPECT_TRUE(f.Logged(at)) << "the first failure is logged";
  EXPECT_FALSE(FileExists(f.net.A(vnetin::kSetAsideFileName)));

  EXPECT_EQ(RunIn(f.net.A()).status, 1);
  EXPECT_EQ(f.Delivered(), std::vector<std::string>{"first"})
      << "what comes before the group stands";
  EXPECT_TRUE(f.Logged(at + "inbound/vn004001.01a failed twice (error 6) - set aside in " +
                       vnetin::kSetAsideFileName));
  // The sysop finds the group as it came, under a copy of the packet's
  // file header.
  const std::string aside = ReadFileBytes(f.net.A(vnetin::kSetAsideFileName));
  EXPECT_EQ(aside, PacketFileHeader() + f.bad_group);
  const RunResult dump = RunProgram("vrealm", {"dump", vnetin::kSetAsideFileName}, f.net.A());
  EXPECT_EQ(dump.exit_code, 0) << dump.out;
  EXPECT_NE(dump.out.find("Gold"), std::string::npos) << dump.out;

  EXPECT_EQ(RunIn(f.net.A()).status, 0);
  EXPECT_EQ(f.Delivered(), (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(f.net.User(2).GoldInVault, 2147483000) << "the gold is never applied";
  EXPECT_FALSE(FileExists(f.packet));
  EXPECT_FALSE(FileExists(f.net.A(vnetin::kFailedGroupFileName)));
  EXPECT_EQ(ReadFileBytes(f.net.A(vnetin::kSetAsideFileName)), aside);
}

TEST(VnetinFailedGroup, OnlyTheSameGroupTwiceIsSetAside) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> between;  // after the first failed run
  };
  const Case cases[] = {
      {"a note of other records at the same place",
       [](Fixture& f) {
         std::string note = ReadFileBytes(f.net.A(vnetin::kFailedGroupFileName));
         note[2] = note[2] == '0' ? '1' : '0';  // the fingerprint's first digit
         WriteFileBytes(f.net.A(vnetin::kFailedGroupFileName), note);
       }},
      {"a new packet under its name, the bad group one record later",
       [](Fixture& f) {
         WriteFileBytes(f.packet, PacketFileHeader() + HeaderRecord(GroupTo({1, 100, 1})) +
                                      MissiveTo("Ann") + LineRecord("other") +
                                      LineRecord("lines") + f.bad_group);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    ASSERT_EQ(RunIn(f.net.A()).status, 1);
    c.between(f);
    EXPECT_EQ(RunIn(f.net.A()).status, 1);
    EXPECT_FALSE(FileExists(f.net.A(vnetin::kSetAsideFileName)));
    EXPECT_EQ(RunIn(f.net.A()).status, 1) << "now it failed twice";
    EXPECT_TRUE(FileExists(f.net.A(vnetin::kSetAsideFileName)));
  }
}

TEST(VnetinFailedGroup, AFullDiskSetsNothingAside) {
  Fixture f;
  // The message base cannot grow, run after run: the missives fail, and
  // after the gold, the run's report too.
  for (int run = 1; run <= 3; ++run) {
    EXPECT_EQ(RunIn(f.net.A(), [](FaultyFileSystem& fs) { fs.FailEvery("vmsgtext", ENOSPC); })
                  .status,
              1);
    EXPECT_NE(ReadFileBytes(f.net.A("Verr.log")).find("Fatal error 61"), std::string::npos);
  }
  EXPECT_FALSE(FileExists(f.net.A(vnetin::kSetAsideFileName)));
  EXPECT_EQ(f.Delivered(), std::vector<std::string>{});
  // Room again: every good group once, the bad one set aside after it
  // failed twice.
  int status = 1;
  for (int runs = 0; status != 0 && runs < 3; ++runs) status = RunIn(f.net.A()).status;
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(FileExists(f.packet));
  EXPECT_EQ(f.Delivered(), (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(ReadFileBytes(f.net.A(vnetin::kSetAsideFileName)), PacketFileHeader() + f.bad_group);
}

}  // namespace
}  // namespace vardolin::testing
