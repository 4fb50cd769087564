#ifndef VARDOLIN_VNETOUT_STEPS_H_
#define VARDOLIN_VNETOUT_STEPS_H_

// The steps of a run, in the order the run takes them. Each sets
// run.current_module when it starts; a designed stop throws RunStopped.

#include <string>
#include <vector>

#include "transit/transit_header.h"
#include "vnetout/run_state.h"

namespace vardolin::vnetout {

// options.cc
Options ParseOptions(const std::vector<std::string>& args);
void ShowTitle(VnetoutRun& run);
void ShowHelp(VnetoutRun& run);
// What --help adds to the help screen: our own options and the exit status.
void ShowUsage(VnetoutRun& run);

// status.cc: the stage heading, with the delay of "/D".
void Status(VnetoutRun& run, const std::string& text);

// startup.cc: opens the files, checks version, network and index, finds the
// home and default outbound records, writes the log header.
void StartUp(VnetoutRun& run);
void NormalEnd(VnetoutRun& run);

// redirection.cc: messages for agents sent on to their home realms.
void RedirectMessages(VnetoutRun& run);

// existing_packets.cc: stage 1.
void TakeStockOfPackets(VnetoutRun& run);

// distribution.cc: stages 2 to 4; false when there is nothing to toss.
bool DistributeTransit(VnetoutRun& run);
// The group header decoding with the alias table applied.
CurrentGroup DecodeGroupHeader(VnetoutRun& run, const TransitHeader& header,
                               int64_t position);
// The same over `g`, whose texts' room is reused: every field is set.
void DecodeGroupHeaderInto(VnetoutRun& run, const TransitHeader& header, int64_t position,
                           CurrentGroup* g);
// Reads index record n into the buffer and returns it decoded. Every group
// reads the few records on its route, so a record is decoded again only
// when its bytes differ from those it was last decoded from; the reference
// holds until record n is read again.
const IndexRecord& ReadIndexRecord(VnetoutRun& run, int64_t n);
// An address after the alias table, as DecodeGroupHeader maps each.
NodeAddress AliasedAddress(VnetoutRun& run, NodeAddress addr);
// Sets Processed of the group header at `position`: the group is handled.
void MarkProcessed(VnetoutRun& run, int64_t position);
// Writes the marks of the groups tossed (VnetoutRun::tossed_marks).
void WriteTossedMarks(VnetoutRun& run);
// The last record of the group whose header is at `position`.
int64_t LastRecordOfGroup(VnetoutRun& run, int64_t position);
// A group whose records do not fit its kind: shows and logs `line`, and
// returns its last record (the caller's group is marked processed), so
// that it cannot stop every later run at the same place.
int64_t DropMalformedGroup(VnetoutRun& run, const std::string& line, int64_t position);

// failed_groups.cc: the group of the local transit file a failed run
// stopped in, tried once more on its own by the next run and set aside
// when it fails again.
inline constexpr const char* kFailedGroupFileName = "vnetout.try";
// Reads the note a failed run left.
void LoadFailedGroup(VnetoutRun& run);
// Whether the group whose header is at `position` is the one noted. The
// transit buffer ends holding that record again.
bool IsFailedGroup(VnetoutRun& run, int64_t position);
// After the rollback of a fatal error with `code` in `group`: notes it,
// or sets it aside when the last run noted the same group.
void NoteFailedGroup(VnetoutRun& run, const FailedGroup& group, int code);
// Removes the note (the walk came to its end).
void ForgetFailedGroup(VnetoutRun& run);

// recon_filter.cc: stage 3.
void FilterReconRequests(VnetoutRun& run);

// packet_building.cc: hands the group at the current header position to the
// outbound node's packet (index record `outbound_rec`, just read).
// Returns the group's last record.
int64_t TossGroup(VnetoutRun& run, int16_t outbound_rec, int64_t position);
// Whether a packet name can stand in the outbound directory as one file.
bool IsPlainFileName(const std::string& name);

// netmail.cc: the file attach of a new packet.
// The subject that names the packet to the mailer.
std::string FileAttachSubject(VnetoutRun& run, const std::string& packet_name);
// Stops the run, before a packet is created, when no mailer could send a
// packet of that name from the outbound directory.
void CheckFileAttachSubject(VnetoutRun& run, const std::string& packet_name);
void WriteFileAttach(VnetoutRun& run, const std::string& packet_name,
                     const NodeAddress& node, int16_t mail_type,
                     char node_flag);

// broadcast.cc: kind 2 and kind 4 groups; return the last record handled.
int64_t PropogateDeclaration(VnetoutRun& run, int64_t position);
int64_t PropogateAgentKill(VnetoutRun& run, int64_t position);

// transit_writing.cc: groups this run adds to the local transit file.
// A group header from `origin` to `dest`: kind 0, no redirect, blank
// gender, dated now, unprocessed, this realm's NetId.
TransitHeader NewGroupHeader(VnetoutRun& run, const NodeAddress& origin,
                             const NodeAddress& dest);
// Computes the checksum and appends the header after the last record. The
// record buffer keeps the bytes no field covers from its last use.
void AppendHeader(VnetoutRun& run, TransitHeader header);

// scheduled_invasions.cc: kind 1 groups; returns the last record handled.
int64_t SendInvasion(VnetoutRun& run, int64_t position);

// compaction.cc: stage 5.
void CompactTransit(VnetoutRun& run);

// compression.cc: stage 6.
void SummaryAndCompression(VnetoutRun& run);

// fatal_error.cc: the report in Verr.log and the notice.
void ReportFatalError(VnetoutRun& run, int code);

}  // namespace vardolin::vnetout

#endif  // VARDOLIN_VNETOUT_STEPS_H_
