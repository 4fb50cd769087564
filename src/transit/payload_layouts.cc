/*
 * Describes the payload record of each transit type from 2 to 45 as constant tables of named
 * fields, and reads or writes one field at a time from such a description. A caller goes from a
 * type number to its layout with FindPayloadLayout, from a name to a field with FindField, and
 * then hands that field and the record bytes to FormatField or SetField. Offsets count from 0; no
 * table describes bytes 0 and 1, and no field reaches beyond byte 83. The tables are read-only and
 * the functions keep no state, so calls do not depend on each other.
 */
#include "transit/payload_layouts.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>

#include "data/coding.h"

namespace vardolin {
namespace {

using K = FieldKind;

// One array per type; the address fields of the index directives are named
// Zone/Net/Node because every command line that writes one spells them so.

// 2 Recon Request: the handler reads nothing; VMNT writes 0 and a note.
constexpr PayloadField kType2[] = {
    {"Check", 2, 4, K::kInt32, "0 as the net managers write it; not read"},
    {"Text", 6, 78, K::kText, "note of the writer, not read"},
};

// 3 Recon Response: one player of the answering realm.
constexpr PayloadField kType3[] = {
    {"UserName", 2, 20, K::kText, "the player's user name"},
    {"Handle", 22, 20, K::kText, "the player's handle"},
    {"Level", 42, 2, K::kInt16, "the player's level"},
    {"Score", 44, 4, K::kInt32, "the player's score"},
};

// 4 Castle Construction.
constexpr PayloadField kType4[] = {
    {"Check", 2, 4, K::kInt32, "not read"},
    {"AgentPassword", 6, 10, K::kText, "password of the new agent"},
    {"Handle", 16, 20, K::kText, "handle of the new agent"},
    {"Gender", 36, 1, K::kChar, "gender of the new agent"},
};

// 5 Monster Fortification.
constexpr PayloadField kType5[] = {
    {"Room", 6, 2, K::kInt16,
     "room 1 to 9; 0 lowest free room, 10 highest free room"},
    {"MonsterLevel", 8, 2, K::kInt16, "level of the monster"},
};

// 6 Invasion Orders.
constexpr PayloadField kType6[] = {
    {"RaidDate", 6, 4, K::kInt32, "day number of the raid"},
    {"TargetHandle", 16, 20, K::kText, "handle of the player to be invaded"},
    {"AgentPassword", 36, 10, K::kText, "password of the agent"},
    {"Soldiers", 46, 4, K::kInt32, "soldiers ordered"},
    {"Target", 50, 2, K::kInt16, "1 warehouses, 2 crops, 3 castle"},
    {"AttackMorale", 52, 2, K::kInt16, "attack morale, percent"},
};

// 7 Inbound Bullion Transfer; also the gold a castle sends back.
constexpr PayloadField kType7[] = {
    {"Check", 2, 4, K::kInt32,
     "intermediate value of the reply header's checksum when a castle sends "
     "gold back; not read"},
    {"Gold", 6, 4, K::kInt32, "gold sent"},
    {"Text", 10, 74, K::kText,
     "\"Vardolin Withdrawn Gold Transit.\" when a castle sends gold back; "
     "not read"},
};

// 8 Outbound Bullion Request.
constexpr PayloadField kType8[] = {
    {"GoldRequested", 6, 4, K::kInt32, "gold called back from the castle"},
    {"AgentPassword", 10, 10, K::kText, "password of the agent"},
};

// 9 Incoming Missive; its lines follow as type 10 records.
constexpr PayloadField kType9[] = {
    {"ChecksumCopy", 2, 4, K::kInt32, "not read"},
    {"Recipient", 6, 20, K::kText,
     "handle of the recipient, \"All Realm Players\" or "
     "\"All Vardolin Players\""},
    {"Date", 26, 4, K::kInt32, "day number written"},
    {"Time", 30, 2, K::kInt16, "hour x 100 + minute written"},
    {"AgentPassword", 32, 10, K::kText,
     "password of the agent that posts it onwards; blank otherwise"},
    {"MsgStatus", 42, 2, K::kInt16, "status word of the delivered message"},
    {"Word43", 44, 2, K::kInt16, "second word of the delivered message"},
    {"ReplyRealm", 46, 2, K::kInt16,
     "index record of the realm that sent it on a player's behalf, or 0"},
    {"Sender", 48, 20, K::kText, "sender's name for display"},
};

// 10 Missive text line.
constexpr PayloadField kType10[] = {
    {"Check", 2, 4, K::kInt32, "not read"},
    {"Line", 6, 78, K::kText, "one line of the missive"},
};

// 11 Inbound Soldier Transfer.
constexpr PayloadField kType11[] = {
    {"SoldierArmor", 6, 2, K::kInt16, "armour item of the soldiers"},
    {"SoldierWeapon", 8, 2, K::kInt16, "weapon item of the soldiers"},
    {"Soldiers", 10, 4, K::kInt32, "soldiers sent"},
    {"Morale", 14, 2, K::kInt16, "morale of the soldiers, percent"},
};

// 12 Incoming Invasion.
constexpr PayloadField kType12[] = {
    {"Check", 2, 4, K::kInt32, "0"},
    {"SoldierArmor", 6, 2, K::kInt16, "armour item of the attacking soldiers"},
    {"SoldierWeapon", 8, 2, K::kInt16, "weapon item of the attacking soldiers"},
    {"Soldiers", 10, 4, K::kInt32, "attacking soldiers"},
    {"TargetHandle", 14, 20, K::kText, "handle of the defending player"},
    {"Target", 34, 2, K::kInt16, "1 warehouses, 2 crops, 3 castle"},
    {"AttackMorale", 36, 2, K::kInt16, "attack morale, percent"},
    {"InvasionNumber", 38, 4, K::kInt32, "key of the attacker's MIT record"},
    {"Version", 42, 4, K::kText, "version of the sender; not read"},
};

// 14 Item Returns: goods and soldiers coming home.
constexpr PayloadField kType14[] = {
    {"Check", 2, 4, K::kInt32,
     "intermediate value T of the reply header's checksum for a goods "
     "return, T / K1 + K2 for an invasion's return; not read"},
    {"Soldiers", 6, 4, K::kInt32, "soldiers returning"},
    {"Gold", 10, 4, K::kInt32, "gold returning"},
    {"Experience", 14, 4, K::kInt32, "experience returning"},
    {"LandTitles", 18, 4, K::kInt32, "land titles returning"},
    {"FoodPacks", 22, 4, K::kInt32, "food packs returning"},
    {"Item", 26, 2, K::kInt16, "weapon or armour item, 0 none"},
    {"ItemClass", 28, 2, K::kInt16, "1 weapon, 2 armour, 0 none"},
    {"InvasionNumber", 30, 4, K::kInt32,
     "invasion the return belongs to, 0 none"},
    {"SoldierWeapon", 34, 2, K::kInt16, "weapon item of the soldiers"},
    {"SoldierArmor", 36, 2, K::kInt16, "armour item of the soldiers"},
    {"Morale", 38, 2, K::kInt16, "morale of the soldiers, percent"},
    {"Version", 40, 4, K::kText, "version of the writer, \"2.21\""},
    {"Text", 44, 40, K::kText, "written blank"},
};

// 15 Weapons/Armor purchase and 16 Weapons/Armor Sale.
constexpr PayloadField kType15And16[] = {
    {"ItemClass", 6, 2, K::kInt16, "2 weapon, any other value armour"},
    {"Item", 8, 2, K::kInt16,
     "weapon or armour item; armour slot 1 to 7 for the sale of the agent's "
     "own armour"},
    {"ForWhom", 10, 2, K::kInt16, "1 the agent himself, 2 his soldiers"},
    {"AgentPassword", 12, 10, K::kText, "password of the agent"},
};

// 17 Incoming Barracks Transfer.
constexpr PayloadField kType17[] = {
    {"Barracks", 6, 4, K::kInt32, "barracks sent"},
};

// 19 Agent Development.
constexpr PayloadField kType19[] = {
    {"TrainingType", 6, 2, K::kInt16, "1 strength, 2 agility, 3 intelligence"},
    {"Points", 8, 2, K::kInt16, "training points"},
    {"Version", 10, 4, K::kText,
     "version of the sending game, read as a number"},
};

// 20 Node File Update.
constexpr PayloadField kType20[] = {
    {"Zone", 6, 2, K::kInt16, "zone of the node added"},
    {"Net", 8, 2, K::kInt16, "net of the node added"},
    {"Node", 10, 2, K::kInt16, "node of the node added"},
    {"BbsName", 12, 30, K::kText, "BBS name"},
    {"SysopName", 42, 30, K::kText, "sysop name"},
};

// 21 Experience Transfer.
constexpr PayloadField kType21[] = {
    {"Experience", 6, 4, K::kInt32, "experience sent"},
    {"Gender", 10, 1, K::kChar, "sender gender for the reply header"},
};

// 22 Net Manager Time Poll Request: the handler reads nothing.
constexpr PayloadField kType22[] = {
    {"HeaderChecksum", 2, 4, K::kInt32,
     "checksum of the group header; not read"},
    {"Text", 6, 78, K::kText, "note of the writer, not read"},
};

// 23 Net Manager Time Poll Response.
constexpr PayloadField kType23[] = {
    {"HeaderChecksum", 2, 4, K::kInt32, "checksum of the group header"},
    {"TransitDays", 6, 4, K::kInt32,
     "days the time poll request took to reach the answering realm"},
};

// 24 Incoming Land Transfer.
constexpr PayloadField kType24[] = {
    {"LandTitles", 6, 4, K::kInt32, "land titles sent"},
    {"Gender", 10, 1, K::kChar, "sender gender for the reply header"},
};

// 25 Incoming Food Transfer.
constexpr PayloadField kType25[] = {
    {"Check", 2, 4, K::kInt32, "a fixed value; not read"},
    {"FoodPacks", 6, 4, K::kInt32, "food packs sent"},
    {"Gender", 10, 1, K::kChar, "sender gender for the reply header"},
};

// 26 Defence Deployment Directive.
constexpr PayloadField kType26[] = {
    {"DeployCastle", 6, 2, K::kInt16, "castle percent"},
    {"DeployStores", 8, 2, K::kInt16, "stores percent"},
    {"DeployLand", 10, 2, K::kInt16, "land percent"},
};

// 27 Food Allocation Directive.
constexpr PayloadField kType27[] = {
    {"FoodRation", 6, 2, K::kInt16, "food ration per soldier per day"},
};

// 28 Food Distribution Directive.
constexpr PayloadField kType28[] = {
    {"FoodDistAmount", 6, 4, K::kInt32, "food packs per day"},
    {"Zone", 10, 2, K::kInt16, "zone of the receiving realm"},
    {"Net", 12, 2, K::kInt16, "net of the receiving realm"},
    {"Node", 14, 2, K::kInt16, "node of the receiving realm"},
    {"RealmName", 16, 30, K::kText, "name of the receiving realm"},
};

// 29 Food Production Increase.
constexpr PayloadField kType29[] = {
    {"Gold", 6, 4, K::kInt32, "gold paid"},
};

// 30 Food Production Decrease.
constexpr PayloadField kType30[] = {
    {"Gold", 6, 4, K::kInt32, "gold wanted back"},
};

// 31 Index file Update.
constexpr PayloadField kType31[] = {
    {"Directive", 6, 2, K::kInt16,
     "1 add, 2 update, 3 delete, 4 reactivate, 5 connection update"},
    {"Zone", 8, 2, K::kInt16, "zone of the node"},
    {"Net", 10, 2, K::kInt16, "net of the node"},
    {"Node", 12, 2, K::kInt16, "node of the node"},
    {"SecondZone", 14, 2, K::kInt16,
     "connect address (directives 1, 5) or new address (directive 2): zone"},
    {"SecondNet", 16, 2, K::kInt16, "second address: net"},
    {"SecondNode", 18, 2, K::kInt16, "second address: node"},
    {"BbsName", 20, 30, K::kText, "BBS name"},
    {"SysopName", 50, 30, K::kText, "sysop name"},
    {"NodeNetId", 80, 2, K::kText, "net id of the node"},
};

// 32 Worm Transit and 33 Worm Response: one stage of a worm's journey.
constexpr PayloadField kType32And33[] = {
    {"Check", 2, 4, K::kInt32, "0 as VNETIN writes it; not read"},
    {"WriterRec", 6, 2, K::kInt16,
     "record of the writing realm in the writer's own node index"},
    {"Date", 8, 4, K::kInt32,
     "day number written; in the first record the day the worm was sent"},
    {"Time", 12, 2, K::kInt16, "hour x 100 + minute written"},
    {"WormId", 14, 4, K::kRaw, "worm id, copied unchanged"},
    {"Text", 18, 66, K::kText, "7-character stage tag and description"},
};

// 34 Agent Decommission.
constexpr PayloadField kType34[] = {
    {"DecommissionCheck", 2, 4, K::kInt32,
     "origin zone x (origin net + origin node) + header time + the digits "
     "at the odd positions of the owner's name"},
    {"Text", 6, 78, K::kText, "not read"},
};

// 36 Response to Routing Request: no check value, the line starts at 2.
constexpr PayloadField kType36[] = {
    {"Line", 2, 82, K::kText, "one line of the routing report"},
};

// 37 GAME RESET REQUEST, 38 Game Reset CANCEL, 44 REALM RESET.
constexpr PayloadField kType37[] = {
    {"ResetDate", 6, 4, K::kInt32, "day number of the reset"},
    {"Acknowledge", 10, 1, K::kChar, "\"Y\": answer with a type 39 record"},
};
// Same offsets as type 37, but a table of its own because the note on ResetDate differs: here the
// date is not read. A change of the layout of one table probably belongs in the other too.
constexpr PayloadField kType38And44[] = {
    {"ResetDate", 6, 4, K::kInt32, "day number of the reset; not read"},
    {"Acknowledge", 10, 1, K::kChar, "\"Y\": answer with a type 39 record"},
};

// 39 Message to Coordinator.
constexpr PayloadField kType39[] = {
    {"HeaderChecksum", 2, 4, K::kInt32, "checksum of the group header"},
    {"Line", 6, 78, K::kText, "one line of message text"},
};

// 40 Self Correction request: the handler reads nothing.
constexpr PayloadField kType40[] = {
    {"Check", 2, 4, K::kInt32, "0 as VMNT writes it; not read"},
    {"Text", 6, 78, K::kText, "note of the writer, not read"},
};

// 41 Self Correction response: one node of the answering realm's index.
constexpr PayloadField kType41[] = {
    {"HeaderChecksum", 2, 4, K::kInt32, "checksum of the group header"},
    {"Zone", 6, 2, K::kInt16, "zone of the node"},
    {"Net", 8, 2, K::kInt16, "net of the node"},
    {"Node", 10, 2, K::kInt16, "node of the node"},
    {"NodeStatus", 12, 2, K::kInt16, "status of the node"},
    {"BbsName", 14, 30, K::kText, "BBS name"},
    {"SysopName", 44, 30, K::kText, "sysop name"},
    {"RoutingCode", 74, 2, K::kInt16,
     "routing code in the answering realm's index"},
    {"ConnectZone", 76, 2, K::kInt16, "connect address: zone"},
    {"ConnectNet", 78, 2, K::kInt16, "connect address: net"},
    {"ConnectNode", 80, 2, K::kInt16, "connect address: node"},
};

// 42 Covert Operations.
constexpr PayloadField kType42[] = {
    {"TargetHandle", 6, 20, K::kText, "handle of the target player"},
    {"OperativeType", 28, 2, K::kInt16, "item of the operative section"},
    {"AgentPassword", 34, 10, K::kText, "password of the agent"},
};

// 43 Agent Location information: no check value, the values start at 2.
constexpr PayloadField kType43[] = {
    {"Strength", 2, 2, K::kInt16, "agent's strength"},
    {"Intelligence", 4, 2, K::kInt16, "agent's intelligence"},
    {"Agility", 6, 2, K::kInt16, "agent's agility"},
    {"Date", 8, 4, K::kInt32, "day number of the report"},
    {"GoldInHand", 12, 4, K::kInt32, "agent's gold in hand"},
    {"GoldInVault", 16, 4, K::kInt32, "agent's gold in the vault"},
    {"Barracks", 20, 4, K::kInt32, "agent's barracks"},
    {"Soldiers", 24, 4, K::kInt32, "agent's soldiers"},
    {"Experience", 28, 4, K::kInt32, "agent's experience"},
    {"Level", 32, 2, K::kInt16, "agent's level"},
    {"Text", 34, 46, K::kText,
     "\"VMNT : Agent location information\"; not read"},
};

// 45 Returning MIT Info.
constexpr PayloadField kType45[] = {
    {"HeaderChecksum", 2, 4, K::kInt32, "checksum of the group header"},
    {"InvasionNumber", 6, 4, K::kInt32, "invasion that has been resolved"},
    {"Text", 10, 74, K::kText, "not read"},
};

using C = CheckKind;
// For the types without described fields (13, 18 and 35). They still get a row in kLayouts,
// because the lookup by index allows no gaps; FindField on this empty span simply returns null.
constexpr std::span<const PayloadField> kNoFields;

// One row per type, in ascending order without gaps, because FindPayloadLayout computes the index
// from the type instead of searching: type 14 must be the row at index 12. The check kind has to
// agree with the field table. The kInFields rows (3, 36 and 43) have ordinary values starting at
// offset 2, where other types keep a check value, and the kUndefined rows have no field at offset
// 2 at all. Types 15 and 16, 32 and 33, and 38 and 44 share a table, so editing one of those
// changes both types.
constexpr PayloadLayout kLayouts[] = {
    {2, C::kZero, kType2},
    {3, C::kInFields, kType3},
    {4, C::kFree, kType4},
    {5, C::kUndefined, kType5},
    {6, C::kUndefined, kType6},
    {7, C::kChecksumIntermediate, kType7},
    {8, C::kUndefined, kType8},
    {9, C::kFree, kType9},
    {10, C::kFree, kType10},
    {11, C::kUndefined, kType11},
    {12, C::kZero, kType12},
    {13, C::kUndefined, kNoFields},
    {14, C::kOwn, kType14},
    {15, C::kUndefined, kType15And16},
    {16, C::kUndefined, kType15And16},
    {17, C::kUndefined, kType17},
    {18, C::kUndefined, kNoFields},
    {19, C::kUndefined, kType19},
    {20, C::kUndefined, kType20},
    {21, C::kUndefined, kType21},
    {22, C::kHeaderChecksum, kType22},
    {23, C::kHeaderChecksum, kType23},
    {24, C::kUndefined, kType24},
    {25, C::kFree, kType25},
    {26, C::kUndefined, kType26},
    {27, C::kUndefined, kType27},
    {28, C::kUndefined, kType28},
    {29, C::kUndefined, kType29},
    {30, C::kUndefined, kType30},
    {31, C::kUndefined, kType31},
    {32, C::kZero, kType32And33},
    {33, C::kZero, kType32And33},
    {34, C::kOwn, kType34},
    {35, C::kUndefined, kNoFields},
    {36, C::kInFields, kType36},
    {37, C::kUndefined, kType37},
    {38, C::kUndefined, kType38And44},
    {39, C::kHeaderChecksum, kType39},
    {40, C::kZero, kType40},
    {41, C::kHeaderChecksum, kType41},
    {42, C::kUndefined, kType42},
    {43, C::kInFields, kType43},
    {44, C::kUndefined, kType38And44},
    {45, C::kHeaderChecksum, kType45},
};

// The type of row 0 in kLayouts; subtracting it turns a type number into a row index.
constexpr int16_t kFirstType = 2;
// The type of the last row. A new type 46 needs this raised and a row appended, together.
constexpr int16_t kLastType = 45;
// Ties the bounds to the table: 45 - 2 + 1 = 44 rows. It catches a row added or dropped without
// its bound, but not two rows swapped, since only the count is compared.
static_assert(std::size(kLayouts) == kLastType - kFirstType + 1);

// Puts the field's name before the reason, as in `Level: "abc" is not a whole number`, so the
// caller need not add it. `error` may be null when the caller wants only the true or false result;
// otherwise its old content is replaced.
void Fail(std::string* error, const PayloadField& field, std::string text) {
  if (error != nullptr) *error = std::string(field.name) + ": " + text;
}

// Shows the value as given, with its blanks, so that a message makes stray spaces visible. Quotes
// inside the value are not escaped; the result is for reading, not for parsing.
std::string Quoted(std::string_view value) {
  return "\"" + std::string(value) + "\"";
}

// Reads a decimal whole number between `min` and `max`, both included. The value is parsed as 64
// bits first and compared with the limits afterwards, so one function serves both integer widths
// and a number too large for the field gets a range message instead of being cut. `*out` is
// written only on success.
bool ParseNumber(const PayloadField& field, std::string_view value,
                 int64_t min, int64_t max, int64_t* out, std::string* error) {
  std::string trimmed = Trim(value);
  std::string_view digits = trimmed;
  // from_chars takes a minus sign but no plus, so one leading plus is removed here. "+5" becomes
  // "5". "+-5" keeps its plus and is refused, where removing it would have let it pass as -5. A
  // lone "+" also stays and fails as no number.
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-')
    digits.remove_prefix(1);
  int64_t v = 0;
  // On overflow from_chars leaves `v` at 0 but still moves `end` past all the digits, and both
  // tests below depend on that.
  auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // The whole text has to be used up: "12x" stops at the x and "1.5" at the point, so neither is
  // accepted in part. Overflow counts as parsed here, because a number of twenty digits is a whole
  // number and deserves the range message below.
  bool parsed = !digits.empty() && end == digits.data() + digits.size() &&
                (ec == std::errc() || ec == std::errc::result_out_of_range);
  // Blank text ends up here as well, since nothing is left after trimming; a number field cannot
  // be cleared by an empty value, only by "0".
  if (!parsed) {
    Fail(error, field, Quoted(value) + " is not a whole number");
    return false;
  }
  // The overflow code must be tested as well as the limits: `v` is still 0 then and would pass as
  // in range. For a 16-bit field 40000 parses, exceeds 32767 and is refused with the limits in the
  // message.
  if (ec == std::errc::result_out_of_range || v < min || v > max) {
    Fail(error, field,
         Quoted(value) + " is out of range " + std::to_string(min) + " to " +
             std::to_string(max));
    return false;
  }
  *out = v;
  return true;
}

// Takes either letter case, so 'b' and 'B' both give 11. Failure is -1 because 0 is a valid digit;
// the caller has to test for it before combining two digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The span looks at the constant table itself, so it stays valid for the whole run and its rows
// come in order of type.
std::span<const PayloadLayout> AllPayloadLayouts() { return kLayouts; }

// Returns null for a type outside 2 to 45, which callers have to test before using the layout. A
// type that merely has no fields, such as 13, does return a layout, with an empty field list.
const PayloadLayout* FindPayloadLayout(int16_t type) {
  // Must come before the indexing: type 1 would give index -1, and type 46 an index one past the
  // last row.
  if (type < kFirstType || type > kLastType) return nullptr;
  // Type 2 is row 0 and type 45 row 43. The pointer leads into the constant table, so nobody has
  // to free it and it never goes stale.
  return &kLayouts[type - kFirstType];
}

// Searches from the front, ignoring letter case, so "bbsname" finds BbsName. The first match wins,
// which means that two names in one table must differ by more than case. The pointer leads into
// the caller's span and is valid as long as the fields behind that span are.
const PayloadField* FindField(std::span<const PayloadField> fields,
                              std::string_view name) {
  for (const PayloadField& field : fields)
    if (EqualsIgnoreCase(field.name, name)) return &field;
  // An unknown name is reported by null alone; the message is left to the caller.
  return nullptr;
}

// Turns one field of a record into text according to its kind. Numbers come out in decimal and raw
// bytes in hex, the same notations SetField accepts, so such a value can be shown, edited and
// written back. The record is only read.
std::string FormatField(const PayloadField& field, std::string_view rec) {
  switch (field.kind) {
    case FieldKind::kInt16:
      return std::to_string(DecodeInt16(rec, field.offset));
    case FieldKind::kInt32:
      return std::to_string(DecodeInt32(rec, field.offset));
    case FieldKind::kText:
      return DecodeText(rec, field.offset, field.width);
    case FieldKind::kChar:
      // The result has one character whatever the byte is, a blank included.
      return std::string(1, DecodeChar(rec, field.offset));
    // Raw bytes may be unprintable, so each becomes two upper-case hex digits: the 4-byte WormId
    // is shown as 8 digits, and a byte 0x1F as "1F". Leading zeros are kept, because SetField
    // counts the digits.
    case FieldKind::kRaw: {
      static constexpr char kHex[] = "0123456789ABCDEF";
      std::string out;
      for (char c : DecodeRawText(rec, field.offset, field.width)) {
        // Where char is signed, a byte such as 0xE9 is negative and shifting it would give a
        // negative index into kHex. As an unsigned value it gives 14 and 9, hence "E9".
        unsigned char b = static_cast<unsigned char>(c);
        out += kHex[b >> 4];
        out += kHex[b & 0x0f];
      }
      return out;
    }
  }
  // Reached only when `kind` holds a value outside the five named ones; the switch has no default.
  return std::string();
}

// Parses `value` by the field's kind and stores it at the field's offset. Every check comes before
// the encoding call of its branch, so a false result leaves the record as it was, and `error`, if
// given, says why. On success `error` is not touched, so an old message in it remains. No check
// value is recomputed here, even when the changed field is one that a checksum covers.
bool SetField(const PayloadField& field, std::string* rec,
              std::string_view value, std::string* error) {
  // A null record is answered with a message instead of being dereferenced below.
  if (rec == nullptr) {
    Fail(error, field, "no record to write to");
    return false;
  }
  switch (field.kind) {
    case FieldKind::kInt16: {
      int64_t v = 0;
      // The limits are those of the stored type, which is what makes the narrowing cast below
      // lossless.
      if (!ParseNumber(field, value, std::numeric_limits<int16_t>::min(),
                       std::numeric_limits<int16_t>::max(), &v, error))
        return false;
      EncodeInt16(rec, field.offset, static_cast<int16_t>(v));
      return true;
    }
    case FieldKind::kInt32: {
      int64_t v = 0;
      // Same path as the 16-bit case with wider limits: 40000 is accepted here and 3000000000 is
      // not.
      if (!ParseNumber(field, value, std::numeric_limits<int32_t>::min(),
                       std::numeric_limits<int32_t>::max(), &v, error))
        return false;
      EncodeInt32(rec, field.offset, static_cast<int32_t>(v));
      return true;
    }
    case FieldKind::kText:
      // Text is not validated, so this branch cannot fail; `width` is passed along to keep the
      // value to its own field.
      EncodeText(rec, field.offset, field.width, value);
      return true;
    case FieldKind::kChar:
      // Refused rather than cut to its first character: "Yes" for an Acknowledge field is an
      // error, while "Y" is stored.
      if (value.size() > 1) {
        Fail(error, field, Quoted(value) + " is not a single character");
        return false;
      }
      // An empty value stores a blank, which also avoids reading value[0] of an empty view.
      EncodeChar(rec, field.offset, value.empty() ? ' ' : value[0]);
      return true;
    case FieldKind::kRaw: {
      // Exactly two digits per byte are required, 8 for a 4-byte field, with no trimming and no
      // prefix such as "0x". The loop below indexes up to 2 * width - 1 and relies on this test.
      if (value.size() != 2 * field.width) {
        Fail(error, field,
             Quoted(value) + " is not " + std::to_string(2 * field.width) +
                 " hex digits");
        return false;
      }
      // The bytes are gathered apart from the record, so a bad digit in the last pair does not
      // leave the field half changed.
      std::string bytes(field.width, '\0');
      for (size_t i = 0; i < field.width; ++i) {
        int hi = HexDigit(value[2 * i]);
        int lo = HexDigit(value[2 * i + 1]);
        // Tested before the digits are combined, because the -1 of a bad digit would otherwise be
        // worked into a byte that looks valid.
        if (hi < 0 || lo < 0) {
          Fail(error, field, Quoted(value) + " is not hex");
          return false;
        }
        // The first digit is the high half: "1F" gives 1 * 16 + 15 = 31.
        bytes[i] = static_cast<char>(hi * 16 + lo);
      }
      // `bytes` has exactly the field's width, so the text encoder has nothing to pad or cut.
      EncodeText(rec, field.offset, field.width, bytes);
      return true;
    }
  }
  // Only a kind outside the five named ones gets here; the caller sees a failure instead of a
  // silent success.
  Fail(error, field, "unknown field kind");
  return false;
}

}  // namespace vardolin
