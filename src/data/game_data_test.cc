/*
 * Tests the catalogue codecs, the record arithmetic and a full trip through a file. The file test
 * writes records 32, 33 and 338 through one buffer, then opens the file again read-only and
 * fetches them by section and item. This ties the written numbers to the section bases: 32 + 1 is
 * the first weapon, 292 + 46 the last level.
 */
#include "data/game_data.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/codec_test_util.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "tests/support/test_support.h"

namespace vardolin {
namespace {

using testing::TempDir;

TEST(GameDataTest, RoundTripKeepsBytesOfNoField) {
  // Each pair is the offset and length of the bytes in no field, and the two add up to 100.
  // WeaponRecord has no pair because its filler ends at 100.
  testing::ExpectCodecRoundTrip<ArmorRecord>({{98, 2}});
  testing::ExpectCodecRoundTrip<WeaponRecord>();
  testing::ExpectCodecRoundTrip<MonsterRecord>({{96, 4}});
  testing::ExpectCodecRoundTrip<LevelRecord>({{24, 76}});
  testing::ExpectCodecRoundTrip<GameText5Record>({{13, 87}});
  testing::ExpectCodecRoundTrip<GameText6Record>({{15, 85}});
  testing::ExpectCodecRoundTrip<CovertRecord>({{19, 81}});
}

TEST(GameDataTest, RecordNumbers) {
  struct Case {
    int section;
    int64_t item;
    int64_t record;
  } cases[] = {
      {1, 1, 1},     {1, 32, 32},  {2, 0, 32},  // item 0: the last armour
                                                // record
      {2, 1, 33},    {3, 41, 133},              // monster 1 of level 3
      {4, 46, 338},  {5, 1, 339},  {6, 3, 348}, {7, 1, 349},
      {7, 500, 848},  // no range check
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameRecordNumber(c.section, c.item), c.record)
        << c.section << "/" << c.item;
  // Record 0 and record 32 - 40 = -8 fail the lower bound; sections 0 and 8 fail the section check
  // before any addition.
  EXPECT_THROW(GameRecordNumber(1, 0), FatalError);
  EXPECT_THROW(GameRecordNumber(2, -40), FatalError);
  EXPECT_THROW(GameRecordNumber(0, 5), FatalError);
  EXPECT_THROW(GameRecordNumber(8, 5), FatalError);
}

TEST(GameDataTest, GetGameRecReadsTheSectionLayout) {
  TempDir dir;
  auto fs = NewPosixFileSystem();
  {
    // The inner block destroys this RecordFile before the file is opened again for reading.
    RecordFile game(*fs, dir / "vgame.dat", kGameRecordSize);
    ArmorRecord armour;
    armour.ArmorName = "Chain Mail";
    armour.ArmorValue = 12;
    armour.ArmorPosition = 3;
    armour.Encode(&game.buffer());
    game.Write(32);
    WeaponRecord weapon;
    weapon.WeaponName = "Long Sword";
    weapon.WeaponMin = 2;
    weapon.WeaponMax = 9;
    weapon.WeaponValue = 15;
    game.buffer().assign(kGameRecordSize, '\0');
    weapon.Encode(&game.buffer());
    game.Write(33);
    LevelRecord level;
    level.LevelTitle = "Overlord";
    level.LevelExperience = 2000000000;
    // LevelRecord covers bytes 0 to 23; without the reset, weapon bytes still in the buffer from
    // 24 on would go into record 338.
    game.buffer().assign(kGameRecordSize, '\0');
    level.Encode(&game.buffer());
    game.Write(338);
  }
  RecordFile game(*fs, dir / "vgame.dat", kGameRecordSize, OpenMode::kReadOnly);
  WeaponRecord w = GetGameRec<WeaponRecord>(game, 1);
  EXPECT_EQ(w.WeaponName, "Long Sword");
  EXPECT_EQ(w.WeaponMin, 2);
  EXPECT_EQ(w.WeaponMax, 9);
  EXPECT_EQ(w.WeaponValue, 15);
  // Weapon item 0 is record 32, the last armour record.
  EXPECT_EQ(GetGameRec<WeaponRecord>(game, 0).WeaponName, "Chain Mail");
  EXPECT_EQ(GetGameRec<ArmorRecord>(game, 32).ArmorName, "Chain Mail");
  LevelRecord top = GetGameRec<LevelRecord>(game, 46);
  EXPECT_EQ(top.LevelTitle, "Overlord");
  EXPECT_EQ(top.LevelExperience, 2000000000);
  // Beyond the end of the file: zero bytes, no failure.
  EXPECT_EQ(GetGameRec<CovertRecord>(game, 10).CovertPrice, 0);
  // Armour has base 0, so item 0 gives record 0, while item 0 of the weapons was a valid record.
  EXPECT_THROW(GetGameRec<ArmorRecord>(game, 0), FatalError);
}

}  // namespace
}  // namespace vardolin
