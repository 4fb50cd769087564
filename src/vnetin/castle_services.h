#ifndef VARDOLIN_VNETIN_CASTLE_SERVICES_H_
#define VARDOLIN_VNETIN_CASTLE_SERVICES_H_

// Services of the handlers that move goods to and from castles and act
// through agents (castle_services.cc).

#include <cstdint>
#include <string>
#include <string_view>

#include "vnetin/run_state.h"

namespace vardolin::vnetin {

// Whether the group's user exists, re-read into the buffer (an earlier
// record of the group may have left another one there). The agent-only
// orders then also ask CurrentUserIsAgent.
bool HaveCurrentUser(VnetinRun& run);
// Both: the order is for the castle of an agent record.
bool HaveCurrentAgent(VnetinRun& run);

// The agent password rule of gold requests, trade and invasions: trailing
// blanks dropped, letter case ignored, leading blanks count.
bool AgentPasswordMatches(const VnetinRun& run, std::string_view given);

// Whether `item` names a record of its section of the game data, as
// IsGameItem<WeaponRecord>(run, item). Item numbers another realm sends
// are checked with it before they are read.
bool IsGameItemOf(VnetinRun& run, int section, int64_t item);
template <typename Record>
bool IsGameItem(VnetinRun& run, int64_t item) {
  return IsGameItemOf(run, Record::kSection, item);
}

// An amount another realm delivers: below 0 it is taken as 0, so that no
// transfer can take from a castle.
int32_t Delivered(int32_t amount);

// `RatifyGold`: gold in hand goes into the vault, a debt on one side is
// covered from the other; saves the user.
void RatifyGold(VnetinRun& run);

// What cannot be delivered goes home: a reply group with one Item Returns
// record carrying the one amount of `goods`.
enum class Goods { kGold, kExperience, kLand, kFood };
void GoodsReturn(VnetinRun& run, Goods goods, int32_t amount, char gender);
// Gold called back from a castle: a reply group with one withdrawn gold
// record (type 7).
void GoldShipment(VnetinRun& run, int32_t gold);

enum class SoldierMode { kSent, kReturning };
// `soldiers` arrive at the current user's castle carrying `weapon` and
// `armour`: re-equipped, housed, paid for, and reported (returned messages
// when sent, local letters when returning).
void SoldierArrival(VnetinRun& run, SoldierMode mode, int32_t soldiers, int16_t morale,
                    int16_t weapon, int16_t armour);

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_CASTLE_SERVICES_H_
