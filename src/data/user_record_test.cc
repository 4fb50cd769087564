/*
 * Pins down the record layout, the 2.20 upgrade, the score and the values of a new agent. The
 * layout tests write bytes at literal offsets and decode them, or encode and look at the bytes.
 * The score tests start from Fresh, whose score is 500, and change a few fields at a time, so an
 * expected value reads as 500 plus or minus the effect of that change.
 */
#include "data/user_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "data/codec_test_util.h"
#include "data/coding.h"
#include "platform/error.h"

namespace vardolin {
namespace {

TEST(UserRecordTest, RoundTripCoversEveryByte) {
  testing::ExpectCodecRoundTrip<UserRecord>();
}

// Decoding against offsets written independently of the codec: catches a
// field at the wrong place even where decode and encode agree.
TEST(UserRecordTest, FieldsAtTheirOffsets) {
  // The rows take both ends of the room and armour arrays, where a wrong stride would show, and
  // several fields at odd offsets.
  struct Case {
    size_t offset;
    int width;  // 2 or 4
    std::function<int32_t(const UserRecord&)> get;
  } cases[] = {
      {40, 2, [](const UserRecord& u) { return u.RoomMonster[0]; }},
      {58, 2, [](const UserRecord& u) { return u.RoomMonster[9]; }},
      {68, 4, [](const UserRecord& u) { return u.MaxHitPoints; }},
      {86, 2, [](const UserRecord& u) { return u.WeaponSpare; }},
      {88, 2, [](const UserRecord& u) { return u.ArmorItem[0]; }},
      {90, 2, [](const UserRecord& u) { return u.ArmorRating[0]; }},
      {112, 2, [](const UserRecord& u) { return u.ArmorItem[6]; }},
      {114, 2, [](const UserRecord& u) { return u.ArmorRating[6]; }},
      {116, 4, [](const UserRecord& u) { return u.Experience; }},
      {129, 2, [](const UserRecord& u) { return u.DailyZero129; }},
      {149, 2, [](const UserRecord& u) { return u.AgentFlag; }},
      {189, 4, [](const UserRecord& u) { return u.Barracks; }},
      {220, 2, [](const UserRecord& u) { return u.Morale; }},
      {256, 4, [](const UserRecord& u) { return u.PlayerResetDate; }},
      {274, 4, [](const UserRecord& u) { return u.JoinDate; }},
  };
  for (const Case& c : cases) {
    // Each case gets a new buffer of spaces, so a field read from a wrong place meets spaces and
    // cannot produce the expected number.
    std::string rec(UserRecord::kRecordSize, ' ');
    // The negative values also check that the sign survives the widening to the int32_t that get
    // returns.
    if (c.width == 2)
      EncodeInt16(&rec, c.offset, -12345);
    else
      EncodeInt32(&rec, c.offset, -123456789);
    EXPECT_EQ(c.get(UserRecord::Decode(rec)),
              c.width == 2 ? -12345 : -123456789)
        << "offset " << c.offset;
  }
  // Text and character fields do not fit the integer getter of the table, so they are checked
  // separately.
  std::string rec(UserRecord::kRecordSize, ' ');
  EncodeText(&rec, 151, 10, "SECRET");
  EncodeChar(&rec, 211, '0');
  EncodeText(&rec, 167, 20, "Home Name");
  UserRecord u = UserRecord::Decode(rec);
  EXPECT_EQ(u.AgentPassword, "SECRET");
  EXPECT_EQ(u.HomeName, "Home Name");
  EXPECT_TRUE(u.IsDeleted());
  EXPECT_FALSE(u.IsActive());
}

// The name has 21 characters for a field of 20, so just the final full stop is lost.
TEST(UserRecordTest, LongTextIsCut) {
  UserRecord u;
  u.UserName = "DON'T edit this file.";
  // Starts empty, so the size check below also covers the growth in Encode.
  std::string rec;
  u.Encode(&rec);
  EXPECT_EQ(rec.size(), UserRecord::kRecordSize);
  EXPECT_EQ(UserRecord::Decode(rec).UserName, "DON'T edit this file");
  EXPECT_EQ(rec.substr(20, 3), "   ");  // Handle untouched by the long name
}

TEST(UserRecordTest, UpgradeFromV220Layout) {
  // In a 2.20 record the bytes of the four new fields were filler.
  std::string rec(UserRecord::kRecordSize, ' ');
  EncodeInt32(&rec, 122, 1997064);  // LastLogon
  UserRecord u = UserRecord::Decode(rec);
  // Two spaces read as one word. This shows that decoding alone takes filler for a value and that
  // the upgrade step is needed.
  EXPECT_EQ(u.Decay268, 0x2020);
  u.SetV221Fields();
  // Going through the buffer and back proves that the upgraded values reach the stored bytes, not
  // just the struct.
  u.Encode(&rec);
  UserRecord back = UserRecord::Decode(rec);
  EXPECT_EQ(back.Decay268, 0);
  EXPECT_EQ(back.DailyZero270, 0);
  EXPECT_EQ(back.DailyZero272, 0);
  EXPECT_EQ(back.JoinDate, 1997064);
  // 268 + 10 is where Filler begins, so the new fields must end there.
  EXPECT_EQ(UserRecord::kV221FieldsOffset + UserRecord::kV221FieldsWidth, 278u);
}

// The baseline for the score rows: 10 * 20 for hit points and 10 * 10 for each of three attributes
// make 500. Everything else stays zero and adds nothing.
UserRecord Fresh() {
  UserRecord u;
  u.MaxHitPoints = 20;
  u.Strength = u.Intelligence = u.Agility = 10;
  return u;
}

TEST(UserRecordTest, PlayerScore) {
  struct Case {
    const char* what;
    std::function<void(UserRecord&)> set;
    int32_t score;
  } cases[] = {
      {"fresh", [](UserRecord&) {}, 500},
      {"experience 4999", [](UserRecord& u) { u.Experience = 4999; }, 500},
      {"experience 5000", [](UserRecord& u) { u.Experience = 5000; }, 501},
      {"negative experience rounds down",
       [](UserRecord& u) { u.Experience = -1; }, 499},
      {"rooms 1-9 count, room 10 not",
       [](UserRecord& u) {
         for (int16_t& r : u.RoomMonster) r = 2;
       },
       500 + 5 * 2 * 9},
      {"armour items, not ratings",
       [](UserRecord& u) {
         // The first and last positions add 5 * 3 + 5 * 4 = 35. If ratings counted, the 100 would
         // show.
         u.ArmorItem[0] = 3;
         u.ArmorItem[6] = 4;
         u.ArmorRating[0] = 100;
       },
       535},
      {"weapon rating, not item",
       [](UserRecord& u) {
         // 5 * 7 = 35 comes from the rating; the item number 50 would have added 250.
         u.WeaponRating = 7;
         u.WeaponItem = 50;
       },
       535},
      {"morale 111 halves",
       [](UserRecord& u) {
         u.Soldiers = 1000;
         u.Morale = 111;
       },
       1000},
      {"morale 110 full",
       [](UserRecord& u) {
         u.Soldiers = 1000;
         u.Morale = 110;
       },
       1500},
      {"morale 90 full",
       [](UserRecord& u) {
         u.Soldiers = 1000;
         u.Morale = 90;
       },
       1500},
      {"morale 89 halves, odd soldiers round down",
       [](UserRecord& u) {
         // One below the lower bound, with an odd count: 1001 / 2 gives 500.
         u.Soldiers = 1001;
         u.Morale = 89;
       },
       1000},
      {"soldier equipment: quotients first",
       [](UserRecord& u) {
         // Multiplying before dividing would give 16 and 25 for the equipment instead of 10 and
         // 20.
         u.Soldiers = 10;
         u.Morale = 100;
         u.SoldierArmor = 5;   // 5 / 3 = 1
         u.SoldierWeapon = 5;  // 5 / 2 = 2
       },
       500 + 10 + 10 + 20},
      {"no soldiers: equipment counts nothing",
       [](UserRecord& u) {
         u.Soldiers = 0;
         u.SoldierArmor = 30;
         u.SoldierWeapon = 30;
       },
       500},
      {"negative soldiers count nothing",
       [](UserRecord& u) {
         // Morale 100 is within the full-count range, so without the guard the score would fall to
         // 400.
         u.Soldiers = -100;
         u.Morale = 100;
       },
       500},
  };
  for (const Case& c : cases) {
    UserRecord u = Fresh();
    c.set(u);
    EXPECT_EQ(PlayerScore(u), c.score) << c.what;
  }
}

TEST(UserRecordTest, PlayerScoreOverflowIsFatal) {
  UserRecord u = Fresh();
  // Ten times this value is 2147483640, which still fits with 7 to spare, so the multiplication
  // passes and adding the 100 for strength throws.
  u.MaxHitPoints = std::numeric_limits<int32_t>::max() / 10;
  EXPECT_THROW(PlayerScore(u), FatalError);  // the strength term overflows
  u = Fresh();
  // The soldiers alone bring the total to 2000000500, which fits. The weapon term, 5 * 2000000000,
  // then overflows in the multiplication.
  u.Soldiers = 2000000000;
  u.Morale = 100;
  u.SoldierWeapon = 10;
  EXPECT_THROW(PlayerScore(u), FatalError);
}

TEST(UserRecordTest, NewAgentRecordIsFresh) {
  UserRecord u = NewAgentRecord(1997064);
  EXPECT_EQ(PlayerScore(u), 500);
  EXPECT_EQ(u.GoldInHand, 100);
  EXPECT_EQ(u.HitPoints, 20);
  EXPECT_EQ(u.Level, 1);
  EXPECT_EQ(u.Morale, 0);
  EXPECT_EQ(u.HealCharges, 10);
  EXPECT_EQ(u.LastReadMsg, 1);
  EXPECT_EQ(u.GameWord141, 1);
  EXPECT_EQ(u.GameWord254, 24);
  EXPECT_EQ(u.LastLogon, 1997064);
  EXPECT_EQ(u.PlayerResetDate, 1997034);
  EXPECT_TRUE(u.IsAgent());
  EXPECT_TRUE(u.IsActive());
  // Fields a construction does not name: those of a fresh record, whatever
  // the buffer held before.
  EXPECT_EQ(u.JoinDate, 1997064);
  EXPECT_EQ(u.OnlineFlag, 0);
  // NewAgentRecord does not assign these three, so the checks guard the initialisers in
  // UserRecord.
  EXPECT_EQ(u.HealThreshold, 0);
  EXPECT_EQ(u.DailyZero207, 0);
  EXPECT_EQ(u.Decay268, 0);
  // Filling the buffer with 'x' exposes any byte that Encode leaves alone; the blank fields must
  // come out as spaces.
  std::string rec(UserRecord::kRecordSize, 'x');
  u.Encode(&rec);
  EXPECT_EQ(rec.substr(278), std::string(72, ' '));
  EXPECT_EQ(rec[128], ' ');
}

}  // namespace
}  // namespace vardolin
