/*
 * Pins the stored message bytes by encoding a filled message, checking chosen offsets, then
 * decoding and encoding it again; a second test decodes a file far shorter than the header.
 */
#include "transit/netmail.h"

#include <gtest/gtest.h>

namespace vardolin {
namespace {

TEST(NetmailTest, EncodesTheStoredMessageLayout) {
  NetmailMessage m;
  m.FromName = "Vardolin Net Manager";
  m.ToName = "Vardolin Net Manager";
  m.Subject = std::string(80, 'x');  // longer than the field: cut to 72
  m.DateTime = NetmailDateTime(1997, 3, 5, 9, 7, 2);
  m.DestNode = 12;
  m.OrigNode = 5;
  m.OrigNet = 100;
  m.DestNet = 200;
  m.Attribute = 0x0393;
  // The literal is split before FLAGS because F is a hex digit and would otherwise be taken into
  // the \x01 escape.
  m.Text = "\x01INTL 99:200/12 99:100/5\r\x01" "FLAGS KFS\r\r\n";
  std::string bytes = m.Encode();
  ASSERT_EQ(bytes.size(), 190 + m.Text.size());
  // The explicit length keeps the zero byte that follows the 20-character name in the comparison.
  EXPECT_EQ(bytes.substr(0, 21), std::string("Vardolin Net Manager\0", 21));
  EXPECT_EQ(bytes.substr(72, 72), std::string(72, 'x'));
  EXPECT_EQ(bytes.substr(144, 20), std::string("05 Mar 97  09:07:02\0", 20));
  EXPECT_EQ(static_cast<uint8_t>(bytes[166]), 12);
  EXPECT_EQ(static_cast<uint8_t>(bytes[172]), 100);
  EXPECT_EQ(static_cast<uint8_t>(bytes[174]), 200);
  // Low byte first: 0x0393 is stored as 0x93, 0x03.
  EXPECT_EQ(static_cast<uint8_t>(bytes[186]), 0x93);
  EXPECT_EQ(static_cast<uint8_t>(bytes[187]), 0x03);

  NetmailMessage back = NetmailMessage::Decode(bytes);
  EXPECT_EQ(back.Subject, std::string(72, 'x'));
  EXPECT_EQ(back.Attribute, 0x0393);
  EXPECT_EQ(back.Encode(), bytes);
  std::string dest, orig;
  ASSERT_TRUE(back.IntlAddresses(&dest, &orig));
  EXPECT_EQ(dest, "99:200/12");
  EXPECT_EQ(orig, "99:100/5");
}

TEST(NetmailTest, ShortFileDecodesWithoutReadingPastItsEnd) {
  NetmailMessage m = NetmailMessage::Decode("abc");
  EXPECT_EQ(m.FromName, "abc");
  EXPECT_EQ(m.Attribute, 0);
  EXPECT_TRUE(m.Text.empty());
  std::string d, o;
  EXPECT_FALSE(m.IntlAddresses(&d, &o));
}

}  // namespace
}  // namespace vardolin
