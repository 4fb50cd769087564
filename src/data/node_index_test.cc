/*
 * Checks the index look-ups, the alias table and the routing evaluation against real files in a
 * temporary directory. FindNode and AliasTable keep static tables between calls, tied to the
 * file's version, so their tests change the file through a second handle and ask again; they also
 * check the record left in the buffer, which is part of the result. The evaluation runs over small
 * networks, comparing the routing codes and then the file's bytes before and after.
 */
#include "data/node_index.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/error.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::FakeConsole;
using testing::ReadFileBytes;
using testing::TempDir;

// Nodes of net 1:1 given by their node numbers: {address, connect}.
struct Node {
  int16_t node;
  int16_t connect;
};

class NodeIndexTest : public ::testing::Test {
 protected:
  // A new index of these records, each with its own tail at offset 116.
  std::unique_ptr<RecordFile> MakeIndex(const std::vector<Node>& nodes) {
    // The evaluation test builds one index per case under the same name; without the removal, an
    // index of 3 nodes after one of 8 would keep records 4 to 8.
    if (fs_->Exists(dir_ / "vidx.dat")) fs_->Remove(dir_ / "vidx.dat");
    auto index = std::make_unique<RecordFile>(*fs_, dir_ / "vidx.dat",
                                              IndexRecord::kRecordSize);
    for (size_t i = 0; i < nodes.size(); ++i) {
      IndexRecord r;
      r.SetAddress({1, 1, nodes[i].node});
      r.SetConnect({1, 1, nodes[i].connect});
      // The stale 777 makes a record whose code was not recomputed show up in the comparison.
      r.RoutingCode = i == 0 ? kRouteThisNode : 777;
      r.MailType = 1;
      r.BbsName = "Realm " + std::to_string(i + 1);
      index->buffer().assign(IndexRecord::kRecordSize, '\0');
      // The modulo keeps the tail at four bytes. It differs between neighbouring records, so a
      // tail lost or moved to another record shows in the byte comparison.
      index->buffer().replace(116, 4, "T" + std::to_string(i % 10) + "xy");
      r.Encode(&index->buffer());
      index->Write(static_cast<int64_t>(i) + 1);
    }
    return index;
  }

  std::vector<int16_t> Codes(RecordFile& index) {
    std::vector<int16_t> codes;
    for (int64_t n = 1; n <= index.Count(); ++n) {
      index.Read(n);
      codes.push_back(IndexRecord::Decode(index.buffer()).RoutingCode);
    }
    return codes;
  }

  TempDir dir_;
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
};

TEST_F(NodeIndexTest, FindNodeTakesTheFirstMatch) {
  auto index = MakeIndex({{1, 2}, {5, 1}, {7, 1}, {5, 9}});
  EXPECT_EQ(FindNode(*index, {1, 1, 5}), 2);
  EXPECT_EQ(IndexRecord::Decode(index->buffer()).BbsName, "Realm 2");
  EXPECT_EQ(FindNode(*index, {1, 1, 7}), 3);
  // The zone and node exist but net 2 does not, so all three parts have to match. A miss leaves
  // the last record, number 4, in the buffer.
  EXPECT_EQ(FindNode(*index, {1, 2, 7}), 0);
  EXPECT_EQ(IndexRecord::Decode(index->buffer()).BbsName, "Realm 4");

  // Look-ups follow every change of the file, through any handle.
  RecordFile other(*fs_, dir_ / "VIDX.DAT", IndexRecord::kRecordSize);
  // The upper-case name has to reach the same file, as the writes through `other` are expected to
  // change what `index` finds.
  other.Read(1);
  EncodeAddress(&other.buffer(), 0, {1, 1, 5});
  other.Write(1);
  EXPECT_EQ(FindNode(*index, {1, 1, 5}), 1);
  EXPECT_EQ(FindNode(*index, {1, 1, 1}), 0);
  EncodeAddress(&other.buffer(), 0, {1, 1, 9});
  // The buffer still holds record 1 with its new address, so this adds a near copy of it as record
  // 5.
  other.Append();
  EXPECT_EQ(FindNode(*index, {1, 1, 9}), 5);
  other.file().Truncate(2 * IndexRecord::kRecordSize);
  EXPECT_EQ(FindNode(*index, {1, 1, 7}), 0);
  EXPECT_EQ(IndexRecord::Decode(index->buffer()).BbsName, "Realm 2");
  // A write that keeps every address (a name), then one that moves an
  // address away and back.
  other.Read(2);
  other.buffer().replace(36, 7, "Renamed");
  other.Write(2);
  // With every address unchanged the look-up map is kept and only the stored bytes are renewed.
  EXPECT_EQ(FindNode(*index, {1, 1, 5}), 1);
  other.Read(1);
  EncodeAddress(&other.buffer(), 0, {1, 1, 3});
  other.Write(1);
  // With record 1 moved to node 3, the first match for node 5 falls to record 2, whose new name
  // must come from the renewed bytes.
  EXPECT_EQ(FindNode(*index, {1, 1, 5}), 2);
  EXPECT_EQ(IndexRecord::Decode(index->buffer()).BbsName, "Renamed");
  EXPECT_EQ(FindNode(*index, {1, 1, 3}), 1);
  EncodeAddress(&other.buffer(), 0, {1, 1, 5});
  other.Write(1);
  EXPECT_EQ(FindNode(*index, {1, 1, 5}), 1);
  EXPECT_EQ(FindNode(*index, {1, 1, 3}), 0);
}

TEST_F(NodeIndexTest, AliasTableFollowsTheFile) {
  RecordFile alias(*fs_, dir_ / "valias.dat", AliasRecord::kRecordSize);
  AliasRecord a;
  a.AliasFromZone = 1;
  a.AliasFromNet = 2;
  a.AliasFromNode = 3;
  a.AliasToZone = 1;
  a.AliasToNet = 2;
  a.AliasToNode = 4;
  a.AliasNote = "moved";
  a.Encode(&alias.buffer());
  alias.Write(2);  // a file of two records: the rest reads as zero bytes
  // The reference is to one table kept inside the function, so a later call that finds the file
  // changed refills what `table` refers to.
  const std::vector<AliasRecord>& table = AliasTable(alias);
  ASSERT_EQ(table.size(), 10u);
  EXPECT_FALSE(table[0].IsUsed());
  EXPECT_EQ(table[1].To(), (NodeAddress{1, 2, 4}));
  EXPECT_EQ(table[1].AliasNote, "moved");
  EXPECT_FALSE(table[9].IsUsed());
  // The buffer ends with record 10, which lies past the end of this two-record file.
  EXPECT_EQ(alias.buffer(), std::string(AliasRecord::kRecordSize, '\0'));

  RecordFile other(*fs_, dir_ / "VALIAS.DAT", AliasRecord::kRecordSize);
  a.AliasToNode = 5;
  a.Encode(&other.buffer());
  other.Write(10);
  EXPECT_EQ(AliasTable(alias)[9].To(), (NodeAddress{1, 2, 5}));
  EXPECT_EQ(AliasTable(alias)[1].To(), (NodeAddress{1, 2, 4}));
  EXPECT_EQ(AliasRecord::Decode(alias.buffer()).To(), (NodeAddress{1, 2, 5}));
  // A buffer the caller changed since gets the last record back.
  alias.buffer().assign(AliasRecord::kRecordSize, 'z');
  // The file is unchanged, so the records are not decoded again; only the buffer's mismatch with
  // the remembered last record causes a read.
  EXPECT_EQ(AliasTable(alias)[9].To(), (NodeAddress{1, 2, 5}));
  EXPECT_EQ(AliasRecord::Decode(alias.buffer()).To(), (NodeAddress{1, 2, 5}));
}

TEST_F(NodeIndexTest, FindOrigNodeWarnsAboutAnUnknownOrigin) {
  auto index = MakeIndex({{1, 2}, {5, 1}, {5, 3}});
  {
    TextFile log(*fs_, dir_ / "VNet.Log");
    EXPECT_EQ(FindOrigNode(*index, log, {1, 1, 5}), 2);
  }
  EXPECT_EQ(ReadFileBytes(dir_ / "VNet.Log"), "");
  {
    TextFile log(*fs_, dir_ / "VNet.Log");
    // Each number is printed with a blank or a minus sign before it and a blank after it, so 99,
    // -100 and 0 become " 99 ", "-100 " and " 0 ".
    EXPECT_EQ(FindOrigNode(*index, log, {99, -100, 0}), 0);
  }
  EXPECT_EQ(
      ReadFileBytes(dir_ / "VNet.Log"),
      "-! WARNING !-An incoming header contained an originating node\r\n"
      "             that does not exist on your index file. Most likely,\r\n"
      "             a BBS on the network has an index file that is out\r\n"
      "             of date and contains old system node addresses. \r\n"
      "             The offending node number is  99 :-100 / 0 .\r\n"
      "             Please contact the offending node and/or your network\r\n"
      "             coordinator. Setting up an Alias for this node here\r\n"
      "             will solve your immediate problems if you know what\r\n"
      "             the node number SHOULD be!\r\n");
}

TEST_F(NodeIndexTest, EvaluateLinks) {
  const int16_t kDefault = kRouteDefaultOutbound;
  const int16_t kDirect = kRouteDirect;
  struct Case {
    const char* what;
    std::vector<Node> nodes;
    int64_t own;  // this realm's record
    int16_t default_before;
    // A positive code is the record number the node is routed through. In the first case record 2
    // is the uplink and record 3 connects to this realm. Record 4 hangs below 3 and record 5 below
    // 4, so both get 3. Record 6 connects to the uplink, and records 7 and 8 connect only to each
    // other; no downlink reaches them, so they fall back to the default, 2.
    std::vector<int16_t> codes;
    // In the loop of two, record 2 is first taken as the uplink and then marked direct; the direct
    // code wins, but the default still becomes 2.
    int16_t default_after;
  } cases[] = {
      {"uplink, downlink and its subtree, node via the uplink",
       {{1, 2}, {2, 9}, {3, 1}, {4, 3}, {5, 4}, {6, 2}, {8, 7}, {7, 8}},
       1,
       0,
       {kRouteThisNode, kDefault, kDirect, 3, 3, 2, 2, 2},
       2},
      {"a loop of two: the uplink connects to this realm",
       {{1, 2}, {2, 1}, {3, 2}},
       1,
       0,
       {kRouteThisNode, kDirect, 2},
       2},
      {"two downlinks, each with its own subtree",
       {{1, 2}, {2, 0}, {3, 1}, {4, 1}, {5, 4}, {6, 3}, {7, 5}},
       1,
       0,
       {kRouteThisNode, kDefault, kDirect, kDirect, 4, 3, 4},
       2},
      {"a cycle below a downlink: a copy of its address connecting to itself",
       {{1, 2}, {2, 0}, {3, 1}, {3, 3}, {4, 3}},
       1,
       0,
       {kRouteThisNode, kDefault, kDirect, 3, 3},
       2},
      {"a cycle of two below a downlink through a duplicate address",
       {{1, 2}, {2, 0}, {3, 1}, {4, 3}, {3, 4}, {5, 3}},
       1,
       0,
       {kRouteThisNode, kDefault, kDirect, 3, 3, 3},
       2},
      {"no uplink on the index: the old default stays and routes the rest",
       {{1, 2}, {6, 9}, {3, 1}},
       1,
       9,
       {kRouteThisNode, 9, kDirect},
       9},
      {"this realm need not be record 1",
       {{2, 0}, {1, 2}, {3, 1}},
       2,
       0,
       {kDefault, kRouteThisNode, kDirect},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto index = MakeIndex(c.nodes);
    std::string before = ReadFileBytes(dir_ / "vidx.dat");
    const int64_t own = c.own;
    FakeConsole console;
    int16_t default_rec = c.default_before;
    EvaluateLinks(*index, console, own, &default_rec);
    EXPECT_EQ(Codes(*index), c.codes);
    EXPECT_EQ(default_rec, c.default_after);
    EXPECT_EQ(console.Lines(),
              std::vector<std::string>{"    Evaluating Network Links ..."});
    // Only RoutingCode, and MailType of this realm's record, changed.
    std::string after = ReadFileBytes(dir_ / "vidx.dat");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      // Byte i belongs to record i / kRecordSize, counted from 0, hence own - 1. Offsets 66 and 67
      // hold RoutingCode, 76 and 77 MailType; every other byte must match, the tail included.
      size_t at = i % IndexRecord::kRecordSize;
      bool own_mail = i / IndexRecord::kRecordSize == size_t(own - 1) &&
                      (at == 76 || at == 77);
      if (at == 66 || at == 67 || own_mail) continue;
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
    // Codes left the last record in the buffer, so this realm's record has to be read again.
    index->Read(own);
    EXPECT_EQ(IndexRecord::Decode(index->buffer()).MailType, 0);
  }
}

TEST_F(NodeIndexTest, EvaluateLinksNeedsThisRealmsRecord) {
  auto index = MakeIndex({{1, 2}, {2, 0}});
  FakeConsole console;
  int16_t default_rec = 0;
  // Record 3 lies outside 1..2, and the range check throws before any record is read or written.
  EXPECT_THROW(EvaluateLinks(*index, console, 3, &default_rec), FatalError);
  EXPECT_EQ(index->Count(), 2);
}

}  // namespace
}  // namespace vardolin
