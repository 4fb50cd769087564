/*
 * Stores messages in two record files: one header record per message and a run of text records
 * holding its lines. The link goes both ways, the header giving the number of its first text
 * record and each text record the number of its header, and ReadLines returns text only when the
 * two agree. The record counts are cached, so Post and the readers work from the last Recount plus
 * the posts made since.
 */
#include "data/message_base.h"

#include "data/coding.h"
#include "platform/checked.h"

namespace vardolin {

MessageHeader MessageHeader::Decode(std::string_view rec) {
  MessageHeader h;
  h.FirstTextRec = DecodeInt32(rec, kFirstTextRecOffset);
  h.ToUser = DecodeInt16(rec, kToUserOffset);
  h.FromName = DecodeText(rec, 6, 20);
  h.FromUser = DecodeInt16(rec, kFromUserOffset);
  h.MsgDate = DecodeInt32(rec, kMsgDateOffset);
  h.MsgTime = DecodeInt16(rec, 32);
  h.MsgTimeFill = DecodeRawText(rec, 34, 3);
  h.ReadFlag = DecodeInt16(rec, kReadFlagOffset);
  h.FromRealm = DecodeInt16(rec, 39);
  h.MsgStatus = DecodeInt16(rec, kMsgStatusOffset);
  h.Word43 = DecodeInt16(rec, 43);
  h.RedirectDate = DecodeInt32(rec, 45);
  h.ReplyRealm = DecodeInt16(rec, 49);
  h.Word51 = DecodeInt16(rec, 51);
  h.Filler = DecodeText(rec, 53, 7);
  return h;
}

void MessageHeader::Encode(std::string* rec) const {
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeInt32(rec, kFirstTextRecOffset, FirstTextRec);
  EncodeInt16(rec, kToUserOffset, ToUser);
  EncodeText(rec, 6, 20, FromName);
  EncodeInt16(rec, kFromUserOffset, FromUser);
  EncodeInt32(rec, kMsgDateOffset, MsgDate);
  EncodeInt16(rec, 32, MsgTime);
  EncodeText(rec, 34, 3, MsgTimeFill);
  EncodeInt16(rec, kReadFlagOffset, ReadFlag);
  EncodeInt16(rec, 39, FromRealm);
  EncodeInt16(rec, kMsgStatusOffset, MsgStatus);
  EncodeInt16(rec, 43, Word43);
  EncodeInt32(rec, 45, RedirectDate);
  EncodeInt16(rec, 49, ReplyRealm);
  EncodeInt16(rec, 51, Word51);
  EncodeText(rec, 53, 7, Filler);
}

MessageText MessageText::Decode(std::string_view rec) {
  MessageText t;
  t.HeaderRec = DecodeInt32(rec, kHeaderRecOffset);
  t.LineText = DecodeText(rec, 4, kLineWidth);
  t.Filler = DecodeText(rec, 82, 8);
  return t;
}

void MessageText::Encode(std::string* rec) const {
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeAt(rec, 0, HeaderRec, LineText, Filler);
}

// Takes an offset so that Post can lay out many records in one buffer; both callers here size the
// buffer before the call.
void MessageText::EncodeAt(std::string* out, size_t at, int32_t header_rec,
                           std::string_view line, std::string_view filler) {
  EncodeInt32(out, at + kHeaderRecOffset, header_rec);
  EncodeText(out, at + 4, kLineWidth, line);
  EncodeText(out, at + 82, 8, filler);
}

MessageBase::MessageBase(RecordFile& headers, RecordFile& texts)
    : headers_(headers), texts_(texts) {
  Recount();
}

void MessageBase::Recount() {
  header_count_ = CheckedCast<int32_t>(headers_.Count());
  text_count_ = CheckedCast<int32_t>(texts_.Count());
}

int32_t MessageBase::Post(const NewMessage& m) {
  // header_ is reused from post to post: ReadFlag, MsgTimeFill, RedirectDate, Word51 and Filler
  // are not set here and go out with the values it holds.
  MessageHeader& h = header_;
  // With 10 headers and 40 text records, a post of 3 lines becomes header 11 pointing at text 41
  // and fills texts 41 to 43. Without lines the number points past the end, and ReadLines finds no
  // text for that header.
  h.FirstTextRec = CheckedAdd<int32_t>(text_count_, 1);
  h.ToUser = m.ToUser;
  h.FromName = m.FromName;
  h.FromUser = m.FromUser;
  h.FromRealm = m.FromRealm;
  h.MsgDate = m.Date;
  h.MsgTime = m.Time;
  h.MsgStatus = m.MsgStatus;
  h.Word43 = m.Word43;
  h.ReplyRealm = m.ReplyRealm;
  const int32_t n = CheckedAdd<int32_t>(header_count_, 1);
  h.Encode(&headers_.buffer());
  headers_.Write(n);
  header_count_ = n;

  // The lines in one write, each record made in place; WriteRecords
  // leaves the text file's buffer holding the last, as writing them one by
  // one would.
  constexpr size_t kSize = MessageText::kRecordSize;
  lines_.resize(m.Lines.size() * kSize);
  int32_t at = text_count_;
  for (size_t i = 0; i < m.Lines.size(); ++i) {
    at = CheckedAdd<int32_t>(at, 1);
    MessageText::EncodeAt(&lines_, i * kSize, n, m.Lines[i], "");
  }
  // text_count_ must still be the old count here, so that the run starts at FirstTextRec; at has
  // already moved on to the last record.
  texts_.WriteRecords(text_count_ + 1, lines_);
  text_count_ = at;
  return n;
}

MessageHeader MessageBase::ReadHeader(int32_t n) {
  headers_.Read(n);
  return MessageHeader::Decode(headers_.buffer());
}

bool MessageBase::IsConsistent(int32_t n, const MessageHeader& h) {
  // The range test comes first so that no record outside the counted ones is read. The read below
  // replaces what the text file's buffer held.
  if (h.FirstTextRec < 1 || h.FirstTextRec > text_count_) return false;
  texts_.Read(h.FirstTextRec);
  return MessageText::Decode(texts_.buffer()).HeaderRec == n;
}

std::vector<std::string> MessageBase::ReadLines(int32_t n,
                                                const MessageHeader& h) {
  std::vector<std::string> lines;
  if (!IsConsistent(n, h)) return lines;
  // The run has no stored length: it ends at the first record that names another header, or at the
  // last counted record. The 64-bit counter can step past the largest int32 count without
  // overflow.
  for (int64_t at = h.FirstTextRec; at <= text_count_; ++at) {
    texts_.Read(at);
    MessageText t = MessageText::Decode(texts_.buffer());
    if (t.HeaderRec != n) break;
    lines.push_back(t.LineText);
  }
  return lines;
}

}  // namespace vardolin
