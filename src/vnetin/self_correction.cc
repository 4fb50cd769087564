// Self-correction: a downlink's request (type 40) is answered with the
// whole index, one type 41 line per node; the lines that come back from
// this realm's uplink are applied to the index through VIDXUPD.TMP. Only
// the uplink (the default outbound node, where the request went) may
// rewrite the index so: lines from anyone else are ignored.

#include <map>
#include <tuple>
#include <vector>

#include "data/coding.h"
#include "data/node_index.h"
#include "data/number_text.h"
#include "transit/admin_payloads.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

using Line = SelfCorrectionResponsePayload;
using AddressKey = std::tuple<int16_t, int16_t, int16_t>;

constexpr const char* kTempFileName = "VIDXUPD.TMP";
constexpr const char* kUrgentFileName = "VURGENT.!!!";
// Given to nodes added here, as no version is taken from the line.
constexpr const char* kAddedNodeVersion = "2.21";

AddressKey Key(const NodeAddress& a) { return {a.zone, a.net, a.node}; }

IndexRecord ReadIndex(VnetinRun& run, int64_t n) {
  run.idx->Read(n);
  return IndexRecord::Decode(run.idx->buffer());
}

// `n` must have been read last: the bytes no field covers stay as read.
void WriteIndex(VnetinRun& run, int64_t n, const IndexRecord& r) {
  r.Encode(&run.idx->buffer());
  run.idx->Write(n);
}

// Longer texts are cut to 30 characters as well, which keeps the log columns in place.
std::string Padded30(std::string text) {
  text.resize(30, ' ');
  return text;
}

// Looks one record ahead without moving R. After a true result the packet buffer holds record R +
// 1, which TakeLines copies without reading it again; past the end of the packet nothing is read.
bool IsNextRecordOfType(VnetinRun& run, int16_t type) {
  if (run.R + 1 > run.PacketCount) return false;
  run.packet->Read(run.R + 1);
  return RecordTypeOf(run.packet->buffer()) == type;
}

// The group's type 41 lines from record R on, copied through the temporary
// file (created empty); R ends at the last one.
std::vector<Line> TakeLines(VnetinRun& run, const std::string& temp_path) {
  RecordFile temp(run.fs, temp_path, kTransitRecordSize);
  // Records left from an earlier run would otherwise be counted below and applied as lines of this
  // group.
  temp.file().Truncate(0);
  run.packet->Read(run.R);
  temp.buffer() = run.packet->buffer();
  temp.Append();
  while (IsNextRecordOfType(run, kSelfCorrectionResponse)) {
    ++run.R;
    temp.buffer() = run.packet->buffer();
    temp.Append();
  }
  std::vector<Line> lines;
  const int64_t count = temp.Count();
  for (int64_t n = 1; n <= count; ++n) {
    temp.Read(n);
    lines.push_back(Line::Decode(temp.buffer()));
  }
  return lines;
}

// Record `rec` (already written) becomes the coordinator named by `line`.
void ChangeCoordinator(VnetinRun& run, int16_t rec, const Line& line, bool added) {
  // Stays blank in the log when there was no coordinator before.
  std::string was = Padded30("");
  if (run.CoordinatorRec != 0) {
    IndexRecord old = ReadIndex(run, run.CoordinatorRec);
    was = Padded30(old.BbsName);
    // The former holder is set back to active first, so the index does not keep two coordinators.
    // LoadRouteDefinitions would take the one with the higher record number, whichever that was.
    old.NodeStatus = kNodeActive;
    WriteIndex(run, run.CoordinatorRec, old);
  }
  Log(run, (added ? "Message : Coordinator node changed by self correction. Was "
                  : "Coordinator changed by self correction. Was ") +
               was);
  Log(run, "is now " + Padded30(line.BbsName) + "      " + NowStamp(run));
  // The values in memory change along with the file, because ApplyLine compares the lines that
  // follow with run.Coordinator.
  run.CoordinatorRec = rec;
  run.Coordinator = line.Node;
  // Read again because the index buffer may now hold the former coordinator's record.
  IndexRecord r = ReadIndex(run, rec);
  r.NodeStatus = kNodeCoordinator;
  WriteIndex(run, rec, r);
}

// An address not on the index is added, and a known one is updated in place. In both cases the
// record is written before ChangeCoordinator is called, since that reads it back from the file.
void ApplyLine(VnetinRun& run, const Line& line) {
  const int16_t found = FindNode(*run.idx, line.Node);
  if (found == 0) {
    // A node unknown here gains nothing from being added as deleted or with the manager status.
    if (line.NodeStatus == kNodeDeleted || line.NodeStatus == kNodeManagerStatus) return;
    IndexRecord r;
    r.SetAddress(line.Node);
    r.SysopName = line.SysopName;
    r.BbsName = line.BbsName;
    // A routing code can be a record number, and the one in the line counts in the sender's index,
    // so it is not taken over.
    r.RoutingCode = kRouteUnresolved;
    r.NodeNetId = run.NetId;
    r.SetConnect(line.Connect);
    r.NodeFlag = 'N';
    r.NodeVersion = kAddedNodeVersion;
    // A coordinator is stored as active for now: ChangeCoordinator gives it the status once the
    // former one has lost it.
    r.NodeStatus = line.NodeStatus == kNodeCoordinator ? kNodeActive : line.NodeStatus;
    const int16_t n = AppendIndexRecord(run, r);
    if (line.NodeStatus == kNodeCoordinator) ChangeCoordinator(run, n, line, true);
    return;
  }
  IndexRecord r = ReadIndex(run, found);
  // A line that names the present coordinator again is an ordinary update. Only a different
  // address starts a change, and its status is then left to ChangeCoordinator.
  const bool new_coordinator =
      line.NodeStatus == kNodeCoordinator && !(line.Node == run.Coordinator);
  if (!new_coordinator) {
    r.NodeStatus = line.NodeStatus;
    r.SetConnect(line.Connect);
  }
  r.SysopName = line.SysopName;
  r.BbsName = line.BbsName;
  // Must come before ChangeCoordinator, which reads the record afresh and would otherwise bring
  // back the old names.
  WriteIndex(run, found, r);
  if (new_coordinator) ChangeCoordinator(run, found, line, false);
}

// Runs after the lines are applied. Nodes added by them are in `listed` too, so only records the
// uplink did not mention are set inactive.
void Deactivate(VnetinRun& run, const std::map<AddressKey, Line>& listed) {
  const std::string rule(77, '-');
  for (int16_t n = 1; n <= run.IndexCount; ++n) {
    IndexRecord r = ReadIndex(run, n);
    if (listed.count(Key(r.Address()))) continue;
    r.NodeStatus = kNodeInactive;
    WriteIndex(run, n, r);
    for (const std::string& text :
         {rule,
          NowDateText(run) + ":" + NowTimeText(run) + " - Node " + r.BbsName +
              " set inactive by Self Correction.",
          std::string("The node doesn't exist on your uplink (Default Outbound)."), rule}) {
      run.console.PrintLine(text);
      Log(run, text);
    }
  }
}

// Nodes reached through the uplink whose line says they connect to this
// realm: their data would go round between the two realms for ever.
void CheckLoops(VnetinRun& run, const std::map<AddressKey, Line>& listed) {
  const NodeAddress here = ConfiguredAddress(run);
  const std::string urgent(" URGENT   URGENT   URGENT   URGENT   URGENT   URGENT   URGENT");
  for (int16_t n = 1; n <= run.IndexCount; ++n) {
    const IndexRecord r = ReadIndex(run, n);
    // Keeps the nodes that depend on the uplink: those routed through its record number, and the
    // uplink itself. With the uplink at record 3, a node whose code is 3 stays in; if its line
    // connects it to this realm, each side would send its data to the other.
    if (r.RoutingCode != run.DefaultOutboundRec && r.RoutingCode != kRouteDefaultOutbound) continue;
    // Relies on the order of the status values: inactive and everything numbered above it is
    // passed over.
    if (r.NodeStatus >= kNodeInactive) continue;
    auto line = listed.find(Key(r.Address()));
    // Deactivate has already made unlisted nodes inactive, so a missing line is not expected here;
    // the test still has to come before the line is used.
    if (line == listed.end() || !(line->second.Connect == here)) continue;
    std::vector<std::string> block(5, urgent);
    block.insert(block.end(),
                 {NowDateText(run) + ":" + NowTimeText(run) +
                      " - Vardolin network self correction has detected a",
                  "routing loop between your Realm and your Default Outbound (your uplink)",
                  "for the realm '" + r.BbsName + " - " + AddressAsNumbers(r.Address()) + ".",
                  "Please check your routing definitions and those of your uplink to verify",
                  "which routing definition is correct and fix the one that is not.",
                  "Self correction will continue to report this error until it is corrected",
                  "as it is SEVERE. The nodes data is in a loop between your Realm and your",
                  "uplink's Realm. Until corrected, the node can never participate in your game."});
    block.insert(block.end(), 5, urgent);
    // Each looping node appends its own block of 18 lines: eight of text between two sets of five
    // urgent ones.
    AppendTextLines(run, run.DataPath + kUrgentFileName, block);
  }
}

int16_t HomeRecord(VnetinRun& run) {
  // The index is searched again; the number found at start-up serves only when no record is marked
  // as this node.
  for (int16_t n = 1; n <= run.IndexCount; ++n)
    if (ReadIndex(run, n).RoutingCode == kRouteThisNode) return n;
  return run.LocalRealmRec;
}

// Lines from a realm other than the uplink are passed over whole.
bool FromUplink(VnetinRun& run) {
  const NodeAddress origin = run.GroupHeader.Origin;
  NodeAddress uplink;
  // A number outside the index is not read, and `uplink` keeps its default address. The test for 0
  // below stops an origin equal to that default from passing when no outbound is set.
  if (run.DefaultOutboundRec >= 1 && run.DefaultOutboundRec <= run.IndexCount)
    uplink = ReadIndex(run, run.DefaultOutboundRec).Address();
  if (run.DefaultOutboundRec != 0 && origin == uplink) return true;
  while (IsNextRecordOfType(run, kSelfCorrectionResponse)) ++run.R;
  // R now stands on the last of the type 41 records, so the caller does not meet them one by one.
  const std::string line = "Self correction response from " + AddressText(origin) +
                           " ignored: it is not your uplink (Default Outbound) " +
                           AddressText(uplink) + ". Index unchanged.";
  run.console.SetColor(kLightRed);
  run.console.PrintLine(line);
  run.console.SetColor(kGrey);
  Log(run, line);
  return false;
}

}  // namespace

void SelfCorrectionRequest(VnetinRun& run) {
  run.CurrentModule = "SelfCorrectionRequest";
  run.console.SetColor(kGrey);
  run.console.PrintLine("              Generating IDX update data for Originator.");
  // The check value of the reply's header goes into every line below, which ties them to this
  // group.
  const int32_t checksum = AppendReplyGroup(run, "VNetIn", "VNetIn");
  for (int16_t n = 1; n <= run.IndexCount; ++n) {
    const IndexRecord r = ReadIndex(run, n);
    Line line;
    line.Node = r.Address();
    line.NodeStatus = r.NodeStatus;
    line.BbsName = r.BbsName;
    line.SysopName = r.SysopName;
    line.RoutingCode = r.RoutingCode;
    // This is the field that the receiving realm's CheckLoops compares with its own address.
    line.Connect = r.Connect();
    line.Encode(&run.transit->buffer());
    // Set after Encode, on the finished record, so that encoding cannot write over it.
    SetPayloadCheck(&run.transit->buffer(), checksum);
    AppendTransit(run);
  }
}

void SelfCorrectionResponse(VnetinRun& run) {
  run.CurrentModule = "SelfCorrectionResponse";
  if (!FromUplink(run)) return;
  // WorkPath is joined as it stands and has to end in its own separator.
  const std::string temp_path = Trim(run.config.WorkPath) + kTempFileName;
  const std::vector<Line> lines = TakeLines(run, temp_path);
  run.console.PrintLine("             " + NumberAsPrinted(static_cast<int64_t>(lines.size())) +
                        "index line(s) recieved from uplink. Processing.");
  std::map<AddressKey, Line> listed;  // the first line of each address
  for (const Line& line : lines) {
    // A repeated address is applied each time, so the index ends up with the later values, while
    // emplace keeps the first line for the loop check.
    ApplyLine(run, line);
    listed.emplace(Key(line.Node), line);
  }
  // The order matters: CheckLoops skips inactive nodes and so needs Deactivate to have run.
  Deactivate(run, listed);
  CheckLoops(run, listed);
  // The RecordFile on it was local to TakeLines and is gone by now, so nothing here still uses the
  // file.
  run.fs.Remove(temp_path);
  // Comes last, so that it works on an index with nodes already added and set inactive. It is
  // given the address of DefaultOutboundRec and can therefore change it.
  EvaluateLinks(*run.idx, run.console, HomeRecord(run), &run.DefaultOutboundRec);
}

}  // namespace vardolin::vnetin
