// The transit check: a group header with no origin or no destination can
// never be delivered, so it is marked processed for VNETOUT to drop.

#include <string>

#include "data/number_text.h"
#include "transit/transit_header.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {

void ValidateTransit(VmntRun& run) {
  Heading(run, "Validating Transit File ... ", true);
  ShowPart(run, "Record ");
  Console& c = run.console();
  RecordFile& transit = *run.transit;
  for (int64_t i = 1; i <= run.TransitCount; ++i) {
    c.MoveToColumn(36);
    c.Print(NumberAsPrinted(i));
    transit.Read(i);
    TransitHeader h = TransitHeader::Decode(transit.buffer());
    if (h.RecordType != kGroupHeaderRecord) continue;
    if (!h.Origin.IsNone() && !h.Destination.IsNone()) continue;
    h.Processed = 1;
    h.Encode(&transit.buffer());
    transit.Write(i);
    Log(run, "Transit header " + NumberAsPrinted(i) + " marked as processed.");
  }
  Show(run, " OK.");
}

}  // namespace vardolin::vmnt
