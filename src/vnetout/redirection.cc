// Messages in the local message base for agents go on to the players' home
// realms as missives, once each.

#include <string>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/message_base.h"
#include "data/number_text.h"
#include "data/user_record.h"
#include "platform/checked.h"
#include "transit/record_types.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

// Only reports and waits, where 0 seconds means no wait; the caller must skip the message itself.
void Bypass(VnetoutRun& run, const std::string& line, int pause_seconds) {
  run.ShowAndLog(line);
  if (pause_seconds > 0) run.Pause(pause_seconds);
}

// Fills the transit file's one record buffer and appends it. The group header must already be
// appended, and the message lines follow, since a group is read in that order. The recipient is
// the player's name in the home realm, not the local one.
void AppendMissive(VnetoutRun& run, const MessageHeader& m,
                   const UserRecord& user) {
  std::string& rec = run.transit->buffer();
  EncodeInt16(&rec, 0, kIncomingMissive);
  EncodeInt32(&rec, 2, 0);
  EncodeText(&rec, 6, 20, user.HomeName);
  EncodeInt32(&rec, 26, run.today);
  EncodeInt16(&rec, 30, ClockValue(run.Now()));
  EncodeText(&rec, 32, 10, "");
  EncodeInt16(&rec, 42, 1);
  EncodeInt16(&rec, 44, m.Word43);
  EncodeInt16(&rec, 46, run.home_record);
  EncodeText(&rec, 48, 20, m.FromName);
  run.transit->Append();
}

// The message's lines, each whole: the 78 characters of the stored line
// fill the text record from byte 6 to its end.
void AppendLines(VnetoutRun& run, int32_t header_number, int32_t first,
                 int64_t text_count) {
  // A message's lines lie in consecutive records, each carrying its header number. If records 12
  // to 14 carry 5 and record 15 carries 6, message 5 starting at 12 yields three lines.
  for (int64_t t = first; t <= text_count; ++t) {
    run.msg_texts->Read(t);
    const std::string& line = run.msg_texts->buffer();
    if (DecodeInt32(line, 0) != header_number) break;
    std::string& rec = run.transit->buffer();
    EncodeInt16(&rec, 0, kMissiveLine);
    EncodeInt32(&rec, 2, 0);
    // The new text must be exactly as long as the span it replaces, or the fixed-size record would
    // change length.
    rec.replace(6, MessageText::kLineWidth,
                DecodeRawText(line, 4, MessageText::kLineWidth));
    run.transit->Append();
  }
}

}  // namespace

// Checks each message's numbers before using them to read a record, then appends header, missive
// and lines as one group. A bypassed message gets no date, so the next run examines and reports it
// again.
void RedirectMessages(VnetoutRun& run) {
  Status(run, "Processing the Message Base.");
  run.current_module = "MAIN";
  run.Show("   Redirecting/Propogating Agent/Global messages ...");
  MessageBase base(*run.msg_headers, *run.msg_texts);
  const int32_t header_count = base.header_count();
  const int64_t text_count = base.text_count();
  int64_t redirected = 0;
  for (int32_t n = 1; n <= header_count; ++n) {
    MessageHeader m = base.ReadHeader(n);
    // The date set at the end of an earlier pass is what keeps a message from being sent twice.
    if (m.RedirectDate != 0) continue;
    if (m.ToUser < kToEveryPlayer || m.ToUser > run.user_count) {
      Bypass(run, "   Error : Message destined for invalid user " +
                      NumberText(m.ToUser) + ". Bypassing.", 0);
      continue;
    }
    // Such a number names no single player record, so it is passed over without an error line.
    if (m.ToUser < 1) continue;
    // FromRealm serves below as an index record number, with 0 standing for this realm.
    if (m.FromRealm < 0 || m.FromRealm > run.index_count) {
      Bypass(run, "   Error : Destination realm# invalid : " +
                      NumberText(m.FromRealm) + ". Bypassing.", 2);
      continue;
    }
    if (m.FirstTextRec < 1 || m.FirstTextRec > text_count) {
      Bypass(run,
             "ERROR : Invalid Message header index to message text. "
             "Bypassing message.", 2);
      continue;
    }
    run.msg_texts->Read(m.FirstTextRec);
    // The text must point back to this header; otherwise another message's lines would be sent. It
    // also ensures that AppendLines finds at least one line.
    if (DecodeInt32(run.msg_texts->buffer(), 0) != n) {
      Bypass(run,
             "ERROR : Invalid text/header reference in message index. "
             "Bypassing.", 2);
      continue;
    }
    // A fatal error report names current_module, so it is set around the read and put back
    // afterwards.
    run.current_module = "GetUserRec";
    run.users->Read(m.ToUser);
    const UserRecord user = UserRecord::Decode(run.users->buffer());
    run.current_module = "MAIN";
    if (user.AgentFlag != 1) continue;

    NodeAddress origin = run.LocalAddress();
    if (m.FromRealm != 0) {
      run.index->Read(m.FromRealm);
      origin = IndexRecord::Decode(run.index->buffer()).Address();
    }
    TransitHeader h = NewGroupHeader(
        run, origin, {user.HomeZone, user.HomeNet, user.HomeNode});
    h.Text1 = "VMNT Redirected.";
    h.Text2 = m.FromName;
    AppendHeader(run, h);
    AppendMissive(run, m, user);
    AppendLines(run, n, m.FirstTextRec, text_count);

    // Reading again puts record n in the buffer before Encode and Write use it. The date comes
    // after the group is appended: a run stopped in between leaves the message to be sent again
    // rather than lost.
    m = base.ReadHeader(n);
    m.RedirectDate = run.today;
    m.Encode(&run.msg_headers->buffer());
    run.msg_headers->Write(n);
    ++redirected;
  }
  run.Show("   Redirected" + NumberAsPrinted(redirected) + "messages.");
  run.Log("   Redirected" + NumberAsPrinted(redirected) +
          "messages from the local message base.");
}

}  // namespace vardolin::vnetout
