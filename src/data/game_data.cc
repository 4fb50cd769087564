/*
 * Finds records of the game catalogue by section and item, and converts each record layout between
 * bytes and a struct. A section's base plus the item number gives the record; ReadGameRecord loads
 * it into the file's buffer, and GetGameRec decodes that buffer with the type of the section.
 * Decoding does not test whether the bytes belong to the type, so the record number alone decides
 * what they mean. Every Decode has an Encode with the same offsets, and the two have to change
 * together.
 */
#include "data/game_data.h"

#include "data/coding.h"
#include "platform/checked.h"
#include "platform/error.h"

namespace vardolin {
namespace {

// Lengthens a short buffer with zero bytes and leaves the rest alone, so an Encode into a reused
// buffer keeps old bytes that its fields do not cover.
void Grow(std::string* rec) {
  if (rec->size() < kGameRecordSize) rec->resize(kGameRecordSize, '\0');
}

}  // namespace

int GameSectionBase(int section) {
  static constexpr int kBase[] = {0, 32, 92, 292, 338, 345, 348};
  // Checked before the table is indexed: its seven entries stand for sections 1 to 7, so section 2
  // reads kBase[1], which is 32.
  if (section < kSectionArmor || section > kSectionCovert)
    throw FatalError(kErrIllegalFunction,
                     "no game data section " + std::to_string(section));
  return kBase[section - 1];
}

int64_t GameRecordNumber(int section, int64_t item) {
  int64_t n = CheckedAdd<int64_t>(GameSectionBase(section), item);
  // Only the lower end is tested. Section 2, item 0 gives 32, which is accepted; item -40 gives -8
  // and throws.
  if (n < 1)
    throw FatalError(kErrBadRecordNumber,
                     "game data section " + std::to_string(section) + " item " +
                         std::to_string(item) + " gives record " +
                         std::to_string(n));
  return n;
}

void ReadGameRecord(RecordFile& game, int section, int64_t item) {
  // The number is worked out first, so a bad section or item throws before the buffer is touched.
  game.Read(GameRecordNumber(section, item));
}

ArmorRecord ArmorRecord::Decode(std::string_view rec) {
  ArmorRecord r;
  r.ArmorPrice = DecodeInt32(rec, 0);
  r.ArmorWord4 = DecodeInt16(rec, 4);
  r.ArmorName = DecodeText(rec, 6, 20);
  r.ArmorValue = DecodeInt16(rec, 26);
  r.ArmorWord28 = DecodeInt16(rec, 28);
  r.ArmorPosition = DecodeInt16(rec, 30);
  r.ArmorFiller = DecodeText(rec, 32, 66);
  return r;
}

void ArmorRecord::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt32(rec, 0, ArmorPrice);
  EncodeInt16(rec, 4, ArmorWord4);
  EncodeText(rec, 6, 20, ArmorName);
  EncodeInt16(rec, 26, ArmorValue);
  EncodeInt16(rec, 28, ArmorWord28);
  EncodeInt16(rec, 30, ArmorPosition);
  EncodeText(rec, 32, 66, ArmorFiller);
}

// The first 26 bytes are laid out as in ArmorRecord (price, word, name), so an armour record read
// as weapon item 0 still shows its name. From 26 on the same bytes mean other things: ArmorValue
// would appear as WeaponMin.
WeaponRecord WeaponRecord::Decode(std::string_view rec) {
  WeaponRecord r;
  r.WeaponPrice = DecodeInt32(rec, 0);
  r.WeaponWord4 = DecodeInt16(rec, 4);
  r.WeaponName = DecodeText(rec, 6, 20);
  r.WeaponMin = DecodeInt16(rec, 26);
  r.WeaponMax = DecodeInt16(rec, 28);
  r.WeaponValue = DecodeInt16(rec, 30);
  r.WeaponFiller = DecodeText(rec, 32, 68);
  return r;
}

void WeaponRecord::Encode(std::string* rec) const {
  Grow(rec);
  EncodeInt32(rec, 0, WeaponPrice);
  EncodeInt16(rec, 4, WeaponWord4);
  EncodeText(rec, 6, 20, WeaponName);
  EncodeInt16(rec, 26, WeaponMin);
  EncodeInt16(rec, 28, WeaponMax);
  EncodeInt16(rec, 30, WeaponValue);
  EncodeText(rec, 32, 68, WeaponFiller);
}

MonsterRecord MonsterRecord::Decode(std::string_view rec) {
  MonsterRecord r;
  r.MonsterName = DecodeText(rec, 0, 20);
  r.MonsterLong20 = DecodeInt32(rec, 20);
  r.MonsterDefence = DecodeInt16(rec, 24);
  r.MonsterAttackLow = DecodeInt16(rec, 26);
  r.MonsterAttackHigh = DecodeInt16(rec, 28);
  r.MonsterDamageBase = DecodeInt16(rec, 30);
  r.MonsterDamageSpread = DecodeInt16(rec, 32);
  r.MonsterWord34 = DecodeInt16(rec, 34);
  r.MonsterSpecialName = DecodeText(rec, 36, 20);
  r.MonsterSpecialBase = DecodeInt16(rec, 56);
  r.MonsterSpecialSpread = DecodeInt16(rec, 58);
  r.MonsterSpecialChance = DecodeInt16(rec, 60);
  r.MonsterWord62 = DecodeInt16(rec, 62);
  r.MonsterWord64 = DecodeInt16(rec, 64);
  r.MonsterWord66 = DecodeInt16(rec, 66);
  r.MonsterText68 = DecodeText(rec, 68, 20);
  r.MonsterWord88 = DecodeInt16(rec, 88);
  r.MonsterWord90 = DecodeInt16(rec, 90);
  r.MonsterHitPoints = DecodeInt16(rec, 92);
  r.MonsterWord94 = DecodeInt16(rec, 94);
  return r;
}

// The fields run without a gap from byte 0 to 95; bytes 96 to 99 keep what the buffer held.
void MonsterRecord::Encode(std::string* rec) const {
  Grow(rec);
  EncodeText(rec, 0, 20, MonsterName);
  EncodeInt32(rec, 20, MonsterLong20);
  EncodeInt16(rec, 24, MonsterDefence);
  EncodeInt16(rec, 26, MonsterAttackLow);
  EncodeInt16(rec, 28, MonsterAttackHigh);
  EncodeInt16(rec, 30, MonsterDamageBase);
  EncodeInt16(rec, 32, MonsterDamageSpread);
  EncodeInt16(rec, 34, MonsterWord34);
  EncodeText(rec, 36, 20, MonsterSpecialName);
  EncodeInt16(rec, 56, MonsterSpecialBase);
  EncodeInt16(rec, 58, MonsterSpecialSpread);
  EncodeInt16(rec, 60, MonsterSpecialChance);
  EncodeInt16(rec, 62, MonsterWord62);
  EncodeInt16(rec, 64, MonsterWord64);
  EncodeInt16(rec, 66, MonsterWord66);
  EncodeText(rec, 68, 20, MonsterText68);
  EncodeInt16(rec, 88, MonsterWord88);
  EncodeInt16(rec, 90, MonsterWord90);
  EncodeInt16(rec, 92, MonsterHitPoints);
  EncodeInt16(rec, 94, MonsterWord94);
}

LevelRecord LevelRecord::Decode(std::string_view rec) {
  LevelRecord r;
  r.LevelTitle = DecodeText(rec, 0, 20);
  r.LevelExperience = DecodeInt32(rec, 20);
  return r;
}

void LevelRecord::Encode(std::string* rec) const {
  Grow(rec);
  EncodeText(rec, 0, 20, LevelTitle);
  EncodeInt32(rec, 20, LevelExperience);
}

GameText5Record GameText5Record::Decode(std::string_view rec) {
  // Text is the single data member, so the braces fill it directly; a string member declared
  // before it would take the value instead.
  return {DecodeText(rec, 0, 13)};
}

void GameText5Record::Encode(std::string* rec) const {
  Grow(rec);
  EncodeText(rec, 0, 13, Text);
}

// Same shape as GameText5Record but 15 bytes wide. The two need separate types because GetGameRec
// takes the section from Record::kSection.
GameText6Record GameText6Record::Decode(std::string_view rec) {
  return {DecodeText(rec, 0, 15)};
}

void GameText6Record::Encode(std::string* rec) const {
  Grow(rec);
  EncodeText(rec, 0, 15, Text);
}

CovertRecord CovertRecord::Decode(std::string_view rec) {
  CovertRecord r;
  r.CovertName = DecodeText(rec, 0, 15);
  // The price follows the name directly at offset 15; no padding aligns it.
  r.CovertPrice = DecodeInt32(rec, 15);
  return r;
}

void CovertRecord::Encode(std::string* rec) const {
  Grow(rec);
  EncodeText(rec, 0, 15, CovertName);
  EncodeInt32(rec, 15, CovertPrice);
}

}  // namespace vardolin
