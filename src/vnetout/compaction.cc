// Stage 5: the local transit file keeps only the groups not yet sent.
//
// The kept records go to Vtransit.new, which is forced to the disk and then
// renamed over Vtransit.dat in one step: at every moment one whole file is
// there (the old one until the rename, the new one after it). A
// Vtransit.new left by an interrupted run is replaced.

#include <algorithm>
#include <string>
#include <string_view>

#include "data/coding.h"
#include "platform/record_file.h"
#include "transit/transit_file.h"
#include "transit/transit_header.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {

void CompactTransit(VnetoutRun& run) {
  run.current_module = "MAIN";
  run.transit.reset();
  run.index.reset();
  const std::string path = run.data_prefix + "Vtransit.dat";
  const std::string work = run.data_prefix + "Vtransit.new";
  RecordFile old_file(run.fs(), path, kTransitRecordSize);
  const int64_t count = old_file.Count();
  if (run.fs().Exists(work)) run.fs().Remove(work);
  {
    // Written whole: record 1 (zero bytes in an empty file), then every
    // record of each group whose header is unprocessed and was not tossed
    // in this run.
    std::string kept;
    bool keep = false;
    // The marks of the toss, in order, as the walk meets their headers.
    const std::vector<int64_t>& tossed = run.tossed_marks;
    size_t next_tossed = 0;
    WalkRecords(old_file, 1, std::max<int64_t>(count, 1), [&](int64_t n, std::string_view rec) {
      if (n == 1) {
        kept.assign(rec);
        return;
      }
      if (DecodeInt16(rec, 0) == kGroupHeaderRecord) {
        while (next_tossed < tossed.size() && tossed[next_tossed] < n) ++next_tossed;
        const bool marked = next_tossed < tossed.size() && tossed[next_tossed] == n;
        keep = !marked && DecodeInt16(rec, kHeaderProcessedOffset) == 0;
      }
      if (keep) kept.append(rec);
    });
    run.tossed_marks.clear();
    RecordFile new_file(run.fs(), work, kTransitRecordSize);
    new_file.WriteRecords(1, kept);
    new_file.file().Sync();
  }
  run.fs().Rename(work, path);
}

}  // namespace vardolin::vnetout
