// Local user processing: players past their retention and players the
// sysop deleted are removed (status deleted, their messages marked for
// deletion); every other player gets the daily realm update.

#include <string>
#include <vector>

#include "data/coding.h"
#include "data/julian.h"
#include "data/message_base.h"
#include "data/number_text.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

// Recipient and status of every header, read at the first removal, so that
// each removal scans memory rather than the file.
struct HeaderMarks {
  bool loaded = false;
  std::vector<int16_t> to_user;
  std::vector<int16_t> status;
};

void Load(VmntRun& run, HeaderMarks& marks) {
  if (marks.loaded) return;
  marks.loaded = true;
  // Read whole; bytes beyond the end read as zero, as a record read gives.
  const FileBytes heads = ReadFileWhole(run, run.msg_headers->path());
  const std::string_view all = heads.view();
  for (int64_t h = 1; h <= run.MsgHeadCount; ++h) {
    const auto at = static_cast<size_t>(h - 1) * MessageHeader::kRecordSize;
    const std::string_view rec =
        at < all.size() ? all.substr(at, MessageHeader::kRecordSize) : std::string_view();
    marks.to_user.push_back(DecodeInt16(rec, MessageHeader::kToUserOffset));
    marks.status.push_back(DecodeInt16(rec, MessageHeader::kMsgStatusOffset));
  }
}

void MarkMessagesOf(VmntRun& run, HeaderMarks& marks, int64_t u) {
  Load(run, marks);
  for (int64_t h = 1; h <= run.MsgHeadCount; ++h) {
    const size_t i = static_cast<size_t>(h - 1);
    // A header deleted before stays in the list once.
    if (marks.to_user[i] != u || marks.status[i] == kMsgDeleted) continue;
    run.msg_headers->Read(h);
    MessageHeader m = MessageHeader::Decode(run.msg_headers->buffer());
    m.MsgStatus = kMsgDeleted;
    m.Encode(&run.msg_headers->buffer());
    run.msg_headers->Write(h);
    marks.status[i] = kMsgDeleted;
    run.deletion_list.push_back(static_cast<int32_t>(h));
  }
}

void Remove(VmntRun& run, HeaderMarks& marks, int64_t n, UserRecord& u) {
  const std::string name = Trim(u.UserName);
  const std::string handle = Trim(u.Handle);
  if (u.IsDeleted()) {
    Show(run, "     Removing " + name + " : Deleted by Sysop.");
    Log(run, "     Removing " + name + " (" + handle + ") : Deleted by Sysop.");
  } else {
    const std::string last = " " + Digits(u.LastLogon) + ".";
    Show(run, "     Removing " + name + " : Inactivity - Last Logon " + last);
    Log(run, "     Removing " + name + " (" + handle +
                 ") : Inactivity - Last Logon " + last);
  }
  ++run.removed_count;
  u.UserStatus = UserRecord::kStatusDeleted;
  MarkMessagesOf(run, marks, n);
}

}  // namespace

void ProcessLocalUsers(VmntRun& run) {
  Heading(run, "Processing Local Users ...");
  run.deletion_list.clear();
  run.removed_count = 0;
  const int16_t retention = run.config.UserRetentionDays;
  Show(run, "   User retention period is" + NumberAsPrinted(retention) + "days.");
  HeaderMarks marks;
  for (int64_t n = 1; n <= run.UserCount; ++n) {
    UserRecord u = GetUserRec(run, n);
    // In true days: a logon late in December expires in January.
    const bool expired = DaysBetween(u.LastLogon, run.Today) > retention;
    if (expired || u.IsDeleted()) {
      Remove(run, marks, n, u);
    } else if (!run.SecondRun || run.options.force_daily) {
      DailyRealmUpdate(run, u);
    }
    SaveUser(run, n, u);
  }
  CloseAll(run);
}

}  // namespace vardolin::vmnt
