// Services the record handlers share: the status line, the user look-ups
// and the user record in hand, reply addressing and appending to the local
// transit file.

#include <algorithm>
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
  if (static_cast<size_t>(n) > run.user_ids.size()) {
    run.user_ids.resize(n);
    run.users_indexed = false;
  }
  UserIdentity& id = run.user_ids[n - 1];
  const std::string_view name = TrimRightView(u.UserName);
  const std::string_view handle = TrimRightView(u.Handle);
  // Most records are read or saved again as they were: the index stands.
  if (id.UserName == name && id.Handle == handle && id.UserStatus == u.UserStatus) return;
  id = {std::string(name), std::string(handle), StripCodes(handle), u.UserStatus};
  run.users_indexed = false;
  if (n == run.decoded_user_noted) run.decoded_user_noted = 0;
}

void GetUserrec(VnetinRun& run) {
  run.CurrentModule = "GetUserrec";
  run.users->Read(run.UserRec);
  const std::string& rec = run.users->buffer();
  if (rec != run.decoded_user_bytes) {
    run.decoded_user = UserRecord::Decode(rec);
    run.decoded_user_bytes = rec;
    run.decoded_user_noted = 0;
  }
  run.User = run.decoded_user;
  if (run.decoded_user_noted != run.UserRec) {
    NoteUserRecord(run, run.UserRec, run.User);
    run.decoded_user_noted = run.UserRec;
  }
}

void SaveGameUser(VnetinRun& run) {
  run.CurrentModule = "SaveGameUser";
  run.User.Encode(&run.users->buffer());
  run.users->Write(run.UserRec);
  NoteUserRecord(run, run.UserRec, run.User);
}

namespace {

// The record numbers of the users whose `text` is `key`, ascending; none
// when there are none.
const std::vector<int16_t>* UsersWith(VnetinRun& run, UsersByText VnetinRun::*index,
                                      std::string_view key) {
  if (!run.users_indexed) {
    run.users_by_name.clear();
    run.users_by_handle.clear();
    for (size_t i = 0; i < run.user_ids.size(); ++i) {
      const auto n = static_cast<int16_t>(i + 1);
      const UserIdentity& id = run.user_ids[i];
      run.users_by_name[id.UserName].push_back(n);
      run.users_by_handle[id.Handle].push_back(n);
      if (id.PlainHandle != id.Handle) run.users_by_handle[id.PlainHandle].push_back(n);
    }
    run.users_indexed = true;
  }
  const UsersByText& map = run.*index;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

// Users 1..UserCount that the look-ups know.
int LookedUpUsers(const VnetinRun& run) {
  return std::min<int>(run.UserCount, static_cast<int>(run.user_ids.size()));
}

// Looks users 1..UserCount up in record order, skipping deleted ones; the
// first of `candidates` becomes the current user. The buffer ends holding
// the last record examined (the match, else the last user), as a scan
// through the file would leave it.
void ScanUsers(VnetinRun& run, const std::vector<int16_t>* candidates) {
  int16_t found = 0;
  if (candidates != nullptr) {
    for (const int16_t n : *candidates) {
      if (n > LookedUpUsers(run)) break;
      if (run.user_ids[n - 1].UserStatus == UserRecord::kStatusDeleted) continue;
      found = n;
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
  run.users_indexed = false;
  run.decoded_user_noted = 0;
  for (int n = 1; n <= run.UserCount; ++n) {
    run.users->Read(n);
    NoteUserRecord(run, static_cast<int16_t>(n), UserRecord::Decode(run.users->buffer()));
  }
}

void FindUser(VnetinRun& run) {
  run.CurrentModule = "FindUser";
  // Text1 is trimmed when decoded.
  ScanUsers(run, UsersWith(run, &VnetinRun::users_by_name, run.GroupHeader.Text1));
}

void FindUserByHandle(VnetinRun& run, std::string_view handle) {
  run.CurrentModule = "FindUserByHandle";
  ScanUsers(run, UsersWith(run, &VnetinRun::users_by_handle, TrimRightView(handle)));
}

int16_t LastUserWithHandle(VnetinRun& run, std::string_view handle) {
  const std::vector<int16_t>* candidates = UsersWith(run, &VnetinRun::users_by_handle, handle);
  if (candidates == nullptr) return 0;
  for (auto it = candidates->rbegin(); it != candidates->rend(); ++it)
    if (*it <= LookedUpUsers(run)) return *it;
  return 0;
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
  return IsGroupHeader(DecodeInt16(run.packet->Peek(n), 0), GroupHeaderRule::kInbound);
}

void SkipToGroupEnd(VnetinRun& run) {
  while (run.R + 1 <= run.PacketCount && !PacketRecordIsGroupHeader(run, run.R + 1)) ++run.R;
}

void Log(VnetinRun& run, std::string_view line) {
  run.log->AppendLine(MaskControlBytes(line));
}

}  // namespace vardolin::vnetin
