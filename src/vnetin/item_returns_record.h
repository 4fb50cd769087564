#ifndef VARDOLIN_VNETIN_ITEM_RETURNS_RECORD_H_
#define VARDOLIN_VNETIN_ITEM_RETURNS_RECORD_H_

// The Item Returns record (transit type 14): goods and soldiers coming
// home, from a transfer that could not be delivered or from an invasion.
//
//   0 RecordType i16   2 Check i32       6 Soldiers i32   10 Gold i32
//  14 Experience i32  18 LandTitles i32 22 FoodPacks i32  26 Item i16
//  28 ItemClass i16   30 InvasionNumber i32 34 SoldierWeapon i16
//  36 SoldierArmor i16 38 Morale i16    40 Version t4     44 Text t40

#include <cstdint>
#include <string>
#include <string_view>

namespace vardolin::vnetin {

inline constexpr int16_t kItemClassWeapon = 1;
inline constexpr int16_t kItemClassArmour = 2;

struct ItemReturnsRecord {
  int32_t Check = 0;
  int32_t Soldiers = 0;
  int32_t Gold = 0;
  int32_t Experience = 0;
  int32_t LandTitles = 0;
  int32_t FoodPacks = 0;
  int16_t Item = 0;
  int16_t ItemClass = 0;
  int32_t InvasionNumber = 0;
  int16_t SoldierWeapon = 0;
  int16_t SoldierArmor = 0;
  int16_t Morale = 0;
  std::string Version = "2.21";
  std::string Text;  // written blank

  static ItemReturnsRecord Decode(std::string_view rec);
  // Writes all 84 bytes, record type included.
  void Encode(std::string* rec) const;
};

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_ITEM_RETURNS_RECORD_H_
