/*
 * Converts missives and their text lines between raw 84-byte transit records and structs, field by
 * field at fixed byte offsets. Decoding and encoding each spell out the same offsets, so a change
 * to one must be made in the other. Encoding goes over the buffer the caller passes, which is why
 * bytes outside the fields keep their content.
 */
#include "vnetin/missive_record.h"

#include "data/coding.h"

namespace vardolin::vnetin {
namespace {

// Pads a short buffer with zeros to 84 bytes so that every field offset exists; a longer one is
// not cut.
void Grow(std::string* rec) {
  if (rec->size() < 84) rec->resize(84, '\0');
}

}  // namespace

MissiveRecord MissiveRecord::Decode(std::string_view rec) {
  MissiveRecord m;
  DecodeInto(rec, &m);
  return m;
}

void MissiveRecord::DecodeInto(std::string_view rec, MissiveRecord* m) {
  m->RecordType = DecodeInt16(rec, 0);
  m->CheckCopy = DecodeInt32(rec, 2);
  DecodeTextInto(&m->Recipient, rec, 6, 20);
  m->Date = DecodeInt32(rec, 26);
  m->Time = DecodeInt16(rec, 30);
  DecodeTextInto(&m->AgentPassword, rec, 32, 10);
  m->MsgStatus = DecodeInt16(rec, 42);
  m->Word43 = DecodeInt16(rec, 44);
  m->ReplyRealm = DecodeInt16(rec, 46);
  DecodeTextInto(&m->Sender, rec, 48, 20);
}

void MissiveRecord::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeInt32(rec, 2, CheckCopy);
  EncodeText(rec, 6, 20, Recipient);
  EncodeInt32(rec, 26, Date);
  EncodeInt16(rec, 30, Time);
  EncodeText(rec, 32, 10, AgentPassword);
  EncodeInt16(rec, 42, MsgStatus);
  EncodeInt16(rec, 44, Word43);
  EncodeInt16(rec, 46, ReplyRealm);
  EncodeText(rec, 48, 20, Sender);
}

MissiveLine MissiveLine::Decode(std::string_view rec) {
  MissiveLine l;
  l.RecordType = DecodeInt16(rec, 0);
  l.CheckCopy = DecodeInt32(rec, 2);
  DecodeLine(rec, &l.Line);
  return l;
}

void MissiveLine::DecodeLine(std::string_view rec, std::string* line) {
  DecodeRawTextInto(line, rec, 6, kMissiveLineWidth);
}

void MissiveLine::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt16(rec, 0, RecordType);
  EncodeInt32(rec, 2, CheckCopy);
  // 6 + 78 = 84: the text field runs to the end of the record.
  EncodeText(rec, 6, kMissiveLineWidth, Line);
}

}  // namespace vardolin::vnetin
