// What a player sends to his castle here, and the gold he calls back from
// it: gold, soldiers, barracks, experience, land and food.

#include <algorithm>

#include "data/coding.h"
#include "data/game_data.h"
#include "platform/checked.h"
#include "vnetin/castle_services.h"
#include "vnetin/returned_messages.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr int64_t kResetGuardDays = 20;
constexpr int64_t kLevelGuardDays = 5;
constexpr int16_t kTopLevel = 46;

// Every amount in these handlers is read through here, and so passes Delivered, except the soldier
// count, which is decoded directly.
int32_t Amount(VnetinRun& run, size_t offset) {
  return Delivered(DecodeInt32(run.packet->buffer(), offset));
}

// Byte 10 follows the four-byte amount at 6 to 9. This holds only for the experience, land and
// food layouts: in a gold request the same byte starts the password.
char PayloadGender(VnetinRun& run) { return run.packet->buffer()[10]; }

}  // namespace

void InboundBullionTransfer(VnetinRun& run) {
  run.CurrentModule = "InboundBullionTransfer";
  const int32_t gold = Amount(run, 6);
  LetterValues v;
  v.gold = gold;
  if (!HaveCurrentUser(run)) {
    GoodsReturn(run, Goods::kGold, gold, ' ');
    ReturnMessage(run, 9, v);
    return;
  }
  PostUserUpdate(run, 1);
  // The reset day and the 20 days after it are closed: after a reset on day 100, gold is turned
  // away through day 120 and taken from day 121. The 64-bit sum cannot overflow on a large date.
  if (int64_t{run.Today} <= int64_t{run.User.PlayerResetDate} + kResetGuardDays) {
    run.console.PrintLine("   Incoming Gold rejected. User reset too recent.");
    return;
  }
  run.User.GoldInVault = CheckedAdd(run.User.GoldInVault, gold);
  RatifyGold(run);
  ReturnMessage(run, 10, v);
  SaveGameUser(run);
}

// Pays a castle's call for gold out of the player's two purses, as far as they reach. Missing
// agent, wrong password and negative purse each end the request with their own letter before any
// gold is taken.
void OutboundBullionRequest(VnetinRun& run) {
  run.CurrentModule = "OutboundBullionRequest";
  // A negative request would pay the castle and charge the home realm.
  const int32_t requested = Amount(run, 6);
  const std::string password = DecodeRawText(run.packet->buffer(), 10, 10);
  if (!HaveCurrentAgent(run)) {
    ReturnMessage(run, 4);
    return;
  }
  PostUserUpdate(run, 1);
  LetterValues v;
  v.password = TrimRight(password);
  v.gold_requested = requested;
  if (!AgentPasswordMatches(run, password)) {
    ReturnMessage(run, 5, v);
    return;
  }
  RatifyGold(run);
  UserRecord& u = run.User;
  if (u.GoldInHand < 0 || u.GoldInVault < 0) {
    ReturnMessage(run, 6, v);
    return;
  }
  int32_t owed = requested;
  // Takes what it can from one purse and lowers owed by that much, never leaving the purse below
  // zero. With 500 requested, 200 in hand and 100 in the vault, owed goes 500, 300, 200; both
  // purses end at 0, gold_sent is 300 and letter 7 is chosen over 8.
  auto pay_from = [&owed](int32_t& purse) {
    if (owed > purse) {
      owed -= purse;
      purse = 0;
    } else {
      purse -= owed;
      owed = 0;
    }
  };
  pay_from(u.GoldInHand);
  if (owed > 0 && u.GoldInVault > 0) pay_from(u.GoldInVault);
  v.gold_sent = requested - owed;
  ReturnMessage(run, owed > 0 ? 7 : 8, v);
  // The reduced purses are saved before the shipment is made out for the same sum.
  SaveGameUser(run);
  GoldShipment(run, requested - owed);
}

void InboundSoldierTransfer(VnetinRun& run) {
  run.CurrentModule = "InboundSoldierTransfer";
  const std::string& rec = run.packet->buffer();
  const int16_t armour = DecodeInt16(rec, 6);
  const int16_t weapon = DecodeInt16(rec, 8);
  const int32_t soldiers = DecodeInt32(rec, 10);
  const int16_t morale = DecodeInt16(rec, 14);
  if (!HaveCurrentUser(run)) {
    ReturnMessage(run, 1);
    return;
  }
  PostUserUpdate(run, 1);
  // The argument order is not the packet's: the record holds armour, weapon, soldiers, morale. The
  // last three arguments share one type, so a swap would compile unnoticed.
  SoldierArrival(run, SoldierMode::kSent, soldiers, morale, weapon, armour);
}

void IncomingBarracksTransfer(VnetinRun& run) {
  run.CurrentModule = "IncomingBarracksTransfer";
  const int32_t barracks = Amount(run, 6);
  if (!HaveCurrentUser(run)) {
    ReturnMessage(run, 1);
    return;
  }
  run.User.Barracks = CheckedAdd(run.User.Barracks, barracks);
  SaveGameUser(run);
  LetterValues v;
  v.value[0] = barracks;
  ReturnMessage(run, 35, v);
}

void ExperienceTransfer(VnetinRun& run) {
  run.CurrentModule = "ExperienceTransfer";
  const int32_t xp = Amount(run, 6);
  LetterValues v;
  v.xp = xp;
  v.value[0] = xp;
  if (!HaveCurrentUser(run)) {
    GoodsReturn(run, Goods::kExperience, xp, PayloadGender(run));
    ReturnMessage(run, 50, v);
    return;
  }
  UserRecord& u = run.User;
  // A level gained on day 100 blocks further transfers through day 104; day 105 is open.
  // LastExpTransfer is set only when a level is gained, so transfers that raise no level do not
  // start the wait.
  if (int64_t{run.Today} < int64_t{u.LastExpTransfer} + kLevelGuardDays) {
    ReturnMessage(run, 75, v);
    return;
  }
  PostUserUpdate(run, 1);
  const int32_t x = CheckedAdd(u.Experience, xp);
  // Climbs to the highest level whose threshold x meets. The test against kTopLevel comes first,
  // so no level record past 46 is read.
  int16_t reachable = 1;
  while (reachable < kTopLevel &&
         GetGameRec<LevelRecord>(run, reachable + 1).LevelExperience <= x)
    ++reachable;
  run.CurrentModule = "ExperienceTransfer";
  u.Experience = x;
  if (u.Level < reachable) {
    // One level per transfer; the excess is dropped.
    u.Level = CheckedAdd<int16_t>(u.Level, 1);
    // At level 3 with enough experience for level 6, the player becomes level 4 and holds exactly
    // level 4's threshold. Without a gain, the full sum x stays.
    u.Experience = GetGameRec<LevelRecord>(run, u.Level).LevelExperience;
    // Intelligence 10 gives 10 / 3 rounded down, plus 2, so 5 points, added to both the maximum
    // and the current hit points.
    const int32_t gain = FloorDiv<int32_t>(u.Intelligence, 3) + 2;
    u.MaxHitPoints = CheckedAdd(u.MaxHitPoints, gain);
    u.HitPoints = CheckedAdd(u.HitPoints, gain);
    u.LastExpTransfer = run.Today;
    v.value[0] = gain;
    ReturnMessage(run, 73, v);
  } else {
    ReturnMessage(run, 51, v);
  }
  SaveGameUser(run);
}

void IncomingLandTransfer(VnetinRun& run) {
  run.CurrentModule = "IncomingLandTransfer";
  const int32_t land = Amount(run, 6);
  LetterValues v;
  v.titles = land;
  if (!HaveCurrentUser(run)) {
    GoodsReturn(run, Goods::kLand, land, PayloadGender(run));
    ReturnMessage(run, 53, v);
    return;
  }
  PostUserUpdate(run, 1);
  run.User.LandTitles = CheckedAdd(run.User.LandTitles, land);
  ReturnMessage(run, 52, v);
  SaveGameUser(run);
}

void IncomingFoodTransfer(VnetinRun& run) {
  run.CurrentModule = "IncomingFoodTransfer";
  const int32_t food = Amount(run, 6);
  LetterValues v;
  v.food_packs = food;
  if (!HaveCurrentUser(run)) {
    GoodsReturn(run, Goods::kFood, food, PayloadGender(run));
    ReturnMessage(run, 54, v);
    return;
  }
  run.User.FoodStores = CheckedAdd(run.User.FoodStores, food);
  ReturnMessage(run, 55, v);
  SaveGameUser(run);
}

}  // namespace vardolin::vnetin
