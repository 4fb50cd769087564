// Stage 4 step 8: the outbound node's packet, new or waiting, and the copy
// of the group into it.

#include <string>

#include "data/index_record.h"
#include "platform/error.h"
#include "transit/packet_name.h"
#include "transit/transit_file.h"
#include "transit/transit_header.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

constexpr int kLetters = 26;

// A new packet for the node of index record `rec_number`: the next letter
// whose name no file in the outbound directory has, so that no waiting or
// foreign file is ever overwritten.
OutboundPacket& CreatePacket(VnetoutRun& run, int16_t rec_number,
                             IndexRecord rec) {
  int16_t seq = rec.PacketSeq;
  std::string name;
  for (int tries = 0;; ++tries) {
    if (tries == kLetters) {
      run.ShowAndLog("ERROR : Every packet name for " +
                     AddressText(rec.Address()) +
                     " is taken in the outbound directory.");
      run.ShowAndLog("        Let the mailer send them, then run VNETOUT again.");
      throw RunStopped{"every packet name for " + AddressText(rec.Address()) +
                       " is taken in the outbound directory"};
    }
    seq = NextPacketSeq(seq);
    name = PacketFileName(run.home_record, rec_number, run.config.NetId,
                          PacketLetter(seq));
    if (!IsPlainFileName(name)) {
      run.ShowAndLog("ERROR : Packet name \"" + name +
                     "\" would leave the outbound directory (NetId \"" +
                     run.config.NetId + "\").");
      run.ShowAndLog("        Correct it in this game directory with: vrealm set . NetId=ID");
      throw RunStopped{"the packet name \"" + name + "\" would leave the outbound directory"};
    }
    if (!run.fs().Exists(run.outbound_prefix + name)) break;
  }
  CheckFileAttachSubject(run, name);
  rec.PacketSeq = seq;
  rec.Encode(&run.index->buffer());
  run.index->Write(rec_number);

  const std::string path = run.outbound_prefix + name;
  run.ShowAndLog("   Creating new outbound " + path);
  // The attach first: a run stopped between the two leaves a message for a
  // missing file, never a packet that no message hands to the mailer.
  WriteFileAttach(run, name, rec.Address(), rec.MailType, rec.NodeFlag);
  OutboundPacket packet;
  packet.file_name = name;
  packet.destination = rec.Address();
  packet.file = std::make_unique<RecordFile>(run.fs(), path,
                                             kTransitRecordSize);
  OutboundFileHeader(run.LocalAddress(), rec.Address(), run.config.NetId,
                     run.today, ClockValue(run.Now()))
      .Encode(&packet.file->buffer());
  packet.file->Write(1);
  run.packets.push_back(std::move(packet));
  return run.packets.back();
}

}  // namespace

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

int64_t TossGroup(VnetoutRun& run, int16_t outbound_rec, int64_t position) {
  const IndexRecord& rec = ReadIndexRecord(run, outbound_rec);
  // The first packet of the destination, as a search of the packets in
  // order finds it; packets keep their destinations once they are here.
  for (; run.packets_indexed < run.packets.size(); ++run.packets_indexed)
    run.packet_of.emplace(AddressKey(run.packets[run.packets_indexed].destination),
                          run.packets_indexed);
  const auto found = run.packet_of.find(AddressKey(rec.Address()));
  OutboundPacket* packet = found == run.packet_of.end() ? nullptr : &run.packets[found->second];
  if (packet != nullptr) {
    ++packet->update_count;
    run.line.assign("   Updating existing outbound ").append(run.outbound_prefix)
        .append(packet->file_name);
    run.Show(run.line);
    run.LogFull(run.line);
  } else {
    packet = &CreatePacket(run, outbound_rec, rec);
  }
  RecordFile& out = *packet->file;
  // The whole group in one write, so that it reaches the packet at once.
  const std::string group = ReadGroup(*run.transit, position, GroupHeaderRule::kWriters);
  out.WriteRecords(out.Count() + 1, group);
  return position + static_cast<int64_t>(group.size() / kTransitRecordSize) - 1;
}

}  // namespace vardolin::vnetout
