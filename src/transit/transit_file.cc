/*
 * Finds where groups begin and end from the type in a record's first two bytes. ListGroups looks
 * for a header and lets GroupLastRecord find the end, one record per read, while ReadGroup fetches
 * a group in growing chunks. They share the file's single buffer, so unsaved bytes a caller left
 * there are lost.
 */
#include "transit/transit_file.h"

#include <algorithm>

#include "data/coding.h"

namespace vardolin {
namespace {

int16_t TypeOf(RecordFile& file, int64_t n) {
  file.Read(n);
  return DecodeInt16(file.buffer(), 0);
}

}  // namespace

bool IsGroupHeader(int16_t type, GroupHeaderRule rule) {
  return rule == GroupHeaderRule::kInbound ? IsInboundGroupHeaderType(type)
                                           : IsGroupHeaderType(type);
}

bool EnsureFileHeader(RecordFile& file, const TransitHeader& header) {
  if (file.Count() != 0) return false;
  header.Encode(&file.buffer());
  file.Write(1);
  return true;
}

// When another group follows, the buffer ends up with that group's header, not with the last
// record returned here.
int64_t GroupLastRecord(RecordFile& file, int64_t header,
                        GroupHeaderRule rule) {
  const int64_t count = file.Count();
  int64_t last = header;
  while (last < count && !IsGroupHeader(TypeOf(file, last + 1), rule)) ++last;
  return last;
}

std::string ReadGroup(RecordFile& file, int64_t header, GroupHeaderRule rule) {
  const int64_t count = file.Count();
  const size_t length = file.record_length();
  // Records header..read_to are in `records`; the group ends before the
  // first group header after its own, or at the end of the file.
  // Most groups are a header and a record or two.
  int64_t chunk = 4;
  // At least one record is asked for, even if `header` lies past the end.
  std::string records = file.ReadRecords(header, std::max<int64_t>(1, std::min(chunk, count - header + 1)));
  int64_t read_to = header + static_cast<int64_t>(records.size() / length) - 1;
  int64_t next = header + 1;
  for (;;) {
    for (; next <= read_to; ++next) {
      const size_t at = static_cast<size_t>(next - header) * length;
      if (IsGroupHeader(DecodeInt16(std::string_view(records).substr(at, length), 0), rule)) {
        records.resize(at);
        // The chunk may have run past the group, so the group's last record is put back in the
        // buffer.
        file.buffer().assign(records, at - length, length);
        return records;
      }
    }
    if (read_to >= count) return records;
    // Chunks grow 4, 8, 16: a group in records 2..21 of 23 is read as 2..5, 6..13 and 14..23, then
    // cut at record 22.
    chunk *= 2;
    records += file.ReadRecords(read_to + 1, std::min(chunk, count - read_to));
    read_to = header + static_cast<int64_t>(records.size() / length) - 1;
  }
}

std::vector<TransitGroup> ListGroups(RecordFile& file, GroupHeaderRule rule) {
  std::vector<TransitGroup> groups;
  const int64_t count = file.Count();
  for (int64_t n = 2; n <= count; ++n) {
    if (!IsGroupHeader(TypeOf(file, n), rule)) continue;
    int64_t last = GroupLastRecord(file, n, rule);
    groups.push_back({n, last});
    // The loop's ++n then lands on the next header.
    n = last;
  }
  return groups;
}

}  // namespace vardolin
