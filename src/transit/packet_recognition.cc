/*
 * Decodes record 1 of a file and reports title and net id separately, so that one failing does not
 * hide the other. CheckPacketFile only supplies the bytes; CheckPacketHeader makes both
 * comparisons.
 */
#include "transit/packet_recognition.h"

#include "data/coding.h"
#include "transit/transit_header.h"

namespace vardolin {

PacketCheck CheckPacketHeader(std::string_view rec, std::string_view net_id,
                              NetIdMatch match) {
  TransitHeader h = TransitHeader::Decode(rec);
  std::string want;
  // Brings the configured id to two characters, the form h.NetId is compared in.
  EncodeText(&want, 0, 2, net_id);
  PacketCheck c;
  c.exists = true;
  c.record_type = h.RecordType;
  c.net_id = h.NetId;
  c.is_transit = Trim(h.Text1) == kTransitTitle;
  c.net_id_matches = match == NetIdMatch::kExact
                         ? h.NetId == want
                         : EqualsIgnoreCase(h.NetId, want);
  return c;
}

PacketCheck CheckPacketFile(FileSystem& fs, const std::string& path,
                            std::string_view net_id, NetIdMatch match) {
  // The default result has exists false, so valid() is false too.
  if (!fs.Exists(path)) return PacketCheck{};
  auto file = fs.Open(path, OpenMode::kReadOnly);
  // As a record read: bytes beyond the end are zero bytes.
  std::string rec(kTransitRecordSize, '\0');
  file->ReadAt(0, rec.data(), rec.size());
  return CheckPacketHeader(rec, net_id, match);
}

}  // namespace vardolin
