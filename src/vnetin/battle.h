#ifndef VARDOLIN_VNETIN_BATTLE_H_
#define VARDOLIN_VNETIN_BATTLE_H_

// The fights of an invasion on the defender's realm: the field battle
// between the two armies, the castle's monsters room by room, and the
// castle owner himself. Only the draws and the screen lines happen here;
// the letters, messages and replies are the invasion handler's.

#include <cstdint>
#include <functional>
#include <string>

#include "data/game_data.h"
#include "data/user_record.h"
#include "platform/console.h"
#include "platform/random.h"

namespace vardolin::vnetin {

// Every fight ends after this many rounds, whatever the numbers (damage
// of 0 from a damaged catalogue would otherwise never end one).
inline constexpr int32_t kMaxRounds = 20000;
inline constexpr int32_t kFreshSoldierHitPoints = 30;
inline constexpr int kWeaponItems = 60;

enum Target : int16_t { kWarehouses = 1, kCrops = 2, kCastle = 3 };

// The invading army.
struct Force {
  int32_t soldiers = 0;
  int16_t weapon_item = 0;
  int16_t armor_item = 0;
  int32_t damage = 10;  // per hit
  int32_t front_hit_points = kFreshSoldierHitPoints;
};

// 4..96: the base chance from weapon against armour, lowered by morale
// outside 95..105. The defender's base is first limited to 5..95.
int16_t AttackerHitChance(int32_t weapon_item, int32_t defender_armor, int32_t morale);
int16_t DefenderHitChance(int32_t weapon_item, int32_t attacker_armor, int32_t morale);
// 10, plus the mean of the weapon's damage range for a weapon of the
// catalogue (items 1..60); an item outside it fights bare-handed.
int32_t SoldierDamage(RecordFile& game, int32_t weapon_item);
// The soldiers deployed to the target: the share (kept within 0..100) of
// the soldiers, rounded halves to even; none for another target.
int32_t DefendingSoldiers(const UserRecord& u, int16_t target);

struct FieldResult {
  int32_t attackers = 0;
  int32_t defenders = 0;
  int32_t rounds = 0;
};
// Rounds until one side has no soldier left, showing the counts on the
// current line at columns 16 and 50.
FieldResult FightField(Console& screen, Random& random, int32_t attackers, int32_t defenders,
                       int16_t attacker_chance, int16_t defender_chance, int32_t attacker_damage,
                       int32_t defender_damage);

// The fights inside the castle. Each round reseeds the generator from
// `timer` (the platform generator mixes a reseed into its state, so a
// clock that stands still never repeats a draw).
class CastleFights {
 public:
  CastleFights(Console& screen, Random& random, std::function<double()> timer,
               std::function<MonsterRecord(int64_t item)> monster)
      : screen_(screen), random_(random), timer_(std::move(timer)), monster_(std::move(monster)) {}

  // Rooms 1..9 of `castle`; a defeated monster leaves its room one level
  // lower. False when a monster wiped the force out; `*killer` is then
  // its trimmed name.
  bool WalkRooms(UserRecord& castle, Force& force, std::string* killer);

  enum class OwnerResult { kInvadersWipedOut, kOwnerDefeated, kUndecided };
  // The owner heals, strikes and is struck until one side falls (or the
  // round limit leaves it undecided).
  OwnerResult FightOwner(UserRecord& owner, Force& force);

  int32_t rounds() const { return rounds_; }  // of the last fight

 private:
  void Reseed() { random_.Seed(timer_()); }
  double Draw() { return random_.Next(); }
  // low + (high - low) x random, rounded.
  int64_t Between(double low, double high);
  // The front soldier takes `damage`; false when it was the last one.
  bool StrikeFront(Force& force, int64_t damage);
  // True when the force beat the monster of `level` in `room`.
  bool FightMonster(UserRecord& castle, int room, int16_t level, Force& force,
                    std::string* name);

  Console& screen_;
  Random& random_;
  std::function<double()> timer_;
  std::function<MonsterRecord(int64_t)> monster_;
  int32_t rounds_ = 0;
};

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_BATTLE_H_
