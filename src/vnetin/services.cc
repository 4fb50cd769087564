// Services the record handlers share: the status line, the user look-ups
// and the user record in hand, reply addressing and appending to the local
// transit file.

#include <limits>

#include "data/coding.h"
#include "data/display.h"
#include "platform/checked.h"
#include "platform/clock.h"
#include "platform/cp437.h"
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

void NoteUserRecord(VnetinRun& run, int16_t n, const UserRecord& u) {
  if (n < 1) return;
  if (static_cast<size_t>(n) > run.user_ids.size()) run.user_ids.resize(n);
  std::string handle = TrimRight(u.Handle);
  std::string plain = StripCodes(handle);
  run.user_ids[n - 1] = {TrimRight(u.UserName), std::move(handle), std::move(plain), u.UserStatus};
}

void GetUserrec(VnetinRun& run) {
  run.CurrentModule = "GetUserrec";
  run.users->Read(run.UserRec);
  run.User = UserRecord::Decode(run.users->buffer());
  NoteUserRecord(run, run.UserRec, run.User);
}

void SaveGameUser(VnetinRun& run) {
  run.CurrentModule = "SaveGameUser";
  run.User.Encode(&run.users->buffer());
  run.users->Write(run.UserRec);
  NoteUserRecord(run, run.UserRec, run.User);
}

namespace {

// Looks users 1..UserCount up in record order, skipping deleted ones; the
// first for which `match` holds becomes the current user. The buffer ends
// holding the last record examined (the match, else the last user), as a
// scan through the file would leave it.
template <typename Match>
void ScanUsers(VnetinRun& run, Match match) {
  int16_t found = 0;
  for (int n = 1; n <= run.UserCount && static_cast<size_t>(n) <= run.user_ids.size(); ++n) {
    const UserIdentity& id = run.user_ids[n - 1];
    if (id.UserStatus == UserRecord::kStatusDeleted) continue;
    if (match(id)) {
      found = static_cast<int16_t>(n);
      break;
    }
  }
  const int16_t last_examined = found != 0 ? found : run.UserCount;
  if (last_examined > 0) {
    run.UserRec = last_examined;
    GetUserrec(run);
  }
  run.UserRec = found;
  if (found != 0) run.UserRecText = std::to_string(found);
}

}  // namespace

void LoadUserIdentities(VnetinRun& run) {
  run.user_ids.clear();
  for (int n = 1; n <= run.UserCount; ++n) {
    run.users->Read(n);
    NoteUserRecord(run, static_cast<int16_t>(n), UserRecord::Decode(run.users->buffer()));
  }
}

void FindUser(VnetinRun& run) {
  run.CurrentModule = "FindUser";
  const std::string name = run.GroupHeader.Text1;  // trimmed when decoded
  ScanUsers(run, [&](const UserIdentity& u) { return u.UserName == name; });
}

void FindUserByHandle(VnetinRun& run, std::string_view handle) {
  run.CurrentModule = "FindUserByHandle";
  const std::string wanted = TrimRight(handle);
  ScanUsers(run, [&](const UserIdentity& u) {
    return u.Handle == wanted || u.PlainHandle == wanted;
  });
}

void SetReturnAddress(VnetinRun& run, TransitHeader* header) {
  run.CurrentModule = "SetReturnAddress";
  header->Origin = ConfiguredAddress(run);  // a directive may have changed it
  header->Destination = run.GroupHeader.Origin;
  header->Redirect = NodeAddress{};
}

void AppendTransit(VnetinRun& run) {
  int16_t n = CheckedAdd<int16_t>(run.TransitCount, 1);
  run.transit->Write(n);
  run.TransitCount = n;
}

void AppendTransitRecords(VnetinRun& run, std::string_view records) {
  const size_t length = run.transit->record_length();
  const auto count = static_cast<int64_t>(records.size() / length);
  // What fits is written before the count overflows, as record by record.
  const int64_t room = std::numeric_limits<int16_t>::max() - run.TransitCount;
  if (count > room) {
    run.transit->WriteRecords(run.TransitCount + 1, records.substr(0, static_cast<size_t>(room) * length));
    run.TransitCount = std::numeric_limits<int16_t>::max();
    CheckedAdd<int16_t>(run.TransitCount, 1);
  }
  run.transit->WriteRecords(run.TransitCount + 1, records);
  run.TransitCount = static_cast<int16_t>(run.TransitCount + count);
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

void Log(VnetinRun& run, std::string_view line) {
  run.log->AppendLine(MaskControlBytes(line));
}

}  // namespace vardolin::vnetin
