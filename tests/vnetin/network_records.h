#ifndef VARDOLIN_TESTS_VNETIN_NETWORK_RECORDS_H_
#define VARDOLIN_TESTS_VNETIN_NETWORK_RECORDS_H_

// Helpers of the network record tests: groups from any realm delivered to
// realm a of the test network, and a's index as raw records, so that a
// test states every byte it expects.

#include <functional>
#include <string>
#include <vector>

#include "data/index_record.h"
#include "tests/vnetin/network.h"
#include "transit/transit_header.h"

namespace vardolin::testing {

// The realms of the test network's node list, in index order.
inline constexpr NodeAddress kCoordinator{1, 100, 100};  // record 1, a's uplink
inline constexpr NodeAddress kA{1, 100, 1};              // record 2
inline constexpr NodeAddress kB{1, 100, 2};              // record 3
inline constexpr NodeAddress kC{1, 100, 3};              // record 4

// A group header from `origin` to a, written today.
inline TransitHeader GroupFrom(const NodeAddress& origin) {
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = origin;
  h.Destination = kA;
  h.Text1 = "Coord";
  h.Text2 = "Keeper";
  h.SenderGender = 'M';
  h.Date = kToday;
  h.Time = kNowClock;
  h.NetId = "01";
  return h;
}

// Groups (each a header and its records) in one packet from b, applied by
// a run of a.
inline RunResult DeliverGroups(
    Network& net, const std::vector<std::pair<TransitHeader, std::vector<std::string>>>& groups) {
  std::string packet = HeaderRecord(OutboundFileHeader(kB, kA, "01", kToday, kNowClock));
  for (const auto& [header, records] : groups) {
    packet += HeaderRecord(header);
    for (const std::string& r : records) packet += r;
  }
  WriteFileBytes(net.A("inbound/vn003002.01a"), packet);
  return net.RunA();
}

inline RunResult Deliver(Network& net, const TransitHeader& group,
                         const std::vector<std::string>& records) {
  return DeliverGroups(net, {{group, records}});
}

inline std::vector<std::string> IndexRecords(Network& net) {
  return net.Records(net.A("data/vidx.dat"), IndexRecord::kRecordSize);
}

inline void WriteIndexRecords(Network& net, const std::vector<std::string>& records) {
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  WriteFileBytes(net.A("data/vidx.dat"), bytes);
}

// Changes fields of raw record `n` (from 1); bytes no field covers stay.
inline void ChangeRecord(std::vector<std::string>* records, int n,
                         const std::function<void(IndexRecord&)>& change) {
  std::string& raw = (*records)[n - 1];
  IndexRecord r = IndexRecord::Decode(raw);
  change(r);
  r.Encode(&raw);
}

// A record as the network programs add one: flag "N", version 2.21, no
// archiver, zero bytes where no field is.
inline std::string NewIndexRecord(const std::function<void(IndexRecord&)>& fill) {
  IndexRecord r;
  r.NodeFlag = 'N';
  r.NodeVersion = "2.21";
  fill(r);
  std::string raw(IndexRecord::kRecordSize, '\0');
  r.Encode(&raw);
  return raw;
}

// The records a's run appended to its local transit file.
inline std::vector<std::string> Replies(Network& net) {
  std::vector<std::string> recs = net.Records(net.A("data/Vtransit.dat"), kTransitRecordSize);
  if (!recs.empty()) recs.erase(recs.begin());  // the file header
  return recs;
}

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_VNETIN_NETWORK_RECORDS_H_
