/*
 * Builds the reply group for a letter code: the values are completed from the group header and the
 * user in hand, ComposeLetter turns them into lines, and header, missive and line records are then
 * appended in that order, tied together by one check value.
 */
#include "vnetin/returned_messages.h"

#include "data/coding.h"
#include "transit/transit_header.h"
#include "vnetin/agent_status_report.h"
#include "vnetin/missive_record.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {

// Anything but F or f gives "Lord", a blank gender included.
const char* TitleFor(char sender_gender) {
  return sender_gender == 'F' || sender_gender == 'f' ? "Lady" : "Lord";
}

void ReturnMessage(VnetinRun& run, int16_t code, LetterValues v) {
  run.CurrentModule = "ReturnMessage";
  v.sender = Trim(run.GroupHeader.Text2);
  v.title = TitleFor(run.GroupHeader.SenderGender);
  v.user = run.User;
  v.agent = TrimRight(run.User.Handle);
  v.realm = run.RealmName;
  if (code == 22 || code == 30) v.inventory = InventoryBlock(run, run.User);
  if (code == 39) v.report = AgentStatusReport(run, run.User);
  run.CurrentModule = "ReturnMessage";

  Letter letter;
  // The letter is composed before the header is appended, so a code without a letter cannot leave
  // a header with no missive behind it.
  if (!ComposeLetter(code, v, &letter)) {
    run.console.PrintLine("ERROR! Unexpected message type passed to ReturnMessage");
    return;
  }

  TransitHeader header;
  SetReturnAddress(run, &header);
  run.CurrentModule = "ReturnMessage";
  header.HeaderKind = kKindOrdinary;
  header.SenderGender = ' ';
  AppendGroupHeader(run, header);
  // The header just appended is still in the transit buffer. Its check value has to be taken now,
  // because encoding the missive overwrites these bytes.
  const int32_t checksum = DecodeInt32(run.transit->buffer(), 2);

  MissiveRecord m;
  m.CheckCopy = checksum;
  m.Recipient = v.sender;
  m.Date = run.Today;
  m.Time = NowClockValue(run);
  m.MsgStatus = 1;
  m.Word43 = 1;
  m.ReplyRealm = 0;
  m.Sender = letter.from;
  m.Encode(&run.transit->buffer());
  AppendTransit(run);
  for (const std::string& text : letter.lines) {
    MissiveLine line;
    line.CheckCopy = checksum;
    line.Line = text;
    line.Encode(&run.transit->buffer());
    AppendTransit(run);
  }
}

}  // namespace vardolin::vnetin
