/*
 * Builds the default game data in memory as one string of 100-byte records, made from the fixed
 * name tables and simple formulas. BuildDefaultGameData walks the tables in a fixed order and
 * numbers the records from 1; the number picks the layout, and Set fills fields by their names in
 * it. The order of the loops and the table sizes therefore have to agree with GameLayoutForRecord:
 * armor is 1-32, weapons 33-92, monsters 93-292, titles 293-338, then the two text sections and
 * the covert entries.
 */
#include "vrealm/default_catalogue.h"

#include <stdexcept>
#include <string>

#include "data/coding.h"
#include "vrealm/record_layouts.h"

namespace vardolin::vrealm {
namespace {

constexpr size_t kGameRecordSize = 100;

// Sets a field of a catalogue record by its name in the section's layout.
void Set(std::string* rec, const RecordLayout& layout, const char* name,
         const std::string& value) {
  // The values are built in, so a missing field or a refused value is a mistake in the program and
  // stops the build with logic_error. For a missing field the error text after the name is empty.
  const PayloadField* field = FindField(layout.fields, name);
  std::string error;
  if (field == nullptr || !SetField(*field, rec, value, &error))
    throw std::logic_error(std::string("catalogue field ") + name + ": " + error);
}

// A literal 0 comes here too: the conversion to int64_t ranks above the one from a null pointer to
// std::string.
void Set(std::string* rec, const RecordLayout& layout, const char* name, int64_t v) {
  Set(rec, layout, name, std::to_string(v));
}

// The order of the table carries meaning: a piece's rank is counted from the earlier entries with
// the same position, so moving a line changes value and price.
struct Armor {
  const char* name;
  int position;  // 1 Body, 2 Head, 3 Ring, 4 Robe, 5 Feet, 6 GArm, 7 GMag
};

// Four to six pieces per body position, weakest first within a position.
const Armor kArmor[32] = {
    {"Padded Jerkin", 1},  {"Leather Vest", 1},    {"Ring Mail", 1},
    {"Scale Mail", 1},     {"Chain Hauberk", 1},   {"Plate Harness", 1},
    {"Leather Cap", 2},    {"Iron Helm", 2},       {"Barbute", 2},
    {"Great Helm", 2},     {"Crowned Helm", 2},    {"Copper Ring", 3},
    {"Silver Ring", 3},    {"Ring of Warding", 3}, {"Ring of Kings", 3},
    {"Wool Robe", 4},      {"Silk Robe", 4},       {"Robe of Shadows", 4},
    {"Archmage Robe", 4},  {"Sandals", 5},         {"Riding Boots", 5},
    {"Iron Greaves", 5},   {"Boots of Speed", 5},  {"Boots of Stone", 5},
    {"Leather Bracer", 6}, {"Iron Vambrace", 6},   {"Steel Gauntlet", 6},
    {"Dragon Gauntlet", 6}, {"Copper Amulet", 7},  {"Jade Amulet", 7},
    {"Amulet of Light", 7}, {"Star Amulet", 7},
};

// The position in the table sets price, damage and value, so a name inserted in the middle makes
// all later weapons stronger.
const char* const kWeapons[60] = {
    "Club",           "Dagger",         "Staff",          "Hand Axe",
    "Short Sword",    "Mace",           "Spear",          "Sickle",
    "Flail",          "Cudgel",         "Scimitar",       "Broad Sword",
    "Morning Star",   "War Hammer",     "Long Sword",     "Battle Axe",
    "Pike",           "Halberd",        "Glaive",         "Claymore",
    "Bastard Sword",  "Great Axe",      "Lance",          "Trident",
    "Sabre",          "Rapier",         "Cutlass",        "Falchion",
    "Katana",         "Zweihander",     "Maul",           "War Scythe",
    "Silver Dagger",  "Rune Mace",      "Elven Blade",    "Dwarven Axe",
    "Frost Brand",    "Flame Tongue",   "Storm Spear",    "Thunder Maul",
    "Venom Blade",    "Shadow Edge",    "Sun Sword",      "Moon Glaive",
    "Star Lance",     "Dragon Fang",    "Demon Cleaver",  "Holy Avenger",
    "Giant Slayer",   "Soul Reaver",    "Vorpal Sword",   "Doom Hammer",
    "Wraith Scythe",  "Titan Blade",    "Chaos Edge",     "Void Spear",
    "Kings Sword",    "Rune Greatsword", "World Splitter", "Godslayer",
};

// Combined with the ten ranks this gives 200 monsters. A later kind is somewhat tougher within its
// rank.
const char* const kMonsterKinds[20] = {
    "Rat",    "Goblin",  "Kobold", "Wolf",    "Bandit", "Orc",     "Skeleton",
    "Zombie", "Spider",  "Ogre",   "Troll",   "Wraith", "Gargoyle", "Minotaur",
    "Wyvern", "Golem",   "Vampire", "Giant",  "Demon",  "Dragon",
};

const char* const kMonsterRanks[10] = {
    "Young", "Lesser", "Common", "Large",  "Elder",
    "Great", "Dire",   "Ancient", "Dread", "Legendary",
};

const char* const kTitles[46] = {
    "Leper",       "Pauper",      "Outcast",     "Degenerate",
    "Sloth",       "Slave",       "Peasant",     "Serf",
    "Citizen",     "Squire",      "Guardsman",   "Soldier",
    "Veteran",     "Swashbuckler", "Warrior",    "Swordsman",
    "Knight",      "Hero",        "Paladin",     "Nobleman",
    "Myrmidon",    "Duke",        "Earl",        "Baronet",
    "Baron",       "Lord",        "Champion",    "Regent",
    "Viceroy",     "Prince",      "King",        "Apprentice",
    "Prestidigitator", "Theurgist", "Evoker",    "Conjurer",
    "Thaumaturgist", "Enchanter", "Magician",    "Warlock",
    "Sorcerer",    "Necromancer", "Wizard",      "Arch-Mage",
    "Diety",       "God",
};

// Matched to kTitles by index, so both need the same length and order. The values rise throughout,
// and the last one still fits int32_t, whose limit is 2147483647.
const int32_t kTitleExperience[46] = {
    0,         250,       500,       1000,      2000,      4000,
    8000,      16000,     32000,     64000,     128000,    256000,
    512000,    768000,    1152000,   1728000,   2592000,   3369600,
    4043520,   4852224,   5822668,   6987202,   8384643,   10061571,
    12073886,  14488663,  17386395,  20863675,  25036410,  30043692,
    36052430,  43262916,  51915499,  62298599,  74758319,  89709983,
    107651980, 129182376, 155018852, 186022622, 223227146, 267872576,
    321447091, 385736509, 1000000000, 2000000000,
};

const char* const kSection5[7] = {"Spring", "Summer", "Autumn", "Winter",
                                  "Harvest", "Famine", "Plenty"};
const char* const kSection6[3] = {"Dawn Watch", "Noon Watch", "Night Watch"};

struct Covert {
  const char* name;
  int32_t price;
};
const Covert kCovert[kDefaultCovertOps] = {
    {"Spy", 5000},      {"Thief", 15000},   {"Saboteur", 30000},
    {"Arsonist", 60000}, {"Assassin", 120000},
};

}  // namespace

std::string BuildDefaultGameData() {
  std::string out;
  // Runs fill at once on a blank record, so the lambdas below may capture loop variables by
  // reference. Bytes that no Set call touches stay blank.
  auto record = [&](int64_t number, auto fill) {
    std::string rec(kGameRecordSize, ' ');
    fill(&rec, GameLayoutForRecord(number));
    out += rec;
  };
  // Must go up exactly once per record: a skipped or repeated number would pick layouts that no
  // longer match the position in the string.
  int64_t n = 0;
  for (int i = 0; i < 32; ++i) {
    int rank = 1;
    // Adds 1 for an earlier piece of the same position. Ring Mail is the third body piece: rank 3,
    // value 3 * 3 + 1 = 10, price 10 * 10 * 40 = 4000.
    for (int j = 0; j < i; ++j) rank += kArmor[j].position == kArmor[i].position;
    int value = rank * 3 + kArmor[i].position;
    record(++n, [&](std::string* r, const RecordLayout& l) {
      Set(r, l, "ArmorPrice", int64_t{value} * value * 40);
      Set(r, l, "ArmorWord4", 0);
      Set(r, l, "ArmorName", kArmor[i].name);
      Set(r, l, "ArmorValue", value);
      Set(r, l, "ArmorWord28", 0);
      Set(r, l, "ArmorPosition", kArmor[i].position);
    });
  }
  for (int i = 0; i < 60; ++i) {
    record(++n, [&](std::string* r, const RecordLayout& l) {
      // The first weapon costs 150 and does 1 to 4; the last, with i = 59, costs 60 * 60 * 150 =
      // 540000 and does 30 to 63. The minimum stays below the maximum for all i.
      Set(r, l, "WeaponPrice", int64_t{i + 1} * (i + 1) * 150);
      Set(r, l, "WeaponWord4", 0);
      Set(r, l, "WeaponName", kWeapons[i]);
      Set(r, l, "WeaponMin", 1 + i / 2);
      Set(r, l, "WeaponMax", 4 + i);
      Set(r, l, "WeaponValue", i + 1);
    });
  }
  for (int level = 1; level <= 10; ++level) {
    for (int k = 0; k < 20; ++k) {
      record(++n, [&](std::string* r, const RecordLayout& l) {
        std::string name = std::string(kMonsterRanks[level - 1]) + " " + kMonsterKinds[k];
        // A limit for future names: the longest pair now, such as "Legendary Gargoyle", has 18
        // characters.
        Set(r, l, "MonsterName", name.substr(0, 20));
        Set(r, l, "MonsterLong20", 0);
        // k / 4 adds at most 4, less than the 5 between levels, so defence never overlaps with the
        // next level. Hit points do: level 1 ends at 15 + 19 = 34, level 2 starts at 30.
        Set(r, l, "MonsterDefence", level * 5 + k / 4);
        Set(r, l, "MonsterAttackLow", level * 2);
        Set(r, l, "MonsterAttackHigh", level * 6 + k / 2);
        Set(r, l, "MonsterDamageBase", level * 2);
        Set(r, l, "MonsterDamageSpread", level * 3);
        Set(r, l, "MonsterWord34", 0);
        Set(r, l, "MonsterSpecialName", std::string(kMonsterKinds[k]) + " Fury");
        Set(r, l, "MonsterSpecialBase", level * 4);
        Set(r, l, "MonsterSpecialSpread", level * 4);
        Set(r, l, "MonsterSpecialChance", 5 + level);
        Set(r, l, "MonsterWord62", 0);
        Set(r, l, "MonsterWord64", 0);
        Set(r, l, "MonsterWord66", 0);
        Set(r, l, "MonsterText68", "");
        Set(r, l, "MonsterWord88", 0);
        Set(r, l, "MonsterWord90", 0);
        Set(r, l, "MonsterHitPoints", level * 15 + k);
        Set(r, l, "MonsterWord94", 0);
      });
    }
  }
  for (int i = 0; i < 46; ++i) {
    record(++n, [&](std::string* r, const RecordLayout& l) {
      Set(r, l, "LevelTitle", kTitles[i]);
      Set(r, l, "LevelExperience", kTitleExperience[i]);
    });
  }
  // These two sections have one field, "Text", and differ just in their record numbers, so their
  // loops cannot be swapped.
  for (const char* t : kSection5)
    record(++n, [&](std::string* r, const RecordLayout& l) { Set(r, l, "Text", t); });
  for (const char* t : kSection6)
    record(++n, [&](std::string* r, const RecordLayout& l) { Set(r, l, "Text", t); });
  for (const Covert& c : kCovert) {
    record(++n, [&](std::string* r, const RecordLayout& l) {
      Set(r, l, "CovertName", c.name);
      Set(r, l, "CovertPrice", c.price);
    });
  }
  return out;
}

}  // namespace vardolin::vrealm
