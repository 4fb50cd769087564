// The netmail file attach that hands a new packet to the mail software.
// Every message file is named and written here.

#include <algorithm>
#include <string>

#include "platform/file_system.h"
#include "transit/netmail.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

constexpr const char* kNetManagerName = "Vardolin Net Manager";
// Numbers beyond this are no message number a mailer writes; such a name
// is ignored rather than allowed to push the numbering past any limit.
constexpr int64_t kLargestMessageNumber = 999999999999LL;
// The subject field less its terminating zero byte.
constexpr size_t kLongestAttachSubject = 71;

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

int64_t HighestMessageNumber(VnetoutRun& run) {
  int64_t highest = 0;
  for (const std::string& name : run.fs().Find(run.netmail_prefix, "*.msg")) {
    highest = std::max(highest, MessageNumberOf(name));
  }
  return highest;
}

// Lower case, because Linux tossers open only "N.msg".
std::string MessageFileName(VnetoutRun& run, int64_t number) {
  return run.netmail_prefix + std::to_string(number) + ".msg";
}

}  // namespace

std::string FileAttachSubject(VnetoutRun& run, const std::string& packet_name) {
  return (run.options.squish_bink ? "^" : "") + run.outbound_prefix +
         packet_name;
}

void CheckFileAttachSubject(VnetoutRun& run, const std::string& packet_name) {
  // A tosser keeps 71 characters of the subject and splits it into file
  // names at blanks and commas: such a packet could never be sent.
  const std::string subject = FileAttachSubject(run, packet_name);
  std::string fault;
  if (subject.size() > kLongestAttachSubject)
    fault = "is longer than 71 characters";
  else if (subject.find_first_of(" ,") != std::string::npos)
    fault = "holds a blank or a comma";
  else
    return;
  run.ShowAndLog("ERROR : The file attach path \"" + subject + "\" " + fault +
                 ": no mailer can send it.");
  run.ShowAndLog("        Correct it in this game directory with: vrealm set . "
                 "OutboundPath=DIR/");
  throw RunStopped{"the file attach path \"" + subject + "\" " + fault};
}

void WriteFileAttach(VnetoutRun& run, const std::string& packet_name,
                     const NodeAddress& node, int16_t mail_type,
                     char node_flag) {
  // Number 1 is never used: tossers keep it as their highwater mark and
  // never send it, so the first message of an empty directory is 2.
  if (run.next_message_number == 0)
    run.next_message_number = std::max<int64_t>(HighestMessageNumber(run), 1);
  const std::string file = MessageFileName(run, run.next_message_number + 1);
  run.Show(std::string("   Genning Outbound File Attach : ") +
           (run.options.squish_bink ? " (Blinkey) : " : "") + file);
  const std::string from = AddressText(run.LocalAddress());
  const std::string to = AddressText(node);
  run.Show("   Processing Message from " + from + " to " + to + ".");

  const DateTime now = run.Now();
  NetmailMessage m;
  m.FromName = kNetManagerName;
  m.ToName = kNetManagerName;
  m.Subject = FileAttachSubject(run, packet_name);
  m.DateTime = NetmailDateTime(now.year, now.month, now.day, now.hour,
                               now.minute, now.second);
  m.DestNode = node.node;
  m.OrigNode = run.config.LocalNode;
  m.OrigNet = run.config.LocalNet;
  m.DestNet = node.net;
  m.Attribute = NetmailMessage::kPrivate | NetmailMessage::kFileAttached |
                NetmailMessage::kKillSent | NetmailMessage::kLocal;
  if (mail_type == kMailHold) m.Attribute |= NetmailMessage::kHold;
  if (node_flag == 'Y') m.Attribute |= NetmailMessage::kCrash;
  m.Text = "\x01INTL " + to + " " + from + "\r" + "\x01" + "FLAGS KFS\r" +
           "\r\n";
  WriteWholeFile(run.fs(), file, m.Encode());
  ++run.next_message_number;
}

}  // namespace vardolin::vnetout
