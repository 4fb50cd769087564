// Services the record handlers share: the status line, the user look-ups
// and the user record in hand, reply addressing and appending to the local
// transit file.

#include "data/coding.h"
#include "data/display.h"
#include "platform/checked.h"
#include "platform/clock.h"
#include "transit/transit_file.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {

void Status(VnetinRun& run, std::string_view text) {
  run.CurrentModule = "Status";
  Console& c = run.console;
  c.SetColor(kWhite);
  c.Print("Status : ");
  c.SetColor(kLightCyan);
  c.Print(text);
  c.NewLine();
  c.SetColor(kGrey);
}

void GetUserrec(VnetinRun& run) {
  run.CurrentModule = "GetUserrec";
  run.users->Read(run.UserRec);
  run.User = UserRecord::Decode(run.users->buffer());
}

void SaveGameUser(VnetinRun& run) {
  run.CurrentModule = "SaveGameUser";
  run.User.Encode(&run.users->buffer());
  run.users->Write(run.UserRec);
}

namespace {

// Scans users 1..UserCount, skipping deleted ones; the first for which
// `match` holds becomes the current user. The buffer keeps the last record
// examined.
template <typename Match>
void ScanUsers(VnetinRun& run, Match match) {
  int16_t found = 0;
  for (int n = 1; n <= run.UserCount; ++n) {
    run.UserRec = static_cast<int16_t>(n);
    GetUserrec(run);
    if (run.User.IsDeleted()) continue;
    if (match(run.User)) {
      found = static_cast<int16_t>(n);
      break;
    }
  }
  run.UserRec = found;
  if (found != 0) run.UserRecText = std::to_string(found);
}

}  // namespace

void FindUser(VnetinRun& run) {
  run.CurrentModule = "FindUser";
  const std::string name = run.GroupHeader.Text1;  // trimmed when decoded
  ScanUsers(run, [&](const UserRecord& u) { return TrimRight(u.UserName) == name; });
}

void FindUserByHandle(VnetinRun& run, std::string_view handle) {
  run.CurrentModule = "FindUserByHandle";
  const std::string wanted = TrimRight(handle);
  ScanUsers(run, [&](const UserRecord& u) {
    std::string h = TrimRight(u.Handle);
    return h == wanted || StripCodes(h) == wanted;
  });
}

void SetReturnAddress(VnetinRun& run, TransitHeader* header) {
  run.CurrentModule = "SetReturnAddress";
  header->Origin = run.Local;
  header->Destination = run.GroupHeader.Origin;
  header->Redirect = NodeAddress{};
}

void AppendTransit(VnetinRun& run) {
  int16_t n = CheckedAdd<int16_t>(run.TransitCount, 1);
  run.transit->Write(n);
  run.TransitCount = n;
}

void AppendGroupHeader(VnetinRun& run, TransitHeader header) {
  header.RecordType = kGroupHeaderRecord;
  header.Date = run.Today;
  header.Time = NowClockValue(run);
  header.Processed = 0;
  header.NetId = run.NetId;
  header.Checksum = CSumHeader(header);
  header.Encode(&run.transit->buffer());
  AppendTransit(run);
}

std::string NowTimeText(VnetinRun& run) { return TimeText(run.clock.Now()); }
std::string NowDateText(VnetinRun& run) { return DateText(run.clock.Now()); }
int16_t NowClockValue(VnetinRun& run) { return ClockValue(run.clock.Now()); }

bool PacketRecordIsGroupHeader(VnetinRun& run, int64_t n) {
  run.packet->Read(n);
  return IsGroupHeader(DecodeInt16(run.packet->buffer(), 0), GroupHeaderRule::kInbound);
}

void SkipToGroupEnd(VnetinRun& run) {
  while (run.R + 1 <= run.PacketCount && !PacketRecordIsGroupHeader(run, run.R + 1)) ++run.R;
}

void Log(VnetinRun& run, std::string_view line) { run.log->AppendLine(line); }

}  // namespace vardolin::vnetin
