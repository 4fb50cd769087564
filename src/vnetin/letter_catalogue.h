#ifndef VARDOLIN_VNETIN_LETTER_CATALOGUE_H_
#define VARDOLIN_VNETIN_LETTER_CATALOGUE_H_

// The letters of the returned messages: for a code and the values its
// texts need, the sender and the lines. Writing the letter into the local
// transit file is the caller's (ReturnMessage).

#include <cstdint>
#include <string>
#include <vector>

#include "data/user_record.h"

namespace vardolin::vnetin {

inline constexpr const char* kNetManagerSender = "Vardolin Net Manager";

// What a letter's texts are made of. The first group ReturnMessage fills
// from the run; the rest the calling handler prepares.
struct LetterValues {
  std::string sender;  // {sender}: the player addressed, text 2 of the header
  std::string title;   // {title}: "Lady" or "Lord"
  std::string agent;   // {agent}: Handle of the user record in hand
  std::string realm;   // {realm}: RealmName
  // The user record in hand: the agent (agent letters) or the defender
  // (invasion reports). Its fields give {vault gold}, {Soldiers} ...
  UserRecord user;
  // Code 22 and 30: the 5 lines of the agent's weapon and armour.
  std::vector<std::string> inventory;
  // Code 39: the 17 lines of the agent status report. Code 78: the lines
  // the covert operations handler made.
  std::vector<std::string> report;

  int32_t value[5] = {};  // {value 1} .. {value 5}
  std::string text_value;
  std::string text_value2;
  int32_t room = 0;
  std::string password;  // {password}: as the player gave it

  // Named values of single letters.
  int32_t monster_level = 0;
  int32_t gold_requested = 0;
  int32_t gold_sent = 0;
  int32_t gold = 0;
  int32_t defenders_lost = 0;
  int32_t defending_soldiers = 0;
  int32_t soldiers_returned = 0;
  int32_t weapon_price = 0;
  int32_t armour_price = 0;
  int32_t xp = 0;
  int32_t titles = 0;
  int32_t food_packs = 0;
  int32_t food_per_day = 0;
  int32_t future_production = 0;
  std::string weapon;
  std::string armour;
  std::string new_weapon;  // also the new armour of code 25 and 26
  std::string operative;
  std::string food_realm;  // {realm receiving the food}
};

struct Letter {
  std::string from;
  std::vector<std::string> lines;
};

// False for a code the catalogue does not hold.
bool ComposeLetter(int16_t code, const LetterValues& v, Letter* out);

// Every code the catalogue holds, ascending.
const std::vector<int16_t>& LetterCodes();

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_LETTER_CATALOGUE_H_
