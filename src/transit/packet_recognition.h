#ifndef VARDOLIN_TRANSIT_PACKET_RECOGNITION_H_
#define VARDOLIN_TRANSIT_PACKET_RECOGNITION_H_

// Whether a file is a transit file of this network: text 1 of record 1,
// trimmed, is "Vardolin Transit." and its net id is this realm's NetId.

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vardolin {

// The inbound manager compares net ids ignoring letter case, the outbound
// manager exactly.
enum class NetIdMatch { kIgnoreCase, kExact };

struct PacketCheck {
  bool exists = false;        // the file was there to be read
  bool is_transit = false;    // its title is the transit title
  bool net_id_matches = false;
  std::string net_id;         // the file's 2 net id bytes, as stored
  int16_t record_type = 0;    // of record 1

  bool valid() const { return is_transit && net_id_matches; }
};

// Both tests are always made, so a caller can report each failure. `rec`
// is record 1 as read (a short file reads with zero bytes at its end).
// `net_id` is the configured NetId as stored (2 characters).
PacketCheck CheckPacketHeader(std::string_view rec, std::string_view net_id,
                              NetIdMatch match);
// The same for a file; a missing file is reported as such, not an error.
PacketCheck CheckPacketFile(FileSystem& fs, const std::string& path,
                            std::string_view net_id, NetIdMatch match);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_PACKET_RECOGNITION_H_
