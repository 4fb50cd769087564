#include "upgrade/user_conversion.h"

#include "data/user_record.h"
#include "platform/record_file.h"
#include "upgrade/print_zones.h"

namespace vardolin::upgrade {

int64_t WholeUserRecords(int64_t length) {
  return length / static_cast<int64_t>(UserRecord::kRecordSize);
}

void ConvertUserFile(FileSystem& fs, Console& console) {
  // The user file always lies in the game directory, never under DataPath:
  // that is where every program, and the presence check, takes it from.
  RecordFile users(fs, UserRecord::kFileName, UserRecord::kRecordSize);
  const int64_t count = WholeUserRecords(users.file().Size());
  PrintZones zones(console);
  for (int64_t n = 1; n <= count; ++n) {
    users.Read(n);
    UserRecord record = UserRecord::Decode(users.buffer());
    zones.Item(record.Handle);
    record.SetV221Fields();
    record.Encode(&users.buffer());
    users.Write(n);
  }
  users.file().Sync();
}

}  // namespace vardolin::upgrade
