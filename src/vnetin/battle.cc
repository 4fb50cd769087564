/*
 * Works out an invasion's hit chances, damage and defender counts, then plays the fights blow by
 * blow. In an army only the front soldier carries hit points; when they are gone the count drops
 * by one and the next steps up fresh. The castle fights work on the caller's Force and UserRecord,
 * so soldiers lost in one room are missing in the next. A fight can also end at kMaxRounds with
 * both sides standing.
 */
#include "vnetin/battle.h"

#include <algorithm>
#include <cmath>

#include "data/coding.h"
#include "data/number_text.h"
#include "platform/checked.h"

namespace vardolin::vnetin {
namespace {

constexpr int32_t kMoraleLow = 95;
constexpr int32_t kMoraleHigh = 105;

int32_t MoraleAdjusted(int32_t chance, int32_t morale) {
  if (morale < kMoraleLow) return chance - (kMoraleLow - morale);
  if (morale > kMoraleHigh) return chance - (morale - kMoraleHigh);
  return chance;
}

int16_t Limit(int32_t v, int32_t low, int32_t high) {
  return static_cast<int16_t>(std::clamp(v, low, high));
}

// 1 + INT(100 x random): 1..100.
int32_t Roll100(Random& random) { return 1 + static_cast<int32_t>(100.0 * random.Next()); }

}  // namespace

int16_t AttackerHitChance(int32_t weapon_item, int32_t defender_armor, int32_t morale) {
  return Limit(MoraleAdjusted(50 + 2 * (weapon_item - defender_armor), morale), 4, 96);
}

int16_t DefenderHitChance(int32_t weapon_item, int32_t attacker_armor, int32_t morale) {
  // Limiting before morale makes low or high morale count in full. Weapon 30 against armour 0 at
  // morale 90 gives 110, cut to 95, then 90; the attacker's formula gives 110 - 5 = 105, cut to
  // 96.
  const int32_t base = Limit(50 + 2 * (weapon_item - attacker_armor), 5, 95);
  return Limit(MoraleAdjusted(base, morale), 4, 96);
}

int32_t SoldierDamage(RecordFile& game, int32_t weapon_item) {
  if (weapon_item < 1 || weapon_item > kWeaponItems) return 10;
  const WeaponRecord w = GetGameRec<WeaponRecord>(game, weapon_item);
  // A damage range of 5 to 10 gives 15 / 2 = 7, rounded down, so 17 a hit.
  return 10 + FloorDiv<int32_t>(int32_t{w.WeaponMin} + w.WeaponMax, 2);
}

int32_t DefendingSoldiers(const UserRecord& u, int16_t target) {
  int32_t percent = 0;
  switch (target) {
    case kWarehouses:
      percent = u.DeployStores;
      break;
    case kCrops:
      percent = u.DeployLand;
      break;
    case kCastle:
      percent = u.DeployCastle;
      break;
    default:
      return 0;
  }
  // A share beyond 0..100 (a damaged or hostile record) would field
  // negative defenders or more than there are.
  percent = std::clamp(percent, 0, 100);
  const int64_t soldiers = std::max<int32_t>(u.Soldiers, 0);
  return RoundToInt<int32_t>(static_cast<double>(soldiers * percent) / 100.0);
}

FieldResult FightField(Console& screen, Random& random, int32_t attackers, int32_t defenders,
                       int16_t attacker_chance, int16_t defender_chance, int32_t attacker_damage,
                       int32_t defender_damage) {
  FieldResult r{attackers, defenders, 0};
  int64_t attacker_front = kFreshSoldierHitPoints;
  int64_t defender_front = kFreshSoldierHitPoints;
  auto show = [&] {
    screen.MoveToColumn(16);
    screen.Print(NumberAsPrinted(r.attackers));
    screen.MoveToColumn(50);
    screen.Print(NumberAsPrinted(r.defenders));
  };
  screen.Print("    Invaders :                     Defenders :");
  while (r.attackers >= 1 && r.defenders >= 1 && r.rounds < kMaxRounds) {
    ++r.rounds;
    show();
    // Both rolls are drawn before either is used, and both blows belong to the same round: a front
    // soldier who falls still strikes back, so the last soldiers of both armies can fall together.
    const int32_t r1 = Roll100(random);
    const int32_t r2 = Roll100(random);
    // Strictly above: a chance of 50 hits on rolls 1 to 49.
    if (attacker_chance > r1) {
      defender_front -= attacker_damage;
      // With 17 damage a soldier goes from 30 to 13 to -4 and falls at the second hit; the extra 4
      // is not passed on to the next.
      if (defender_front < 1) {
        --r.defenders;
        defender_front = kFreshSoldierHitPoints;
      }
    }
    if (defender_chance > r2) {
      attacker_front -= defender_damage;
      if (attacker_front < 1) {
        --r.attackers;
        attacker_front = kFreshSoldierHitPoints;
      }
    }
  }
  show();
  screen.NewLine();
  return r;
}

int64_t CastleFights::Between(double low, double high) {
  // Rounding gives the two ends half the share of the values between. From 1 to 3, a draw below
  // 0.25 gives 1, one between 0.25 and 0.75 gives 2, and a higher one gives 3.
  return RoundToInt<int64_t>(low + (high - low) * Draw());
}

bool CastleFights::StrikeFront(Force& force, int64_t damage) {
  const int64_t left = force.front_hit_points - damage;
  if (left >= 1) {
    force.front_hit_points = static_cast<int32_t>(std::min<int64_t>(left, INT32_MAX));
    return true;
  }
  if (force.soldiers <= 1) {
    force.soldiers = 0;
    return false;
  }
  --force.soldiers;
  force.front_hit_points = kFreshSoldierHitPoints;
  return true;
}

bool CastleFights::FightMonster(UserRecord& castle, int room, int16_t level, Force& force,
                                std::string* name) {
  Reseed();
  const int64_t r = RoundToInt<int64_t>(1.0 + 19.0 * Draw());
  // Each level has 20 catalogue items: level 3 gives 40 plus 1 to 20, so 41 to 60.
  const int64_t item = level > 1 ? 20 * (int64_t{level} - 1) + r : r;
  const MonsterRecord m = monster_(item);
  *name = Trim(m.MonsterName);
  screen_.PrintLine("    Invading soldiers attacking : " + *name);
  screen_.Print("    Invaders :        Monster HP :");
  force.front_hit_points = kFreshSoldierHitPoints;
  int64_t hit_points = m.MonsterHitPoints;
  // At level 3 this is 0.40, so a defence of 100 is drawn between 60 and 140. It shrinks by 0.05 a
  // level.
  const double spread = (55.0 - 5.0 * level) / 100.0;
  rounds_ = 0;
  while (force.soldiers >= 1 && rounds_ < kMaxRounds) {
    Reseed();
    const int64_t attack = Between(m.MonsterAttackLow, m.MonsterAttackHigh);
    bool hit = false;
    double base = m.MonsterDamageBase;
    double range = m.MonsterDamageSpread;
    if (attack >= 20 + int64_t{force.armor_item}) {
      hit = true;
    } else if (RoundToInt<int64_t>(99.0 * Draw()) < m.MonsterSpecialChance) {
      screen_.MoveToColumn(40);
      screen_.PrintLine("Special Attack! " + Trim(m.MonsterSpecialName));
      hit = true;
      base = m.MonsterSpecialBase;
      range = m.MonsterSpecialSpread;
    }
    if (hit) {
      const int64_t side = 1 + RoundToInt<int64_t>(99.0 * Draw());
      const int64_t damage =
          side > 50 ? Between(base, base + range) : Between(base - range, base);
      // Leaves before the round is counted, so seven soldiers each killed by one blow end with
      // rounds_ at 6.
      if (!StrikeFront(force, damage)) break;
    }
    ++rounds_;
    // Grows by half a point a round, so a force that misses at first may hit later: weapon item 5
    // gives 46 in round 1 and 50 in round 10.
    const int64_t roll = RoundToInt<int64_t>(force.weapon_item + 40 + rounds_ / 2.0);
    const double value = m.MonsterDefence;
    const int64_t side = 1 + RoundToInt<int64_t>(99.0 * Draw());
    const int64_t defence =
        side > 50 ? Between(value, static_cast<double>(RoundToInt<int64_t>(value * (1 + spread))))
                  : Between(static_cast<double>(RoundToInt<int64_t>(value * (1 - spread))), value);
    if (roll < defence) continue;
    hit_points -= force.damage;
    screen_.MoveToColumn(16);
    screen_.Print(NumberAsPrinted(force.soldiers));
    screen_.MoveToColumn(35);
    screen_.Print(NumberAsPrinted(hit_points));
    if (hit_points < 1) {
      screen_.NewLine();
      screen_.PrintLine("Level" + NumberText(level) + " monster in room" + NumberText(room) +
                        " has been defeated!!!");
      castle.RoomMonster[room - 1] = static_cast<int16_t>(level - 1);
      return true;
    }
  }
  // Reached with no soldiers left, or at the round limit with some alive. Survivors count as
  // having passed, though the room keeps its level.
  return force.soldiers >= 1;
}

bool CastleFights::WalkRooms(UserRecord& castle, Force& force, std::string* killer) {
  screen_.Print("    Room");
  for (int room = 1; room <= UserRecord::kScoredRooms; ++room) {
    screen_.Print(" " + NumberText(room) + ",");
    const int16_t level = castle.RoomMonster[room - 1];
    if (level <= 0) continue;
    screen_.NewLine();
    screen_.PrintLine("    The monster in room" + NumberText(room) + " is NOT impressed!");
    std::string name;
    if (!FightMonster(castle, room, level, force, &name)) {
      screen_.NewLine();
      screen_.PrintLine("    " + name + " obliterated invading forces!");
      *killer = name;
      return false;
    }
  }
  screen_.NewLine();
  return true;
}

CastleFights::OwnerResult CastleFights::FightOwner(UserRecord& owner, Force& force) {
  screen_.PrintLine("    Invading soldiers attacking : " + Trim(owner.Handle));
  force.front_hit_points = kFreshSoldierHitPoints;
  rounds_ = 0;
  int64_t defence = 2 * int64_t{owner.Agility};
  for (int16_t rating : owner.ArmorRating) defence += rating;
  // Fixed before the loop, so the owner's blow lands in every round or in none. Strength 10 with
  // rating 5 makes 25, enough against armour items up to 5.
  const int64_t strike = owner.WeaponRating + 2 * int64_t{owner.Strength};
  while (force.soldiers >= 1 && rounds_ < kMaxRounds) {
    // A record without maximum hit points has no percentage to heal by.
    if (owner.HealCharges >= 1 && owner.MaxHitPoints > 0 &&
        FloorDiv<int64_t>(100 * int64_t{owner.HitPoints}, owner.MaxHitPoints) <
            owner.HealThreshold) {
      // Uses at most one charge a round and stops at the maximum. With 45 of 100 points and a
      // threshold of 50 he rises to 55.
      owner.HitPoints = static_cast<int32_t>(
          std::min<int64_t>(int64_t{owner.HitPoints} + 10, owner.MaxHitPoints));
      --owner.HealCharges;
    }
    Reseed();
    if (strike >= 20 + int64_t{force.armor_item}) {
      const int64_t damage = Between(owner.WeaponMinDamage, owner.WeaponMaxDamage) +
                             FloorDiv<int32_t>(owner.Strength, 10);
      // The owner strikes first, so a force wiped out here gets no answering blow, and this round
      // is not counted.
      if (!StrikeFront(force, damage)) return OwnerResult::kInvadersWipedOut;
    }
    ++rounds_;
    const int64_t roll = RoundToInt<int64_t>(force.weapon_item + 40 + rounds_ / 2.0);
    // A roll equal to the defence hits. Agility 15 and ratings of 10 make 40; weapon item 0 gives
    // 40.5, rounded to 40, in round 1.
    if (roll < defence) continue;
    owner.HitPoints = static_cast<int32_t>(
        std::max<int64_t>(int64_t{owner.HitPoints} - force.damage, INT32_MIN));
    if (owner.HitPoints < 1) return OwnerResult::kOwnerDefeated;
  }
  return OwnerResult::kUndecided;
}

}  // namespace vardolin::vnetin
