#ifndef VARDOLIN_VMNT_STEPS_H_
#define VARDOLIN_VMNT_STEPS_H_

// The steps of a maintenance run in the order the run takes them, and the
// services they share. Each named step sets CurrentModule when it starts; a
// designed stop throws RunStopped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/user_record.h"
#include "vmnt/run_state.h"

namespace vardolin::vmnt {

// options.cc. The command line, the title bar and the help screen.
Options ParseOptions(const std::vector<std::string>& args);
// The delay of "/D": the number at the start of the value text, rounded
// halves to even; 0 when it is below 1 or above 240 (invalid).
int DelayFromText(std::string_view value_text);
void ShowTitle(VmntRun& run);
void ShowHelp(VmntRun& run);

// startup.cc. Files, log header, version and user file checks, the reset
// check, the delay option, the daily guard and the running flag.
void StartUp(VmntRun& run);

// game_reset.cc. Sets run.Reset, or carries the reset out (or is aborted)
// and stops the run.
void ResetCheck(VmntRun& run);

// transit_check.cc. Group headers with a missing address marked processed.
void ValidateTransit(VmntRun& run);

// user_processing.cc. Removal of inactive and deleted players, the daily
// realm update of all others.
void ProcessLocalUsers(VmntRun& run);

// daily_update.cc. One player's day, on `u` (user record `number`); may
// append a food shipment to the local transit file.
void DailyRealmUpdate(VmntRun& run, UserRecord& u);

// online_check.cc. Sets run.someone_online.
void CheckOnline(VmntRun& run);

// Fields of the user record that the packing steps change in place, so
// that every other byte stays as it was.
inline constexpr size_t kLastReadMsgOffset = 139;
inline constexpr size_t kUserStatusOffset = 211;
inline constexpr size_t kRealmRefOffset = 214;
inline constexpr size_t kFoodDistRealmOffset = 234;

// message_purge.cc. Old, read and orphaned messages marked deleted, in
// run.messages (the packed files carry the marks to the disk).
void PurgeMessages(VmntRun& run);
// The packed user file, with the MIT owners and room occupants that follow
// its numbering, built into run.packed (nothing is written yet).
void VerifyUserBase(VmntRun& run);

// message_packing.cc. Which headers and lines the packing keeps, with
// their new numbers (run.packed.new_header), from run.messages.
void PlanMessagePacking(VmntRun& run);
// The packed message base built into run.packed, with its warnings.
void PackMessageBase(VmntRun& run);

// packed_files.cc. The packed files switched in together.
void ReplacePackedFiles(VmntRun& run);

// log_stripping.cc. The four logs cut to their last LogKeepDays days.
void StripLogs(VmntRun& run);

// visitors_book.cc
void TrimVisitorsBook(VmntRun& run);

// news.cc. Yesterday's news from today's, a fresh masthead for today.
void RollOverNews(VmntRun& run);

// display_conversion.cc. The .asc and .ans copies of the display files.
void ConvertDisplayFiles(VmntRun& run);

// services.cc
// Screen lines in a colour; the colour goes back to grey after.
void Show(VmntRun& run, const std::string& line, int color = kGrey);
void ShowPart(VmntRun& run, const std::string& text, int color = kGrey);
// Appends to Vmnt.log, opening it when it is closed.
void Log(VmntRun& run, const std::string& line);
void ShowAndLog(VmntRun& run, const std::string& line);
// An empty line and a step's heading in green (no line end when `part`).
void Heading(VmntRun& run, const std::string& text, bool part = false);
// The pause between steps (only with /D).
void Pause(VmntRun& run);
// A fixed wait that a key shortens.
void Wait(VmntRun& run, int seconds);
void CloseAll(VmntRun& run);
// Configuration record 1: read again (values reloaded), written back whole.
void ReadConfig(VmntRun& run);
void WriteConfig(VmntRun& run);
// Opens the user file, the message files, the local transit file (with its
// file header when empty) and the node index, and takes their counts.
void OpenDataFiles(VmntRun& run);
// Appends one record to the open local transit file.
void AppendTransitRecord(VmntRun& run, const std::string& rec);
// Appends the header of a group from this realm to `to`, dated now;
// returns its checksum.
int32_t AppendGroupHeader(VmntRun& run, const NodeAddress& to, std::string_view text1,
                          std::string_view text2, char gender);
// A file replaced whole, or removed (no bytes); `current`, when the
// caller holds them, the bytes the file has now as the run sees them.
struct Replacement {
  std::string path;
  std::optional<std::string> bytes;
  const std::string* current = nullptr;
};
// Replaces `files` (distinct paths) so that they change together with the
// run: a file that would keep its bytes is left alone, and the rest are
// forced to the disk with the run's other changes at its end.
void ReplaceFiles(VmntRun& run, std::vector<Replacement> files);
// The bytes of the file at `path`; none when there is no such file.
FileBytes ReadFileWhole(VmntRun& run, const std::string& path);
// Calls `each` with the whole records of the file at `path`, in order, a
// slice of them back to back at a time, so that a big file takes no copy
// of itself in memory; returns the file's size (-1: no such file).
int64_t ForEachSlice(VmntRun& run, const std::string& path, size_t record_size,
                     const std::function<void(std::string_view records)>& each);
// The 32-bit field at `offset` of each whole record of the file at `path`
// (none when there is no such file).
Int32Field ReadInt32Field(VmntRun& run, const std::string& path, size_t record_size,
                          size_t offset);
// Reads user record `n` of the open user file.
UserRecord GetUserRec(VmntRun& run, int64_t n);
void SaveUser(VmntRun& run, int64_t n, const UserRecord& u);
// The lines of a text file without their CR LF (a lone LF also ends a
// line; a last line without an end counts).
std::vector<std::string> TextLines(const std::string& text);
// The trimmed path prefix of a configuration path field.
std::string Prefix(const std::string& field);

// network_requests.cc. The daily requests queued as transit groups.
void RequestTimePolls(VmntRun& run);
void ReportAgents(VmntRun& run);
void RequestRecons(VmntRun& run);
// Ends with the pause when it was due.
void RequestSelfCorrection(VmntRun& run);

// returning_forces.cc. Overdue invasion forces home or camped, with their
// letters; then finished MIT records removed.
void ReturnInvasionForces(VmntRun& run);
void PackMitFile(VmntRun& run);

// scoreboards.cc. The local and the realm scoreboard, this realm's recon
// file and the salvage of damaged recon files.
void BuildScoreboards(VmntRun& run);

// index_packing.cc. Index entries of status 200 removed (at most 500 a
// run), with every stored index record number renumbered.
void PackIndexFile(VmntRun& run);
// N of a recon file name "vrec" + N + ".dat": the digits after its first
// four characters up to the dot; 0 when there are none.
int64_t ReconFileNumber(const std::string& name);
std::string ReconFileName(int64_t n);
// The new number of index record `ref` after the records `removed`
// (ascending) left: 0 for a removed one.
int64_t RenumberedIndexRef(const std::vector<int64_t>& removed, int64_t ref);

// fatal_error.cc. The report in Verr.log, the notice and the wait.
void ReportFatalError(VmntRun& run, int code);

}  // namespace vardolin::vmnt

#endif  // VARDOLIN_VMNT_STEPS_H_
