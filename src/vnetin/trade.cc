// The purchase and sale of weapons and armour by an agent, for himself or
// as the standard issue of his soldiers.

#include "data/coding.h"
#include "data/game_data.h"
#include "platform/checked.h"
#include "vnetin/castle_services.h"
#include "vnetin/returned_messages.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// Turns the packet record in the buffer into a change of the current user's equipment and vault
// gold, answered by a numbered letter. Both entry points decode the order, check the agent and
// then the password, post the update notice and ratify the gold before they branch on whom the
// order is for. The four trade routines edit run.User in place, and SaveGameUser writes it back
// before the success letter goes out. A refusal for lack of gold or goods returns before any field
// changes.
constexpr int16_t kClassWeapon = 2;
constexpr int16_t kForAgent = 1;
constexpr int16_t kForSoldiers = 2;

struct TradeOrder {
  bool weapon = false;
  int16_t item = 0;
  int16_t for_whom = 0;
  std::string password;  // as stored
};

TradeOrder ReadOrder(VnetinRun& run) {
  const std::string& rec = run.packet->buffer();
  TradeOrder o;
  // Every class other than 2 is treated as armour.
  o.weapon = DecodeInt16(rec, 6) == kClassWeapon;
  o.item = DecodeInt16(rec, 8);
  o.for_whom = DecodeInt16(rec, 10);
  // The password keeps its stored form for the comparison; it is trimmed only when quoted in a
  // letter.
  o.password = DecodeRawText(rec, 12, 10);
  return o;
}

// The castle's gold after a sale of half `price`, rounded halves to even.
int32_t PlusHalf(int32_t gold, int32_t price) {
  // The sum is rounded, not the half price, so the gold already held decides a tie: 100 gold and a
  // price of 25 give 112.5, stored as 112, while 101 gold gives 113.5, stored as 114.
  return RoundToInt<int32_t>(static_cast<double>(gold) + price / 2.0);
}

int32_t PlusThreeQuarters(int32_t gold, int32_t soldiers, int32_t price) {
  // The fraction of the credit is dropped: 3 soldiers at price 7 give 15.75, credited as 15. The
  // sum is formed in 64 bits and checked when narrowed.
  return CheckedCast<int32_t>(gold + static_cast<int64_t>(0.75 * soldiers * price));
}

void BuyForAgent(VnetinRun& run, const TradeOrder& o) {
  UserRecord& u = run.User;
  LetterValues v;
  if (o.weapon) {
    const WeaponRecord w = GetGameRec<WeaponRecord>(run, o.item);
    v.weapon = Trim(w.WeaponName);
    v.weapon_price = w.WeaponPrice;
    // A price equal to the gold held is accepted and leaves the vault at 0. The weapon replaced
    // earns no credit.
    if (w.WeaponPrice > u.GoldInVault) {
      ReturnMessage(run, 19, v);
      return;
    }
    u.WeaponItem = o.item;
    u.WeaponRating = w.WeaponValue;
    u.WeaponMinDamage = w.WeaponMin;
    u.WeaponMaxDamage = w.WeaponMax;
    u.WeaponSpare = 0;
    u.GoldInVault = CheckedSub(u.GoldInVault, w.WeaponPrice);
    SaveGameUser(run);
    ReturnMessage(run, 20, v);
    return;
  }
  const ArmorRecord a = GetGameRec<ArmorRecord>(run, o.item);
  v.armour = Trim(a.ArmorName);
  v.armour_price = a.ArmorPrice;
  // A piece for no body slot cannot be worn.
  const int slot = a.ArmorPosition - 1;
  // This check must come before the slot indexes the armour arrays. Nothing is charged and no
  // letter is sent.
  if (slot < 0 || slot >= UserRecord::kArmorPositions) return;
  if (a.ArmorPrice > u.GoldInVault) {
    ReturnMessage(run, 21, v);
    return;
  }
  u.ArmorItem[slot] = o.item;
  u.ArmorRating[slot] = a.ArmorValue;
  u.GoldInVault = CheckedSub(u.GoldInVault, a.ArmorPrice);
  SaveGameUser(run);
  ReturnMessage(run, 22, v);
}

// A new standard issue for the soldiers: the old one is traded in at three
// quarters of its price.
void BuyForSoldiers(VnetinRun& run, const TradeOrder& o) {
  UserRecord& u = run.User;
  // A reference to the user's own field, so the assignment further down changes the record that is
  // saved.
  int16_t& issued = o.weapon ? u.SoldierWeapon : u.SoldierArmor;
  auto price_of = [&](int16_t item) -> int64_t {
    return o.weapon ? GetGameRec<WeaponRecord>(run, item).WeaponPrice
                    : GetGameRec<ArmorRecord>(run, item).ArmorPrice;
  };
  auto name_of = [&](int16_t item) {
    return Trim(o.weapon ? GetGameRec<WeaponRecord>(run, item).WeaponName
                         : GetGameRec<ArmorRecord>(run, item).ArmorName);
  };
  LetterValues v;
  int64_t trade_in = 0;
  v.text_value = "None";
  if (issued != 0) {
    // The trade-in is rounded here, unlike the credit of a plain sale. Price and name of the old
    // issue must be read before the field takes the new item.
    trade_in = RoundToInt<int64_t>(0.75 * u.Soldiers * static_cast<double>(price_of(issued)));
    v.text_value = name_of(issued);
  }
  v.value[0] = CheckedCast<int32_t>(trade_in);
  v.new_weapon = name_of(o.item);
  const int64_t cost = int64_t{u.Soldiers} * price_of(o.item);
  // The trade-in counts towards the cost. For 10 soldiers going from price 30 to price 50, the
  // cost is 500 and the trade-in 225, so 275 gold is enough; with 300, 25 remains. With no
  // soldiers both amounts are 0 and the issue changes free of charge.
  if (cost > int64_t{u.GoldInVault} + trade_in) {
    ReturnMessage(run, o.weapon ? 23 : 25, v);
    return;
  }
  issued = o.item;
  u.GoldInVault = CheckedCast<int32_t>(u.GoldInVault - cost + trade_in);
  SaveGameUser(run);
  ReturnMessage(run, o.weapon ? 24 : 26, v);
}

void SellForAgent(VnetinRun& run, const TradeOrder& o) {
  UserRecord& u = run.User;
  LetterValues v;
  if (o.weapon) {
    // The order's item number plays no part in a weapon sale: what is sold is the weapon the
    // record holds.
    if (u.WeaponItem < 1) {
      ReturnMessage(run, 27, v);
      return;
    }
    // The game record is fetched while the item number is still there, since clearing it would
    // lose the price and name.
    const WeaponRecord w = GetGameRec<WeaponRecord>(run, u.WeaponItem);
    v.weapon = Trim(w.WeaponName);
    // A weapon sold no longer fights for the agent.
    u.WeaponItem = 0;
    u.WeaponRating = 0;
    u.WeaponMinDamage = 0;
    u.WeaponMaxDamage = 0;
    u.GoldInVault = PlusHalf(u.GoldInVault, w.WeaponPrice);
    SaveGameUser(run);
    ReturnMessage(run, 28, v);
    return;
  }
  // The item field names the body slot, 1 to 7.
  const int slot = o.item - 1;
  // The range tests come first so that an invalid slot never indexes the array. An empty slot gets
  // the same letter.
  if (slot < 0 || slot >= UserRecord::kArmorPositions || u.ArmorItem[slot] == 0) {
    ReturnMessage(run, 29, v);
    return;
  }
  const ArmorRecord a = GetGameRec<ArmorRecord>(run, u.ArmorItem[slot]);
  v.armour = Trim(a.ArmorName);
  u.ArmorItem[slot] = 0;
  u.ArmorRating[slot] = 0;
  u.GoldInVault = PlusHalf(u.GoldInVault, a.ArmorPrice);
  SaveGameUser(run);
  ReturnMessage(run, 30, v);
}

void SellForSoldiers(VnetinRun& run, const TradeOrder& o) {
  UserRecord& u = run.User;
  int16_t& issued = o.weapon ? u.SoldierWeapon : u.SoldierArmor;
  if (issued < 1) {
    ReturnMessage(run, o.weapon ? 31 : 33);
    return;
  }
  // The price is taken before the issue is cleared, because the reference is the only link to the
  // item sold.
  const int32_t price = o.weapon ? GetGameRec<WeaponRecord>(run, issued).WeaponPrice
                                 : GetGameRec<ArmorRecord>(run, issued).ArmorPrice;
  issued = 0;
  u.GoldInVault = PlusThreeQuarters(u.GoldInVault, u.Soldiers, price);
  SaveGameUser(run);
  ReturnMessage(run, o.weapon ? 32 : 34);
}

}  // namespace

void WeaponsArmorPurchase(VnetinRun& run) {
  run.CurrentModule = "WeaponsArmorPurchase";
  const TradeOrder o = ReadOrder(run);
  if (!HaveCurrentAgent(run)) {
    ReturnMessage(run, 70);
    return;
  }
  if (!AgentPasswordMatches(run, o.password)) {
    LetterValues v;
    v.password = TrimRight(o.password);
    ReturnMessage(run, 71, v);
    return;
  }
  // The notice is posted before the outcome is known, so an order later refused for lack of gold
  // has posted one too.
  PostUserUpdate(run, 1);
  RatifyGold(run);
  // Named operations set CurrentModule when they start, so the name is restored after the helpers.
  run.CurrentModule = "WeaponsArmorPurchase";
  // An item this realm's game data does not hold cannot be bought.
  const bool known = o.weapon ? IsGameItem<WeaponRecord>(run, o.item)
                              : IsGameItem<ArmorRecord>(run, o.item);
  if (!known) return;
  // An order for neither the agent nor his soldiers matches no branch and changes no equipment.
  if (o.for_whom == kForAgent) BuyForAgent(run, o);
  if (o.for_whom == kForSoldiers) BuyForSoldiers(run, o);
}

void WeaponsArmorSale(VnetinRun& run) {
  run.CurrentModule = "WeaponsArmorSale";
  const TradeOrder o = ReadOrder(run);
  if (!HaveCurrentAgent(run)) {
    ReturnMessage(run, 4);
    return;
  }
  if (!AgentPasswordMatches(run, o.password)) {
    LetterValues v;
    v.password = TrimRight(o.password);
    ReturnMessage(run, 5, v);
    return;
  }
  PostUserUpdate(run, 1);
  RatifyGold(run);
  run.CurrentModule = "WeaponsArmorSale";
  // No game item check comes first here: for the agent's armour the item field is a body slot, and
  // the other sales take the item number from the user record.
  if (o.for_whom == kForAgent) SellForAgent(run, o);
  if (o.for_whom == kForSoldiers) SellForSoldiers(run, o);
}

}  // namespace vardolin::vnetin
