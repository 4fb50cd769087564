// The owner's directives for his castle's economy: the soldiers' food
// ration, a daily food delivery to another realm, and production raised
// with gold or lowered for gold sent home.

#include <algorithm>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/node_index.h"
#include "platform/checked.h"
#include "vnetin/castle_services.h"
#include "vnetin/returned_messages.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr int64_t kTopProduction = 150;
constexpr int16_t kLowestProduction = 20;
constexpr int16_t kLargestCut = 41;

}  // namespace

void FoodAllocationDirective(VnetinRun& run) {
  run.CurrentModule = "FoodAllocationDirective";
  // A ration below 0 would make food at every daily update.
  const int16_t ration = std::max<int16_t>(DecodeInt16(run.packet->buffer(), 6), 0);
  if (!HaveCurrentAgent(run)) {
    ReturnMessage(run, 60);
    return;
  }
  run.User.FoodRation = ration;
  SaveGameUser(run);
  LetterValues v;
  v.value[0] = run.User.FoodRation;
  v.value[1] = run.User.Morale;
  v.value[2] = run.User.FoodStores;
  ReturnMessage(run, 61, v);
}

void FoodDistributionDirective(VnetinRun& run) {
  run.CurrentModule = "FoodDistributionDirective";
  const std::string& rec = run.packet->buffer();
  // Packs below 0 would take food from the receiving realm.
  const int32_t packs = Delivered(DecodeInt32(rec, 6));
  const NodeAddress realm{DecodeInt16(rec, 10), DecodeInt16(rec, 12), DecodeInt16(rec, 14)};
  const std::string realm_name = Trim(DecodeText(rec, 16, 30));
  if (!HaveCurrentAgent(run)) {
    // The order carries no gold: the letter tells of 0gp sent back.
    ReturnMessage(run, 67);
    return;
  }
  run.CurrentModule = "FindNode";
  const int16_t node = FindNode(*run.idx, realm);
  run.CurrentModule = "FoodDistributionDirective";
  LetterValues v;
  if (node == 0) {
    v.text_value = realm_name;
    v.value[0] = packs;
    ReturnMessage(run, 68, v);
    return;
  }
  v.food_per_day = packs;
  v.food_realm = Trim(IndexRecord::Decode(run.idx->buffer()).BbsName);
  run.User.FoodDistAmount = packs;
  run.User.FoodDistRealm = node;
  SaveGameUser(run);
  ReturnMessage(run, 69, v);
}

void FoodProductionIncrease(VnetinRun& run) {
  run.CurrentModule = "FoodProductionIncrease";
  // Gold below 0 would lower production and charge the home realm.
  const int32_t gold = Delivered(DecodeInt32(run.packet->buffer(), 6));
  LetterValues v;
  v.value[2] = gold;
  if (!HaveCurrentAgent(run)) {
    ReturnMessage(run, 64, v);
    GoldShipment(run, gold);
    return;
  }
  UserRecord& u = run.User;
  if (u.LandTitles < 1) {
    ReturnMessage(run, 63, v);
    GoldShipment(run, gold);
    return;
  }
  const int64_t increase = std::min<int64_t>(gold / u.LandTitles / 10, kTopProduction);
  v.value[1] = CheckedCast<int32_t>(increase);
  u.DestProd = CheckedCast<int16_t>(std::min<int64_t>(u.DestProd + increase, kTopProduction));
  SaveGameUser(run);
  v.future_production = u.DestProd;
  ReturnMessage(run, 62, v);
}

void FoodProductionDecrease(VnetinRun& run) {
  run.CurrentModule = "FoodProductionDecrease";
  const int32_t gold = Delivered(DecodeInt32(run.packet->buffer(), 6));
  LetterValues v;
  v.value[2] = gold;
  if (!HaveCurrentAgent(run)) {
    ReturnMessage(run, 65, v);
    return;
  }
  UserRecord& u = run.User;
  if (u.LandTitles < 1) {
    ReturnMessage(run, 66, v);
    return;
  }
  const int64_t wanted = 2 * (int64_t{gold} / u.LandTitles / 10);
  const int64_t largest = u.DestProd >= kLargestCut ? u.DestProd - kLowestProduction : kLargestCut;
  // Production never goes below 0.
  const int64_t cut =
      std::clamp<int64_t>(std::min(wanted, largest), 0, std::max<int16_t>(u.DestProd, 0));
  const int32_t given = CheckedCast<int32_t>(int64_t{u.LandTitles} * 5 * cut);
  v.value[0] = CheckedCast<int32_t>(cut);
  v.value[3] = given;
  u.DestProd = CheckedCast<int16_t>(u.DestProd - cut);
  SaveGameUser(run);
  ReturnMessage(run, 66, v);
  // The letter tells the owner the gold is on its way: it is.
  if (given > 0) GoldShipment(run, given);
}

}  // namespace vardolin::vnetin
