// The message packing: headers and lines without the deleted and the
// inconsistent ones, every link renumbered (first lines, owning headers,
// recipients and senders that follow the packed user file).

#include <optional>
#include <string>
#include <string_view>

#include "data/coding.h"
#include "data/message_base.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

constexpr size_t kFirstTextOffset = 0;
constexpr size_t kToUserOffset = 4;
constexpr size_t kFromUserOffset = 26;
constexpr size_t kStatusOffset = 41;
constexpr size_t kHeaderRecOffset = 0;

enum class Fate : uint8_t { kKept, kDeleted, kBadTextPointer, kBadHeaderPointer, kRecipientGone };

// The records of the message files held in memory.
struct Base {
  explicit Base(const VmntRun::MessageFiles& files)
      : heads(files.heads.view()),
        texts(files.texts.view()),
        head_count(heads.size() / MessageHeader::kRecordSize),
        text_count(texts.size() / MessageText::kRecordSize) {}
  // Header h and text record t, from 1.
  std::string_view Head(size_t h) const {
    return heads.substr((h - 1) * MessageHeader::kRecordSize, MessageHeader::kRecordSize);
  }
  int32_t Owner(size_t t) const {
    return DecodeInt32(texts.substr((t - 1) * MessageText::kRecordSize, 4), kHeaderRecOffset);
  }
  std::string_view heads, texts;
  size_t head_count, text_count;
};

// A file rebuilt piece by piece from its old bytes: as long as the pieces
// repeat the old bytes from the start, nothing is copied, so a packing that
// changes nothing costs no copy of the base.
class Rebuilt {
 public:
  explicit Rebuilt(std::string_view old) : old_(old) {}
  // Appends `piece`; returns where it starts.
  size_t Append(std::string_view piece) {
    const size_t at = size();
    if (!copied_ && at + piece.size() <= old_.size() &&
        (piece.data() == old_.data() + at || old_.compare(at, piece.size(), piece) == 0)) {
      same_ += piece.size();
      return at;
    }
    Copy();
    out_.append(piece);
    return at;
  }
  // Sets a field of what was appended.
  void PutInt16(size_t at, int16_t v) {
    if (!copied_ && DecodeInt16(old_, at) == v) return;
    Copy();
    EncodeInt16(&out_, at, v);
  }
  void PutInt32(size_t at, int32_t v) {
    if (!copied_ && DecodeInt32(old_, at) == v) return;
    Copy();
    EncodeInt32(&out_, at, v);
  }
  size_t size() const { return copied_ ? out_.size() : same_; }
  // The new bytes; nothing when they are the old bytes whole.
  std::optional<std::string> Take() {
    if (!copied_ && same_ == old_.size()) return std::nullopt;
    Copy();
    return std::move(out_);
  }

 private:
  void Copy() {
    if (copied_) return;
    copied_ = true;
    // Most days keep most of the base.
    out_.reserve(old_.size());
    out_.assign(old_.substr(0, same_));
  }

  std::string_view old_;
  size_t same_ = 0;  // bytes of old_ the result repeats, until copied_
  bool copied_ = false;
  std::string out_;
};

// What becomes of header h (from 1): the Part's checks in their order.
Fate FateOf(const VmntRun& run, const Base& base, size_t h) {
  const std::string_view head = base.Head(h);
  if (DecodeInt16(head, kStatusOffset) == kMsgDeleted) return Fate::kDeleted;
  const int32_t first = DecodeInt32(head, kFirstTextOffset);
  if (first < 1 || static_cast<size_t>(first) > base.text_count) return Fate::kBadTextPointer;
  if (base.Owner(static_cast<size_t>(first)) != static_cast<int32_t>(h))
    return Fate::kBadHeaderPointer;
  // A letter to a player who leaves would name whoever takes his number.
  const int16_t to = DecodeInt16(head, kToUserOffset);
  const std::vector<int16_t>& new_user = run.packed.new_user;
  if (to >= 1 && static_cast<size_t>(to) <= new_user.size() && new_user[to - 1] == 0)
    return Fate::kRecipientGone;
  return Fate::kKept;
}

}  // namespace

void PlanMessagePacking(VmntRun& run) {
  const Base base(run.messages);
  std::vector<int32_t>& new_header = run.packed.new_header;
  std::vector<uint8_t>& fates = run.packed.fates;
  new_header.assign(base.head_count, 0);
  fates.assign(base.head_count, 0);
  int32_t kept = 0;
  for (size_t h = 1; h <= base.head_count; ++h) {
    const Fate fate = FateOf(run, base, h);
    fates[h - 1] = static_cast<uint8_t>(fate);
    if (fate == Fate::kKept) new_header[h - 1] = ++kept;
  }
}

void PackMessageBase(VmntRun& run) {
  Heading(run, "Packing the Message base ...", true);
  const Base base(run.messages);
  VmntRun::PackedFiles& packed = run.packed;
  const std::vector<int16_t>& new_user = packed.new_user;
  Rebuilt out_heads(base.heads);
  Rebuilt out_texts(base.texts);
  int32_t text_count = 0;
  bool heading_open = true;
  for (size_t h = 1; h <= base.head_count; ++h) {
    const auto fate = static_cast<Fate>(packed.fates[h - 1]);
    if (fate == Fate::kBadTextPointer || fate == Fate::kBadHeaderPointer) {
      const std::string warning =
          fate == Fate::kBadTextPointer
              ? "   WARNING! Invalid message text pointer. Header deleted."
              : "   WARNING! Invalid message header pointer. Missive deleted.";
      if (heading_open) run.console().NewLine();
      heading_open = false;
      ShowAndLog(run, warning);
    }
    if (fate != Fate::kKept) continue;
    const int32_t number = packed.new_header[h - 1];
    const std::string_view old_head = base.Head(h);
    const size_t at = out_heads.Append(old_head);
    out_heads.PutInt32(at + kFirstTextOffset, text_count + 1);
    const int16_t to = DecodeInt16(old_head, kToUserOffset);
    if (to >= 1 && static_cast<size_t>(to) <= new_user.size())
      out_heads.PutInt16(at + kToUserOffset, new_user[to - 1]);
    const int16_t from = DecodeInt16(old_head, kFromUserOffset);
    if (from >= 1 && static_cast<size_t>(from) <= new_user.size())
      out_heads.PutInt16(at + kFromUserOffset, new_user[from - 1]);
    // The lines that point back to the header, taken in one piece.
    const size_t first = static_cast<size_t>(DecodeInt32(old_head, kFirstTextOffset));
    size_t end = first;
    while (end <= base.text_count && base.Owner(end) == static_cast<int32_t>(h)) ++end;
    const size_t line_at = out_texts.Append(base.texts.substr(
        (first - 1) * MessageText::kRecordSize, (end - first) * MessageText::kRecordSize));
    if (number != static_cast<int32_t>(h))
      for (size_t t = 0; t < end - first; ++t)
        out_texts.PutInt32(line_at + t * MessageText::kRecordSize + kHeaderRecOffset, number);
    text_count += static_cast<int32_t>(end - first);
  }
  packed.headers = out_heads.Take();
  packed.texts = out_texts.Take();
  packed.built = true;
  Show(run, " OK.");
}

}  // namespace vardolin::vmnt
