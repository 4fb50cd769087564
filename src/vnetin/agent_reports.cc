// What comes back to a player's home realm about his undertakings: the
// location reports of his agents and the news that an invasion has been
// resolved.

#include "data/agent_mit.h"
#include "data/coding.h"
#include "vnetin/castle_services.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {

// Owner and agent names and the reporting realm's address come from the group header; the numbers
// come from the packet record. Nothing is stored when the owner is not found here.
void AgentLocation(VnetinRun& run) {
  run.CurrentModule = "AgentLocation";
  // A copy, so the decodes below do not depend on what the calls in between leave in the packet
  // buffer.
  const std::string rec = run.packet->buffer();
  if (!HaveCurrentUser(run)) {
    run.console.PrintLine("Can't save Agent location. Agent owner is not on this realm.");
    return;
  }
  PostUserUpdate(run, 1);
  AgentRecord a;
  a.OwnerName = run.GroupHeader.Text1;
  a.AgentHandle = run.GroupHeader.Text2;
  a.AgentZone = run.GroupHeader.Origin.zone;
  a.AgentNet = run.GroupHeader.Origin.net;
  a.AgentNode = run.GroupHeader.Origin.node;
  // Offsets are fixed by the packet layout: three 16-bit fields from 2, six 32-bit fields from 8,
  // then Level in bytes 32 and 33.
  a.Strength = DecodeInt16(rec, 2);
  a.Intelligence = DecodeInt16(rec, 4);
  a.Agility = DecodeInt16(rec, 6);
  a.ReportDate = DecodeInt32(rec, 8);
  a.GoldInHand = DecodeInt32(rec, 12);
  a.GoldInVault = DecodeInt32(rec, 16);
  a.Barracks = DecodeInt32(rec, 20);
  a.Soldiers = DecodeInt32(rec, 24);
  a.Experience = DecodeInt32(rec, 28);
  a.Level = DecodeInt16(rec, 32);
  RecordFile agents(run.fs, run.DataPath + AgentRecord::kFileName, AgentRecord::kRecordSize);
  StoreAgentReport(agents, a);
}

void ReturningMitInfo(VnetinRun& run) {
  run.CurrentModule = "ReturningMitInfo";
  const int32_t invasion_number = DecodeInt32(run.packet->buffer(), 6);
  RecordFile mits(run.fs, MitRecord::kFileName, MitRecord::kRecordSize);
  // The invasion number is matched together with the sending realm's address; 0 means no match.
  const int64_t n = FindMitRecord(mits, run.GroupHeader.Origin, invasion_number);
  if (n == 0) {
    run.console.PrintLine("Warning - didn't find expected MIT record! Return info discarded.");
    return;
  }
  // No Read comes first: this relies on the search leaving record n in the buffer.
  MitRecord m = MitRecord::Decode(mits.buffer());
  m.ReturnedFlag = kMitClosed;
  m.Encode(&mits.buffer());
  mits.Write(n);
}

}  // namespace vardolin::vnetin
