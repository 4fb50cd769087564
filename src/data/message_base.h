#ifndef VARDOLIN_DATA_MESSAGE_BASE_H_
#define VARDOLIN_DATA_MESSAGE_BASE_H_

// The message base under the data path: "vmsghead.dat", one 60-byte header
// per message, and "vmsgtext.dat", one 90-byte record per line.
//
// Header, from offset 0:
//   0 FirstTextRec i32  4 ToUser i16  6 FromName t20  26 FromUser i16
//  28 MsgDate i32  32 MsgTime i16, then 3 blanks (MsgTimeFill)
//  37 ReadFlag i16  39 FromRealm i16  41 MsgStatus i16  43 Word43 i16
//  45 RedirectDate i32  49 ReplyRealm i16  51 Word51 i16  53 Filler t7
// Text record:
//   0 HeaderRec i32  4 LineText t78  82 Filler t8
//
// A message's lines are the text records from FirstTextRec on, as long as
// they point back to its header; the count of lines is not stored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/record_file.h"

namespace vardolin {

// ToUser values other than a user record number.
inline constexpr int16_t kToEveryLocalPlayer = 0;
inline constexpr int16_t kToEveryPlayer = -1;
// MsgStatus values.
inline constexpr int16_t kMsgLive = 1;
inline constexpr int16_t kMsgDeleted = -1;

struct MessageHeader {
  static constexpr size_t kRecordSize = 60;
  static constexpr const char* kFileName = "vmsghead.dat";
  // Where the fields that the maintenance reads or changes in place lie.
  static constexpr size_t kFirstTextRecOffset = 0;
  static constexpr size_t kToUserOffset = 4;
  static constexpr size_t kFromUserOffset = 26;
  static constexpr size_t kMsgDateOffset = 28;
  static constexpr size_t kReadFlagOffset = 37;
  static constexpr size_t kMsgStatusOffset = 41;

  int32_t FirstTextRec = 0;
  int16_t ToUser = 0;
  std::string FromName;
  int16_t FromUser = 0;
  int32_t MsgDate = 0;
  int16_t MsgTime = 0;              // hour x 100 + minute
  std::string MsgTimeFill = "   ";  // the 3 bytes after MsgTime, as stored
  int16_t ReadFlag = 0;
  int16_t FromRealm = 0;
  int16_t MsgStatus = 0;
  int16_t Word43 = 0;
  int32_t RedirectDate = 0;
  int16_t ReplyRealm = 0;
  int16_t Word51 = 0;
  std::string Filler;

  static MessageHeader Decode(std::string_view rec);
  // Every byte belongs to a field; a shorter buffer is first grown.
  void Encode(std::string* rec) const;
};

struct MessageText {
  static constexpr size_t kRecordSize = 90;
  static constexpr const char* kFileName = "vmsgtext.dat";
  static constexpr size_t kLineWidth = 78;
  static constexpr size_t kHeaderRecOffset = 0;

  int32_t HeaderRec = 0;
  std::string LineText;
  std::string Filler;

  static MessageText Decode(std::string_view rec);
  void Encode(std::string* rec) const;
  // The fields as Encode stores them, into the record at `at` of `out`
  // (which holds it).
  static void EncodeAt(std::string* out, size_t at, int32_t header_rec, std::string_view line,
                       std::string_view filler);
};

// What a writer gives for a new message. The defaults are those of every
// writer except a delivered missive, which copies the last three from the
// missive record.
struct NewMessage {
  int16_t ToUser = 0;
  std::string FromName;
  int16_t FromUser = 0;
  int16_t FromRealm = 0;
  std::vector<std::string> Lines;  // each cut to 78 characters
  int32_t Date = 0;                // day number
  int16_t Time = 0;                // clock time value
  int16_t MsgStatus = kMsgLive;
  int16_t Word43 = 1;
  int16_t ReplyRealm = 0;
};

// The two files with the record counts the program holds for them (32-bit,
// taken from the file lengths when constructed and by Recount).
class MessageBase {
 public:
  MessageBase(RecordFile& headers, RecordFile& texts);

  int32_t header_count() const { return header_count_; }
  int32_t text_count() const { return text_count_; }
  void Recount();

  // Appends the header as record header_count + 1 and then one text record
  // per line after the last text record; returns the header's number.
  int32_t Post(const NewMessage& m);

  // Reads header n (1..header_count).
  MessageHeader ReadHeader(int32_t n);
  // Whether header `n`, holding `h`, points at a text record within the
  // file that points back to it. Reads that text record.
  bool IsConsistent(int32_t n, const MessageHeader& h);
  // The lines of header `n` (trailing spaces removed); none for an
  // inconsistent header.
  std::vector<std::string> ReadLines(int32_t n, const MessageHeader& h);

  RecordFile& headers() { return headers_; }
  RecordFile& texts() { return texts_; }

 private:
  RecordFile& headers_;
  RecordFile& texts_;
  // The header and the lines being posted: their room is reused from
  // message to message. The header fields a post does not set keep their
  // defaults.
  MessageHeader header_;
  std::string lines_;
  int32_t header_count_ = 0;
  int32_t text_count_ = 0;
};

}  // namespace vardolin

#endif  // VARDOLIN_DATA_MESSAGE_BASE_H_
