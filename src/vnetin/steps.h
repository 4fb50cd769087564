#ifndef VARDOLIN_VNETIN_STEPS_H_
#define VARDOLIN_VNETIN_STEPS_H_

// The steps of a run and the services the record handlers share. Every
// named operation sets CurrentModule to its name when it starts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_data.h"
#include "transit/failed_group.h"
#include "vnetin/run_state.h"

namespace vardolin::vnetin {

// startup.cc. Title, files, local transit header, version check, log
// header. False when the run stops at the version check.
bool StartUp(VnetinRun& run);
void CloseAll(VnetinRun& run);

// route_definitions.cc. False when a validity check stops the run.
bool LoadRouteDefinitions(VnetinRun& run);
void LoadAliasTable(VnetinRun& run);
// AliasTable read again from VALIAS.DAT: its used records in record order.
void ReloadAliasTable(VnetinRun& run);

// inbound_scan.cc. The scan, the walk of every valid packet, their
// deletion and the normal end.
void ProcessInbound(VnetinRun& run);

// failed_groups.cc. What a fatal error in a group leaves for the next
// run, and what that run does when the group fails again.
inline constexpr const char* kFailedGroupFileName = "vnetin.try";
using vardolin::FailedGroup;
using vardolin::kSetAsideFileName;
// After the rollback of a fatal error in `group`: notes it, or sets it
// aside when the last run noted the same group (and the disk is not to
// blame).
void NoteFailedGroup(VnetinRun& run, const FailedGroup& group, int code);
// Reads the note a failed run left.
void LoadFailedGroup(VnetinRun& run);
// Whether the group whose header is run.R is the one noted. The packet's
// buffer ends holding record R again.
bool IsFailedGroup(VnetinRun& run);
// Removes the note (a run that ended normally).
void ForgetFailedGroup(VnetinRun& run);

// group_header.cc. Record run.R is a group header.
void HandleGroupHeader(VnetinRun& run);
// Marks the group whose header is GroupHeaderRec as processed; the buffer
// is left alone.
void MarkGroupProcessed(VnetinRun& run);

// dispatch.cc. Prints the name of record run.R (in the buffer) and hands
// it to its handler.
void Dispatch(VnetinRun& run);

// missives.cc. Record run.R is a missive (type 9).
void IncomingMissive(VnetinRun& run);

// Handlers of the record in the packet buffer at run.R, one per type.
// item_returns.cc: type 14. agent_reports.cc: types 43 and 45.
void ItemReturns(VnetinRun& run);
void AgentLocation(VnetinRun& run);
void ReturningMitInfo(VnetinRun& run);
// transfers.cc: types 7, 8, 11, 17, 21, 24 and 25.
void InboundBullionTransfer(VnetinRun& run);
void OutboundBullionRequest(VnetinRun& run);
void InboundSoldierTransfer(VnetinRun& run);
void IncomingBarracksTransfer(VnetinRun& run);
void ExperienceTransfer(VnetinRun& run);
void IncomingLandTransfer(VnetinRun& run);
void IncomingFoodTransfer(VnetinRun& run);
// trade.cc: types 15 and 16.
void WeaponsArmorPurchase(VnetinRun& run);
void WeaponsArmorSale(VnetinRun& run);
// economy_directives.cc: types 27 to 30.
void FoodAllocationDirective(VnetinRun& run);
void FoodDistributionDirective(VnetinRun& run);
void FoodProductionIncrease(VnetinRun& run);
void FoodProductionDecrease(VnetinRun& run);
// agents.cc: types 18, 19, 34 and 42.
void AgentStatusRequest(VnetinRun& run);
void AgentDevelopment(VnetinRun& run);
void AgentDecommission(VnetinRun& run);
void CovertOperations(VnetinRun& run);
// recon.cc. Types 2 and 3; the response reads on to the end of its group.
void ReconRequest(VnetinRun& run);
void ReconResponse(VnetinRun& run);
// castles.cc. Types 4, 5, 6 and 26.
void CastleConstruction(VnetinRun& run);
void MonsterFortification(VnetinRun& run);
void InvasionOrders(VnetinRun& run);
void DefenceDeployment(VnetinRun& run);
// invasion_combat.cc. Type 12, fought with battle.h.
void IncomingInvasion(VnetinRun& run);
// Network records. Each handles record run.R of the group being applied;
// those that take the records of their type that follow leave run.R at the
// last one. node_list_updates.cc: types 20, 31.
void NodeFileUpdate(VnetinRun& run);
void IndexFileUpdate(VnetinRun& run);
// self_correction.cc: types 40, 41.
void SelfCorrectionRequest(VnetinRun& run);
void SelfCorrectionResponse(VnetinRun& run);
// diagnostics.cc: types 22, 23, 32, 33, 35, 36, and the stages a worm
// passing on gets here (called by the group header handling).
void TimePollRequest(VnetinRun& run);
void TimePollResponse(VnetinRun& run);
void WormArrived(VnetinRun& run);
void WormResponse(VnetinRun& run);
void WormPassThrough(VnetinRun& run, const std::string& worm_id);
void RoutingInfoRequest(VnetinRun& run);
void RoutingResponse(VnetinRun& run);
// game_resets.cc: types 37, 38, 39, 44.
void GameResetRequest(VnetinRun& run);
void GameResetCancel(VnetinRun& run);
void RealmReset(VnetinRun& run);
void CoordinatorMessage(VnetinRun& run);
// network_services.cc. A reply group header (SetReturnAddress, kind 0,
// gender "-") appended to the local transit file; returns its checksum.
int32_t AppendReplyGroup(VnetinRun& run, std::string_view text1, std::string_view text2);
// A new index record at IndexCount + 1 (the bytes no field covers 0);
// returns its number.
int16_t AppendIndexRecord(VnetinRun& run, const IndexRecord& r);
// Configuration record 1 read again, and written back (run.config follows).
ConfigRecord ReadConfigRecord(VnetinRun& run);
void WriteConfigRecord(VnetinRun& run, const ConfigRecord& config);
// This realm's address as configured now (a directive may change it).
NodeAddress ConfiguredAddress(const VnetinRun& run);
// Date text + " - " + time text.
std::string NowStamp(VnetinRun& run);
// Appends lines to a text file, opened for them.
void AppendTextLines(VnetinRun& run, const std::string& path,
                     const std::vector<std::string>& lines);

// services.cc
void Status(VnetinRun& run, std::string_view text);
void FindUser(VnetinRun& run);
void FindUserByHandle(VnetinRun& run, std::string_view handle);
// The last of users 1..UserCount whose handle, as stored or without its
// colour codes, is `handle` (deleted ones too); 0 for none.
int16_t LastUserWithHandle(VnetinRun& run, std::string_view handle);
void GetUserrec(VnetinRun& run);
// Reads every user record once, for the look-ups.
void LoadUserIdentities(VnetinRun& run);
// Keeps the look-ups' copy of user record `n` up to date; every writer of
// a user record calls it (SaveGameUser does).
void NoteUserRecord(VnetinRun& run, int16_t n, const UserRecord& u);
void SaveGameUser(VnetinRun& run);
// The item of Record's section of the game data file, as in
// GetGameRec<WeaponRecord>(run, run.User.WeaponItem).
template <typename Record>
Record GetGameRec(VnetinRun& run, int64_t item) {
  run.CurrentModule = "GetGameRec";
  return vardolin::GetGameRec<Record>(*run.game, item);
}
// The address fields of a group header being built for a reply.
void SetReturnAddress(VnetinRun& run, TransitHeader* header);
// Appends the local transit file's buffer at TransitCount + 1.
void AppendTransit(VnetinRun& run);
// Appends whole records, back to back, in one write; the buffer ends
// holding the last of them.
void AppendTransitRecords(VnetinRun& run, std::string_view records);
// Encodes a group header of this realm into the transit buffer (net id,
// date and time of now, checksum) and appends it.
void AppendGroupHeader(VnetinRun& run, TransitHeader header);
// Current time as hh:mm:ss, mm-dd-yyyy and hour x 100 + minute.
std::string NowTimeText(VnetinRun& run);
std::string NowDateText(VnetinRun& run);
int16_t NowClockValue(VnetinRun& run);
// Whether the record at `n` of the packet is a group header (the buffer
// is left alone).
bool PacketRecordIsGroupHeader(VnetinRun& run, int64_t n);
// Advances run.R while the next record exists and is not a group header.
void SkipToGroupEnd(VnetinRun& run);
void Log(VnetinRun& run, std::string_view line);

// handler_services.cc. A local letter from `from` to the current user.
void PostLocalLetter(VnetinRun& run, std::string_view from,
                     const std::vector<std::string>& lines);
// A user update notice of `kind` for the current user ("vaupdate.dat"):
// 1 the record changed, 2 a castle was built.
void PostUserUpdate(VnetinRun& run, int16_t kind);
// The header of a reply group to the current group's origin: redirect
// none, kind 0, the group's texts and sender gender. The caller changes
// what its reply needs and appends it with AppendGroupHeader.
TransitHeader ReplyHeader(VnetinRun& run);
// Orders that spend, move or change what a castle holds act only on an
// agent record: a local player found by the group's name is forgotten, so
// that the order is answered as for no current user.
bool CurrentUserIsAgent(VnetinRun& run);

// fatal_error.cc. The report, the notice and the pause.
void ReportFatalError(VnetinRun& run, int code);

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_STEPS_H_
