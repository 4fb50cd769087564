/*
 * Tests the header check on records built in memory, then the file check on files written to a
 * temporary directory, including ones that are empty, cut short or missing. HeaderRecord makes the
 * record from which the cases are varied.
 */
#include "transit/packet_recognition.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "transit/transit_header.h"

namespace vardolin {
namespace {

// Starts from a complete local header and replaces only the title, so a case fails for its title
// or net id and not for another field.
std::string HeaderRecord(const std::string& text1, const std::string& net_id) {
  TransitHeader h = LocalFileHeader({1, 2, 3}, net_id, 1997064, 1200);
  h.Text1 = text1;
  std::string rec;
  h.Encode(&rec);
  return rec;
}

TEST(PacketRecognitionTest, TitleAndNetIdPerReader) {
  struct Case {
    std::string text1;
    std::string file_id;
    bool transit;
    bool inbound_id;  // ignoring case
    bool outbound_id; // exactly
  };
  // Blanks around the title are ignored but its letter case is not, whichever way the net ids are
  // compared: "vardolin transit." fails for both readers.
  const Case cases[] = {
      {"Vardolin Transit.", "ab", true, true, true},
      {"  Vardolin Transit. ", "ab", true, true, true},
      {"Vardolin Transit.", "AB", true, true, false},
      {"Vardolin Transit.", "Ab", true, true, false},
      {"Vardolin Transit.", "ac", true, false, false},
      {"vardolin transit.", "ab", false, true, true},
      {"Vardolin Transit", "zz", false, false, false},  // fails both tests
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text1 + "/" + c.file_id);
    std::string rec = HeaderRecord(c.text1, c.file_id);
    PacketCheck in = CheckPacketHeader(rec, "ab", NetIdMatch::kIgnoreCase);
    PacketCheck out = CheckPacketHeader(rec, "ab", NetIdMatch::kExact);
    EXPECT_EQ(in.is_transit, c.transit);
    EXPECT_EQ(out.is_transit, c.transit);
    EXPECT_EQ(in.net_id_matches, c.inbound_id);
    EXPECT_EQ(out.net_id_matches, c.outbound_id);
    EXPECT_EQ(in.valid(), c.transit && c.inbound_id);
    // The id found in the file is reported even where it does not match.
    EXPECT_EQ(in.net_id, c.file_id);
  }
}

TEST(PacketRecognitionTest, FilesThatAreNotPackets) {
  testing::TempDir dir;
  auto fs = NewPosixFileSystem();
  const std::string full = HeaderRecord("Vardolin Transit.", "01");
  struct Case {
    const char* what;
    std::string bytes;
    bool exists;
    bool valid;
  };
  // A file that is there but too short is still read, so exists stays true and only valid() turns
  // false.
  const Case cases[] = {
      {"header only", full, true, true},
      {"header and a record", full + std::string(84, 'x'), true, true},
      {"empty", "", true, false},
      {"three bytes", "PK\x03", true, false},
      {"cut inside the net id", full.substr(0, 76), true, false},
      {"garbage", std::string(200, '\xE9'), true, false},
      {"missing", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "vn001002.01a";
    // All cases share one path, so the missing case must remove the file the case before it left.
    if (c.exists)
      testing::WriteFileBytes(path, c.bytes);
    else
      std::remove(path.c_str());
    PacketCheck check = CheckPacketFile(*fs, path, "01", NetIdMatch::kExact);
    EXPECT_EQ(check.exists, c.exists);
    EXPECT_EQ(check.valid(), c.valid);
  }
}

TEST(PacketRecognitionTest, NameIsMatchedWithoutRegardToCase) {
  testing::TempDir dir;
  auto fs = NewPosixFileSystem();
  testing::WriteFileBytes(dir / "VN001002.01A",
                          HeaderRecord("Vardolin Transit.", "01"));
  // Stored in upper case and asked for in lower case: the file system object has to find it even
  // on a case-sensitive disk.
  EXPECT_TRUE(CheckPacketFile(*fs, dir / "vn001002.01a", "01",
                              NetIdMatch::kIgnoreCase)
                  .valid());
}

}  // namespace
}  // namespace vardolin
