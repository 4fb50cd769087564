// One player's day: healing, the daily counters, promotion by seniority,
// interest, harvest, production drift, feeding, morale and the daily food
// shipment to another realm.

#include <string>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/julian.h"
#include "data/number_text.h"
#include "platform/checked.h"
#include "transit/record_types.h"
#include "transit/transit_header.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

// The interest factors are single-precision constants: 0.1 and 0.05 as
// stored in a float are 13421773 / 2^27 and 13421773 / 2^28. The product is
// taken exactly, then rounded down.
constexpr int64_t kFloatTenthMantissa = 13421773;
static_assert(static_cast<double>(0.1f) ==
              static_cast<double>(kFloatTenthMantissa) / (int64_t{1} << 27));
static_assert(static_cast<double>(0.05f) ==
              static_cast<double>(kFloatTenthMantissa) / (int64_t{1} << 28));

int32_t Interest(int32_t vault, int shift) {
  const int64_t product = int64_t{vault} * kFloatTenthMantissa;
  return CheckedCast<int32_t>(FloorDiv<int64_t>(product, int64_t{1} << shift));
}

// The value no receiver checks in a food shipment.
constexpr int32_t kFoodCheckValue = 25;

void Promote(VmntRun& run, UserRecord& u) {
  const int64_t days = DaysBetween(u.JoinDate, run.Today);
  if (u.Level < 2 && days >= 30) {
    u.Level = 2;
    u.Experience = 250;
  } else if (u.Level == 2 && days >= 60) {
    u.Level = 3;
    u.Experience = 500;
  }
}

void ApplyInterest(VmntRun& run, UserRecord& u) {
  if (run.SecondRun) return;
  if (u.GoldInVault < 0) {
    u.GoldInVault = CheckedAdd(u.GoldInVault, Interest(u.GoldInVault, 27));
  } else if (u.GoldInVault > 0 && u.Level < 15) {
    u.GoldInVault = CheckedAdd(u.GoldInVault, Interest(u.GoldInVault, 28));
  }
}

// A step towards the target, limited to 5..150 after the step: a value
// outside the range is brought to its edge.
void DriftProduction(UserRecord& u) {
  if (u.CurrProd < u.DestProd) {
    u.CurrProd = u.CurrProd >= 150 ? 150 : static_cast<int16_t>(u.CurrProd + 1);
  } else if (u.CurrProd > u.DestProd) {
    u.CurrProd = u.CurrProd <= 5 ? 5 : static_cast<int16_t>(u.CurrProd - 1);
  } else {
    u.DestProd = u.DestProd > 5 ? static_cast<int16_t>(u.DestProd - 1) : 5;
  }
}

// Returns the ration each soldier received.
int32_t Feed(UserRecord& u) {
  int32_t ration = 0;
  if (u.FoodStores >= 1 && u.Soldiers >= 1) ration = u.FoodStores / u.Soldiers;
  if (ration > u.FoodRation) ration = u.FoodRation;
  // A negative allotment (a food directive carries any int16) would feed
  // the stores from the soldiers.
  if (ration < 0) ration = 0;
  const int64_t left =
      int64_t{u.FoodStores} - int64_t{u.Soldiers} * int64_t{ration};
  u.FoodStores = left < 0 ? 0 : CheckedCast<int32_t>(left);
  return ration;
}

void ChangeMorale(UserRecord& u, int32_t ration) {
  if (u.Soldiers < 1) {
    u.Morale = 0;
    return;
  }
  int32_t morale = u.Morale;
  if (ration == 4) {
    if (morale < 105) ++morale;
    if (morale > 105) --morale;
  } else {
    morale += u.FoodRation - 4;
  }
  if (morale < 20) morale = 20;
  if (morale > 500) morale = 500;
  u.Morale = static_cast<int16_t>(morale);
}

void ShipFood(VmntRun& run, UserRecord& u) {
  const int16_t realm = u.FoodDistRealm;
  if (realm < 1 || realm > run.IndexCount) {
    Show(run, "   Cannot send food to Realm #" + NumberAsPrinted(realm) + ".");
    Show(run, "   The Realm is not valid on the Index File.");
    Wait(run, 2);
    return;
  }
  run.index->Read(realm);
  const IndexRecord node = IndexRecord::Decode(run.index->buffer());
  if (node.NodeStatus > 49) {
    Show(run, "   Cannot send food to Realm #" + NumberAsPrinted(realm) + " - " +
                  DecodeRawText(run.index->buffer(), 36, 30));
    Show(run, "   The Realm is not Active on the Index File.");
    Wait(run, 2);
    return;
  }
  // A negative amount would take food from the receiver and add it here.
  const int32_t amount = u.FoodDistAmount < 0 ? 0 : u.FoodDistAmount;
  int32_t shipment;
  if (u.FoodStores > amount) {
    shipment = amount;
    u.FoodStores -= amount;
  } else {
    shipment = u.FoodStores;
    u.FoodStores = 0;
  }
  Show(run, "   " + TrimRight(u.Handle) + " - Sending food to " + node.BbsName);

  AppendGroupHeader(run, node.Address(), u.UserName, u.Handle, ' ');
  std::string rec(kTransitRecordSize, ' ');
  EncodeInt16(&rec, 0, kIncomingFoodTransfer);
  EncodeInt32(&rec, 2, kFoodCheckValue);
  EncodeInt32(&rec, 6, shipment);
  EncodeChar(&rec, 10, u.Gender);
  AppendTransitRecord(run, rec);
}

}  // namespace

void DailyRealmUpdate(VmntRun& run, UserRecord& u) {
  u.DailyZero131 = 0;
  u.DailyZero207 = 0;
  u.HitPoints = u.MaxHitPoints;
  u.DailyZero129 = 0;
  u.DailyZero126 = 0;
  u.DailyZero212 = 0;
  u.DailyOne145 = 1;
  u.DailyOne143 = 1;
  u.Decay268 = u.Decay268 < 25 ? 0 : static_cast<int16_t>(u.Decay268 - 25);
  u.DailyZero270 = 0;
  u.DailyZero272 = 0;
  Promote(run, u);
  ApplyInterest(run, u);
  // The harvest uses the production percentage before its drift.
  u.FoodStores = CheckedAdd(
      u.FoodStores,
      CheckedMul<int32_t>(CheckedMul<int32_t>(u.CurrProd, 3), u.LandTitles));
  DriftProduction(u);
  const int32_t ration = Feed(u);
  u.LastDailyUpdate = run.Today;
  ChangeMorale(u, ration);
  if (u.FoodDistRealm != 0) ShipFood(run, u);
}

}  // namespace vardolin::vmnt
