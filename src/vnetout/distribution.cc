// Stages 2 to 4: the walk through the local transit file that hands every
// group to its outbound node.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/julian.h"
#include "data/node_index.h"
#include "data/number_text.h"
#include "platform/checked.h"
#include "transit/transit_file.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

NodeAddress Aliased(const AliasRecord& a, const NodeAddress& addr) {
  return addr == a.From() ? a.To() : addr;
}

// The aliases in use, in order: applying them in turn is applying the
// whole table, whose unused records change nothing. Every group applies
// them; the file changes seldom.
const std::vector<AliasRecord>& UsedAliases(VnetoutRun& run) {
  const std::optional<uint64_t> version = run.alias->file().Version();
  if (!version || version != run.used_aliases_version) {
    run.used_aliases.clear();
    for (const AliasRecord& a : AliasTable(*run.alias))
      if (a.IsUsed()) run.used_aliases.push_back(a);
    run.used_aliases_version = version;
  }
  return run.used_aliases;
}

// hhmm with leading zeros and ":" after the second digit.
std::string TimeStampText(int16_t time) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(time));
  std::string t = digits;
  return t.substr(0, 2) + ":" + t.substr(2);
}

// The time stamp line of a group. Most groups of a run share their date
// and time: the last line is kept.
const std::string& TimeStampLine(int32_t date, int16_t time) {
  static struct {
    bool made = false;
    int32_t date = 0;
    int16_t time = 0;
    std::string line;
  } last;
  if (!last.made || last.date != date || last.time != time) {
    last.line = "   Transit TimeStamp : " + ConvertJulian(date) + " - " + TimeStampText(time);
    last.made = true;
    last.date = date;
    last.time = time;
  }
  return last.line;
}

[[noreturn]] void StopForRouting(VnetoutRun& run, const std::string& first) {
  run.ShowAndLog(first);
  run.ShowAndLog("Please run VM>Network>Routing to correct this error.");
  throw RunStopped{first};
}

// Follows the routing from the target's record to the node that gets the
// packet; returns that node's record number, its record in the buffer.
int16_t OutboundNode(VnetoutRun& run, int16_t target_rec, const IndexRecord& target) {
  int16_t current = target_rec;
  int64_t hops = 0;
  const IndexRecord* rec = &target;
  while (rec->RoutingCode > 0) {
    // A code naming no record would read past the index; stop, keeping
    // every group, so the sysop can mend the index.
    if (rec->RoutingCode > run.index_count) {
      StopForRouting(run, "Err11 : Node " + AddressText(rec->Address()) +
                              " is routed via index record " +
                              Digits(rec->RoutingCode) +
                              ", which is not on the index file.");
    }
    current = rec->RoutingCode;
    rec = &ReadIndexRecord(run, current);
    run.line.assign("   Redirecting Outbound to ").append(rec->BbsName).append(" - Node # ");
    AppendDigits(&run.line, current);
    run.line += '.';
    run.Show(run.line);
    run.LogFull(run.line);
    if (++hops > run.index_count) {
      StopForRouting(run, "Err11 ... A loop exists in your routing definition.");
    }
  }
  return current;
}

// Steps 5 to 8 for an ordinary group; returns its last record.
int64_t RouteGroup(VnetoutRun& run, int64_t position) {
  const NodeAddress& target = run.group.target;
  const int16_t target_rec = FindNode(*run.index, target);
  if (target_rec == 0) {
    // The error lines print the address's parts as numbers.
    const std::string addr_numbers = AddressAsNumbers(target);
    run.Show("Error : Destination node " + addr_numbers + " not found on Index file.");
    run.Show("        To correct this problem, you can add the missing node to your");
    run.Show("        Vardolin Manager (VM) alias list, routing mail for the node to");
    run.Show("        the Realm where it should go.");
    run.Show("        The outbound for this node has been trashed.");
    run.Log("ALERT!! Destination node " + addr_numbers + " not found on Index file.");
    run.Log("     This may be because your Index File is out of date and your Coordinator");
    run.Log("     can supply you with a new one listing all realms. Alternatively, a node");
    run.Log("     may have changed address without you being informed. You can add an");
    run.Log("     Alias for the node, directing mail for it to the correct node, in this");
    run.Log("     case to correct this problem.");
    run.Log("     The outbound for this node has been trashed.");
    return LastRecordOfGroup(run, position);
  }
  const IndexRecord& rec = ReadIndexRecord(run, target_rec);
  if (rec.RoutingCode == kRouteThisNode) {
    const std::string addr_numbers = AddressAsNumbers(target);
    run.Show("Error : Destination node " + addr_numbers + " defined as HOME realm!");
    run.Show("        Please report this problem to the Author.");
    run.Show("Bypassing ...");
    run.Pause(5);
    run.Log(" ");
    run.Log("ERROR VNetOut-1 : Destination node " + addr_numbers +
            " defined as HOME realm!");
    run.Log("                  This record has been bypassed.");
    run.Log(" ");
    return LastRecordOfGroup(run, position);
  }
  run.line.assign("   Transit Destination ");
  AppendAddressText(&run.line, target);
  run.line.append(" - ").append(rec.BbsName) += '.';
  run.Show(run.line);
  run.LogFull(run.line);
  const int16_t outbound_rec = OutboundNode(run, target_rec, rec);
  return TossGroup(run, outbound_rec, position);
}

void TossGroups(VnetoutRun& run);

void Toss(VnetoutRun& run) {
  try {
    TossGroups(run);
  } catch (const RunStopped&) {
    // A designed stop keeps the groups tossed before it.
    WriteTossedMarks(run);
    throw;
  }
}

void TossGroups(VnetoutRun& run) {
  Status(run, "Tossing transit data to Outbound files ...");
  run.current_module = "MAIN";
  run.handling.path = run.data_prefix + "Vtransit.dat";
  for (int64_t position = 2; position < run.transit->Count(); ++position) {
    run.current_module = "MAIN";
    run.transit->Read(position);
    TransitHeader::DecodeInto(run.transit->buffer(), &run.header);
    const TransitHeader& h = run.header;
    run.group = CurrentGroup{};
    run.group.header_position = position;
    if (h.RecordType != kGroupHeaderRecord) {
      const std::string error =
          "Err05 : Expected Header record, got type " + NumberAsPrinted(h.RecordType) + ".";
      run.ShowAndLog(error);
      run.Terminate(error);
    }
    run.line.assign("Record ");
    AppendNumberAsPrinted(&run.line, position);
    run.line.append(": Outbound Header from ");
    AppendAddressText(&run.line, h.Origin);
    run.Show(run.line);
    run.Show(TimeStampLine(h.Date, h.Time));
    if (h.Processed > 0) {
      run.Show("Header already processed - bypassing.");
      position = LastRecordOfGroup(run, position);
      continue;
    }
    // The group a failed run stopped in is tried again on its own: what
    // came before it stands whatever it does.
    if (IsFailedGroup(run, position)) {
      WriteTossedMarks(run);
      run.fs().Commit();
    }
    run.handling.header = position;
    DecodeGroupHeaderInto(run, h, position, &run.group);
    switch (OutboundHeaderKind(h)) {
      case kKindScheduledInvasion:
        position = SendInvasion(run, position);
        break;
      case kKindDeclaration:
        position = PropogateDeclaration(run, position);
        break;
      case kKindAgentKill:
        position = PropogateAgentKill(run, position);
        break;
      default:
        position = RouteGroup(run, position);
        break;
    }
    run.current_module = "MAIN";
    if (run.group.mark) run.tossed_marks.push_back(run.group.header_position);
    run.handling.header = 0;
  }
  ForgetFailedGroup(run);
}

}  // namespace

CurrentGroup DecodeGroupHeader(VnetoutRun& run, const TransitHeader& header,
                               int64_t position) {
  CurrentGroup g;
  DecodeGroupHeaderInto(run, header, position, &g);
  return g;
}

void DecodeGroupHeaderInto(VnetoutRun& run, const TransitHeader& header, int64_t position,
                           CurrentGroup* g) {
  g->header_position = position;
  g->origin = header.Origin;
  g->target = OutboundEffectiveDestination(header);
  g->redirect = header.Redirect;
  for (const AliasRecord& a : UsedAliases(run)) {
    g->origin = Aliased(a, g->origin);
    g->target = Aliased(a, g->target);
    g->redirect = Aliased(a, g->redirect);
  }
  g->date = header.Date;
  g->time = header.Time;
  g->text1.assign(TrimView(header.Text1));
  g->text2.assign(TrimView(header.Text2));
  g->sender_gender = header.SenderGender;
  g->processed = header.Processed;
  g->mark = true;
}

const IndexRecord& ReadIndexRecord(VnetoutRun& run, int64_t n) {
  if (n < 1) run.index->Read(n);  // no such record: its fatal error
  const auto at = static_cast<size_t>(n);
  if (at >= run.index_records.size()) run.index_records.resize(at + 1);
  std::unique_ptr<DecodedIndexRecord>& slot = run.index_records[at];
  if (slot == nullptr) slot = std::make_unique<DecodedIndexRecord>();
  DecodedIndexRecord& d = *slot;
  const std::optional<uint64_t> version = run.index->file().Version();
  std::string& buffer = run.index->buffer();
  // Content unchanged since the record was read: reading it again would
  // leave the same bytes in the buffer.
  if (version && d.version == version) {
    buffer.assign(d.bytes);
    return d.record;
  }
  run.index->Read(n);
  if (d.bytes != buffer) {
    d.record = IndexRecord::Decode(buffer);
    d.bytes = buffer;
  }
  d.version = version;
  return d.record;
}

NodeAddress AliasedAddress(VnetoutRun& run, NodeAddress addr) {
  for (const AliasRecord& a : UsedAliases(run)) addr = Aliased(a, addr);
  return addr;
}

void WriteTossedMarks(VnetoutRun& run) {
  // The field alone, the buffer left: the next read replaces it.
  for (const int64_t header : run.tossed_marks)
    run.transit->WriteFieldBytes(header, kHeaderProcessedOffset, HandledMark());
  run.tossed_marks.clear();
}

void MarkProcessed(VnetoutRun& run, int64_t header_position) {
  run.transit->Read(header_position);
  SetHeaderProcessed(&run.transit->buffer(), 1);
  // The field alone: the rest of the header is as just read.
  run.transit->WriteField(header_position, kHeaderProcessedOffset, 2);
}

int64_t LastRecordOfGroup(VnetoutRun& run, int64_t position) {
  return GroupLastRecord(*run.transit, position, GroupHeaderRule::kWriters);
}

int64_t DropMalformedGroup(VnetoutRun& run, const std::string& line, int64_t position) {
  run.ShowAndLog(line);
  run.ShowAndLog("       This group has been dropped.");
  return LastRecordOfGroup(run, position);
}

bool DistributeTransit(VnetoutRun& run) {
  Status(run, "Searching Outbound Transit : VTRANSIT.DAT");
  run.current_module = "MAIN";
  if (run.transit->Count() < 2) {
    run.Show("   No outbounds to process.");
    run.Log("   No Outbound Transit records (VTRANSIT.DAT) to process.");
    return false;
  }
  FilterReconRequests(run);
  Toss(run);
  return true;
}

}  // namespace vardolin::vnetout
