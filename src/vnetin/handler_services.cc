// What the game record handlers share beyond the look-ups: the letter to
// the user in hand, the notice that tells the game a user record changed,
// the reply group's header, and the agent-only rule for orders.

#include <vector>

#include "data/coding.h"
#include "data/message_base.h"
#include "transit/transit_header.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr const char* kUpdateNoticeFile = "vaupdate.dat";
constexpr size_t kUpdateNoticeSize = 8;

}  // namespace

void PostLocalLetter(VnetinRun& run, std::string_view from, const std::vector<std::string>& lines) {
  run.CurrentModule = "LocalLetter";
  NewMessage m;
  m.ToUser = run.UserRec;
  m.FromName = std::string(from);
  m.Date = run.Today;
  m.Time = NowClockValue(run);
  m.Lines = lines;
  run.messages->Post(m);
}

void PostUserUpdate(VnetinRun& run, int16_t kind) {
  run.CurrentModule = "UserUpdate";
  RecordFile notices(run.fs, kUpdateNoticeFile, kUpdateNoticeSize);
  const int64_t count = notices.Count();
  int64_t slot = count + 1;
  for (int64_t n = 1; n <= count; ++n) {
    notices.Read(n);
    if (DecodeInt16(notices.buffer(), 0) == 0) {
      slot = n;
      break;
    }
  }
  std::string& rec = notices.buffer();
  rec.assign(kUpdateNoticeSize, '\0');
  EncodeInt16(&rec, 0, run.UserRec);
  EncodeInt16(&rec, 2, kind);
  // The first notice of a fresh file carries the time it was started.
  int32_t stamp = 0;
  if (count == 0) {
    const DateTime now = run.clock.Now();
    stamp = now.hour * 3600 + now.minute * 60 + now.second;
  }
  EncodeInt32(&rec, 4, stamp);
  notices.Write(slot);
}

TransitHeader ReplyHeader(VnetinRun& run) {
  TransitHeader h;
  SetReturnAddress(run, &h);
  h.HeaderKind = kKindOrdinary;
  h.Text1 = run.GroupHeader.Text1;
  h.Text2 = run.GroupHeader.Text2;
  h.SenderGender = run.GroupHeader.SenderGender;
  return h;
}

bool CurrentUserIsAgent(VnetinRun& run) {
  if (run.UserRec != 0 && run.User.IsAgent()) return true;
  run.UserRec = 0;
  return false;
}

}  // namespace vardolin::vnetin
