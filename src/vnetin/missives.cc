// Missives: delivered into the local message base, or posted onwards by
// the sending player's agent here.

#include <string_view>
#include <vector>

#include "data/coding.h"
#include "data/message_base.h"
#include "data/number_text.h"
#include "vnetin/missive_record.h"
#include "vnetin/returned_messages.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// The user the missive is for: 0 for every local player, -1 for every
// player of every realm, else the last user whose handle matches, as
// stored or without its colour codes; nothing when none does.
bool FindRecipient(VnetinRun& run, std::string_view recipient, int16_t* to_user) {
  if (recipient.starts_with("All Realm Players")) {
    *to_user = kToEveryLocalPlayer;
    return true;
  }
  if (recipient.starts_with("All Vardolin Players")) {
    *to_user = kToEveryPlayer;
    return true;
  }
  const int16_t found = LastUserWithHandle(run, recipient);
  // Every record was compared: the buffer holds the last one.
  if (run.UserCount > 0) run.users->Read(run.UserCount);
  *to_user = found;
  return found != 0;
}

// The text lines after the missive record at R, into `lines`, whose texts'
// room is reused for them. A record of another type ends the
// missive: it is reported and left for the dispatch, so that one malformed
// group cannot stop every later run at the same record. The records are
// peeked at: the buffer is left alone.
void ReadLines(VnetinRun& run, std::vector<std::string>* lines) {
  size_t count = 0;
  while (run.R + 1 <= run.PacketCount) {
    const std::string_view record = run.packet->Peek(run.R + 1);
    const int16_t type = DecodeInt16(record, 0);
    if (IsInboundGroupHeaderType(type)) break;
    if (type != kMissiveLineType) {
      const std::string first =
          "Error : Expected message text type 10. Got type " + NumberAsPrinted(type);
      const std::string second =
          "on record # " + NumberAsPrinted(run.R + 1) + " in the inbound transit file.";
      run.console.SetColor(kLightRed);
      run.console.PrintLine(first);
      run.console.PrintLine(second);
      run.console.SetColor(kGrey);
      Log(run, first);
      Log(run, second);
      break;
    }
    ++run.R;
    if (count == lines->size()) lines->emplace_back();
    MissiveLine::DecodeLine(record, &(*lines)[count++]);
  }
  lines->resize(count);
}

void Deliver(VnetinRun& run, const MissiveRecord& m, std::string_view recipient,
             bool redirected) {
  run.CurrentModule = "DeliverMissive";
  int16_t to_user = 0;
  if (!FindRecipient(run, recipient, &to_user)) {
    const std::string line = "Incoming missive for " + std::string(recipient) +
                             " not delivered - User not Found.";
    run.console.PrintLine(line);
    Log(run, line);
    SkipToGroupEnd(run);
    return;
  }
  NewMessage msg;
  msg.ToUser = to_user;
  if (!redirected && !(run.GroupHeader.Origin == run.Local)) {
    msg.FromName = m.Sender;
    msg.FromRealm = run.OrigNodeRec;
    msg.FromUser = 0;
  } else {
    msg.FromName = run.UserRec != 0 ? TrimRight(run.User.Handle) : "";
    msg.FromRealm = 0;
    msg.FromUser = run.UserRec;
  }
  msg.Date = run.GroupHeader.Date;
  msg.Time = run.GroupHeader.Time;
  msg.MsgStatus = m.MsgStatus;
  msg.Word43 = m.Word43;
  msg.ReplyRealm = m.ReplyRealm;
  // The header is posted together with its lines, never alone.
  msg.Lines = std::move(run.missive_lines);
  ReadLines(run, &msg.Lines);
  run.CurrentModule = "DeliverMissive";
  run.messages->Post(msg);
  run.missive_lines = std::move(msg.Lines);
}

// The agent posts the missive onwards in its own name: a new group for
// the group's destination, the missive, and its lines copied unchanged.
void PostOnwards(VnetinRun& run, const MissiveRecord& m, std::string_view recipient) {
  run.CurrentModule = "PostOnwards";
  const UserRecord& agent = run.User;
  TransitHeader header;
  header.Origin = run.Local;
  header.Destination = run.GroupHeader.Destination;
  header.HeaderKind = run.GroupHeader.HeaderKind;
  header.Text1 = TrimRight(agent.UserName);
  header.Text2 = TrimRight(agent.Handle);
  header.SenderGender = agent.Gender;
  AppendGroupHeader(run, header);
  const int32_t checksum = DecodeInt32(run.transit->buffer(), 2);

  MissiveRecord out = m;
  out.RecordType = kMissiveType;
  out.CheckCopy = checksum;
  out.Recipient = recipient;
  out.Date = run.Today;
  out.Time = NowClockValue(run);
  out.AgentPassword.clear();
  out.Sender = TrimRight(agent.Handle);
  out.Encode(&run.transit->buffer());
  AppendTransit(run);

  while (run.R + 1 <= run.PacketCount) {
    run.packet->Read(run.R + 1);
    if (DecodeInt16(run.packet->buffer(), 0) != kMissiveLineType) break;
    ++run.R;
    run.transit->buffer() = run.packet->buffer();
    AppendTransit(run);
  }
}

}  // namespace

void IncomingMissive(VnetinRun& run) {
  run.CurrentModule = "IncomingMissive";
  const int64_t missive_rec = run.R;
  bool redirected = InboundHasRedirect(run.GroupHeader);
  // The buffer holds the missive (record R).
  for (;;) {
    run.CurrentModule = "IncomingMissive";
    MissiveRecord& m = run.missive;
    MissiveRecord::DecodeInto(run.packet->buffer(), &m);
    const std::string_view recipient = TrimView(m.Recipient);
    if (!redirected) {
      Deliver(run, m, recipient, false);
      return;
    }
    // Only an agent relays: a local player of the sender's name is none.
    if (!CurrentUserIsAgent(run)) {
      Log(run, "Warning : User (Agent) to forward from is not on this realm.");
      ReturnMessage(run, 18);
      SkipToGroupEnd(run);
      return;
    }
    if (ToUpper(Trim(m.AgentPassword)) != ToUpper(Trim(run.User.AgentPassword))) {
      Log(run, "Warning : Password mismatch. Agent will not post message.");
      LetterValues v;
      v.password = Trim(m.AgentPassword);
      ReturnMessage(run, 45, v);
      SkipToGroupEnd(run);
      return;
    }
    if (run.GroupHeader.Destination == run.Local) {
      Deliver(run, m, recipient, true);
      return;
    }
    PostOnwards(run, m, recipient);
    if (run.GroupHeader.HeaderKind != kKindDeclaration) return;
    // A declaration is also for the players here.
    run.GroupHeader.Redirect = NodeAddress{};
    redirected = false;
    run.R = missive_rec;
    run.packet->Read(missive_rec);
  }
}

}  // namespace vardolin::vnetin
