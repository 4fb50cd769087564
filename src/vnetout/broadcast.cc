// Declarations (kind 2) and agent kills (kind 4) copied to every other
// realm of the index. A malformed source group is reported and dropped, so
// that it cannot stop every later run at the same place.

#include <string>
#include <vector>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/number_text.h"
#include "transit/record_types.h"
#include "transit/transit_header.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

// Bytes 6..83 of every agent-decommission copy: no data, only a marker.
constexpr char kKillMarker[] =
    "AGENT DECOMMISSIONED - this copy carries no data, only a marker text.";
static_assert(sizeof kKillMarker - 1 == 69);

// One copy of the current group for every realm but this one: the header
// from this realm, then the payload records `payload`.
void AppendCopies(VnetoutRun& run, const std::vector<std::string>& payload) {
  const CurrentGroup& g = run.group;
  for (int64_t n = 1; n <= run.index_count; ++n) {
    run.index->Read(n);
    const NodeAddress dest = IndexRecord::Decode(run.index->buffer()).Address();
    if (dest == run.LocalAddress()) continue;
    TransitHeader h = NewGroupHeader(run, run.LocalAddress(), dest);
    h.Text1 = g.text1;
    h.Text2 = g.text2;
    h.SenderGender = g.sender_gender;
    h.Date = g.date;
    h.Time = g.time;
    AppendHeader(run, h);
    for (const std::string& rec : payload) {
      run.transit->buffer() = rec;
      run.transit->Append();
    }
  }
}

}  // namespace

int64_t PropogateDeclaration(VnetoutRun& run, int64_t position) {
  run.current_module = "PropogateDeclaration";
  const int64_t count = run.transit->Count();
  if (position >= count) {
    return DropMalformedGroup(run, "Err13 : Expected text record type 9, got EOF.",
                         position);
  }
  std::vector<std::string> payload;
  int64_t n = position + 1;
  for (; n <= count; ++n) {
    run.transit->Read(n);
    const int16_t type = DecodeInt16(run.transit->buffer(), 0);
    if (payload.empty() && type != kIncomingMissive) {
      return DropMalformedGroup(run,
                           "Err14 : Expected text record type 9, got type " +
                               NumberAsPrinted(type) + ".",
                           position);
    }
    if (type == kGroupHeaderRecord) break;
    payload.push_back(run.transit->buffer());
  }
  AppendCopies(run, payload);
  return n - 1;
}

int64_t PropogateAgentKill(VnetoutRun& run, int64_t position) {
  run.current_module = "PropogateAgentKill";
  if (position >= run.transit->Count()) {
    return DropMalformedGroup(run, "Err19 : Expected text record type 34, got EOF.",
                         position);
  }
  run.transit->Read(position + 1);
  const int16_t type = DecodeInt16(run.transit->buffer(), 0);
  if (type != kAgentDecommission) {
    return DropMalformedGroup(run,
                         "Err20 : Expected text record type 34, got type " +
                             NumberAsPrinted(type) + ".",
                         position);
  }
  const int32_t agent = DecodeInt32(run.transit->buffer(), 2);
  std::string rec(kTransitRecordSize, ' ');
  EncodeInt16(&rec, 0, kAgentDecommission);
  EncodeInt32(&rec, 2, agent);
  rec.replace(6, 69, kKillMarker);
  AppendCopies(run, {rec});
  return position + 1;
}

}  // namespace vardolin::vnetout
