// The message packing: headers and lines without the deleted and the
// inconsistent ones, every link renumbered (first lines, owning headers,
// recipients and senders that follow the packed user file).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/coding.h"
#include "data/message_base.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {


enum class Fate : uint8_t { kKept, kDeleted, kBadTextPointer, kBadHeaderPointer, kRecipientGone };

// The message files as the packing reads them: the fields of each header,
// of each text record the header it points back to.
struct Base {
  explicit Base(const VmntRun::MessageFiles& files)
      : heads(files.heads),
        owners(files.text_owners.values),
        head_count(heads.size()),
        text_count(owners.size()) {}
  // Header h and the owner of text record t, from 1.
  const VmntRun::HeadFields& Head(size_t h) const { return heads[h - 1]; }
  int32_t Owner(size_t t) const { return owners[t - 1]; }
  const std::vector<VmntRun::HeadFields>& heads;
  const std::vector<int32_t>& owners;
  size_t head_count, text_count;
};

// A file rebuilt from pieces of its old bytes: as long as the pieces
// repeat the old bytes from the start, nothing is copied, nor are the old
// bytes needed, so a packing that changes nothing costs no copy of the
// base and no reading of it.
class Rebuilt {
 public:
  // `old_size` old bytes, which `old_bytes` gives the first time they are
  // needed.
  Rebuilt(size_t old_size, std::function<std::string_view()> old_bytes)
      : old_size_(old_size), old_bytes_(std::move(old_bytes)) {}
  // Appends the `n` old bytes from `from` on; returns where they start.
  size_t AppendOld(size_t from, size_t n) {
    const size_t at = size();
    if (!copied_ && from == at) {
      same_ += n;
      return at;
    }
    Copy();
    out_.append(Old().substr(from, n));
    return at;
  }
  // Sets a field of what was appended, where the piece holds `was`.
  void PutInt16(size_t at, int16_t v, int16_t was) {
    if (!copied_ && v == was) return;
    Copy();
    EncodeInt16(&out_, at, v);
  }
  void PutInt32(size_t at, int32_t v, int32_t was) {
    if (!copied_ && v == was) return;
    Copy();
    EncodeInt32(&out_, at, v);
  }
  size_t size() const { return copied_ ? out_.size() : same_; }
  // The new bytes; nothing when they are the old bytes whole.
  std::optional<std::string> Take() {
    if (!copied_ && same_ == old_size_) return std::nullopt;
    Copy();
    return std::move(out_);
  }

 private:
  std::string_view Old() {
    if (!old_) old_ = old_bytes_();
    return *old_;
  }
  void Copy() {
    if (copied_) return;
    copied_ = true;
    // Most days keep most of the base.
    out_.reserve(old_size_);
    out_.assign(Old().substr(0, same_));
  }

  size_t old_size_;
  std::function<std::string_view()> old_bytes_;
  std::optional<std::string_view> old_;
  size_t same_ = 0;  // old bytes the result repeats, until copied_
  bool copied_ = false;
  std::string out_;
};

// What becomes of header h (from 1), the checks taken in their order.
Fate FateOf(const VmntRun& run, const Base& base, size_t h) {
  const VmntRun::HeadFields& head = base.Head(h);
  if (head.status == kMsgDeleted) return Fate::kDeleted;
  const int32_t first = head.first_text;
  if (first < 1 || static_cast<size_t>(first) > base.text_count) return Fate::kBadTextPointer;
  if (base.Owner(static_cast<size_t>(first)) != static_cast<int32_t>(h))
    return Fate::kBadHeaderPointer;
  // A letter to a player who leaves would name whoever takes his number.
  const int16_t to = head.to_user;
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
  VmntRun::MessageFiles& messages = run.messages;
  // The file as it is, without the purge's marks: no marked header is kept.
  Rebuilt out_heads(messages.head_file_size, [&] {
    messages.head_file = ReadFileWhole(run, run.DataPath + MessageHeader::kFileName);
    return messages.head_file.view();
  });
  Rebuilt out_texts(messages.text_owners.file_size, [&] {
    messages.text_file = ReadFileWhole(run, run.DataPath + MessageText::kFileName);
    return messages.text_file.view();
  });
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
    const VmntRun::HeadFields& old_head = base.Head(h);
    const size_t at = out_heads.AppendOld((h - 1) * MessageHeader::kRecordSize,
                                          MessageHeader::kRecordSize);
    out_heads.PutInt32(at + MessageHeader::kFirstTextRecOffset, text_count + 1, old_head.first_text);
    const int16_t to = old_head.to_user;
    if (to >= 1 && static_cast<size_t>(to) <= new_user.size())
      out_heads.PutInt16(at + MessageHeader::kToUserOffset, new_user[to - 1], to);
    const int16_t from = old_head.from_user;
    if (from >= 1 && static_cast<size_t>(from) <= new_user.size())
      out_heads.PutInt16(at + MessageHeader::kFromUserOffset, new_user[from - 1], from);
    // The lines that point back to the header, taken in one piece.
    const auto first = static_cast<size_t>(old_head.first_text);
    size_t end = first;
    while (end <= base.text_count && base.Owner(end) == static_cast<int32_t>(h)) ++end;
    const size_t line_at = out_texts.AppendOld((first - 1) * MessageText::kRecordSize,
                                               (end - first) * MessageText::kRecordSize);
    if (number != static_cast<int32_t>(h))
      for (size_t t = 0; t < end - first; ++t)
        out_texts.PutInt32(line_at + t * MessageText::kRecordSize + MessageText::kHeaderRecOffset, number,
                           static_cast<int32_t>(h));
    text_count += static_cast<int32_t>(end - first);
  }
  packed.headers = out_heads.Take();
  packed.texts = out_texts.Take();
  packed.built = true;
  Show(run, " OK.");
}

}  // namespace vardolin::vmnt
