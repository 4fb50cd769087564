#include "transit/packet_name.h"

#include "data/coding.h"
#include "platform/error.h"

namespace vardolin {
namespace {

std::string Padded(int64_t record) {
  if (record < 1)
    throw FatalError(kErrBadRecordNumber,
                     "packet name: record number " + std::to_string(record));
  std::string digits = std::to_string(record);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return digits;
}

}  // namespace

std::string PacketFileName(int64_t own_record, int64_t destination_record,
                           std::string_view net_id, char letter) {
  std::string id;
  EncodeText(&id, 0, 2, net_id);
  return "VN" + Padded(own_record) + Padded(destination_record) + "." + id +
         letter;
}

int16_t NextPacketSeq(int16_t stored) {
  if (stored < 'A' || stored >= 'Z') return 'A';
  return static_cast<int16_t>(stored + 1);
}

std::string InboundPacketMask(std::string_view net_id) {
  return "vn*." + Trim(net_id) + "*";
}

}  // namespace vardolin
