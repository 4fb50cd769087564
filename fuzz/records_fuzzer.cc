// Every record codec on crafted bytes: the first byte picks the codec, the
// rest is the record (possibly short, as the last record of a cut file).
// A record read and written back onto its own buffer is unchanged, where
// the codec keeps every byte; for every codec, writing back what was read
// is stable.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/agent_mit.h"
#include "data/config_record.h"
#include "data/game_data.h"
#include "data/index_record.h"
#include "data/message_base.h"
#include "data/user_record.h"
#include "fuzz/fuzz_support.h"
#include "transit/admin_payloads.h"
#include "transit/transit_header.h"
#include "vnetin/item_returns_record.h"
#include "vnetin/missive_record.h"

namespace vardolin::fuzzing {
namespace {

// `exact`: every byte of a whole record survives the round trip.
template <typename Record, size_t kSize = Record::kRecordSize>
void Check(std::string_view bytes, bool exact) {
  const std::string_view rec = bytes.substr(0, std::min(bytes.size(), kSize));
  // Decoding a short record must not read past it (ASan sees that).
  const Record first = Record::Decode(rec);
  std::string once(rec);
  first.Encode(&once);
  Require(once.size() >= kSize, "a written record is whole");
  if (exact && rec.size() == kSize) Require(once == rec, "a record read and written back is unchanged");
  std::string twice = once;
  Record::Decode(once).Encode(&twice);
  Require(twice == once, "writing back what was read is stable");
}

using Checker = void (*)(std::string_view, bool);

struct Codec {
  Checker check;
  bool exact;
};

const Codec kCodecs[] = {
    {Check<TransitHeader>, true},
    {Check<NodeFileUpdatePayload>, true},
    {Check<RequestNotePayload>, true},
    {Check<TimePollResponsePayload>, true},
    {Check<IndexFileUpdatePayload>, true},
    {Check<WormPayload>, true},
    {Check<RoutingResponsePayload>, true},
    {Check<ResetPayload>, true},
    {Check<CoordinatorMessagePayload>, true},
    {Check<SelfCorrectionResponsePayload>, true},
    {Check<IndexRecord>, true},
    {Check<AliasRecord>, true},
    {Check<MessageHeader>, true},
    {Check<MessageText>, true},
    {Check<UserRecord>, true},
    {Check<AgentRecord>, true},
    {Check<MitRecord>, true},
    {Check<ArmorRecord>, true},
    {Check<WeaponRecord>, true},
    {Check<MonsterRecord>, true},
    {Check<LevelRecord>, true},
    {Check<GameText5Record>, true},
    {Check<GameText6Record>, true},
    {Check<CovertRecord>, true},
    {Check<ConfigRecord>, false},
    {Check<vnetin::MissiveRecord, kTransitRecordSize>, false},
    {Check<vnetin::MissiveLine, kTransitRecordSize>, false},
    {Check<vnetin::ItemReturnsRecord, kTransitRecordSize>, false},
};

}  // namespace
}  // namespace vardolin::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vardolin::fuzzing;
  if (size == 0) return 0;
  const Codec& codec = kCodecs[data[0] % (sizeof kCodecs / sizeof kCodecs[0])];
  codec.check(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), codec.exact);
  return 0;
}
