/*
 * Converts a stored message between its bytes and a NetmailMessage, with each header field at a
 * fixed offset. Decode and Encode must agree on every offset and width, or a decoded message would
 * be written back changed. IntlAddresses searches the text behind the header, and NetmailDateTime
 * builds the string that fills the 19-byte date field.
 */
#include "transit/netmail.h"

#include <cstdio>

#include "data/coding.h"

namespace vardolin {
namespace {

std::string DecodeZeroText(std::string_view rec, size_t offset, size_t width) {
  std::string out;
  for (size_t i = 0; i < width && offset + i < rec.size(); ++i) {
    if (rec[offset + i] == '\0') break;
    out += rec[offset + i];
  }
  return out;
}

// Fills the whole field: the text is cut at `width` and the rest zeroed, so a text of full width
// is stored without a closing zero. `rec` must already reach to offset + width, because the bytes
// are assigned in place.
void EncodeZeroText(std::string* rec, size_t offset, size_t width,
                    std::string_view text) {
  for (size_t i = 0; i < width; ++i)
    (*rec)[offset + i] = i < text.size() ? text[i] : '\0';
}

}  // namespace

NetmailMessage NetmailMessage::Decode(std::string_view file) {
  NetmailMessage m;
  m.FromName = DecodeZeroText(file, 0, 36);
  m.ToName = DecodeZeroText(file, 36, 36);
  m.Subject = DecodeZeroText(file, 72, 72);
  m.DateTime = DecodeZeroText(file, 144, 19);
  m.TimesRead = DecodeInt16(file, 164);
  m.DestNode = DecodeInt16(file, 166);
  m.OrigNode = DecodeInt16(file, 168);
  m.Cost = DecodeInt16(file, 170);
  m.OrigNet = DecodeInt16(file, 172);
  m.DestNet = DecodeInt16(file, 174);
  m.DateWritten = DecodeInt32(file, 176);
  m.DateArrived = DecodeInt32(file, 180);
  m.ReplyTo = DecodeInt16(file, 184);
  m.Attribute = static_cast<uint16_t>(DecodeInt16(file, 186));
  m.NextReply = DecodeInt16(file, 188);
  // A file of 190 bytes or fewer leaves Text empty; without the test, substr would throw on one
  // shorter than the header.
  if (file.size() > kHeaderSize) m.Text = std::string(file.substr(kHeaderSize));
  return m;
}

std::string NetmailMessage::Encode() const {
  std::string rec(kHeaderSize, '\0');
  EncodeZeroText(&rec, 0, 36, FromName);
  EncodeZeroText(&rec, 36, 36, ToName);
  EncodeZeroText(&rec, 72, 72, Subject);
  EncodeZeroText(&rec, 144, 19, DateTime);
  rec[163] = '\0';
  EncodeInt16(&rec, 164, TimesRead);
  EncodeInt16(&rec, 166, DestNode);
  EncodeInt16(&rec, 168, OrigNode);
  EncodeInt16(&rec, 170, Cost);
  EncodeInt16(&rec, 172, OrigNet);
  EncodeInt16(&rec, 174, DestNet);
  EncodeInt32(&rec, 176, DateWritten);
  EncodeInt32(&rec, 180, DateArrived);
  EncodeInt16(&rec, 184, ReplyTo);
  EncodeInt16(&rec, 186, static_cast<int16_t>(Attribute));
  EncodeInt16(&rec, 188, NextReply);
  return rec + Text;
}

bool NetmailMessage::IntlAddresses(std::string* dest, std::string* orig) const {
  size_t p = Text.find("\x01INTL ");
  if (p == std::string::npos) return false;
  // Skips the 0x01 byte and the five characters of "INTL ".
  p += 6;
  size_t end = Text.find_first_of("\r\n", p);
  std::string line = Text.substr(p, end == std::string::npos ? end : end - p);
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return false;
  *dest = line.substr(0, blank);
  *orig = Trim(line.substr(blank + 1));
  // Both outputs have been overwritten by now, even when the result is false.
  return !dest->empty() && !orig->empty();
}

std::string NetmailDateTime(int year, int month, int day, int hour, int minute,
                            int second) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr",
                                        "May", "Jun", "Jul", "Aug",
                                        "Sep", "Oct", "Nov", "Dec"};
  const char* mon = (month >= 1 && month <= 12) ? kMonths[month - 1] : "???";
  char buf[40];
  // The double remainder keeps a negative year from printing a sign: -1 gives 99, 1997 gives 97.
  std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", day % 100, mon,
                ((year % 100) + 100) % 100, hour % 100, minute % 100, second % 100);
  return buf;
}

}  // namespace vardolin
