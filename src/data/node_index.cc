#include "data/node_index.h"

#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/number_text.h"
#include "platform/checked.h"
#include "platform/error.h"

namespace vardolin {

namespace {

// The first record of every address on one version of an index file.
// Every group looks its nodes up, and the file changes seldom, so the
// records are read once per version rather than once per look-up. A new
// version whose addresses are those of the last one (a packet sequence or
// a date written) keeps the table. The bytes of that version serve the
// record a look-up leaves in the buffer.
struct AddressTable {
  uint64_t version = 0;
  size_t record_length = 0;
  int64_t count = 0;
  std::string bytes;           // records 1..count
  std::vector<uint64_t> keys;  // of records 1..count
  std::unordered_map<uint64_t, int64_t> first;

  // Record n into the buffer, as RecordFile::Read gives it.
  void Read(RecordFile& index, int64_t n) const {
    index.buffer().assign(bytes, static_cast<size_t>(n - 1) * record_length, record_length);
  }
};

const AddressTable& AddressesOf(RecordFile& index, uint64_t version) {
  static AddressTable table;
  const int64_t count = index.Count();
  const size_t length = index.record_length();
  if (table.version == version && table.record_length == length && table.count == count)
    return table;
  // The whole file in one read, past the record buffer, into the table's
  // own buffers (the table stands for no version until it is whole again);
  // what lies beyond the end of the file reads as zero bytes, as
  // RecordFile::Read gives it.
  table.version = 0;
  const size_t size = static_cast<size_t>(count) * length;
  table.bytes.resize(size);
  const size_t got = size == 0 ? 0 : index.file().ReadAt(0, table.bytes.data(), size);
  std::memset(table.bytes.data() + got, 0, size - got);
  bool same = table.record_length == length && table.count == count;
  table.keys.resize(static_cast<size_t>(count));
  const std::string_view all = table.bytes;
  for (int64_t n = 0; n < count; ++n) {
    const uint64_t key = AddressKey(DecodeAddress(all.substr(static_cast<size_t>(n) * length, length), 0));
    same = same && table.keys[n] == key;
    table.keys[n] = key;
  }
  table.version = version;
  if (same) return table;
  table.record_length = length;
  table.count = count;
  table.first.clear();
  for (int64_t n = 1; n <= count; ++n) table.first.emplace(table.keys[n - 1], n);
  return table;
}
}  // namespace

int16_t FindNode(RecordFile& index, const NodeAddress& a) {
  const int64_t count = index.Count();
  const std::optional<uint64_t> version = index.file().Version();
  if (!version) {
    for (int64_t n = 1; n <= count; ++n) {
      index.Read(n);
      if (IndexRecord::Decode(index.buffer()).Address() == a)
        return CheckedCast<int16_t>(n);
    }
    return 0;
  }
  const AddressTable& table = AddressesOf(index, *version);
  auto it = table.first.find(AddressKey(a));
  // The buffer ends as the scan from record 1 leaves it: the match, or the
  // last record.
  if (it != table.first.end()) {
    table.Read(index, it->second);
    return CheckedCast<int16_t>(it->second);
  }
  if (count > 0) table.Read(index, count);
  return 0;
}

const std::vector<AliasRecord>& AliasTable(RecordFile& alias) {
  static struct {
    std::optional<uint64_t> version;
    std::vector<AliasRecord> records;
    std::string last;  // the last record's bytes
  } table;
  const std::optional<uint64_t> version = alias.file().Version();
  if (!version || version != table.version || table.records.empty()) {
    table.records.clear();
    for (int64_t n = 1; n <= AliasRecord::kRecordCount; ++n) {
      alias.Read(n);
      table.records.push_back(AliasRecord::Decode(alias.buffer()));
    }
    table.version = version;
    table.last = alias.buffer();
  } else if (alias.buffer() != table.last) {
    // Unchanged content: a buffer that holds the last record already is
    // what reading it again would leave.
    alias.Read(AliasRecord::kRecordCount);
  }
  return table.records;
}

int16_t FindOrigNode(RecordFile& index, TextFile& log,
                     const NodeAddress& origin) {
  int16_t rec = FindNode(index, origin);
  if (rec != 0) return rec;
  const std::string pad = "             ";
  log.AppendLine(
      "-! WARNING !-An incoming header contained an originating node");
  log.AppendLine(pad + "that does not exist on your index file. Most likely,");
  log.AppendLine(pad + "a BBS on the network has an index file that is out");
  log.AppendLine(pad + "of date and contains old system node addresses. ");
  log.AppendLine(pad + "The offending node number is " +
                 NumberAsPrinted(origin.zone) + ":" +
                 NumberAsPrinted(origin.net) + "/" +
                 NumberAsPrinted(origin.node) + ".");
  log.AppendLine(pad + "Please contact the offending node and/or your network");
  log.AppendLine(pad + "coordinator. Setting up an Alias for this node here");
  log.AppendLine(pad + "will solve your immediate problems if you know what");
  log.AppendLine(pad + "the node number SHOULD be!");
  return 0;
}

void EvaluateLinks(RecordFile& index, Console& console, int64_t own_record,
                   int16_t* default_outbound_rec) {
  console.PrintLine("    Evaluating Network Links ...");
  const int64_t count = index.Count();
  if (own_record < 1 || own_record > count)
    throw FatalError(kErrBadRecordNumber,
                     "own index record " + std::to_string(own_record) +
                         " outside 1.." + std::to_string(count));

  // The evaluation works on copies of all records and writes each back once
  // at the end: the file ends as if every step had rewritten its records,
  // and the raw bytes keep what no field covers.
  std::vector<std::string> raw(count);
  std::vector<IndexRecord> recs(count);
  for (int64_t i = 0; i < count; ++i) {
    index.Read(i + 1);
    raw[i] = index.buffer();
    recs[i] = IndexRecord::Decode(raw[i]);
    recs[i].RoutingCode = kRouteUnresolved;
  }

  const int64_t own = own_record - 1;
  recs[own].MailType = 0;
  recs[own].RoutingCode = kRouteThisNode;
  const NodeAddress own_address = recs[own].Address();
  const NodeAddress uplink = recs[own].Connect();

  for (int64_t i = 0; i < count; ++i) {
    if (i == own) continue;
    if (recs[i].Address() == uplink) {
      recs[i].RoutingCode = kRouteDefaultOutbound;
      *default_outbound_rec = CheckedCast<int16_t>(i + 1);
    }
    if (recs[i].Connect() == own_address) recs[i].RoutingCode = kRouteDirect;
  }

  // Below each direct downlink D, mark its subtree and route it through D.
  // Only records still unresolved are ever marked, so every record is
  // marked at most once and a cycle of connect addresses cannot make the
  // passes go on for ever; a node already routed (the uplink, a downlink,
  // the subtree of an earlier downlink) keeps its route.
  for (int64_t d = 0; d < count; ++d) {
    if (d == own || recs[d].RoutingCode != kRouteDirect) continue;
    const NodeAddress below = recs[d].Address();
    auto mark_children_of = [&](const NodeAddress& parent) {
      for (int64_t i = 0; i < count; ++i) {
        if (i != own && recs[i].RoutingCode == kRouteUnresolved &&
            recs[i].Connect() == parent)
          recs[i].RoutingCode = kRouteMarked;
      }
    };
    mark_children_of(below);
    bool found = true;
    while (found) {
      found = false;
      for (int64_t i = 0; i < count; ++i) {
        if (recs[i].RoutingCode != kRouteMarked) continue;
        found = true;
        recs[i].RoutingCode = kRouteMarkedDone;
        mark_children_of(recs[i].Address());
      }
    }
    const int16_t via = CheckedCast<int16_t>(d + 1);
    for (IndexRecord& r : recs)
      if (r.RoutingCode == kRouteMarkedDone) r.RoutingCode = via;
  }

  for (IndexRecord& r : recs)
    if (r.RoutingCode == kRouteUnresolved)
      r.RoutingCode = *default_outbound_rec;

  for (int64_t i = 0; i < count; ++i) {
    index.buffer() = raw[i];
    recs[i].Encode(&index.buffer());
    index.Write(i + 1);
  }
}

}  // namespace vardolin
