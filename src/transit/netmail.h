#ifndef VARDOLIN_TRANSIT_NETMAIL_H_
#define VARDOLIN_TRANSIT_NETMAIL_H_

// A stored netmail message (*.MSG, FTS-0001): a 190-byte header and the
// message text. Packets travel as file attaches of such messages.
//
//   0 FromName z36   36 ToName z36   72 Subject z72   144 DateTime t19
// 163 zero byte     164 TimesRead i16 166 DestNode i16 168 OrigNode i16
// 170 Cost i16      172 OrigNet i16  174 DestNet i16  176 DateWritten i32
// 180 DateArrived i32 184 ReplyTo i16 186 Attribute i16 188 NextReply i16
// 190 text (no terminating zero byte)
//
// z-fields are the text followed by zero bytes: extended with zeros to one
// more than the width, then cut to the width.

#include <cstdint>
#include <string>
#include <string_view>

namespace vardolin {

struct NetmailMessage {
  static constexpr size_t kHeaderSize = 190;

  static constexpr uint16_t kPrivate = 0x0001;
  static constexpr uint16_t kCrash = 0x0002;
  // Set by a mailer once it has sent the message.
  static constexpr uint16_t kSent = 0x0008;
  static constexpr uint16_t kFileAttached = 0x0010;
  static constexpr uint16_t kKillSent = 0x0080;
  static constexpr uint16_t kLocal = 0x0100;
  static constexpr uint16_t kHold = 0x0200;

  std::string FromName;
  std::string ToName;
  std::string Subject;
  std::string DateTime;  // 19 characters as stored
  int16_t TimesRead = 0;
  int16_t DestNode = 0;
  int16_t OrigNode = 0;
  int16_t Cost = 0;
  int16_t OrigNet = 0;
  int16_t DestNet = 0;
  int32_t DateWritten = 0;
  int32_t DateArrived = 0;
  int16_t ReplyTo = 0;
  uint16_t Attribute = 0;
  int16_t NextReply = 0;
  std::string Text;

  // Text fields read up to their first zero byte. A file shorter than the
  // header reads as if padded with zero bytes.
  static NetmailMessage Decode(std::string_view file);
  std::string Encode() const;

  // The INTL kludge's "destination origin" addresses, when the text has one.
  bool IntlAddresses(std::string* dest, std::string* orig) const;
};

// The 19-character date field: "05 Mar 97  09:07:02".
std::string NetmailDateTime(int year, int month, int day, int hour, int minute,
                            int second);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_NETMAIL_H_
