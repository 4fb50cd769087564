#ifndef VARDOLIN_TRANSIT_PACKET_NAME_H_
#define VARDOLIN_TRANSIT_PACKET_NAME_H_

// Names of transit packets: "VN" + own index record number + destination
// index record number (each at least 3 digits, zero-padded) + "." + net id
// + one letter, e.g. VN001012.01C.

#include <cstdint>
#include <string>
#include <string_view>

namespace vardolin {

// `net_id` is the configured NetId as stored (2 characters). Record
// numbers below 1 are a fatal error.
std::string PacketFileName(int64_t own_record, int64_t destination_record,
                           std::string_view net_id, char letter);

// Whether `name` is a name PacketFileName gives a packet of the realm of
// record `own_record` (any destination record and letter; letters compared
// without regard to case).
bool IsOwnPacketName(std::string_view name, int64_t own_record,
                     std::string_view net_id);

// The PacketSeq value of a node's next packet: the code of the letter after
// the stored one, "A" after "Z" and from any stored code outside "A".."Z".
int16_t NextPacketSeq(int16_t stored);
// The letter of a PacketSeq value that NextPacketSeq produced.
inline char PacketLetter(int16_t seq) { return static_cast<char>(seq); }

// The inbound search mask: "vn*." + trimmed net id + "*".
std::string InboundPacketMask(std::string_view net_id);
// The outbound manager looks at every packet-like name.
inline constexpr const char* kOutboundPacketMask = "VN*.*";

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_PACKET_NAME_H_
