/*
 * Builds the text of a status report on one player as a list of lines, with ^ marks such as ^G and
 * ^W embedded in them. The figures come straight from the user record, while weapon, armor and
 * realm names are looked up by record number in the game data and the index. The equipment lines
 * are built by a function of their own, which can also be called without the rest of the report.
 */
#include "vnetin/agent_status_report.h"

#include "data/coding.h"
#include "data/game_data.h"
#include "data/index_record.h"
#include "data/number_text.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// Counts the ^G and ^W marks too; every slot carries the same ones, so the second column still
// lines up.
constexpr size_t kSlotWidth = 34;

// Item 0 means nothing is held and is answered before any lookup; the caller picks the word,
// "Fist" for the player and "None" for soldiers.
std::string WeaponName(VnetinRun& run, int16_t item, const char* none) {
  if (item == 0) return none;
  return Trim(GetGameRec<WeaponRecord>(run, item).WeaponName);
}

std::string ArmorName(VnetinRun& run, int16_t item) {
  if (item == 0) return "None";
  return Trim(GetGameRec<ArmorRecord>(run, item).ArmorName);
}

std::string Slot(VnetinRun& run, const UserRecord& u, int k) {
  std::string s = std::string(" ^G ") + kBodySlotNames[k] + " :^W " + ArmorName(run, u.ArmorItem[k]);
  // A four-letter slot name with "None" makes 4 + 4 + 5 + 4 = 17 characters, so 17 spaces follow.
  // Longer text is not cut and pushes its neighbour right.
  if (s.size() < kSlotWidth) s.append(kSlotWidth - s.size(), ' ');
  return s;
}

std::string RightAligned(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

}  // namespace

std::vector<std::string> InventoryBlock(VnetinRun& run, const UserRecord& u) {
  std::vector<std::string> lines;
  lines.push_back(" ^G Weapon :^W " + WeaponName(run, u.WeaponItem, "Fist"));
  lines.push_back(Slot(run, u, 0) + Slot(run, u, 1));
  lines.push_back(Slot(run, u, 2) + Slot(run, u, 3));
  lines.push_back(Slot(run, u, 4) + Slot(run, u, 5));
  // The seventh slot has no partner and stands alone.
  lines.push_back(Slot(run, u, 6));
  return lines;
}

std::vector<std::string> AgentStatusReport(VnetinRun& run, const UserRecord& u) {
  run.CurrentModule = "AgentStatusReport";
  std::vector<std::string> l;
  const std::string& realm_name = run.RealmName;
  // The index must be open before the call, even when no food is distributed.
  RecordFile& index = *run.idx;
  l.push_back("  ^H^YAgent Status Report on ^W" + realm_name + "^Y ^L^G^\x0E");
  l.push_back("Level^W" + NumberText(u.Level) + "^G, Experience^W" + NumberText(u.Experience) +
              "^G, HitPoints^W" + NumberText(u.MaxHitPoints) + "^G of ^W" + Digits(u.HitPoints));
  l.push_back("Strength^W" + NumberText(u.Strength) + "^G, Intelligence^W" +
              NumberText(u.Intelligence) + "^G, Agility^W" + NumberText(u.Agility));
  l.push_back("^GGold In Hand :^W" + NumberText(u.GoldInHand) + "   ^GGold in Vault :^W" +
              NumberText(u.GoldInVault));
  for (const std::string& line : InventoryBlock(run, u)) l.push_back(line);
  l.push_back("^GCastle Rooms   :   1   2   3   4   5   6   7   8   9 ");
  std::string levels = "Monster Levels :^W";
  for (int room = 0; room < UserRecord::kScoredRooms; ++room)
    levels += RightAligned(Digits(u.RoomMonster[room]), 4);
  l.push_back(levels);
  std::string barracks = "^W" + Digits(u.Barracks) + "^G Barracks housing^W" +
                         NumberText(u.Soldiers) + "^G Soldiers";
  if (u.Soldiers > 0) barracks += "^G @^W " + NumberText(u.Morale) + "^G% Morale.";
  l.push_back(barracks);
  l.push_back("^GSoldier Armor  : ^W" + ArmorName(run, u.SoldierArmor));
  l.push_back("        ^GWeapon : ^W" + WeaponName(run, u.SoldierWeapon, "None"));
  l.push_back("^GDeployment     : Castle-^W" + Digits(u.DeployCastle) + "^G%   Stores-^W" +
              Digits(u.DeployStores) + "^G%   Land-^W" + Digits(u.DeployLand) + "^G%");
  l.push_back("^GLand Titles    :^W" + NumberText(u.LandTitles) + "^G. Curr Prod :^W" +
              NumberText(u.CurrProd) + "^G. Dest Prod :^W" + NumberText(u.DestProd) + "^G.");
  run.CurrentModule = "AgentStatusReport";
  if (u.FoodDistRealm > 0) {
    std::string name;
    // The realm is an index record number counted from 1. One past the end, say 41 of 40, is not
    // read; the line still appears, with an empty name.
    if (u.FoodDistRealm <= index.Count()) {
      index.Read(u.FoodDistRealm);
      name = Trim(IndexRecord::Decode(index.buffer()).BbsName);
    }
    l.push_back("^GFood Dist      :^W" + NumberText(u.FoodDistAmount) +
                " ^Gfood packs daily to ^W" + name + "^G.");
  } else {
    l.push_back("^GFood Dist      : ^WNo food is being distributed to other Realms.");
  }
  return l;
}

}  // namespace vardolin::vnetin
