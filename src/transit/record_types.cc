/*
 * Turns a transit record type into its display name and decides from the same table which types
 * count as invalid on the way in. The type number is the index into the table, so the order of the
 * rows carries meaning and a row can't be dropped without shifting those after it. An empty name
 * doubles as the mark of an invalid type, which means that giving a row a name, or blanking it,
 * also changes what the validity test answers. The names are string literals, so the returned
 * views stay valid for the whole run.
 */
#include "transit/record_types.h"

#include <iterator>

namespace vardolin {
namespace {

// Index = type; empty entries are the invalid types.
constexpr std::string_view kNames[] = {
    "",                                        // 0 file header
    "Header",                                  // 1
    "Recon Request",                           // 2
    "Recon Response",                          // 3
    "Castle Construction",                     // 4
    "Monster Fortification",                   // 5
    "Invasion Orders",                         // 6
    "Inbound Bullion Transfer",                // 7
    "Outbound Bullion Request",                // 8
    "Incoming Missive",                        // 9
    "",                                        // 10 missive line
    "Inbound Soldier Transfer",                // 11
    "Incoming Invasion",                       // 12
    "",                                        // 13
    "Item Returns",                            // 14
    "Weapons/Armor purchase",                  // 15
    "Weapons/Armor Sale",                      // 16
    "Incoming Barracks Transfer",              // 17
    "Agent Status Request",                    // 18
    "Agent Development",                       // 19
    "Node File Update",                        // 20
    "Experience Transfer",                     // 21
    "Net Manager Time Poll Request",           // 22
    "Net Manager Time Poll Response",          // 23
    "Incoming Land Transfer",                  // 24
    "Incoming Food Transfer",                  // 25
    "Defence Deployment Directive",            // 26
    "Food Allocation Directive",               // 27
    "Food Distribution Directive",             // 28
    "Food Production Increase",                // 29
    "Food Production Decrease",                // 30
    "Index file Update",                       // 31
    "Worm Transit",                            // 32
    "Worm Response",                           // 33
    "Agent Decommission",                      // 34
    "Routing Info Request",                    // 35
    "Response to Routing Request",             // 36
    "GAME RESET REQUEST",                      // 37
    "Game Reset CANCEL",                       // 38
    "Message to Coordinator.",                 // 39
    "Self Correction request from downlink.",  // 40
    "Self Correction response from uplink.",   // 41
    "Covert Operations.",                      // 42
    "Agent Location information",              // 43
    "REALM RESET",                             // 44
    "Returning MIT Info",                      // 45
};

}  // namespace

std::string_view RecordTypeName(int16_t type) {
  // Handled before the range check because the alternate header number has no row of its own; it
  // borrows the name of the ordinary group header.
  if (type == kGroupHeaderRecordAlt) return kNames[kGroupHeaderRecord];
  // The type is signed, so both ends need a test before it is used as an index. With 46 rows, 45
  // is the last type with a name, and 46 or -1 yields an empty view.
  if (type < 0 || type >= static_cast<int16_t>(std::size(kNames))) return {};
  return kNames[type];
}

// Holds no list of its own: 0, 10 and 13 are invalid through their empty rows, and numbers outside
// the table through the empty view.
bool IsInvalidInboundType(int16_t type) { return RecordTypeName(type).empty(); }

}  // namespace vardolin
