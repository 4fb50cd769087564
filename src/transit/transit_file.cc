#include "transit/transit_file.h"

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

int64_t GroupLastRecord(RecordFile& file, int64_t header,
                        GroupHeaderRule rule) {
  const int64_t count = file.Count();
  int64_t last = header;
  while (last < count && !IsGroupHeader(TypeOf(file, last + 1), rule)) ++last;
  return last;
}

std::vector<TransitGroup> ListGroups(RecordFile& file, GroupHeaderRule rule) {
  std::vector<TransitGroup> groups;
  const int64_t count = file.Count();
  for (int64_t n = 2; n <= count; ++n) {
    if (!IsGroupHeader(TypeOf(file, n), rule)) continue;
    int64_t last = GroupLastRecord(file, n, rule);
    groups.push_back({n, last});
    n = last;
  }
  return groups;
}

}  // namespace vardolin
