// The message packing: headers and lines without the deleted and the
// inconsistent ones, every link renumbered (first lines, owning headers,
// recipients and senders that follow the packed user file).

#include <string>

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

enum class Fate { kKept, kDeleted, kBadTextPointer, kBadHeaderPointer, kRecipientGone };

// What becomes of header h (from 1): the Part's checks in their order.
Fate FateOf(const VmntRun& run, const std::vector<std::string>& heads,
            const std::vector<std::string>& texts, size_t h) {
  const std::string& head = heads[h - 1];
  if (DecodeInt16(head, kStatusOffset) == kMsgDeleted) return Fate::kDeleted;
  const int32_t first = DecodeInt32(head, kFirstTextOffset);
  if (first < 1 || static_cast<size_t>(first) > texts.size()) return Fate::kBadTextPointer;
  if (DecodeInt32(texts[static_cast<size_t>(first) - 1], kHeaderRecOffset) !=
      static_cast<int32_t>(h))
    return Fate::kBadHeaderPointer;
  // A letter to a player who leaves would name whoever takes his number.
  const int16_t to = DecodeInt16(head, kToUserOffset);
  const std::vector<int16_t>& new_user = run.packed.new_user;
  if (to >= 1 && static_cast<size_t>(to) <= new_user.size() && new_user[to - 1] == 0)
    return Fate::kRecipientGone;
  return Fate::kKept;
}

}  // namespace

void PlanMessagePacking(VmntRun& run, const std::vector<std::string>& heads,
                        const std::vector<std::string>& texts) {
  std::vector<int32_t>& new_header = run.packed.new_header;
  new_header.assign(heads.size(), 0);
  int32_t kept = 0;
  for (size_t h = 1; h <= heads.size(); ++h)
    if (FateOf(run, heads, texts, h) == Fate::kKept) new_header[h - 1] = ++kept;
}

void PackMessageBase(VmntRun& run) {
  Heading(run, "Packing the Message base ...", true);
  FileSystem& fs = run.fs();
  const std::string head_bytes = ReadWholeFile(fs, run.DataPath + MessageHeader::kFileName);
  const std::string text_bytes = ReadWholeFile(fs, run.DataPath + MessageText::kFileName);
  std::vector<std::string> heads, texts;
  for (size_t at = 0; at + MessageHeader::kRecordSize <= head_bytes.size();
       at += MessageHeader::kRecordSize)
    heads.push_back(head_bytes.substr(at, MessageHeader::kRecordSize));
  for (size_t at = 0; at + MessageText::kRecordSize <= text_bytes.size();
       at += MessageText::kRecordSize)
    texts.push_back(text_bytes.substr(at, MessageText::kRecordSize));
  VmntRun::PackedFiles& packed = run.packed;
  const std::vector<int16_t>& new_user = packed.new_user;
  std::string& out_heads = packed.headers;
  std::string& out_texts = packed.texts;
  out_heads.clear();
  out_texts.clear();
  int32_t text_count = 0;
  bool heading_open = true;
  for (size_t h = 1; h <= heads.size(); ++h) {
    const Fate fate = FateOf(run, heads, texts, h);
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
    std::string head = heads[h - 1];
    EncodeInt32(&head, kFirstTextOffset, text_count + 1);
    const int16_t to = DecodeInt16(head, kToUserOffset);
    if (to >= 1 && static_cast<size_t>(to) <= new_user.size())
      EncodeInt16(&head, kToUserOffset, new_user[to - 1]);
    const int16_t from = DecodeInt16(head, kFromUserOffset);
    if (from >= 1 && static_cast<size_t>(from) <= new_user.size())
      EncodeInt16(&head, kFromUserOffset, new_user[from - 1]);
    out_heads += head;
    for (size_t t = static_cast<size_t>(DecodeInt32(heads[h - 1], kFirstTextOffset));
         t <= texts.size() && DecodeInt32(texts[t - 1], kHeaderRecOffset) == static_cast<int32_t>(h);
         ++t) {
      std::string line = texts[t - 1];
      EncodeInt32(&line, kHeaderRecOffset, number);
      out_texts += line;
      ++text_count;
    }
  }
  packed.built = true;
  Show(run, " OK.");
}

}  // namespace vardolin::vmnt
