#ifndef VARDOLIN_DATA_GAME_DATA_H_
#define VARDOLIN_DATA_GAME_DATA_H_

// VGAME.DAT: the game's fixed catalogue, 100-byte records in the game
// directory, read only. Seven sections of consecutive records; an item's
// record is its item number plus the section's base:
//
//   section 1 armour    base   0 (items 1..32)
//   section 2 weapons   base  32 (1..60)
//   section 3 monsters  base  92 (1..200; level L owns 20(L-1)+1..20L)
//   section 4 levels    base 292 (1..46)
//   section 5 texts     base 338 (1..7, text13 at 0)
//   section 6 texts     base 345 (1..3, text15 at 0)
//   section 7 covert    base 348 (from 1)
//
// Record layouts, from offset 0 (bytes not listed belong to no field and
// are kept on encode):
//   armour:  0 ArmorPrice i32  4 ArmorWord4 i16  6 ArmorName t20
//            26 ArmorValue i16 28 ArmorWord28 i16 30 ArmorPosition i16
//            32 ArmorFiller t66 (98..99 no field)
//   weapon:  0 WeaponPrice i32 4 WeaponWord4 i16 6 WeaponName t20
//            26 WeaponMin i16 28 WeaponMax i16 30 WeaponValue i16
//            32 WeaponFiller t68
//   monster: 0 MonsterName t20 20 MonsterLong20 i32 24 MonsterDefence i16
//            26 MonsterAttackLow i16 28 MonsterAttackHigh i16
//            30 MonsterDamageBase i16 32 MonsterDamageSpread i16
//            34 MonsterWord34 i16 36 MonsterSpecialName t20
//            56 MonsterSpecialBase i16 58 MonsterSpecialSpread i16
//            60 MonsterSpecialChance i16 62 MonsterWord62 i16
//            64 MonsterWord64 i16 66 MonsterWord66 i16 68 MonsterText68 t20
//            88 MonsterWord88 i16 90 MonsterWord90 i16
//            92 MonsterHitPoints i16 94 MonsterWord94 i16 (96..99 no field)
//   level:   0 LevelTitle t20 20 LevelExperience i32 (24..99 no field)
//   text:    0 Text t13 (section 5) or t15 (section 6); rest no field
//   covert:  0 CovertName t15 15 CovertPrice i32 (19..99 no field)

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/record_file.h"

namespace vardolin {

inline constexpr size_t kGameRecordSize = 100;
inline constexpr const char* kGameFileName = "vgame.dat";

enum GameSection : int {
  kSectionArmor = 1,
  kSectionWeapons = 2,
  kSectionMonsters = 3,
  kSectionLevels = 4,
  kSectionTexts5 = 5,
  kSectionTexts6 = 6,
  kSectionCovert = 7,
};

// Base of sections 1..7; a fatal error for any other section.
int GameSectionBase(int section);
// Base + item, without a range check on the item (item 0 of a section is
// the last record of the section before). A result below 1 is a fatal
// error.
int64_t GameRecordNumber(int section, int64_t item);

struct ArmorRecord {
  static constexpr size_t kRecordSize = kGameRecordSize;
  static constexpr int kSection = kSectionArmor;
  int32_t ArmorPrice = 0;
  int16_t ArmorWord4 = 0;
  std::string ArmorName;
  int16_t ArmorValue = 0;
  int16_t ArmorWord28 = 0;
  int16_t ArmorPosition = 0;
  std::string ArmorFiller;
  static ArmorRecord Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

struct WeaponRecord {
  static constexpr size_t kRecordSize = kGameRecordSize;
  static constexpr int kSection = kSectionWeapons;
  int32_t WeaponPrice = 0;
  int16_t WeaponWord4 = 0;
  std::string WeaponName;
  int16_t WeaponMin = 0;
  int16_t WeaponMax = 0;
  int16_t WeaponValue = 0;
  std::string WeaponFiller;
  static WeaponRecord Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

struct MonsterRecord {
  static constexpr size_t kRecordSize = kGameRecordSize;
  static constexpr int kSection = kSectionMonsters;
  static constexpr int kPerLevel = 20;
  std::string MonsterName;
  int32_t MonsterLong20 = 0;
  int16_t MonsterDefence = 0;
  int16_t MonsterAttackLow = 0;
  int16_t MonsterAttackHigh = 0;
  int16_t MonsterDamageBase = 0;
  int16_t MonsterDamageSpread = 0;
  int16_t MonsterWord34 = 0;
  std::string MonsterSpecialName;
  int16_t MonsterSpecialBase = 0;
  int16_t MonsterSpecialSpread = 0;
  int16_t MonsterSpecialChance = 0;
  int16_t MonsterWord62 = 0;
  int16_t MonsterWord64 = 0;
  int16_t MonsterWord66 = 0;
  std::string MonsterText68;
  int16_t MonsterWord88 = 0;
  int16_t MonsterWord90 = 0;
  int16_t MonsterHitPoints = 0;
  int16_t MonsterWord94 = 0;
  static MonsterRecord Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

struct LevelRecord {
  static constexpr size_t kRecordSize = kGameRecordSize;
  static constexpr int kSection = kSectionLevels;
  std::string LevelTitle;
  int32_t LevelExperience = 0;
  static LevelRecord Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

struct GameText5Record {
  static constexpr size_t kRecordSize = kGameRecordSize;
  static constexpr int kSection = kSectionTexts5;
  std::string Text;
  static GameText5Record Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

struct GameText6Record {
  static constexpr size_t kRecordSize = kGameRecordSize;
  static constexpr int kSection = kSectionTexts6;
  std::string Text;
  static GameText6Record Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

struct CovertRecord {
  static constexpr size_t kRecordSize = kGameRecordSize;
  static constexpr int kSection = kSectionCovert;
  std::string CovertName;
  int32_t CovertPrice = 0;
  static CovertRecord Decode(std::string_view rec);
  void Encode(std::string* rec) const;
};

// Reads record base + item of the section into the buffer of `game`
// (VGAME.DAT). A record beyond the end of the file reads as zero bytes.
void ReadGameRecord(RecordFile& game, int section, int64_t item);

// GetGameRec: the item of Record's section, decoded with its layout, as in
// GetGameRec<WeaponRecord>(game, user.WeaponItem).
template <typename Record>
Record GetGameRec(RecordFile& game, int64_t item) {
  ReadGameRecord(game, Record::kSection, item);
  return Record::Decode(game.buffer());
}

}  // namespace vardolin

#endif  // VARDOLIN_DATA_GAME_DATA_H_
