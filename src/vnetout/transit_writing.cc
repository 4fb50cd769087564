// New group headers in the local transit file.

#include "data/julian.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {

// Builds a group header with default fields and appends it to the local transit file; a caller may
// change fields between the two calls, because the checksum is computed on append.
TransitHeader NewGroupHeader(VnetoutRun& run, const NodeAddress& origin,
                             const NodeAddress& dest) {
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = origin;
  h.Destination = dest;
  h.Redirect = NodeAddress{};
  h.HeaderKind = kKindOrdinary;
  h.SenderGender = ' ';
  h.Date = run.today;
  h.Time = ClockValue(run.Now());
  h.Processed = 0;
  h.NetId = run.config.NetId;
  return h;
}

// Works on its own copy, so the caller's header does not receive the checksum.
void AppendHeader(VnetoutRun& run, TransitHeader header) {
  const std::string module = run.current_module;
  run.current_module = "F-csumheaders&";
  header.Checksum = CSumHeader(header);
  run.current_module = module;
  header.Encode(&run.transit->buffer());
  run.transit->Append();
}

}  // namespace vardolin::vnetout
