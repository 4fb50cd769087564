// The dispatch of one record by its type. Types whose handlers come with
// later work are recognised and named, and otherwise left alone.

#include "data/coding.h"
#include "data/number_text.h"
#include "transit/record_types.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {

// Takes the type from the start of the record the packet walk has just read, ends the console line
// the walk began, and hands the run to the handler for that type. Group headers are tested first
// because handling one sets run.applying_group, which decides whether the payload records behind
// it reach the switch. The handlers are given only the run, so record R must be in the packet's
// buffer before this is called.
void Dispatch(VnetinRun& run) {
  run.CurrentModule = "Dispatch";
  Console& c = run.console;
  const int16_t type = DecodeInt16(run.packet->buffer(), 0);
  if (IsInboundGroupHeaderType(type)) {
    c.SetColor(kLightCyan);
    c.PrintLine("Header");
    c.SetColor(kGrey);
    // This may move run.R. For a group in records 5 to 9 that is passed on, R comes back as 9, and
    // the walk's own increment makes record 10 the next one read.
    HandleGroupHeader(run);
    return;
  }
  c.SetColor(kYellow);
  // Tested ahead of the group check, so an invalid type is reported even where no group is being
  // applied.
  if (IsInvalidInboundType(type)) {
    c.PrintLine("Error : Invalid record type " + NumberAsPrinted(type) + " - bypassed.");
    c.SetColor(kGrey);
    return;
  }
  // Equal record numbers mean this realm is the coordinator. The test stands before the name is
  // printed, so the bypass notice takes the name's place on the line.
  if (type == kSelfCorrectionResponse && run.CoordinatorRec == run.LocalRealmRec) {
    c.PrintLine("Self Correction bypassed for Coordinator Node");
    c.SetColor(kGrey);
    return;
  }
  c.PrintLine(RecordTypeName(type));
  c.SetColor(kGrey);
  // A payload record outside a group for this realm (in front of the
  // packet's first group header) has no group to be applied to.
  if (!run.applying_group) return;
  switch (type) {
    case kIncomingMissive:
      IncomingMissive(run);
      break;
    case kItemReturns:
      ItemReturns(run);
      break;
    case kAgentLocation:
      AgentLocation(run);
      break;
    case kReturningMitInfo:
      ReturningMitInfo(run);
      break;
    case kReconRequest:
      ReconRequest(run);
      break;
    case kReconResponse:
      ReconResponse(run);
      break;
    case kCastleConstruction:
      CastleConstruction(run);
      break;
    case kMonsterFortification:
      MonsterFortification(run);
      break;
    case kInvasionOrders:
      InvasionOrders(run);
      break;
    case kDefenceDeploymentDirective:
      DefenceDeployment(run);
      break;
    case kIncomingInvasion:
      IncomingInvasion(run);
      break;
    case kNodeFileUpdate:
      NodeFileUpdate(run);
      break;
    case kIndexFileUpdate:
      IndexFileUpdate(run);
      break;
    case kTimePollRequest:
      TimePollRequest(run);
      break;
    case kTimePollResponse:
      TimePollResponse(run);
      break;
    // Only a worm in a group addressed to this realm gets here. One in a group for another realm
    // is dealt with by PassOn, which leaves R behind that group's records.
    case kWormTransit:
      WormArrived(run);
      break;
    case kWormResponse:
      WormResponse(run);
      break;
    case kRoutingInfoRequest:
      RoutingInfoRequest(run);
      break;
    case kRoutingResponse:
      RoutingResponse(run);
      break;
    case kGameResetRequest:
      GameResetRequest(run);
      break;
    case kGameResetCancel:
      GameResetCancel(run);
      break;
    case kCoordinatorMessage:
      CoordinatorMessage(run);
      break;
    case kSelfCorrectionRequest:
      SelfCorrectionRequest(run);
      break;
    case kSelfCorrectionResponse:
      SelfCorrectionResponse(run);
      break;
    case kRealmReset:
      RealmReset(run);
      break;
    case kInboundBullionTransfer:
      InboundBullionTransfer(run);
      break;
    case kOutboundBullionRequest:
      OutboundBullionRequest(run);
      break;
    case kInboundSoldierTransfer:
      InboundSoldierTransfer(run);
      break;
    case kIncomingBarracksTransfer:
      IncomingBarracksTransfer(run);
      break;
    case kExperienceTransfer:
      ExperienceTransfer(run);
      break;
    case kIncomingLandTransfer:
      IncomingLandTransfer(run);
      break;
    case kIncomingFoodTransfer:
      IncomingFoodTransfer(run);
      break;
    case kWeaponsArmorPurchase:
      WeaponsArmorPurchase(run);
      break;
    case kWeaponsArmorSale:
      WeaponsArmorSale(run);
      break;
    case kFoodAllocationDirective:
      FoodAllocationDirective(run);
      break;
    case kFoodDistributionDirective:
      FoodDistributionDirective(run);
      break;
    case kFoodProductionIncrease:
      FoodProductionIncrease(run);
      break;
    case kFoodProductionDecrease:
      FoodProductionDecrease(run);
      break;
    case kAgentStatusRequest:
      AgentStatusRequest(run);
      break;
    case kAgentDevelopment:
      AgentDevelopment(run);
      break;
    case kAgentDecommission:
      AgentDecommission(run);
      break;
    case kCovertOperations:
      CovertOperations(run);
      break;
    // A valid type without a case has had its name printed above and changes nothing.
    default:
      break;
  }
}

}  // namespace vardolin::vnetin
