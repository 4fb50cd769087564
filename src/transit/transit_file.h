#ifndef VARDOLIN_TRANSIT_TRANSIT_FILE_H_
#define VARDOLIN_TRANSIT_TRANSIT_FILE_H_

// Walking the container: record 1 is the file header; from record 2 on, a
// group is a group header and every record up to the next group header or
// the end of the file. The helpers read through the file's one record
// buffer, so they leave in it the last record they read.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/record_file.h"
#include "transit/transit_header.h"

namespace vardolin {

// The readers differ in what they take for a group header.
enum class GroupHeaderRule {
  kWriters,  // type 1 only: the outbound manager and maintenance
  kInbound,  // 1 or 999
};

bool IsGroupHeader(int16_t type, GroupHeaderRule rule);

// Small enough for the allocator to hand the same memory back for every
// piece of a walk.
inline constexpr size_t kWalkPieceBytes = 64 * 1024;

// Writes `header` as record 1 when the file is empty; whether it did.
bool EnsureFileHeader(RecordFile& file, const TransitHeader& header);

struct TransitGroup {
  int64_t header = 0;  // record number of the group header
  int64_t last = 0;    // its last record (the header itself when empty)
  bool operator==(const TransitGroup&) const = default;
};

// The last record of the group whose header is record `header`.
int64_t GroupLastRecord(RecordFile& file, int64_t header, GroupHeaderRule rule);

// The records of the group whose header is record `header`, back to back,
// read in a few reads rather than one per record. The buffer ends holding
// the group's last record, as reading the group record by record leaves
// it.
std::string ReadGroup(RecordFile& file, int64_t header, GroupHeaderRule rule);

// Hands records first..last to `visit(n, record)` in order, read a few
// dozen kilobytes at a time into one piece of memory: a walk through a big
// file that touches no more fresh memory than one such piece. Each piece
// leaves its last record in the buffer when it is read, before its
// records are handed on: where `visit` uses the buffer, the buffer ends as
// the last such use left it if no piece was read after it. `visit` may
// change the record it is handed or one before it, never a later one.
template <typename Visit>
void WalkRecords(RecordFile& file, int64_t first, int64_t last, Visit&& visit) {
  const size_t length = file.record_length();
  const auto per_read = static_cast<int64_t>(std::max<size_t>(1, kWalkPieceBytes / length));
  std::string records;
  for (int64_t n = first; n <= last;) {
    const int64_t count = std::min(per_read, last - n + 1);
    file.ReadRecordsInto(n, count, &records);
    for (int64_t i = 0; i < count; ++i, ++n)
      visit(n, std::string_view(records).substr(static_cast<size_t>(i) * length, length));
  }
}

// Every group of the file, in order. Records between the file header and
// the first group header belong to none.
std::vector<TransitGroup> ListGroups(RecordFile& file, GroupHeaderRule rule);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_TRANSIT_FILE_H_
