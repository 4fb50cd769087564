// Services of the transfer, trade and agent handlers: the current user as
// each handler sees it, gold normalisation, what goes home (goods returns
// and gold shipments) and the arrival of soldiers at a castle.

#include <algorithm>

#include "data/coding.h"
#include "data/game_data.h"
#include "data/number_text.h"
#include "platform/checked.h"
#include "transit/record_types.h"
#include "transit/transit_header.h"
#include "vnetin/castle_services.h"
#include "vnetin/item_returns_record.h"
#include "vnetin/returned_messages.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// Works on the one user record held in run.User, so a handler calls HaveCurrentUser or
// HaveCurrentAgent before the services that read or change it. GoodsReturn and GoldShipment build
// one record each and share AppendReturn, which opens the reply group and ties the record to its
// header. SoldierArrival goes through fixed stages: sell foreign equipment, settle the gold with
// RatifyGold, equip, house, pay, report. Once it has at least one soldier to deal with, each way
// out of it saves the user and sends or posts a report.
constexpr const char* kWithdrawnGoldText = "Vardolin Withdrawn Gold Transit.";
constexpr int32_t kBarracksPrice = 5000;
constexpr int32_t kSoldiersPerBarracks = 100;

// A reply group of one record: the header, then `payload` with the header
// checksum's intermediate value at bytes 2 to 5.
void AppendReturn(VnetinRun& run, char gender, std::string payload) {
  // The header has to be appended before the payload is completed: the checksum value is taken
  // from the transit buffer while the header is still in it, and the payload then replaces the
  // header there.
  TransitHeader header = ReplyHeader(run);
  header.SenderGender = gender;
  AppendGroupHeader(run, header);
  EncodeInt32(&payload, 2, CSumIntermediate(run.transit->buffer()));
  run.transit->buffer() = payload;
  AppendTransit(run);
}

// The sum is formed in 64 bits, so it cannot wrap before CheckedCast narrows it to the 32 bits of
// a gold field.
int32_t Add(int32_t a, int64_t b) { return CheckedCast<int32_t>(int64_t{a} + b); }

// The defaults describe a castle whose issue numbers are 0: nothing to look up, nothing to pay,
// and names that can still be printed in a letter.
struct Issue {
  std::string weapon = "Fist";
  std::string armour = "Chest Hair";
  int64_t weapon_price = 0;
  int64_t armour_price = 0;
};

Issue StandardIssue(VnetinRun& run) {
  Issue s;
  const UserRecord& u = run.User;
  if (u.SoldierWeapon != 0) {
    WeaponRecord w = GetGameRec<WeaponRecord>(run, u.SoldierWeapon);
    s.weapon = Trim(w.WeaponName);
    s.weapon_price = w.WeaponPrice;
  }
  if (u.SoldierArmor != 0) {
    ArmorRecord a = GetGameRec<ArmorRecord>(run, u.SoldierArmor);
    s.armour = Trim(a.ArmorName);
    s.armour_price = a.ArmorPrice;
  }
  return s;
}

}  // namespace

bool HaveCurrentUser(VnetinRun& run) {
  // An earlier record of the group may have left another record in hand.
  if (run.UserRec != 0) GetUserrec(run);
  // UserRec is tested again after the read, so the answer follows whatever the read left there.
  return run.UserRec != 0;
}

// The order matters: the agent question is asked of the record in hand, so the user is re-read
// first.
bool HaveCurrentAgent(VnetinRun& run) { return HaveCurrentUser(run) && CurrentUserIsAgent(run); }

bool AgentPasswordMatches(const VnetinRun& run, std::string_view given) {
  return ToUpper(TrimRight(given)) == ToUpper(TrimRight(run.User.AgentPassword));
}

// Sections lie one after another and items count from 1 within their section. The last valid
// record is the base of the next section, or the end of the file for the covert section. With a
// base of 100 and a next base of 150, item 50 gives 150 and passes, item 51 gives 151 and fails.
bool IsGameItemOf(VnetinRun& run, int section, int64_t item) {
  if (item < 1) return false;
  const int64_t last = section < kSectionCovert ? GameSectionBase(section + 1)
                                                : run.game->Count();
  return GameSectionBase(section) + item <= last;
}

int32_t Delivered(int32_t amount) { return std::max<int32_t>(amount, 0); }

// Works on copies of both amounts and stores them at the end. Vault -50 and hand 80 become 30 and
// 0; vault 100 and hand -30 become 70 and 0; vault 20 and hand -50 leave 0 and -30. The hand is
// never positive afterwards, but it can stay negative when the vault cannot cover it.
void RatifyGold(VnetinRun& run) {
  run.CurrentModule = "RatifyGold";
  int32_t h = run.User.GoldInHand;
  int32_t v = run.User.GoldInVault;
  if (v < 0 && h > 0) {
    v = CheckedAdd(v, h);
    h = 0;
  } else if (v >= 0 && h < 0 && v > 0) {
    h = CheckedAdd(h, v);
    v = 0;
    if (h > 0) {
      v = h;
      h = 0;
    }
  }
  if (h > 0) {
    v = CheckedAdd(v, h);
    h = 0;
  }
  run.User.GoldInVault = v;
  run.User.GoldInHand = h;
  SaveGameUser(run);
}

// Only the field chosen by `goods` is set; the others keep the defaults of ItemReturnsRecord.
void GoodsReturn(VnetinRun& run, Goods goods, int32_t amount, char gender) {
  run.CurrentModule = "GoodsReturn";
  ItemReturnsRecord r;
  switch (goods) {
    case Goods::kGold: r.Gold = amount; break;
    case Goods::kExperience: r.Experience = amount; break;
    case Goods::kLand: r.LandTitles = amount; break;
    case Goods::kFood: r.FoodPacks = amount; break;
  }
  std::string rec;
  r.Encode(&rec);
  AppendReturn(run, gender, rec);
}

void GoldShipment(VnetinRun& run, int32_t gold) {
  run.CurrentModule = "GoldShipment";
  // The record starts as blanks. Type, gold and text are placed here, while bytes 2 to 5 are left
  // for the checksum value that AppendReturn writes.
  std::string rec(kTransitRecordSize, ' ');
  EncodeInt16(&rec, 0, kInboundBullionTransfer);
  EncodeInt32(&rec, 6, gold);
  EncodeText(&rec, 10, 74, kWithdrawnGoldText);
  AppendReturn(run, ' ', rec);
}

void SoldierArrival(VnetinRun& run, SoldierMode mode, int32_t soldiers, int16_t morale,
                    int16_t weapon, int16_t armour) {
  run.CurrentModule = "SoldierArrival";
  if (soldiers < 1) return;
  // A reference, not a copy: RatifyGold changes the same record, so the gold read after that call
  // is the settled gold.
  UserRecord& u = run.User;
  // The full count is kept for the reports, because `n` shrinks to those who can be equipped.
  const int32_t arrived = soldiers;
  int64_t n = soldiers;
  int64_t sale = 0;
  int64_t cost = 0;
  // Soldiers who already carry the standard issue skip this block, so they bring no sale and cost
  // nothing. Otherwise weapon and armour are each sold only where they differ: 10 weapons priced
  // 200 bring 0.75 * 200 * 10 = 1500, with fractions of a gold piece dropped.
  if (weapon != u.SoldierWeapon || armour != u.SoldierArmor) {
    // Old equipment is sold at three quarters of its price; the arrivals
    // get the castle's standard issue.
    // Equipment this castle's game data does not know fetches nothing.
    if (weapon != u.SoldierWeapon && IsGameItem<WeaponRecord>(run, weapon))
      sale += static_cast<int64_t>(0.75 * GetGameRec<WeaponRecord>(run, weapon).WeaponPrice * n);
    if (armour != u.SoldierArmor && IsGameItem<ArmorRecord>(run, armour))
      sale += static_cast<int64_t>(0.75 * GetGameRec<ArmorRecord>(run, armour).ArmorPrice * n);
    // The sale covers all the arrivals and is credited before anyone is equipped, so it first
    // reduces a debt and then helps to pay for the new issue. It stays with the castle even if the
    // soldiers leave.
    u.GoldInVault = Add(u.GoldInVault, sale);
    RatifyGold(run);
    const Issue issue = StandardIssue(run);
    const int64_t each = issue.weapon_price + issue.armour_price;
    // Both sides are added because RatifyGold can leave a debt in either of them.
    const int64_t gold = int64_t{u.GoldInVault} + u.GoldInHand;
    // As many as the gold can equip; a castle in debt equips none, even
    // with an issue that costs nothing.
    if (gold < 0)
      n = 0;
    else if (each > 0 && n * each > gold)
      n = std::min(n, gold / each);
    cost = n * each;
    // Reached when the castle is in debt or cannot pay for a single set. From here on `n` is at
    // least 1.
    if (n == 0) {
      if (mode == SoldierMode::kSent) {
        LetterValues v;
        v.value[3] = arrived;
        ReturnMessage(run, 40, v);
      } else {
        PostLocalLetter(run, "Stores Officer",
                     {Trim(u.Handle) + ",^\x0E",
                      "A force of" + NumberText(arrived) +
                          " soldiers returned today with equipment that",
                      "wasn't standard issue. Even after selling their old weapons and armor",
                      "at three-quarters cost, we couldn't afford to re-equip any of them with",
                      "our current issue of " + issue.weapon + " & " + issue.armour + ".^\x0E",
                      "We made " + Digits(sale) + "gp from the sale, and the gold has",
                      "been placed in your Vault for you, but the men were pretty"
                      "soldiers",
                      "upset at not getting replacements and left in disgust ...",
                      "^\x0EStores Officer"});
      }
      SaveGameUser(run);
      return;
    }
  }

  // One barracks price left after equipping is enough to go on, however many barracks are missing.
  // Below that, the whole force is turned away, and neither the equipment cost nor the soldiers
  // are booked.
  const int64_t housed = n + u.Soldiers;
  if (housed > int64_t{kSoldiersPerBarracks} * u.Barracks &&
      int64_t{u.GoldInVault} - cost < kBarracksPrice) {
    if (mode == SoldierMode::kSent) {
      LetterValues v;
      v.value[3] = CheckedCast<int32_t>(n);
      ReturnMessage(run, 42, v);
    } else {
      std::vector<std::string> l = {
          Trim(u.Handle) + ",^\x0E",
          "A force of" + NumberText(n) + " soldiers returned today. We could equip",
          "them without a problem, but I regret to inform you that we couldn't",
          "fit them and our" + NumberText(u.Soldiers) + " resident soldiers in the" +
              NumberText(u.Barracks) + ".",
          "Unfortunately, we also didn't have enough gold to purchase additional",
          "barracks, so we had to let them go to seek employment elsewhere. :("};
      if (cost > 0) {
        l.push_back(
            "The good news is that, while the men had to leave, we sold the equipment they had,");
        l.push_back("making " + Digits(sale) + "gp from the sale, which has been  ");
        l.push_back("placed in your Vault for you. ");
      }
      l.push_back("Staff Officer.");
      PostLocalLetter(run, "Stores Officer", l);
    }
    SaveGameUser(run);
    return;
  }

  // Barracks enough for everyone, 5000 gold each; the vault may go below
  // zero here.
  const int64_t needed = (housed + kSoldiersPerBarracks - 1) / kSoldiersPerBarracks;
  // Rounded up to whole hundreds: 250 soldiers need (250 + 99) / 100 = 3 barracks. With 1
  // standing, 2 are bought for 10000, which takes a vault of 5000 to -5000.
  if (needed > u.Barracks) {
    const int64_t bought = needed - u.Barracks;
    u.Barracks = CheckedCast<int32_t>(needed);
    u.GoldInVault = Add(u.GoldInVault, -bought * kBarracksPrice);
    LetterValues v;
    v.value[3] = CheckedCast<int32_t>(n);
    v.value[2] = CheckedCast<int32_t>(bought);
    ReturnMessage(run, 43, v);
  }
  u.GoldInVault = Add(u.GoldInVault, -cost);
  // Morale becomes the average weighted by head count, rounded down: 50 arrivals at 80 joining 100
  // residents at 50 give 9000 / 150 = 60. This must come before Soldiers is updated, or the
  // arrivals would be counted twice.
  if (u.Soldiers > 0)
    u.Morale = CheckedCast<int16_t>(FloorDiv<int64_t>(int64_t{morale} * n + int64_t{u.Morale} * u.Soldiers,
                                                      n + u.Soldiers));
  else
    u.Morale = morale;
  u.Soldiers = CheckedCast<int32_t>(housed);
  SaveGameUser(run);
  if (mode == SoldierMode::kSent) {
    LetterValues v;
    // Both figures go back to the sender, since fewer may have been taken in than arrived.
    v.value[3] = arrived;
    v.value[0] = CheckedCast<int32_t>(n);
    ReturnMessage(run, 41, v);
  } else {
    PostLocalLetter(run, "Staff Officer",
                 {Trim(u.Handle) + ",^\x0E", "A force of" + NumberText(n) + " soldiers returned today.^\x0E",
                  "I'm happy to say they've moved back in to spare space we had available",
                  "in our Barracks and have been fully equipped with standard issue weapons",
                  "and armor.^\x0E", "Best Regards. Staff Officer."});
  }
}

}  // namespace vardolin::vnetin
