#include "transit/packet_attach.h"

#include <algorithm>

namespace vardolin {
namespace {

constexpr const char* kNetManagerName = "Vardolin Net Manager";
// Numbers beyond this are no message number a mailer writes; such a name
// is ignored rather than allowed to push the numbering past any limit.
constexpr int64_t kLargestMessageNumber = 999999999999LL;

// The leading digits of the name before its first ".", 0 when there are
// none (README.MSG) and -1 when they are too many to be a message number.
int64_t MessageNumberOf(const std::string& name) {
  int64_t n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > kLargestMessageNumber) return -1;
  }
  return n;
}

}  // namespace

NetmailMessage PacketAttach(const NodeAddress& from, const NodeAddress& to,
                            const std::string& subject, int16_t mail_type,
                            char node_flag, const DateTime& now) {
  NetmailMessage m;
  m.FromName = kNetManagerName;
  m.ToName = kNetManagerName;
  m.Subject = subject;
  m.DateTime = NetmailDateTime(now.year, now.month, now.day, now.hour, now.minute, now.second);
  m.DestNode = to.node;
  m.OrigNode = from.node;
  m.OrigNet = from.net;
  m.DestNet = to.net;
  m.Attribute = NetmailMessage::kPrivate | NetmailMessage::kFileAttached |
                NetmailMessage::kKillSent | NetmailMessage::kLocal;
  if (mail_type == kMailHold) m.Attribute |= NetmailMessage::kHold;
  if (node_flag == 'Y') m.Attribute |= NetmailMessage::kCrash;
  m.Text = "\x01INTL " + AddressText(to) + " " + AddressText(from) + "\r" + "\x01" +
           "FLAGS KFS\r" + "\r\n";
  return m;
}

int64_t HighestMessageNumber(FileSystem& fs, const std::string& netmail_prefix) {
  int64_t highest = 0;
  for (const std::string& name : fs.Find(netmail_prefix, "*.msg"))
    highest = std::max(highest, MessageNumberOf(name));
  return highest;
}

std::string MessageFileName(const std::string& netmail_prefix, int64_t number) {
  return netmail_prefix + std::to_string(number) + ".msg";
}

}  // namespace vardolin
