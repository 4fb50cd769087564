// Stage 6: the summary of the packets and the compression of those whose
// node wants compressed mail.

#include <string>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/number_text.h"
#include "platform/cp437.h"
#include "transit/archive.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

// Ends a run's packet work: logs how often each outbound packet was updated, then compresses the
// packets of directly served nodes with the archiver their index record names. All files are
// closed in between, so no packet is still open here when CompressPacket works on it by path. Only
// the handles go: the entries of run.packets keep the file names and destinations that the later
// matching needs. Configuration and index are then opened afresh, and the log only if a
// compression fails.
void CloseAllFiles(VnetoutRun& run) {
  for (OutboundPacket& p : run.packets) p.file.reset();
  run.users.reset();
  run.config_file.reset();
  run.index.reset();
  run.msg_headers.reset();
  run.msg_texts.reset();
  run.transit.reset();
  run.alias.reset();
  run.mit.reset();
  run.log.reset();
}

}  // namespace

void SummaryAndCompression(VnetoutRun& run) {
  run.current_module = "MAIN";
  run.Log("   Outbounds Updated this run :");
  for (const OutboundPacket& p : run.packets) {
    run.Log("      " + run.outbound_prefix + p.file_name + " :" +
            NumberAsPrinted(p.update_count) + "time(s).");
  }
  CloseAllFiles(run);
  Status(run, "Compressing Outbounds ...");
  run.current_module = "MAIN";
  run.config_file = std::make_unique<RecordFile>(
      run.fs(), ConfigRecord::kFileName, ConfigRecord::kRecordSize,
      OpenMode::kReadOnly);
  run.config_file->Read(1);
  run.config = ConfigRecord::Decode(run.config_file->buffer());
  run.data_prefix = run.config.DataPrefix();
  run.index = std::make_unique<RecordFile>(
      run.fs(), run.data_prefix + IndexRecord::kFileName,
      IndexRecord::kRecordSize);
  const int64_t count = run.index->Count();
  for (int64_t n = 1; n <= count; ++n) {
    run.index->Read(n);
    const IndexRecord rec = IndexRecord::Decode(run.index->buffer());
    // A positive code sends this node's mail by way of another index record, so its groups travel
    // in that node's packet.
    if (rec.RoutingCode >= 1) continue;
    run.console().Print(MaskControlBytes("   Outbound : " + rec.BbsName + " - "));
    const ArchiveType type = ArchiveTypeFromCode(rec.Archiver);
    if (type == ArchiveType::kNone) {
      run.Show("No Compression.");
      continue;
    }
    run.console().Print("Compressing ...");
    // Points into run.packets, which stays unchanged while the pointer is in use.
    const OutboundPacket* packet = nullptr;
    for (const OutboundPacket& p : run.packets) {
      if (p.destination == rec.Address()) {
        packet = &p;
        break;
      }
    }
    if (packet == nullptr) {
      run.Show("No outbounds to compress.");
      continue;
    }
    const std::string path = run.outbound_prefix + packet->file_name;
    const CompressResult r = CompressPacket(run.fs(), *run.platform.processes, path, type,
                                            Trim(run.config.WorkPath) + "vnetout.arc");
    if (r.ok) {
      run.Show("OK.");
    } else {
      // The packet stays uncompressed, whole, and is sent as it is.
      run.Show("");
      // CloseAllFiles closed the log, so the first failure reopens it and later ones share it.
      if (!run.log) run.log = std::make_unique<TextFile>(run.fs(), "VNet.Log");
      run.ShowAndLog("   " + path + " not compressed: " + r.message + ".");
    }
  }
  run.index.reset();
  run.config_file.reset();
}

}  // namespace vardolin::vnetout
