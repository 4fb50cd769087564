#ifndef VARDOLIN_DATA_USER_RECORD_H_
#define VARDOLIN_DATA_USER_RECORD_H_

// VUSR.DAT: one 350-byte record per player, in the game directory. A
// player's record number is his identity in every other file. Fields back
// to back from offset 0:
//
//   0 UserName t20      20 Handle t20     40 RoomMonster[10] i16 each
//  60 GoldInHand i32    64 GoldInVault i32 68 MaxHitPoints i32
//  72 Strength i16      74 Intelligence i16 76 Agility i16
//  78 WeaponItem i16    80 WeaponRating i16 82 WeaponMinDamage i16
//  84 WeaponMaxDamage i16 86 WeaponSpare i16
//  88 ArmorItem[k] i16, ArmorRating[k] i16 alternating, k = 0..6, to 116
// 116 Experience i32   120 Level i16     122 LastLogon i32
// 126 DailyZero126 i16 128 Spare128 c    129 DailyZero129 i16
// 131 DailyZero131 i16 133 GameWord133 i16 135 GameWord135 i16
// 137 GameWord137 i16  139 LastReadMsg i16 141 GameWord141 i16
// 143 DailyOne143 i16  145 DailyOne145 i16 147 GameWord147 i16
// 149 AgentFlag i16    151 AgentPassword t10 161 HomeZone i16
// 163 HomeNet i16      165 HomeNode i16  167 HomeName t20
// 187 HomeFlagChar c   188 Gender c      189 Barracks i32  193 Soldiers i32
// 197 SoldierArmor i16 199 SoldierWeapon i16 201 HitPoints i32
// 205 HealCharges i16  207 DailyZero207 i16 209 HealThreshold i16
// 211 UserStatus c     212 DailyZero212 i16 214 RealmRef214 i16
// 216 GameWord216 i16  218 FoodRation i16 220 Morale i16
// 222 FoodStores i32   226 LastDailyUpdate i32 230 LandTitles i32
// 234 FoodDistRealm i16 236 FoodDistAmount i32 240 CurrProd i16
// 242 DestProd i16     244 DeployCastle i16 246 DeployStores i16
// 248 DeployLand i16   250 GameLong250 i32 254 GameWord254 i16
// 256 PlayerResetDate i32 260 OnlineFlag i16 262 LastExpTransfer i32
// 266 GameWord266 i16  268 Decay268 i16  270 DailyZero270 i16
// 272 DailyZero272 i16 274 JoinDate i32  278 Filler t72
//
// Every byte belongs to a field. The version 2.20 record is the same
// without Decay268..JoinDate: their ten bytes were filler.

#include <cstdint>
#include <string>
#include <string_view>

namespace vardolin {

struct UserRecord {
  static constexpr size_t kRecordSize = 350;
  static constexpr const char* kFileName = "vusr.dat";
  static constexpr int kRooms = 10;
  // Rooms 1..9 count in reports and the score; room 10 does not.
  static constexpr int kScoredRooms = 9;
  static constexpr int kArmorPositions = 7;
  static constexpr char kStatusActive = '1';
  static constexpr char kStatusDeleted = '0';
  // Where the fields new in 2.21 lie; in a 2.20 record these bytes are
  // filler (spaces).
  static constexpr size_t kV221FieldsOffset = 268;
  static constexpr size_t kV221FieldsWidth = 10;

  std::string UserName;
  std::string Handle;
  int16_t RoomMonster[kRooms] = {};  // rooms 1..10 at [0]..[9]
  int32_t GoldInHand = 0;
  int32_t GoldInVault = 0;
  int32_t MaxHitPoints = 0;
  int16_t Strength = 0;
  int16_t Intelligence = 0;
  int16_t Agility = 0;
  int16_t WeaponItem = 0;
  int16_t WeaponRating = 0;
  int16_t WeaponMinDamage = 0;
  int16_t WeaponMaxDamage = 0;
  int16_t WeaponSpare = 0;
  int16_t ArmorItem[kArmorPositions] = {};    // positions 1..7 at [0]..[6]
  int16_t ArmorRating[kArmorPositions] = {};  // likewise
  int32_t Experience = 0;
  int16_t Level = 0;
  int32_t LastLogon = 0;
  int16_t DailyZero126 = 0;
  char Spare128 = ' ';
  int16_t DailyZero129 = 0;
  int16_t DailyZero131 = 0;
  int16_t GameWord133 = 0;
  int16_t GameWord135 = 0;
  int16_t GameWord137 = 0;
  int16_t LastReadMsg = 0;
  int16_t GameWord141 = 0;
  int16_t DailyOne143 = 0;
  int16_t DailyOne145 = 0;
  int16_t GameWord147 = 0;
  int16_t AgentFlag = 0;
  std::string AgentPassword;
  int16_t HomeZone = 0;
  int16_t HomeNet = 0;
  int16_t HomeNode = 0;
  std::string HomeName;
  char HomeFlagChar = ' ';
  char Gender = ' ';
  int32_t Barracks = 0;
  int32_t Soldiers = 0;
  int16_t SoldierArmor = 0;
  int16_t SoldierWeapon = 0;
  int32_t HitPoints = 0;
  int16_t HealCharges = 0;
  int16_t DailyZero207 = 0;
  int16_t HealThreshold = 0;
  char UserStatus = ' ';
  int16_t DailyZero212 = 0;
  int16_t RealmRef214 = 0;
  int16_t GameWord216 = 0;
  int16_t FoodRation = 0;
  int16_t Morale = 0;
  int32_t FoodStores = 0;
  int32_t LastDailyUpdate = 0;
  int32_t LandTitles = 0;
  int16_t FoodDistRealm = 0;
  int32_t FoodDistAmount = 0;
  int16_t CurrProd = 0;
  int16_t DestProd = 0;
  int16_t DeployCastle = 0;
  int16_t DeployStores = 0;
  int16_t DeployLand = 0;
  int32_t GameLong250 = 0;
  int16_t GameWord254 = 0;
  int32_t PlayerResetDate = 0;
  int16_t OnlineFlag = 0;
  int32_t LastExpTransfer = 0;
  int16_t GameWord266 = 0;
  int16_t Decay268 = 0;
  int16_t DailyZero270 = 0;
  int16_t DailyZero272 = 0;
  int32_t JoinDate = 0;
  std::string Filler;

  static UserRecord Decode(std::string_view rec);
  // Writes every field into `rec` (the record buffer), first growing a
  // shorter buffer to the record size with zero bytes.
  void Encode(std::string* rec) const;

  bool IsAgent() const { return AgentFlag == 1; }
  // Only "1" is active: a record with any other status is dropped by
  // packing, and look-ups skip "0".
  bool IsActive() const { return UserStatus == kStatusActive; }
  bool IsDeleted() const { return UserStatus == kStatusDeleted; }

  // Gives a record read with the 2.20 layout its 2.21 fields: Decay268,
  // DailyZero270 and DailyZero272 0, JoinDate = LastLogon.
  void SetV221Fields();
};

// A new agent record (a castle built here by a player of another realm):
// the creation values, and for every field a castle construction does not
// name the value of a fresh record (JoinDate today, OnlineFlag and the
// counters 0, Spare128 and Filler blank), never what an earlier record
// left in the buffer. The caller fills in the identity fields from the
// construction order (UserName, Handle, AgentPassword, HomeZone/Net/Node,
// HomeName, HomeFlagChar, Gender).
UserRecord NewAgentRecord(int32_t today);

// The player score. Integer arithmetic throughout, every quotient rounded
// down; a total beyond int32 is a fatal overflow.
int32_t PlayerScore(const UserRecord& u);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_USER_RECORD_H_
