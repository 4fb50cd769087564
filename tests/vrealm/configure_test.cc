// Changing a realm with the kit: configuration fields, nodes and aliases,
// each change refused as a whole when it would break the realm, and the
// check over an existing realm.

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "data/coding.h"
#include "data/index_record.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::ReadFileBytes;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

// Records lie back to back in vidx.dat and messages number them from 1, so record n starts at (n -
// 1) * kIndexSize.
const size_t kIndexSize = IndexRecord::kRecordSize;
// Kit passes this to every run so that dates written to disk can be compared exactly.
// AliasesFillTheTenRecords depends on it for both its date text and its day number.
const std::map<std::string, std::string> kNow = {{"VARDOLIN_NOW", "1997-03-05 14:35:00"}};

// Each test gets a fresh directory holding a hub realm, 1:100/1, with 1:100/2 connected to it.
// Tests change the realm only by running vrealm through Kit or by rewriting its files, then judge
// the result from exit codes, printed text and raw bytes on disk. Exit code 2 marks a refused
// command, while 1 is what check returns when it finds problems.
class ConfigureTest : public ::testing::Test {
 protected:
  // The fatal assertion keeps a test body from running on a realm that was never made.
  void SetUp() override {
    RunResult r = Kit({"new", Hub(), "--name", "Hub", "--node", "1:100/2,connect=1:100/1"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }
  RunResult Kit(std::vector<std::string> args) {
    return RunProgram("vrealm", args, dir_.path(), "", kNow);
  }
  std::string Hub() { return dir_ / "hub"; }
  std::string Index() { return ReadFileBytes(Hub() + "/data/vidx.dat"); }
  // Reads the route from the JSON node listing, so it shows what vrealm reports and not the raw
  // index bytes. Output that is not JSON makes parse throw, which fails the test.
  std::string Route(const std::string& address) {
    RunResult r = Kit({"nodes", Hub(), "--json"});
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    for (const auto& n : doc["nodes"])
      if (n["address"] == address) return n["route"];
    // A node missing from the listing yields this text, so a comparison fails with a readable
    // message.
    return "(not listed)";
  }
  TempDir dir_;
};

TEST_F(ConfigureTest, NewRefusesWhatTheProgramsWouldMisread) {
  struct Case {
    std::vector<std::string> args;
    // The text must appear in the output, so a refusal for some other reason does not pass.
    std::string says;
  } cases[] = {
      {{"--config", "InboundPath=in"}, "InboundPath \"in\" does not end with a separator"},
      {{"--config", "WorkPath=/var/spool/vardolin/a-rather-long-work-dir/"},
       "WorkPath takes at most 30 characters, not 43"},
      {{"--name", std::string(31, 'x')}, "--name is longer than 30 characters"},
      {{"--uplink", "1:100/9", "--coordinator", "1:100/1"},
       "the index cannot route this realm's uplink 1:100/9"},
      {{"--address", "1:100/5.3"}, "a realm is a node, not a point: 1:100/5.3"},
      {{"--node", "1:100/2,name=" + std::string(31, 'n')}, "node name is longer than 30"},
  };
  for (const Case& c : cases) {
    // All cases aim at the same directory, which must still have no vcfg.dat after each refusal.
    std::vector<std::string> args = {"new", dir_ / "refused"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = Kit(args);
    EXPECT_EQ(r.exit_code, 2) << c.says;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_FALSE(testing::FileExists(dir_ / "refused/vcfg.dat")) << c.says;
  }
}

// Point 0 stands for the node itself and is accepted, unlike 1:100/5.3 in the test above. The
// domain after @ is accepted too, and the uplink matches the --node entry although the two are
// spelled differently.
TEST_F(ConfigureTest, AddressesInEveryFidoNetForm) {
  RunResult r = Kit({"new", dir_ / "leaf", "--address", "1:100/5.0", "--uplink",
                     "1:100/1@vardonet", "--node", "1:100/1.0@vardonet,connect=1:100/100"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Realm \"Vardolin Realm\" 1:100/5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the uplink 1:100/1"), std::string::npos) << r.out;
}

TEST_F(ConfigureTest, SetWritesOnlyValidFields) {
  // Taken once before the loop: every refusal must leave these bytes, so a change let through by
  // one case also shows in the next. The case pairing a valid LogKeepDays=14 with a bad
  // OutboundPath proves that valid settings are not written alone.
  const std::string before = ReadFileBytes(Hub() + "/vcfg.dat");
  struct Case {
    std::vector<std::string> settings;
    std::string says;
  } refused[] = {
      {{"InboundPath=nowhere/"}, "InboundPath \"nowhere/\" names no directory"},
      {{"LogKeepDays=14", "OutboundPath=out"}, "OutboundPath \"out\" does not end with"},
      {{"RealmName=" + std::string(31, 'r')}, "RealmName takes at most 30 characters"},
      {{"LogKeepDays=0"}, "LogKeepDays 0 is outside 1 to 999"},
      {{"NoSuchField=1"}, "no configuration field NoSuchField"},
      {{"LocalNode=7"}, "this realm's address 1:100/7 is not on the node index"},
  };
  for (const Case& c : refused) {
    std::vector<std::string> args = {"set", Hub()};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    RunResult r = Kit(args);
    EXPECT_EQ(r.exit_code, 2) << c.says;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(ReadFileBytes(Hub() + "/vcfg.dat"), before) << c.says;
  }

  // The directory must exist first, since set refuses an InboundPath that names none, as the
  // nowhere/ case shows.
  std::filesystem::create_directory(Hub() + "/spool");
  RunResult r = Kit({"set", Hub(), "InboundPath=spool/", "LogKeepDays=14"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("InboundPath: \"inbound/\" -> \"spool/\""), std::string::npos) << r.out;
  const std::string after = ReadFileBytes(Hub() + "/vcfg.dat");
  // InboundPath is a 30-byte field at offset 156, padded with spaces: 6 characters of path and 24
  // spaces.
  EXPECT_EQ(after.substr(156, 30), "spool/" + std::string(24, ' '));
  EXPECT_EQ(DecodeInt16(after, 407), 14);
  // Nothing else moved.
  std::string expected = before;
  // Copying just the two changed fields into the old bytes makes the comparison cover the rest of
  // the file. Both replacements keep their length, so later offsets stay put.
  expected.replace(156, 30, after.substr(156, 30));
  expected.replace(407, 2, after.substr(407, 2));
  EXPECT_EQ(after, expected);
}

TEST_F(ConfigureTest, NodeChangesAreRoutedAgainOrRefused) {
  ASSERT_EQ(Kit({"node", "add", Hub(), "1:100/3,connect=1:100/2,name=Three"}).exit_code, 0);
  EXPECT_EQ(Route("1:100/3"), "via Realm 1:100/2");

  // The new realm has three index records, so the node added above became record 4.
  RunResult dup = Kit({"node", "add", Hub(), "1:100/3"});
  EXPECT_EQ(dup.exit_code, 2);
  EXPECT_NE(dup.out.find("node 1:100/3 is already on the index (record 4)"), std::string::npos)
      << dup.out;

  // Changing the connection must also recompute the route, from via 1:100/2 to direct.
  ASSERT_EQ(Kit({"node", "set", Hub(), "1:100/3", "connect=1:100/1,mail=hold"}).exit_code, 0);
  EXPECT_EQ(Route("1:100/3"), "direct");

  // 1:100/2 connects to the hub: as the hub's uplink it cannot be routed.
  const std::string index = Index();
  RunResult back = Kit({"node", "set", Hub(), "1:100/1", "connect=1:100/2"});
  EXPECT_EQ(back.exit_code, 2) << back.out;
  EXPECT_NE(back.out.find("cannot route this realm's uplink 1:100/2"), std::string::npos)
      << back.out;
  EXPECT_EQ(Index(), index);

  ASSERT_EQ(Kit({"node", "remove", Hub(), "1:100/3"}).exit_code, 0);
  // Removal leaves the record in its place: record 4 is still read at 3 * kIndexSize, now with 200
  // in its 16-bit field at offset 74.
  std::string removed = Index().substr(3 * kIndexSize, kIndexSize);
  EXPECT_EQ(DecodeInt16(removed, 74), 200);
  // Neither the realm's own node nor one that is not on the index can be removed.
  EXPECT_EQ(Kit({"node", "remove", Hub(), "1:100/1"}).exit_code, 2);
  EXPECT_EQ(Kit({"node", "remove", Hub(), "1:100/77"}).exit_code, 2);
  // A removed record must not count as a problem.
  EXPECT_EQ(Kit({"check", Hub()}).exit_code, 0);
}

TEST_F(ConfigureTest, AliasesFillTheTenRecords) {
  RunResult r = Kit({"alias", "add", Hub(), "1:100/20", "1:100/2"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // An alias record takes 46 bytes: 12 of numbers, 30 of text and a 4-byte date.
  std::string rec = ReadFileBytes(Hub() + "/valias.dat").substr(0, 46);
  EXPECT_EQ(DecodeInt16(rec, 0), 1);
  EXPECT_EQ(DecodeInt16(rec, 4), 20);
  EXPECT_EQ(DecodeInt16(rec, 10), 2);
  EXPECT_EQ(rec.substr(12, 30), "Added by vrealm : 5-3-1997" + std::string(4, ' '));
  // The date is year * 1000 + day of the year: 5 March 1997 is day 31 + 28 + 5 = 64, giving
  // 1997064.
  EXPECT_EQ(DecodeInt32(rec, 42), 1997064);

  struct Case {
    std::vector<std::string> args;
    std::string says;
  } refused[] = {
      {{"add", Hub(), "1:100/20", "1:100/1"}, "alias 1 already replaces 1:100/20"},
      {{"add", Hub(), "1:100/21", "1:100/99"}, "leads to a node that is not on the index"},
      {{"remove", Hub(), "1:100/21"}, "no alias replaces 1:100/21"},
  };
  for (const Case& c : refused) {
    std::vector<std::string> args = {"alias"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult bad = Kit(args);
    EXPECT_EQ(bad.exit_code, 2) << c.says;
    EXPECT_NE(bad.out.find(c.says), std::string::npos) << bad.out;
  }
  // Nine more aliases join 1:100/20 to make ten, which also shows that the refused commands used
  // up no record.
  for (int node = 21; node <= 29; ++node)
    ASSERT_EQ(Kit({"alias", "add", Hub(), "1:100/" + std::to_string(node), "1:100/2"}).exit_code,
              0);
  RunResult full = Kit({"alias", "add", Hub(), "1:100/30", "1:100/2"});
  EXPECT_NE(full.out.find("all 10 alias records are used"), std::string::npos) << full.out;
  ASSERT_EQ(Kit({"alias", "remove", Hub(), "1:100/20"}).exit_code, 0);
  // Removing clears the first number of the record, which was 1 while the alias was in use.
  EXPECT_EQ(DecodeInt16(ReadFileBytes(Hub() + "/valias.dat"), 0), 0);
}

TEST_F(ConfigureTest, CheckNamesEveryProblem) {
  RunResult good = Kit({"check", Hub()});
  EXPECT_EQ(good.exit_code, 0) << good.out;
  // Damage the files as a hand edit or another tool could.
  std::string cfg = ReadFileBytes(Hub() + "/vcfg.dat");
  // Padded to the full 30 bytes so that the fields behind it do not shift.
  cfg.replace(156, 30, "in" + std::string(28, ' '));
  testing::WriteFileBytes(Hub() + "/vcfg.dat", cfg);
  std::string index = Index();
  // Offset 66 without a record offset falls in record 1, the hub's own node.
  EncodeInt16(&index, 66, 0);  // this realm no longer routed as this node
  // Appends a copy of record 3, 1:100/2, as record 4 to make the duplicate.
  testing::WriteFileBytes(Hub() + "/data/vidx.dat", index + index.substr(2 * kIndexSize, kIndexSize));
  RunResult r = Kit({"check", Hub()});
  EXPECT_EQ(r.exit_code, 1) << r.out;
  // One run must report all three damages and their count, so check may not stop at the first.
  for (const char* line : {
           "vcfg.dat: InboundPath \"in\" does not end with a separator",
           "vidx.dat: node 1:100/1 (record 1) is this realm but not routed as this node",
           "vidx.dat: node 1:100/2 is listed twice (records 3 and 4)",
           "3 problem(s) in ",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

}  // namespace
}  // namespace vardolin
