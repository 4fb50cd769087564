#ifndef VARDOLIN_TRANSIT_PACKET_ATTACH_H_
#define VARDOLIN_TRANSIT_PACKET_ATTACH_H_

// The netmail file attach that hands a packet to the mail software, and the
// numbering of message files in a netmail directory.

#include <cstdint>
#include <string>

#include "data/index_record.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "transit/netmail.h"

namespace vardolin {

// From and to the net manager, private, kill after sending, local, the file
// attached named by `subject`; held or crash as the node's `mail_type` and
// `node_flag` ask; an INTL kludge and the KFS flag (the file goes with it).
NetmailMessage PacketAttach(const NodeAddress& from, const NodeAddress& to,
                            const std::string& subject, int16_t mail_type,
                            char node_flag, const DateTime& now);

// The highest number of a "N.msg" file in `netmail_prefix`, 0 when there is
// none. Names whose number is too long for any mailer are not counted.
int64_t HighestMessageNumber(FileSystem& fs, const std::string& netmail_prefix);

// The lower-case name tossers open: prefix + number + ".msg".
std::string MessageFileName(const std::string& netmail_prefix, int64_t number);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_PACKET_ATTACH_H_
