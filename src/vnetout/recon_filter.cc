// Stage 3: at most one recon request a day leaves this realm for each
// realm. The filter examines the recon requests of unprocessed groups whose
// origin (after the aliases) is this realm: the requests this realm sends,
// which the per-day date of the target's index record stands for. Requests
// passing through from other realms are not filtered.

#include <string>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/number_text.h"
#include "transit/record_types.h"
#include "transit/transit_header.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

// Whether the recon of the remembered group goes on; false drops the group.
bool ReconGoesOn(VnetoutRun& run, const NodeAddress& target) {
  for (int64_t n = 1; n <= run.index_count; ++n) {
    run.Show("Checking Index " + NumberAsPrinted(n));
    run.index->Read(n);
    IndexRecord rec = IndexRecord::Decode(run.index->buffer());
    if (!(rec.Address() == target)) continue;
    run.Show("Index " + NumberAsPrinted(n));
    if (rec.LastReconOutDate == run.today) {
      run.Show("         Duplicate Recon Request for '" + rec.BbsName +
               "' - Recon bypassed.");
      return false;
    }
    run.Show("         Recon for '" + rec.BbsName +
             "' forwarded to destination.");
    rec.LastReconOutDate = run.today;
    rec.Encode(&run.index->buffer());
    run.index->Write(n);
    return true;
  }
  return false;
}

}  // namespace

void FilterReconRequests(VnetoutRun& run) {
  Status(run, "Filtering duplicate Recon requests ...");
  run.current_module = "MAIN";
  const int64_t count = run.transit->Count();
  int64_t header_position = 0;
  bool subject = false;
  NodeAddress target;
  for (int64_t n = 2; n <= count; ++n) {
    run.transit->Read(n);
    const int16_t type = DecodeInt16(run.transit->buffer(), 0);
    if (type == kGroupHeaderRecord) {
      const TransitHeader h = TransitHeader::Decode(run.transit->buffer());
      const CurrentGroup g = DecodeGroupHeader(run, h, n);
      header_position = n;
      target = g.target;
      subject = h.Processed == 0 && g.origin == run.LocalAddress();
      continue;
    }
    if (type != kReconRequest || !subject) continue;
    if (!ReconGoesOn(run, target)) {
      MarkProcessed(run, header_position);
      subject = false;
    }
  }
}

}  // namespace vardolin::vnetout
