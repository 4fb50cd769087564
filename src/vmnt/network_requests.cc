// The daily requests to other realms, queued as groups in the local
// transit file for vnetout: time polls, the reports of the agent records
// held here, recon requests for old player lists and the periodic
// self-correction request to the uplink. They take effect with the run:
// a kill leaves no group without its payload and none half written.

#include <string>

#include "data/coding.h"
#include "data/julian.h"
#include "data/number_text.h"
#include "transit/admin_payloads.h"
#include "transit/record_types.h"
#include "transit/transit_header.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

// A recon is asked for once the player list is older than this.
constexpr int64_t kReconDays = 5;

int64_t DayOfYear(int32_t today) { return today % 1000; }

// Type, check value and note: the payload of the request kinds that carry
// only a note.
std::string NotePayload(int16_t type, int32_t check, const std::string& note) {
  std::string rec(kTransitRecordSize, ' ');
  EncodeInt16(&rec, 0, type);
  EncodeInt32(&rec, 2, check);
  EncodeText(&rec, 6, 78, note);
  return rec;
}

IndexRecord IndexEntry(VmntRun& run, int64_t n) {
  run.index->Read(n);
  return IndexRecord::Decode(run.index->buffer());
}

// The realm name of the index record just read, all 30 characters.
std::string ShownName(VmntRun& run) { return DecodeRawText(run.index->buffer(), 36, 30); }

bool Requestable(const IndexRecord& r) {
  return r.RoutingCode != kRouteThisNode && !r.IsNotActive();
}

}  // namespace

void RequestTimePolls(VmntRun& run) {
  run.CurrentModule = "Sub-CheckNetworkTimes";
  Heading(run, "Checking Network Timing Requests ... ");
  CloseAll(run);
  ReadConfig(run);
  OpenDataFiles(run);
  const int16_t every = run.config.PollFrequency;
  if (every < 1) {
    Show(run, "   Poll Frequency Zero. No Time Poll requested.");
    CloseAll(run);
    return;
  }
  Show(run, "   Time poll requested every " + Digits(every) + " day(s).");
  const int64_t day = DayOfYear(run.Today);
  if (day % every != 0) {
    CloseAll(run);
    return;
  }
  Show(run, "   Polling external nodes : Today is day # " + Digits(day) + ".");
  for (int64_t n = 1; n <= run.IndexCount; ++n) {
    const IndexRecord r = IndexEntry(run, n);
    if (!Requestable(r)) continue;
    Show(run, "   Polling " + ShownName(run));
    const int32_t check = AppendGroupHeader(run, r.Address(), "VMnt Time Poll", "VMnt Time Poll", ' ');
    AppendTransitRecord(run, NotePayload(kTimePollRequest, check, "VMNT : Network Time Poll"));
  }
  CloseAll(run);
}

void ReportAgents(VmntRun& run) {
  run.CurrentModule = "Sub-CheckAgentInfo";
  Heading(run, "Sending Agent Updates ... ");
  Show(run, "   Forwarding Agent Info to Home Realms ...");
  CloseAll(run);
  ReadConfig(run);
  OpenDataFiles(run);
  for (int64_t n = 1; n <= run.UserCount; ++n) {
    const UserRecord u = GetUserRec(run, n);
    if (!u.IsAgent()) continue;
    Show(run, "   Forwarding " + DecodeRawText(run.users->buffer(), 20, 20));
    AppendGroupHeader(run, {u.HomeZone, u.HomeNet, u.HomeNode}, u.UserName, u.Handle, ' ');
    AppendTransitRecord(run, AgentLocationRecord(u, run.Today));
  }
  CloseAll(run);
}

void RequestRecons(VmntRun& run) {
  run.CurrentModule = "Sub-CheckRecons";
  Heading(run, "Checking Recons ...");
  CloseAll(run);
  ReadConfig(run);
  OpenDataFiles(run);
  int64_t count = 0;
  for (int64_t n = 1; n <= run.IndexCount; ++n) {
    const IndexRecord r = IndexEntry(run, n);
    if (!Requestable(r) || DaysBetween(r.LastReconInDate, run.Today) <= kReconDays) continue;
    Show(run, "   Requesting Recon from " + ShownName(run));
    AppendGroupHeader(run, r.Address(), "VMnt Recon", "VMnt Recon", ' ');
    AppendTransitRecord(run, NotePayload(kReconRequest, 0, "VMNT : Recon Request."));
    ++count;
  }
  if (count == 0) {
    Show(run, "   All recons are up-to-date.");
  } else {
    Show(run, "  " + NumberAsPrinted(count) + " recon update requests generated.");
  }
  CloseAll(run);
}

void RequestSelfCorrection(VmntRun& run) {
  run.CurrentModule = "Sub-SelfCorrect";
  Heading(run, "Self Correcting Network Activity ...");
  CloseAll(run);
  ReadConfig(run);
  OpenDataFiles(run);
  const int16_t every = run.config.SelfCorrectDays;
  if (every < 1) {
    Show(run, "Self Correction NOT enabled. Bypassing.");
    CloseAll(run);
    return;
  }
  Show(run, "   Self Correct processing active every " + Digits(every) + " day(s).");
  const int64_t day = DayOfYear(run.Today);
  if (day % every != 0) {
    Show(run, "   Self Correction is not due today. Bypassing.");
    CloseAll(run);
    return;
  }
  Show(run, "   Self Correction due today - day # " + Digits(day) + ".");
  for (int64_t n = 1; n <= run.IndexCount; ++n) {
    const IndexRecord r = IndexEntry(run, n);
    if (r.RoutingCode != kRouteDefaultOutbound || r.IsNotActive()) continue;
    Show(run, "   Requesting Self Correct from " + ShownName(run));
    AppendGroupHeader(run, r.Address(), "VMnt Self Correct", "VMnt Self Correct", '-');
    AppendTransitRecord(run,
                        NotePayload(kSelfCorrectionRequest, 0, "VMNT : Self Correct request."));
    break;
  }
  CloseAll(run);
  Pause(run);
}

}  // namespace vardolin::vmnt
