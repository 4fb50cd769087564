// The message purge and the user base verification: old, read and
// orphaned messages marked deleted; the packed user file built with every
// read pointer moved past the headers the packing drops, and the MIT owner
// and room occupant numbers of the file that goes with it.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "data/agent_mit.h"
#include "data/coding.h"
#include "data/julian.h"
#include "data/message_base.h"
#include "platform/checked.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

constexpr const char* kMitName = "vmit.dat";
constexpr const char* kRoomName = "Vroom.dat";
constexpr size_t kRoomSize = 60;
constexpr int kRooms = 20;
constexpr int kOccupants = 5;
constexpr size_t kHandleOffset = 20;  // in the user record
constexpr size_t kHandleWidth = 20;
constexpr size_t kMitHandleOffset = 2;

// Records of a file read whole; a short last record is dropped.
std::vector<std::string> Records(FileSystem& fs, const std::string& path, size_t size) {
  const std::string bytes = ReadWholeFile(fs, path);
  std::vector<std::string> out;
  for (size_t at = 0; at + size <= bytes.size(); at += size) out.push_back(bytes.substr(at, size));
  return out;
}

std::string Join(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r;
  return out;
}

// The rooms after player p (numbered as the references stand now) left:
// every occupant number of every record is moved, whatever the count says.
void LeaveRooms(std::vector<std::string>& rooms, int16_t p) {
  for (std::string& room : rooms) {
    int16_t count = DecodeInt16(room, 0);
    for (int i = 0; i < kOccupants; ++i) {
      const size_t at = 2 + 2 * i;
      const int16_t occupant = DecodeInt16(room, at);
      if (occupant > p) {
        EncodeInt16(&room, at, static_cast<int16_t>(occupant - 1));
      } else if (occupant == p) {
        EncodeInt16(&room, at, 0);
        if (count > 0) --count;
      }
    }
    EncodeInt16(&room, 0, count);
  }
}

void LeaveMits(std::vector<std::string>& mits, int16_t p, std::string_view handle) {
  for (std::string& rec : mits) {
    MitRecord m = MitRecord::Decode(rec);
    if (m.Owner == p && std::string_view(rec).substr(kMitHandleOffset, kHandleWidth) == handle) {
      m.ReturnedFlag = kMitClosed;
    } else if (m.Owner > p) {
      --m.Owner;
    } else {
      continue;
    }
    m.Encode(&rec);
  }
}

// What the purge and the packing read of every header, into run.messages;
// a live header for which `goes(record, recipient)` holds is marked
// deleted, in memory, and listed.
template <typename Goes>
void ReadHeads(VmntRun& run, Goes goes) {
  VmntRun::MessageFiles& messages = run.messages;
  messages = {};
  messages.loaded = true;
  const std::string path = run.DataPath + MessageHeader::kFileName;
  constexpr size_t kSize = MessageHeader::kRecordSize;
  std::vector<VmntRun::HeadFields>& heads = messages.heads;
  heads.reserve(static_cast<size_t>(std::max<int64_t>(run.fs().Length(path), 0)) / kSize);
  const int64_t size = ForEachSlice(run, path, kSize, [&](std::string_view records) {
    for (size_t at = 0; at < records.size(); at += kSize) {
      const std::string_view rec(records.data() + at, kSize);
      VmntRun::HeadFields& f = heads.emplace_back();
      f.first_text = DecodeInt32(rec, MessageHeader::kFirstTextRecOffset);
      f.to_user = DecodeInt16(rec, MessageHeader::kToUserOffset);
      f.from_user = DecodeInt16(rec, MessageHeader::kFromUserOffset);
      f.status = DecodeInt16(rec, MessageHeader::kMsgStatusOffset);
      if (f.status == kMsgDeleted || !goes(rec, f.to_user)) continue;
      f.status = kMsgDeleted;
      run.deletion_list.push_back(static_cast<int32_t>(heads.size()));
    }
  });
  messages.head_file_size = size < 0 ? 0 : static_cast<size_t>(size);
  run.MsgHeadCount = static_cast<int64_t>(heads.size());
}

}  // namespace

void PurgeMessages(VmntRun& run) {
  // The marks are made on the headers' fields in memory: the packing that
  // follows reads them there, and the packed files carry them to the disk.
  // Most headers of a day share their date.
  bool dated = false;
  int32_t aged_date = 0;
  int64_t aged = 0;
  ReadHeads(run, [&](std::string_view rec, int16_t to) {
    const int32_t date = DecodeInt32(rec, MessageHeader::kMsgDateOffset);
    if (!dated || date != aged_date) {
      dated = true;
      aged_date = date;
      // Ages in true days, also across a year end.
      aged = DaysBetween(date, run.Today);
    }
    const bool old = aged > 20;
    const bool read_and_old = DecodeInt16(rec, MessageHeader::kReadFlagOffset) == 1 && aged > 5;
    const bool nobody = to < 1 || to > run.UserCount;
    return old || read_and_old || nobody;
  });
  CloseAll(run);
}

void VerifyUserBase(VmntRun& run) {
  run.CurrentModule = "Sub-VerifyUserBase";
  Heading(run, "Verifying User base relationships ...", true);
  FileSystem& fs = run.fs();
  VmntRun::PackedFiles& packed = run.packed;
  packed = {};
  std::vector<std::string> users = Records(fs, UserRecord::kFileName, UserRecord::kRecordSize);
  VmntRun::MessageFiles& messages = run.messages;
  if (!messages.loaded) ReadHeads(run, [](std::string_view, int16_t) { return false; });
  messages.text_owners = ReadInt32Field(run, run.DataPath + MessageText::kFileName,
                                        MessageText::kRecordSize, MessageText::kHeaderRecOffset);
  const size_t head_count = messages.heads.size();

  // Who stays, and their numbers in the packed file.
  int16_t copied = 0;
  for (const std::string& rec : users) {
    const bool stays = rec[kUserStatusOffset] == UserRecord::kStatusActive;
    packed.new_user.push_back(stays ? ++copied : 0);
  }
  PlanMessagePacking(run);
  // kept_up_to[h]: headers 1..h that the packing keeps.
  std::vector<int32_t> kept_up_to(head_count + 1, 0);
  for (size_t h = 1; h <= head_count; ++h)
    kept_up_to[h] = kept_up_to[h - 1] + (packed.new_header[h - 1] != 0 ? 1 : 0);

  std::vector<std::string> mits;
  const bool has_mits = fs.Exists(kMitName);
  if (has_mits) mits = Records(fs, kMitName, MitRecord::kRecordSize);
  std::vector<std::string> rooms;
  bool rooms_changed = false;
  int16_t removed_so_far = 0;
  for (size_t i = 0; i < users.size(); ++i) {
    std::string& rec = users[i];
    const int16_t u = static_cast<int16_t>(i + 1);
    UserRecord user = UserRecord::Decode(rec);
    int32_t read = user.LastReadMsg;
    if (read < 1 || read > run.MsgHeadCount) read = 1;
    if (packed.new_user[i] != 0) {
      // Every header the packing drops below the pointer counts, also the
      // ones deleted before this run.
      read = static_cast<size_t>(read) < kept_up_to.size() ? kept_up_to[static_cast<size_t>(read)] : 0;
      if (read < 1) read = 1;
      EncodeInt16(&rec, kLastReadMsgOffset, static_cast<int16_t>(read));
      packed.users += rec;
      continue;
    }
    const int16_t p = static_cast<int16_t>(u - removed_so_far);
    LeaveMits(mits, p, std::string_view(rec).substr(kHandleOffset, kHandleWidth));
    if (!rooms_changed) {
      rooms = Records(fs, kRoomName, kRoomSize);
      if (rooms.size() > static_cast<size_t>(kRooms)) rooms.resize(kRooms);
      if (rooms.empty()) {
        std::string blank(kRoomSize, ' ');
        for (size_t at = 0; at < 24; ++at) blank[at] = '\0';
        rooms.assign(kRooms, blank);
      }
      rooms_changed = true;
    }
    LeaveRooms(rooms, p);
    ++removed_so_far;
  }
  if (removed_so_far > 0) {
    if (has_mits) packed.mit = Join(mits);
    // Records beyond the twentieth are not the game's; they stay as they were.
    std::string all = ReadWholeFile(fs, kRoomName);
    const std::string changed = Join(rooms);
    if (all.size() > changed.size()) {
      all.replace(0, changed.size(), changed);
    } else {
      all = changed;
    }
    packed.rooms = all;
  }
  Show(run, " OK.");
  CloseAll(run);
}

}  // namespace vardolin::vmnt
