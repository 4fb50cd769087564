/*
 * Builds and recognises packet names, steps the letter that ends them and makes the inbound search
 * mask. PacketFileName and IsOwnPacketName share Padded and the two-character net id, so a change
 * of the name format must reach both.
 */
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

bool IsOwnPacketName(std::string_view name, int64_t own_record,
                     std::string_view net_id) {
  // Padded would throw below 1; here such a record just matches no name.
  if (own_record < 1) return false;
  const std::string prefix = "VN" + Padded(own_record);
  const size_t dot = name.find('.');
  // At least three destination digits must stand before the dot, and exactly the two id characters
  // and a letter after it.
  if (dot == std::string_view::npos || dot < prefix.size() + 3 ||
      name.size() != dot + 4 ||
      !EqualsIgnoreCase(name.substr(0, prefix.size()), prefix))
    return false;
  for (size_t i = prefix.size(); i < dot; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  std::string id;
  EncodeText(&id, 0, 2, net_id);
  const char letter = name[dot + 3];
  return EqualsIgnoreCase(name.substr(dot + 1, 2), id) &&
         ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'));
}

int16_t NextPacketSeq(int16_t stored) {
  // Testing the range before adding keeps 32767 from overflowing.
  if (stored < 'A' || stored >= 'Z') return 'A';
  return static_cast<int16_t>(stored + 1);
}

std::string InboundPacketMask(std::string_view net_id) {
  return "vn*." + Trim(net_id) + "*";
}

}  // namespace vardolin
