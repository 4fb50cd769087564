// Item Returns: goods and soldiers coming home to a castle, once per
// invasion.

#include <algorithm>

#include "data/agent_mit.h"
#include "data/coding.h"
#include "data/game_data.h"
#include "platform/checked.h"
#include "vnetin/castle_services.h"
#include "vnetin/item_returns_record.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr int32_t kLandTitlesCap = 25000;
// Returns written before this version carry no equipment for the soldiers.
constexpr const char* kEquippedReturnsVersion = "2.20";

// False when the return belongs to an invasion whose goods have already
// come home (or whose soldiers camp outside): it delivers nothing then.
bool CloseInvasion(VnetinRun& run, int32_t invasion_number) {
  RecordFile mits(run.fs, MitRecord::kFileName, MitRecord::kRecordSize);
  const int64_t n = FindMitRecord(mits, run.GroupHeader.Origin, invasion_number);
  if (n == 0) return true;
  MitRecord m = MitRecord::Decode(mits.buffer());
  if (m.ReturnedFlag != kMitUnderWay) return false;
  m.ReturnedFlag = kMitClosed;
  m.Encode(&mits.buffer());
  mits.Write(n);
  return true;
}

void SellHalfToEven(VnetinRun& run, int32_t price) {
  run.User.GoldInVault = RoundToInt<int32_t>(run.User.GoldInVault + price / 2.0);
}

void ReturnWeapon(VnetinRun& run, int16_t item) {
  UserRecord& u = run.User;
  const WeaponRecord w = GetGameRec<WeaponRecord>(run, item);
  if (w.WeaponValue > u.WeaponRating) {
    if (u.WeaponItem > 0) SellHalfToEven(run, GetGameRec<WeaponRecord>(run, u.WeaponItem).WeaponPrice);
    u.WeaponItem = item;
    u.WeaponRating = w.WeaponValue;
    u.WeaponMinDamage = w.WeaponMin;
    u.WeaponMaxDamage = w.WeaponMax;
    u.WeaponSpare = 0;
  } else {
    SellHalfToEven(run, w.WeaponPrice);
  }
}

void ReturnArmor(VnetinRun& run, int16_t item) {
  UserRecord& u = run.User;
  const ArmorRecord a = GetGameRec<ArmorRecord>(run, item);
  const int slot = a.ArmorPosition - 1;
  // A piece for no body slot cannot be worn: it is sold.
  const bool wearable = slot >= 0 && slot < UserRecord::kArmorPositions;
  int16_t sold = item;
  int32_t price = a.ArmorPrice;
  if (wearable && a.ArmorValue > u.ArmorRating[slot]) {
    sold = u.ArmorItem[slot];
    if (sold > 0) price = GetGameRec<ArmorRecord>(run, sold).ArmorPrice;
    u.ArmorItem[slot] = item;
    u.ArmorRating[slot] = a.ArmorValue;
  }
  if (sold > 0) u.GoldInVault = CheckedCast<int32_t>(int64_t{u.GoldInVault} + price / 2);
}

}  // namespace

void ItemReturns(VnetinRun& run) {
  run.CurrentModule = "ItemReturns";
  const ItemReturnsRecord r = ItemReturnsRecord::Decode(run.packet->buffer());
  if (!HaveCurrentUser(run)) return;
  if (!CloseInvasion(run, r.InvasionNumber)) return;
  UserRecord& u = run.User;
  if (r.Soldiers > 0) {
    if (r.Version < kEquippedReturnsVersion)
      u.Soldiers = CheckedAdd(u.Soldiers, r.Soldiers);
    else
      SoldierArrival(run, SoldierMode::kReturning, r.Soldiers, r.Morale, r.SoldierWeapon,
                     r.SoldierArmor);
    run.CurrentModule = "ItemReturns";
  }
  if (r.Gold > 0) {
    u.GoldInVault = CheckedAdd(u.GoldInVault, r.Gold);
    RatifyGold(run);
  }
  if (r.Experience > 0) u.Experience = CheckedAdd(u.Experience, r.Experience);
  // The cap stops a return from raising the titles beyond it; titles held
  // above it already are not taken away.
  if (r.LandTitles > 0)
    u.LandTitles = CheckedCast<int32_t>(std::max<int64_t>(
        u.LandTitles, std::min<int64_t>(int64_t{u.LandTitles} + r.LandTitles, kLandTitlesCap)));
  if (r.FoodPacks > 0) u.FoodStores = CheckedAdd(u.FoodStores, r.FoodPacks);
  // An item this castle's game data does not know cannot come home.
  if (r.ItemClass == kItemClassWeapon) {
    if (IsGameItem<WeaponRecord>(run, r.Item)) ReturnWeapon(run, r.Item);
  } else if (IsGameItem<ArmorRecord>(run, r.Item)) {
    ReturnArmor(run, r.Item);
  }
  SaveGameUser(run);
}

}  // namespace vardolin::vnetin
