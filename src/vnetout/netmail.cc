// The netmail file attach that hands a new packet to the mail software.
// Every message file is named and written here.

#include <algorithm>
#include <string>

#include "platform/file_system.h"
#include "transit/packet_attach.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

// The subject field less its terminating zero byte.
constexpr size_t kLongestAttachSubject = 71;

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
    run.next_message_number = std::max<int64_t>(HighestMessageNumber(run.fs(), run.netmail_prefix), 1);
  const std::string file = MessageFileName(run.netmail_prefix, run.next_message_number + 1);
  run.Show(std::string("   Genning Outbound File Attach : ") +
           (run.options.squish_bink ? " (Blinkey) : " : "") + file);
  const std::string from = AddressText(run.LocalAddress());
  const std::string to = AddressText(node);
  run.Show("   Processing Message from " + from + " to " + to + ".");

  const NetmailMessage m =
      PacketAttach(run.LocalAddress(), node, FileAttachSubject(run, packet_name), mail_type,
                   node_flag, run.Now());
  WriteWholeFile(run.fs(), file, m.Encode());
  ++run.next_message_number;
}

}  // namespace vardolin::vnetout
