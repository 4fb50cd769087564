// Stage 1: the packets already waiting in the outbound directory.

#include <string>
#include <vector>

#include "data/coding.h"
#include "data/number_text.h"
#include "transit/archive.h"
#include "transit/packet_name.h"
#include "transit/transit_header.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

// Unpacks the file when it is compressed; whether it is now a valid plain
// packet of this net.
bool CheckPacket(VnetoutRun& run, const std::string& path) {
  run.Show("   Checking " + path + " for compression. ");
  const UnpackResult r = UnpackPacket(
      run.fs(), *run.platform.processes, path, run.config.NetId,
      NetIdMatch::kExact, Trim(run.config.WorkPath) + "vnetout.arc",
      [&](const std::vector<std::string>& argv) {
        // The empty test must come first, since argv[0] of an empty list does not exist. Commands
        // of other unpackers are run without a line on the screen.
        if (argv.empty() || argv[0] != "arj") return;
        run.Show("unARJing " + CommandText(argv));
      });
  switch (r.status) {
    case UnpackStatus::kPlain:
      run.Show("   Not Compressed. ");
      break;
    case UnpackStatus::kUnpacked:
    // kNotPacket also means that unpacking itself worked; what came out is judged by the checks
    // below.
    case UnpackStatus::kNotPacket:
      run.Show("   Decompression complete.");
      break;
    default:
      // Left as found; a new packet for its node takes another name.
      run.ShowAndLog("   " + path + " cannot be unpacked: " + r.message +
                     ". File bypassed.");
      return false;
  }
  // Separates an archive that left no file at all from one that left a file of the wrong kind,
  // which the next check reports.
  if (r.status == UnpackStatus::kNotPacket && !r.check.exists) {
    run.Show("   " + path + " held no packet. File bypassed.");
    return false;
  }
  if (!r.check.is_transit) {
    run.Show(path + " is not a Vardolin Transit. File bypassed.");
    return false;
  }
  // Asked only once the file is known to be a transit, so that the net id shown comes from a real
  // transit header.
  if (!r.check.net_id_matches) {
    run.Show("   " + path + " is a Transit for Net Id " + r.check.net_id + ".");
    run.Show("   File bypassed.");
    return false;
  }
  return r.valid();
}

// A packet of this realm that a killed compression left under the
// archive's work name gets its name back before the packets are listed.
void RecoverStrandedArchives(VnetoutRun& run) {
  for (const RenamedArchive& r : RecoverWorkNamedArchives(
           run.fs(), run.outbound_prefix, [&](const std::string& name) {
             return IsOwnPacketName(name, run.home_record, run.config.NetId);
           }))
    run.ShowAndLog("   " + run.outbound_prefix + r.from + " renamed back to " +
                   r.to + ".");
}

}  // namespace

// Fills run.packets in two passes: the first lists the files that pass CheckPacket, the second
// opens each one and reads its destination. Later stages find a node's packet through these
// entries.
void TakeStockOfPackets(VnetoutRun& run) {
  Status(run, "Outbound Processing ...");
  run.current_module = "MAIN";
  run.Show("   Verifying outbound files for net id : " + run.config.NetId);
  RecoverStrandedArchives(run);
  for (const std::string& name :
       run.fs().Find(run.outbound_prefix, kOutboundPacketMask)) {
    // A file that fails is left out of the list and the run goes on with the next.
    if (!CheckPacket(run, run.outbound_prefix + name)) continue;
    OutboundPacket packet;
    packet.file_name = name;
    // Moved, not copied, because the entry owns its file handle through a unique_ptr. The handle
    // is still empty here and is set in the second pass.
    run.packets.push_back(std::move(packet));
  }
  run.Show("   " + Digits(static_cast<int64_t>(run.packets.size())) +
           " file(s) for net " + run.config.NetId +
           " found in outbound directory.");
  if (run.packets.empty()) return;

  Status(run, "Checking outbound destinations.");
  run.current_module = "MAIN";
  // Taken by reference, since the loop stores the handle and the destination in the listed entry
  // itself.
  for (OutboundPacket& packet : run.packets) {
    const std::string path = run.outbound_prefix + packet.file_name;
    run.console().Print("   File : " + path + " -");
    // The file stays open in its entry after this function, until CloseAllFiles lets it go before
    // compression.
    packet.file = std::make_unique<RecordFile>(run.fs(), path,
                                               kTransitRecordSize);
    packet.file->Read(1);
    const TransitHeader h = TransitHeader::Decode(packet.file->buffer());
    // Record 1 must be the file header, as the destination is read from it. Unlike a file refused
    // by CheckPacket, a packet without one stops the whole run.
    if (h.RecordType != kFileHeaderRecord) {
      run.console().NewLine();
      run.Show("   Error! Outbound Transit Header missing - Terminating");
      throw RunStopped{"the outbound packet " + path + " has no transit file header"};
    }
    // SummaryAndCompression compares this address with those of the index to find the packet to
    // compress.
    packet.destination = OutboundEffectiveDestination(h);
    run.Show(" Destination : " + AddressText(packet.destination));
  }
}

}  // namespace vardolin::vnetout
