// Stage 5: the local transit file keeps only the groups not yet sent.
//
// The kept records go to Vtransit.new, which is forced to the disk and then
// renamed over Vtransit.dat in one step: at every moment one whole file is
// there (the old one until the rename, the new one after it). A
// Vtransit.new left by an interrupted run is replaced.

#include <string>

#include "platform/record_file.h"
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
    RecordFile new_file(run.fs(), work, kTransitRecordSize);
    old_file.Read(1);
    new_file.buffer() = old_file.buffer();
    new_file.Write(1);
    int64_t at = 1;
    bool keep = false;
    for (int64_t n = 2; n <= count; ++n) {
      old_file.Read(n);
      const TransitHeader h = TransitHeader::Decode(old_file.buffer());
      if (h.RecordType == kGroupHeaderRecord) keep = h.Processed == 0;
      if (!keep) continue;
      new_file.buffer() = old_file.buffer();
      new_file.Write(++at);
    }
    new_file.file().Sync();
  }
  run.fs().Rename(work, path);
}

}  // namespace vardolin::vnetout
