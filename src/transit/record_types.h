#ifndef VARDOLIN_TRANSIT_RECORD_TYPES_H_
#define VARDOLIN_TRANSIT_RECORD_TYPES_H_

// The record types that travel between realms (the container's own types
// 0, 1 and 999 are in transit_header.h). Per type: who writes it, and the
// inbound handler group that applies it.

#include <cstdint>
#include <string_view>

#include "transit/transit_header.h"

namespace vardolin {

enum RecordType : int16_t {
  kReconRequest = 2,                 // game, VMNT daily requests; military
  kReconResponse = 3,                // VNETIN answering 2; military
  kCastleConstruction = 4,           // game; military
  kMonsterFortification = 5,         // game; military
  kInvasionOrders = 6,               // game; military; VNETOUT holds kind 1
  kInboundBullionTransfer = 7,       // game; transfers
  kOutboundBullionRequest = 8,       // game; transfers
  kIncomingMissive = 9,              // game, VNETOUT copies; missives
  kMissiveLine = 10,                 // follows 9; alone it is invalid
  kInboundSoldierTransfer = 11,      // game; transfers
  kIncomingInvasion = 12,            // VNETOUT scheduled invasions; combat
  kUnusedType13 = 13,                // never written; invalid
  kItemReturns = 14,                 // VNETIN, goods coming home; transfers
  kWeaponsArmorPurchase = 15,        // game; transfers
  kWeaponsArmorSale = 16,            // game; transfers
  kIncomingBarracksTransfer = 17,    // game; transfers
  kAgentStatusRequest = 18,          // game; agents
  kAgentDevelopment = 19,            // game; agents
  kNodeFileUpdate = 20,              // coordinator; node list updates
  kExperienceTransfer = 21,          // game; transfers
  kTimePollRequest = 22,             // VMNT; diagnostics
  kTimePollResponse = 23,            // VNETIN answering 22; diagnostics
  kIncomingLandTransfer = 24,        // game; transfers
  kIncomingFoodTransfer = 25,        // game, VMNT food shipments; transfers
  kDefenceDeploymentDirective = 26,  // game; military
  kFoodAllocationDirective = 27,     // game; transfers
  kFoodDistributionDirective = 28,   // game; transfers
  kFoodProductionIncrease = 29,      // game; transfers
  kFoodProductionDecrease = 30,      // game; transfers
  kIndexFileUpdate = 31,             // coordinator; node list updates
  kWormTransit = 32,                 // network trace, VNETIN adds stages
  kWormResponse = 33,                // VNETIN; diagnostics
  kAgentDecommission = 34,           // game, VNETOUT copies; agents
  kRoutingInfoRequest = 35,          // outside the system; diagnostics
  kRoutingResponse = 36,             // VNETIN answering 35; diagnostics
  kGameResetRequest = 37,            // coordinator; resets
  kGameResetCancel = 38,             // coordinator; resets
  kCoordinatorMessage = 39,          // VNETIN acknowledgements; resets
  kSelfCorrectionRequest = 40,       // VMNT; self-correction
  kSelfCorrectionResponse = 41,      // VNETIN answering 40; self-correction
  kCovertOperations = 42,            // game; agents
  kAgentLocation = 43,               // VNETIN, VMNT agent reports; agents
  kRealmReset = 44,                  // coordinator; resets
  kReturningMitInfo = 45,            // VNETIN after combat; agents
};

// The name the inbound manager prints before handling a record: "Header"
// for 1 and 999, the catalogue name for the payload types, empty for the
// types it treats as invalid.
std::string_view RecordTypeName(int16_t type);

// Types the inbound loop reports as invalid and skips: 0, 10 met alone, 13
// and every number outside the catalogue.
bool IsInvalidInboundType(int16_t type);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_RECORD_TYPES_H_
