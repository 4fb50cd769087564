#ifndef VARDOLIN_VNETIN_STEPS_H_
#define VARDOLIN_VNETIN_STEPS_H_

// The steps of a run and the services the record handlers share. Every
// named operation sets CurrentModule to its name when it starts.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/game_data.h"
#include "vnetin/run_state.h"

namespace vardolin::vnetin {

// startup.cc. Title, files, local transit header, version check, log
// header. False when the run stops at the version check.
bool StartUp(VnetinRun& run);
void CloseAll(VnetinRun& run);

// route_definitions.cc. False when a validity check stops the run.
bool LoadRouteDefinitions(VnetinRun& run);
void LoadAliasTable(VnetinRun& run);

// inbound_scan.cc. The scan, the walk of every valid packet, their
// deletion and the normal end.
void ProcessInbound(VnetinRun& run);

// group_header.cc. Record run.R is a group header.
void HandleGroupHeader(VnetinRun& run);
// Marks the group whose header is GroupHeaderRec as processed.
void MarkGroupProcessed(VnetinRun& run);

// dispatch.cc. Prints the name of record run.R (in the buffer) and hands
// it to its handler.
void Dispatch(VnetinRun& run);

// missives.cc. Record run.R is a missive (type 9).
void IncomingMissive(VnetinRun& run);

// services.cc
void Status(VnetinRun& run, std::string_view text);
void FindUser(VnetinRun& run);
void FindUserByHandle(VnetinRun& run, std::string_view handle);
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
// Encodes a group header of this realm into the transit buffer (net id,
// date and time of now, checksum) and appends it.
void AppendGroupHeader(VnetinRun& run, TransitHeader header);
// Current time as hh:mm:ss, mm-dd-yyyy and hour x 100 + minute.
std::string NowTimeText(VnetinRun& run);
std::string NowDateText(VnetinRun& run);
int16_t NowClockValue(VnetinRun& run);
// Whether the record at `n` of the packet is a group header (reads it).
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
