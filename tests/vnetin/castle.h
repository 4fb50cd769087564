#ifndef VARDOLIN_TESTS_VNETIN_CASTLE_H_
#define VARDOLIN_TESTS_VNETIN_CASTLE_H_

// Orders and deliveries from realm b to castles on realm a (the realm under
// test), and what a's run answers: the groups it appends to its local
// transit file and the letters among them.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data/agent_mit.h"
#include "transit/payload_layouts.h"
#include "transit/record_types.h"
#include "tests/vnetin/network.h"
#include "vnetin/missive_record.h"

namespace vardolin::testing {

// A group a's run appended: its header and payload records.
struct Group {
  TransitHeader header;
  std::vector<std::string> records;
  std::string header_bytes;
};

// A returned message: the missive's sender and its lines, trailing blanks
// removed.
struct Reply {
  std::string from;
  std::vector<std::string> lines;
};

inline constexpr char kAgentName[] = "Bea Sender";

class CastleTest : public ::testing::Test {
 protected:
  // Bea's agent on a (home realm b, password "secret"), with `sets`.
  int16_t AddAgent(const std::vector<std::string>& sets = {}) {
    std::vector<std::string> args = {"--name", kAgentName, "--handle", "^YBea Agent", "--agent",
                                     "1:100/2", "--password", "secret"};
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    return net().AddUser("a", args);
  }
  // A local player of a named as Bea is at b.
  int16_t AddLocal(const std::vector<std::string>& sets = {}) {
    std::vector<std::string> args = {"--name", kAgentName, "--handle", "Bea Local"};
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    return net().AddUser("a", args);
  }
  // One group of `type` from Bea at b, its payload fields given as
  // NAME=VALUE, applied by a's run.
  RunResult Send(int16_t type, const std::vector<std::string>& fields,
                 const std::string& player = kAgentName, const std::string& handle = "Bea") {
    WriteFileBytes(net().A("data/Vtransit.dat"), "");
    TransitHeader h;
    h.RecordType = kGroupHeaderRecord;
    h.Origin = {1, 100, 2};
    h.Destination = {1, 100, 1};
    h.Text1 = player;
    h.Text2 = handle;
    h.SenderGender = 'F';
    h.Date = kToday;
    h.Time = kNowClock;
    h.NetId = "01";
    std::string payload = Record(type);
    const PayloadLayout* layout = FindPayloadLayout(type);
    for (const PayloadField& f : layout->fields) {
      const bool number = f.kind == FieldKind::kInt16 || f.kind == FieldKind::kInt32;
      SetField(f, &payload, number ? "0" : "", nullptr);
    }
    for (const std::string& nv : fields) {
      const size_t eq = nv.find('=');
      const PayloadField* f = FindPayloadField(*layout, nv.substr(0, eq));
      EXPECT_NE(f, nullptr) << nv;
      std::string error;
      EXPECT_TRUE(f != nullptr && SetField(*f, &payload, nv.substr(eq + 1), &error)) << error;
    }
    TransitHeader file = OutboundFileHeader({1, 100, 2}, {1, 100, 1}, "01", kToday, kNowClock);
    WriteFileBytes(net().A("inbound/vn003001.01a"), HeaderRecord(file) + HeaderRecord(h) + payload);
    RunResult r = net().RunA();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return r;
  }

  std::vector<Group> Groups() {
    std::vector<Group> out;
    for (const std::string& rec : net().Records(net().A("data/Vtransit.dat"), 84)) {
      const int16_t type = DecodeInt16(rec, 0);
      if (type == kFileHeaderRecord) continue;
      if (type == kGroupHeaderRecord)
        out.push_back({TransitHeader::Decode(rec), {}, rec});
      else if (!out.empty())
        out.back().records.push_back(rec);
    }
    return out;
  }
  // The returned messages among the groups, in order.
  std::vector<Reply> Replies() {
    std::vector<Reply> out;
    for (const Group& g : Groups()) {
      if (g.records.empty() || DecodeInt16(g.records[0], 0) != 9) continue;
      Reply r{TrimRight(vnetin::MissiveRecord::Decode(g.records[0]).Sender), {}};
      for (size_t i = 1; i < g.records.size(); ++i)
        r.lines.push_back(TrimRight(vnetin::MissiveLine::Decode(g.records[i]).Line));
      out.push_back(r);
    }
    return out;
  }
  // The groups that are not returned messages (goods and gold going home).
  std::vector<Group> Returns() {
    std::vector<Group> out;
    for (const Group& g : Groups())
      if (!g.records.empty() && DecodeInt16(g.records[0], 0) != 9) out.push_back(g);
    return out;
  }
  std::string FirstReplyLine() {
    std::vector<Reply> r = Replies();
    return r.empty() || r[0].lines.empty() ? "" : r[0].lines[0];
  }

  // The FIELD=VALUE settings of `want` that user record `n` of a does not
  // hold, as the realm kit's dump names and shows the fields (empty when
  // all hold).
  std::vector<std::string> UserMismatches(int16_t n, const std::vector<std::string>& want) {
    const nlohmann::json dump =
        nlohmann::json::parse(net().Vrealm({"dump", "--json", net().A("vusr.dat")}));
    const nlohmann::json& fields = dump["records"][n - 1]["fields"];
    std::vector<std::string> out;
    for (const std::string& nv : want) {
      const size_t eq = nv.find('=');
      const nlohmann::json& got = fields[nv.substr(0, eq)];
      const std::string text = got.is_string() ? got.get<std::string>() : got.dump();
      if (text != nv.substr(eq + 1)) out.push_back(nv + " (holds " + text + ")");
    }
    return out;
  }
  // Each reply's lines joined by "|", in order.
  std::vector<std::string> ReplyTexts() {
    std::vector<std::string> out;
    for (const Reply& r : Replies()) {
      std::string t = r.from;
      for (const std::string& l : r.lines) t += "|" + l;
      out.push_back(t);
    }
    return out;
  }

  void WriteMit(const std::vector<MitRecord>& mits) {
    std::string bytes;
    for (const MitRecord& m : mits) {
      std::string rec(MitRecord::kRecordSize, ' ');
      m.Encode(&rec);
      bytes += rec;
    }
    WriteFileBytes(net().A("vmit.dat"), bytes);
  }
  std::vector<MitRecord> Mits() {
    std::vector<MitRecord> out;
    for (const std::string& rec : net().Records(net().A("vmit.dat"), MitRecord::kRecordSize))
      out.push_back(MitRecord::Decode(rec));
    return out;
  }

  Network& net() { return *net_; }
  // A new network, for the next case of a table.
  void Fresh() { net_ = std::make_unique<Network>(); }

  std::unique_ptr<Network> net_ = std::make_unique<Network>();
};

// An MIT record of an invasion of realm b.
inline MitRecord InvasionOfB(int32_t number, int16_t flag) {
  MitRecord m;
  m.Owner = 1;
  m.OwnerHandle = "Bea";
  m.TargetName = "Zed";
  m.TargetZone = 1;
  m.TargetNet = 100;
  m.TargetNode = 2;
  m.InvasionNumber = number;
  m.ReturnedFlag = flag;
  m.Soldiers = 50;
  return m;
}

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_VNETIN_CASTLE_H_
