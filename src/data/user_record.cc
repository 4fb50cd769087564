/*
 * Moves player records between their 350 stored bytes and the fields of UserRecord, and builds and
 * scores such records. Decode and Encode are one layout written twice, in the same field order
 * with the same literal offsets, so a field that moves or changes width must change in both, along
 * with the offsets after it. SetV221Fields belongs between the two, on a record decoded from the
 * 2.20 layout. NewAgentRecord fills a record from defaults without reading stored bytes.
 * PlayerScore only reads its record and does its sums through the checked helpers, so an overflow
 * throws.
 */
#include "data/user_record.h"

#include "data/coding.h"
#include "platform/checked.h"

namespace vardolin {

// The last field ends at 278 + 72 = 350, which is kRecordSize, so the offsets assume a view of one
// whole record.
UserRecord UserRecord::Decode(std::string_view rec) {
  UserRecord u;
  u.UserName = DecodeText(rec, 0, 20);
  u.Handle = DecodeText(rec, 20, 20);
  // Ten two-byte words fill bytes 40 to 59, so the loop ends exactly where GoldInHand starts.
  for (int i = 0; i < kRooms; ++i)
    u.RoomMonster[i] = DecodeInt16(rec, 40 + 2 * i);
  u.GoldInHand = DecodeInt32(rec, 60);
  u.GoldInVault = DecodeInt32(rec, 64);
  u.MaxHitPoints = DecodeInt32(rec, 68);
  u.Strength = DecodeInt16(rec, 72);
  u.Intelligence = DecodeInt16(rec, 74);
  u.Agility = DecodeInt16(rec, 76);
  u.WeaponItem = DecodeInt16(rec, 78);
  u.WeaponRating = DecodeInt16(rec, 80);
  u.WeaponMinDamage = DecodeInt16(rec, 82);
  u.WeaponMaxDamage = DecodeInt16(rec, 84);
  u.WeaponSpare = DecodeInt16(rec, 86);
  // Item and rating alternate, so each position takes 4 bytes: i = 6 reads 112 and 114, and the
  // pairs end at 116, where Experience starts.
  for (int i = 0; i < kArmorPositions; ++i) {
    u.ArmorItem[i] = DecodeInt16(rec, 88 + 4 * i);
    u.ArmorRating[i] = DecodeInt16(rec, 90 + 4 * i);
  }
  u.Experience = DecodeInt32(rec, 116);
  u.Level = DecodeInt16(rec, 120);
  u.LastLogon = DecodeInt32(rec, 122);
  u.DailyZero126 = DecodeInt16(rec, 126);
  // This single byte pushes the words after it to odd offsets, so a naturally aligned struct could
  // not be laid over the record.
  u.Spare128 = DecodeChar(rec, 128);
  u.DailyZero129 = DecodeInt16(rec, 129);
  u.DailyZero131 = DecodeInt16(rec, 131);
  u.GameWord133 = DecodeInt16(rec, 133);
  u.GameWord135 = DecodeInt16(rec, 135);
  u.GameWord137 = DecodeInt16(rec, 137);
  u.LastReadMsg = DecodeInt16(rec, 139);
  u.GameWord141 = DecodeInt16(rec, 141);
  u.DailyOne143 = DecodeInt16(rec, 143);
  u.DailyOne145 = DecodeInt16(rec, 145);
  u.GameWord147 = DecodeInt16(rec, 147);
  u.AgentFlag = DecodeInt16(rec, 149);
  u.AgentPassword = DecodeText(rec, 151, 10);
  u.HomeZone = DecodeInt16(rec, 161);
  u.HomeNet = DecodeInt16(rec, 163);
  u.HomeNode = DecodeInt16(rec, 165);
  u.HomeName = DecodeText(rec, 167, 20);
  u.HomeFlagChar = DecodeChar(rec, 187);
  u.Gender = DecodeChar(rec, 188);
  u.Barracks = DecodeInt32(rec, 189);
  u.Soldiers = DecodeInt32(rec, 193);
  u.SoldierArmor = DecodeInt16(rec, 197);
  u.SoldierWeapon = DecodeInt16(rec, 199);
  u.HitPoints = DecodeInt32(rec, 201);
  u.HealCharges = DecodeInt16(rec, 205);
  u.DailyZero207 = DecodeInt16(rec, 207);
  u.HealThreshold = DecodeInt16(rec, 209);
  u.UserStatus = DecodeChar(rec, 211);
  u.DailyZero212 = DecodeInt16(rec, 212);
  u.RealmRef214 = DecodeInt16(rec, 214);
  u.GameWord216 = DecodeInt16(rec, 216);
  u.FoodRation = DecodeInt16(rec, 218);
  u.Morale = DecodeInt16(rec, 220);
  u.FoodStores = DecodeInt32(rec, 222);
  u.LastDailyUpdate = DecodeInt32(rec, 226);
  u.LandTitles = DecodeInt32(rec, 230);
  u.FoodDistRealm = DecodeInt16(rec, 234);
  u.FoodDistAmount = DecodeInt32(rec, 236);
  u.CurrProd = DecodeInt16(rec, 240);
  u.DestProd = DecodeInt16(rec, 242);
  u.DeployCastle = DecodeInt16(rec, 244);
  u.DeployStores = DecodeInt16(rec, 246);
  u.DeployLand = DecodeInt16(rec, 248);
  u.GameLong250 = DecodeInt32(rec, 250);
  u.GameWord254 = DecodeInt16(rec, 254);
  u.PlayerResetDate = DecodeInt32(rec, 256);
  u.OnlineFlag = DecodeInt16(rec, 260);
  u.LastExpTransfer = DecodeInt32(rec, 262);
  u.GameWord266 = DecodeInt16(rec, 266);
  // In a 2.20 record the ten bytes from here to 277 are filler spaces, so this field reads as
  // 0x2020 (8224) until SetV221Fields replaces it.
  u.Decay268 = DecodeInt16(rec, 268);
  u.DailyZero270 = DecodeInt16(rec, 270);
  u.DailyZero272 = DecodeInt16(rec, 272);
  u.JoinDate = DecodeInt32(rec, 274);
  u.Filler = DecodeText(rec, 278, 72);
  return u;
}

// The fields cover bytes 0 to 349 without a gap, so a reused buffer keeps nothing of its earlier
// record in that range. A gap left by a layout change would let old bytes through.
void UserRecord::Encode(std::string* rec) const {
  // The growth comes first because the writes below go to fixed offsets. A buffer longer than the
  // record keeps its length.
  if (rec->size() < kRecordSize) rec->resize(kRecordSize, '\0');
  EncodeText(rec, 0, 20, UserName);
  EncodeText(rec, 20, 20, Handle);
  for (int i = 0; i < kRooms; ++i) EncodeInt16(rec, 40 + 2 * i, RoomMonster[i]);
  EncodeInt32(rec, 60, GoldInHand);
  EncodeInt32(rec, 64, GoldInVault);
  EncodeInt32(rec, 68, MaxHitPoints);
  EncodeInt16(rec, 72, Strength);
  EncodeInt16(rec, 74, Intelligence);
  EncodeInt16(rec, 76, Agility);
  EncodeInt16(rec, 78, WeaponItem);
  EncodeInt16(rec, 80, WeaponRating);
  EncodeInt16(rec, 82, WeaponMinDamage);
  EncodeInt16(rec, 84, WeaponMaxDamage);
  EncodeInt16(rec, 86, WeaponSpare);
  for (int i = 0; i < kArmorPositions; ++i) {
    EncodeInt16(rec, 88 + 4 * i, ArmorItem[i]);
    EncodeInt16(rec, 90 + 4 * i, ArmorRating[i]);
  }
  EncodeInt32(rec, 116, Experience);
  EncodeInt16(rec, 120, Level);
  EncodeInt32(rec, 122, LastLogon);
  EncodeInt16(rec, 126, DailyZero126);
  EncodeChar(rec, 128, Spare128);
  EncodeInt16(rec, 129, DailyZero129);
  EncodeInt16(rec, 131, DailyZero131);
  EncodeInt16(rec, 133, GameWord133);
  EncodeInt16(rec, 135, GameWord135);
  EncodeInt16(rec, 137, GameWord137);
  EncodeInt16(rec, 139, LastReadMsg);
  EncodeInt16(rec, 141, GameWord141);
  EncodeInt16(rec, 143, DailyOne143);
  EncodeInt16(rec, 145, DailyOne145);
  EncodeInt16(rec, 147, GameWord147);
  EncodeInt16(rec, 149, AgentFlag);
  EncodeText(rec, 151, 10, AgentPassword);
  EncodeInt16(rec, 161, HomeZone);
  EncodeInt16(rec, 163, HomeNet);
  EncodeInt16(rec, 165, HomeNode);
  EncodeText(rec, 167, 20, HomeName);
  EncodeChar(rec, 187, HomeFlagChar);
  EncodeChar(rec, 188, Gender);
  EncodeInt32(rec, 189, Barracks);
  EncodeInt32(rec, 193, Soldiers);
  EncodeInt16(rec, 197, SoldierArmor);
  EncodeInt16(rec, 199, SoldierWeapon);
  EncodeInt32(rec, 201, HitPoints);
  EncodeInt16(rec, 205, HealCharges);
  EncodeInt16(rec, 207, DailyZero207);
  EncodeInt16(rec, 209, HealThreshold);
  EncodeChar(rec, 211, UserStatus);
  EncodeInt16(rec, 212, DailyZero212);
  EncodeInt16(rec, 214, RealmRef214);
  EncodeInt16(rec, 216, GameWord216);
  EncodeInt16(rec, 218, FoodRation);
  EncodeInt16(rec, 220, Morale);
  EncodeInt32(rec, 222, FoodStores);
  EncodeInt32(rec, 226, LastDailyUpdate);
  EncodeInt32(rec, 230, LandTitles);
  EncodeInt16(rec, 234, FoodDistRealm);
  EncodeInt32(rec, 236, FoodDistAmount);
  EncodeInt16(rec, 240, CurrProd);
  EncodeInt16(rec, 242, DestProd);
  EncodeInt16(rec, 244, DeployCastle);
  EncodeInt16(rec, 246, DeployStores);
  EncodeInt16(rec, 248, DeployLand);
  EncodeInt32(rec, 250, GameLong250);
  EncodeInt16(rec, 254, GameWord254);
  EncodeInt32(rec, 256, PlayerResetDate);
  EncodeInt16(rec, 260, OnlineFlag);
  EncodeInt32(rec, 262, LastExpTransfer);
  EncodeInt16(rec, 266, GameWord266);
  EncodeInt16(rec, 268, Decay268);
  EncodeInt16(rec, 270, DailyZero270);
  EncodeInt16(rec, 272, DailyZero272);
  EncodeInt32(rec, 274, JoinDate);
  EncodeText(rec, 278, 72, Filler);
}

// Needs LastLogon already decoded, and suits only a record in the 2.20 layout: on a 2.21 record it
// would replace the stored JoinDate and Decay268.
void UserRecord::SetV221Fields() {
  Decay268 = 0;
  DailyZero270 = 0;
  DailyZero272 = 0;
  JoinDate = LastLogon;
}

// Fields not assigned here, such as HealThreshold, DailyZero207, Decay268 and Spare128, keep their
// initialisers from UserRecord, so changing an initialiser there changes new agents too. The four
// attributes give a starting score of 10 * (20 + 10 + 10 + 10) = 500.
UserRecord NewAgentRecord(int32_t today) {
  UserRecord u;
  u.JoinDate = today;
  u.OnlineFlag = 0;
  for (int16_t& level : u.RoomMonster) level = 0;
  u.GoldInHand = 100;
  u.GoldInVault = 0;
  u.MaxHitPoints = 20;
  u.Strength = 10;
  u.Intelligence = 10;
  u.Agility = 10;
  u.WeaponItem = 0;
  u.WeaponRating = 0;
  u.WeaponMinDamage = 0;
  u.WeaponMaxDamage = 0;
  u.WeaponSpare = 0;
  for (int i = 0; i < UserRecord::kArmorPositions; ++i) {
    u.ArmorItem[i] = 0;
    u.ArmorRating[i] = 0;
  }
  u.Experience = 0;
  u.Level = 1;
  u.LastLogon = today;
  u.DailyZero126 = 0;
  u.DailyZero129 = 0;
  u.DailyZero131 = 0;
  u.GameWord133 = 0;
  u.GameWord135 = 0;
  u.GameWord137 = 0;
  u.LastReadMsg = 1;
  u.GameWord141 = 1;
  u.DailyOne143 = 0;
  u.DailyOne145 = 0;
  u.GameWord147 = 0;
  // IsAgent tests for exactly this value.
  u.AgentFlag = 1;
  u.Barracks = 0;
  u.Soldiers = 0;
  u.SoldierArmor = 0;
  u.SoldierWeapon = 0;
  u.HitPoints = 20;
  u.HealCharges = 10;
  // Must be set: the default status is a blank, which is neither active nor deleted.
  u.UserStatus = UserRecord::kStatusActive;
  u.DailyZero212 = 0;
  u.RealmRef214 = 0;
  u.GameWord216 = 0;
  u.FoodRation = 0;
  u.Morale = 0;
  u.FoodStores = 0;
  u.LastDailyUpdate = 0;
  u.LandTitles = 0;
  u.FoodDistRealm = 0;
  u.FoodDistAmount = 0;
  u.CurrProd = 0;
  u.DestProd = 0;
  u.DeployCastle = 0;
  u.DeployStores = 0;
  u.DeployLand = 0;
  u.GameLong250 = 0;
  u.GameWord254 = 24;
  // With today 1997064 this stores 1997034.
  u.PlayerResetDate = CheckedSub<int32_t>(today, 30);
  u.LastExpTransfer = 0;
  return u;
}

// Every addition and multiplication is checked on its own, so an intermediate total beyond int32
// throws even if a later negative term would have brought it back into range.
int32_t PlayerScore(const UserRecord& u) {
  using I = int32_t;
  auto add = [](I total, I term) { return CheckedAdd<I>(total, term); };
  auto times = [](I a, I b) { return CheckedMul<I>(a, b); };
  I score = 0;
  score = add(score, times(10, u.MaxHitPoints));
  score = add(score, times(10, u.Strength));
  score = add(score, times(10, u.Agility));
  score = add(score, times(10, u.Intelligence));
  // Rounds down, not toward zero: 4999 adds 0, 5000 adds 1, and -1 takes 1 away.
  score = add(score, FloorDiv<I>(u.Experience, 5000));
  for (int i = 0; i < UserRecord::kScoredRooms; ++i)
    score = add(score, times(5, u.RoomMonster[i]));
  // Armour scores by item number and ignores ArmorRating, while the weapon below scores by rating
  // and ignores WeaponItem.
  for (int16_t item : u.ArmorItem) score = add(score, times(5, item));
  score = add(score, times(5, u.WeaponRating));
  // The guard covers the equipment terms as well, so a zero or negative count adds nothing and
  // cannot lower the score.
  if (u.Soldiers > 0) {
    // Both bounds are inclusive. Outside them the soldiers count half, rounded down: 1001 soldiers
    // at morale 89 add 500.
    bool steady = u.Morale >= 90 && u.Morale <= 110;
    score = add(score, steady ? u.Soldiers : FloorDiv<I>(u.Soldiers, 2));
    // The quotient is taken before the multiplication, so armour 5 with 10 soldiers adds 1 * 10 =
    // 10, not 16, and armour 1 or 2 adds nothing. The full soldier count is used here whatever the
    // morale.
    if (u.SoldierArmor > 0)
      score = add(score, times(FloorDiv<I>(u.SoldierArmor, 3), u.Soldiers));
    if (u.SoldierWeapon > 0)
      score = add(score, times(FloorDiv<I>(u.SoldierWeapon, 2), u.Soldiers));
  }
  return score;
}

}  // namespace vardolin
