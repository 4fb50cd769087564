// The fights of an invasion: the hit chances, the defenders a deployment
// share fields, and what must hold after any fight whatever the draws.

#include "vnetin/battle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vardolin::vnetin {
namespace {


TEST(BattleChances, MoraleAndLimits) {
  struct Case {
    int32_t weapon, armor, morale;
    int16_t attacker, defender;
  };
  const std::vector<Case> cases = {
      {10, 10, 100, 50, 50},   // morale 95..105 changes nothing
      {10, 10, 95, 50, 50},    {10, 10, 105, 50, 50},
      {10, 10, 80, 35, 35},    // 15 below the band
      {10, 10, 120, 35, 35},   // 15 above it
      {30, 0, 100, 96, 95},    // 110: the attacker's only limit is 96
      {30, 0, 90, 96, 90},     // 110 - 5: still 96; the defender's 95 - 5
      {0, 30, 100, 4, 5},      // -10
      {0, 30, 60, 4, 4},
      {5, 0, -32768, 4, 4},    // any morale stays within the limits
      {5, 0, 32767, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.weapon << " " << c.armor << " " << c.morale);
    EXPECT_EQ(AttackerHitChance(c.weapon, c.armor, c.morale), c.attacker);
    EXPECT_EQ(DefenderHitChance(c.weapon, c.armor, c.morale), c.defender);
  }
}

TEST(BattleDefenders, ShareOfTheTargetRoundedAndKeptInRange) {
  struct Case {
    int32_t soldiers;
    int16_t castle, stores, land;
    int16_t target;
    int32_t defenders;
  };
  const std::vector<Case> cases = {
      {1000, 10, 30, 60, 1, 300}, {1000, 10, 30, 60, 2, 600}, {1000, 10, 30, 60, 3, 100},
      {1000, 10, 30, 60, 4, 0},   {1000, 10, 30, 60, 0, 0},
      {50, 1, 3, 5, 1, 2},    // 1.5: halves to even
      {50, 1, 5, 5, 1, 2},    // 2.5
      {50, 7, 5, 5, 3, 4},    // 3.5
      {1000, -40, 250, 0, 3, 0},     // clamped to 0
      {1000, -40, 250, 0, 1, 1000},  // clamped to 100
      {-5, 50, 50, 50, 1, 0},        // a damaged soldier count fields none
      {INT32_MAX, 100, 100, 100, 3, INT32_MAX},
  };
  for (const Case& c : cases) {
    UserRecord u;
    u.Soldiers = c.soldiers;
    u.DeployCastle = c.castle;
    u.DeployStores = c.stores;
    u.DeployLand = c.land;
    EXPECT_EQ(DefendingSoldiers(u, c.target), c.defenders)
        << c.soldiers << " target " << c.target;
  }
}

// Whatever the seed: no side below 0 or above its start, no more fallen
// than rounds, at most the round cap, and a fight that ends before it ends
// with one side gone.
TEST(BattleField, InvariantsForAnySeed) {
  struct Case {
    int32_t attackers, defenders;
    int16_t a_chance, d_chance;
    int32_t a_damage, d_damage;
  };
  const std::vector<Case> cases = {
      {200, 100, 50, 50, 10, 10}, {5, 500, 96, 4, 40, 10}, {500, 5, 4, 96, 10, 40},
      {1, 1, 50, 50, 30, 30},     {3, 0, 50, 50, 10, 10},  {0, 3, 50, 50, 10, 10},
      {50, 50, 50, 50, -7, 12},   // a damaged catalogue's negative damage
  };
  for (const Case& c : cases) {
    for (int seed = 0; seed < 40; ++seed) {
      SCOPED_TRACE(::testing::Message() << c.attackers << "/" << c.defenders << " seed " << seed);
      NullConsole screen;
      Random random;
      random.Seed(seed);
      const FieldResult r = FightField(screen, random, c.attackers, c.defenders, c.a_chance,
                                       c.d_chance, c.a_damage, c.d_damage);
      EXPECT_GE(r.attackers, 0);
      EXPECT_GE(r.defenders, 0);
      EXPECT_LE(r.attackers, c.attackers);
      EXPECT_LE(r.defenders, c.defenders);
      EXPECT_LE(r.rounds, kMaxRounds);
      // A round fells at most one soldier of each side.
      EXPECT_LE(c.attackers - r.attackers, r.rounds);
      EXPECT_LE(c.defenders - r.defenders, r.rounds);
      if (r.rounds < kMaxRounds) {
        EXPECT_TRUE(r.attackers == 0 || r.defenders == 0);
      }
      // No damage, no losses.
      if (c.a_damage <= 0) {
        EXPECT_EQ(r.defenders, c.defenders);
      }
    }
  }
}

TEST(BattleField, HarmlessSidesStopAtTheRoundCap) {
  NullConsole screen;
  Random random;
  const FieldResult r = FightField(screen, random, 10, 10, 96, 96, 0, 0);
  EXPECT_EQ(r.rounds, kMaxRounds);
  EXPECT_EQ(r.attackers, 10);
  EXPECT_EQ(r.defenders, 10);
}

MonsterRecord Monster(int16_t hit_points, int16_t defence, int16_t attack, int16_t damage) {
  MonsterRecord m;
  m.MonsterName = "Grue  ";
  m.MonsterHitPoints = hit_points;
  m.MonsterDefence = defence;
  m.MonsterAttackLow = attack;
  m.MonsterAttackHigh = attack;
  m.MonsterDamageBase = damage;
  m.MonsterSpecialName = "Bite";
  return m;
}

struct CastleCase {
  const char* what;
  MonsterRecord monster;
  int32_t soldiers;
  bool force_survives;
  int16_t room_after;  // of room 2, where a level 3 monster lives
};

TEST(BattleCastle, RoomsForAnySeed) {
  const std::vector<CastleCase> cases = {
      // Never hits, always hit, 1 hit point: beaten at once.
      {"weakling", Monster(1, 0, 0, 0), 5, true, 2},
      // Hits every round for 30 and cannot be hurt by the force: the
      // force dies, one soldier a round, the last at the next lethal hit.
      {"killer", Monster(30000, 30000, 999, 30), 7, false, 3},
      // Neither side can hurt the other: the round cap ends the fight.
      {"stalemate", Monster(30000, 30000, 0, 0), 4, true, 3},
  };
  for (const CastleCase& c : cases) {
    for (int seed = 0; seed < 5; ++seed) {
      SCOPED_TRACE(::testing::Message() << c.what << " seed " << seed);
      NullConsole screen;
      Random random;
      random.Seed(seed);
      int64_t asked = -1;
      // The clock stands still: reseeding from it must not repeat draws.
      CastleFights fights(
          screen, random, [] { return 1234.0; },
          [&](int64_t item) {
            asked = item;
            return c.monster;
          });
      UserRecord castle;
      castle.RoomMonster[1] = 3;
      Force force;
      force.soldiers = c.soldiers;
      std::string killer;
      EXPECT_EQ(fights.WalkRooms(castle, force, &killer), c.force_survives);
      EXPECT_GE(asked, 41);  // a level 3 monster: items 41..60
      EXPECT_LE(asked, 60);
      EXPECT_LE(fights.rounds(), kMaxRounds);
      EXPECT_EQ(castle.RoomMonster[1], c.room_after);
      EXPECT_GE(force.soldiers, 0);
      EXPECT_LE(force.soldiers, c.soldiers);
      if (!c.force_survives) {
        EXPECT_EQ(force.soldiers, 0);
        EXPECT_EQ(killer, "Grue");
        EXPECT_EQ(fights.rounds(), c.soldiers - 1);
      }
    }
  }
}

TEST(BattleCastle, OwnerHealsFightsAndFalls) {
  struct Case {
    const char* what;
    int16_t strength, agility, weapon_rating, armor_rating;
    int32_t hit_points, max_hit_points;
    int16_t heal_charges, heal_threshold;
    CastleFights::OwnerResult result;
  };
  const std::vector<Case> cases = {
      // Hit every round, strikes never: falls when his points are gone.
      {"defenceless", 0, 0, 0, 0, 25, 100, 0, 0, CastleFights::OwnerResult::kOwnerDefeated},
      // Unhittable (defence above any roll), strikes every round for 30:
      // one soldier a blow, the last at the sixth.
      {"champion", 300, 30000, 0, 0, 50, 50, 0, 0, CastleFights::OwnerResult::kInvadersWipedOut},
      // Unhittable and harmless: the round cap.
      {"stalemate", 0, 30000, 0, 0, 50, 50, 0, 0, CastleFights::OwnerResult::kUndecided},
      // 10 hit points, hit for 10 a round: five charges of 10 below 50%
      // keep him up until his sixth blow fells the last soldier ...
      {"healer", 300, 0, 0, 0, 10, 100, 5, 50, CastleFights::OwnerResult::kInvadersWipedOut},
      // ... without charges, or at 10% when he heals only below 10%, he falls.
      {"no charges", 300, 0, 0, 0, 10, 100, 0, 50, CastleFights::OwnerResult::kOwnerDefeated},
      {"not low enough", 300, 0, 0, 0, 10, 100, 5, 10,
       CastleFights::OwnerResult::kOwnerDefeated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NullConsole screen;
    Random random;
    CastleFights fights(
        screen, random, [] { return 0.0; }, [](int64_t) { return MonsterRecord{}; });
    UserRecord owner;
    owner.Handle = "Owner";
    owner.Strength = c.strength;
    owner.Agility = c.agility;
    owner.WeaponRating = c.weapon_rating;
    owner.WeaponMinDamage = 0;
    owner.WeaponMaxDamage = 0;
    owner.ArmorRating[0] = c.armor_rating;
    owner.HitPoints = c.hit_points;
    owner.MaxHitPoints = c.max_hit_points;
    owner.HealCharges = c.heal_charges;
    owner.HealThreshold = c.heal_threshold;
    Force force;
    force.soldiers = 6;
    force.damage = 10;
    EXPECT_EQ(fights.FightOwner(owner, force), c.result);
    EXPECT_LE(fights.rounds(), kMaxRounds);
    EXPECT_GE(force.soldiers, 0);
    EXPECT_GE(owner.HealCharges, 0);
    EXPECT_LE(owner.HitPoints, std::max(c.hit_points, c.max_hit_points));
    if (c.result == CastleFights::OwnerResult::kUndecided) {
      EXPECT_EQ(fights.rounds(), kMaxRounds);
    }
    if (c.result == CastleFights::OwnerResult::kOwnerDefeated) {
      EXPECT_LT(owner.HitPoints, 1);
    }
    // Charges are spent only below the threshold.
    EXPECT_EQ(owner.HealCharges, c.heal_threshold > 10 ? 0 : c.heal_charges);
  }
}

}  // namespace
}  // namespace vardolin::vnetin
