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
#include "transit/transit_file.h"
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
  // In order: the walk writes only headers behind it.
  std::string header;
  int64_t header_position = 0;
  int64_t dropped_at = 0;
  bool subject = false;
  WalkRecords(*run.transit, 2, count, [&](int64_t n, std::string_view rec) {
    const int16_t type = DecodeInt16(rec, 0);
    if (type == kGroupHeaderRecord) {
      header_position = n;
      header.assign(rec);
      subject = DecodeInt16(rec, kHeaderProcessedOffset) == 0 &&
                AliasedAddress(run, DecodeAddress(rec, kHeaderOriginOffset)) == run.LocalAddress();
      return;
    }
    if (type != kReconRequest || !subject) return;
    const TransitHeader h = TransitHeader::Decode(header);
    if (!ReconGoesOn(run, DecodeGroupHeader(run, h, header_position).target)) {
      MarkProcessed(run, header_position);
      dropped_at = n;
      subject = false;
    }
  });
  // The buffer ends as reading every record in turn leaves it.
  if (dropped_at != 0 && dropped_at != count) run.transit->Read(count);
}

}  // namespace vardolin::vnetout
