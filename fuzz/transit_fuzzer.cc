// A crafted transit file: recognised or not, walked group by group with
// both readers' rules, every record decoded as a header and through its
// payload layout. The walk covers every record after the first group
// header once, in order.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/record_file.h"
#include "tests/support/memory_file_system.h"
#include "transit/packet_recognition.h"
#include "transit/payload_layouts.h"
#include "transit/transit_file.h"
#include "transit/transit_header.h"

namespace vardolin::fuzzing {
namespace {

void CheckRecord(std::string_view rec) {
  // The checksum and both destinations are computed and dropped: the calls only have to get
  // through arbitrary field values without crashing.
  const TransitHeader h = TransitHeader::Decode(rec);
  (void)CSumHeader(rec);
  (void)InboundEffectiveDestination(h);
  (void)OutboundEffectiveDestination(h);
  // Encode writes onto a copy of the record. The second pass starts from the first one's output,
  // so only a change between the two passes is a finding.
  std::string once(rec);
  h.Encode(&once);
  std::string twice = once;
  TransitHeader::Decode(once).Encode(&twice);
  Require(twice == once, "a header written back is stable");
  // One overload sums the stored bytes, the other the decoded fields. Both start from `once`, so
  // they describe the same written header.
  Require(CSumHeader(once) == CSumHeader(TransitHeader::Decode(once)),
          "a header's checksum from its bytes and from its fields agree");
  // A record type without a layout has no fields to try, and its check ends with the header.
  const PayloadLayout* layout = FindPayloadLayout(h.RecordType);
  if (!layout) return;
  // What the realm kit shows of a field, it can write back unchanged.
  for (const PayloadField& field : layout->fields) {
    const std::string shown = FormatField(field, rec);
    std::string copy(rec);
    // The copy is brought to the full payload size with zero bytes before a field is set. It is
    // made anew for each field, so one field's write can't affect the next.
    copy.resize(kPayloadRecordSize, '\0');
    std::string error;
    // Text and character fields are still formatted above, but are not held to the write-back
    // rule.
    if (field.kind == FieldKind::kText || field.kind == FieldKind::kChar) continue;
    Require(SetField(field, &copy, shown, &error), "a shown number or raw field is accepted back");
    Require(FormatField(field, copy) == shown, "a field written back shows the same");
  }
}

void Walk(RecordFile& file, GroupHeaderRule rule) {
  const int64_t count = file.Count();
  const auto groups = ListGroups(file, rule);
  // The last record of the group before, 0 before the first group. With groups 2..4 and 5..6 in a
  // file of six records it goes 0, 4, 6: the second header must be 4 + 1, and the final 6 must
  // equal the count.
  int64_t next = 0;
  for (const TransitGroup& g : groups) {
    // Record 1 never belongs to a group, hence the lower bound of 2. A group may be its header
    // alone.
    Require(g.header >= 2 && g.header > next && g.last >= g.header && g.last <= count,
            "groups lie in order inside the file");
    if (next > 0) Require(g.header == next + 1, "a group starts where the last one ended");
    Require(GroupLastRecord(file, g.header, rule) == g.last, "a group's end is found alike both ways");
    for (int64_t n = g.header; n <= g.last; ++n) {
      // Read fills the file's one buffer, which both the header test and CheckRecord look at.
      file.Read(n);
      const bool header = IsGroupHeader(TransitHeader::Decode(file.buffer()).RecordType, rule);
      // Comparing the two truths catches a first record that is no header as well as a second
      // header inside the group.
      Require(header == (n == g.header), "a group holds exactly one group header, its first record");
      CheckRecord(file.buffer());
    }
    next = g.last;
  }
  if (!groups.empty()) Require(next == count, "the last group ends the file");
}

}  // namespace
}  // namespace vardolin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vardolin;
  using namespace vardolin::fuzzing;
  testing::MemoryFileSystem fs;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WriteWholeFile(fs, "vn004001.01a", bytes);
  for (NetIdMatch m : {NetIdMatch::kIgnoreCase, NetIdMatch::kExact}) {
    const PacketCheck c = CheckPacketFile(fs, "vn004001.01a", "01", m);
    Require(c.exists, "a packet there is found");
  }
  RecordFile file(fs, "vn004001.01a", kTransitRecordSize, OpenMode::kReadOnly);
  // Walk starts at record 2 or later, so record 1 is checked here, if the file has one.
  if (file.Count() > 0) {
    file.Read(1);
    CheckRecord(file.buffer());
  }
  // The rule decides which records count as group headers, so the groups are listed and walked
  // anew under each.
  Walk(file, GroupHeaderRule::kInbound);
  Walk(file, GroupHeaderRule::kWriters);
  return 0;
}
