// Node list directives of the coordinator: the old form that adds a node
// (type 20) and the index file update (type 31) that adds, updates,
// deletes, reactivates or re-connects one. Only the coordinator may send
// either; an address already on the index is never added twice.

#include <vector>

#include "data/coding.h"
#include "data/julian.h"
#include "data/node_index.h"
#include "data/number_text.h"
#include "transit/admin_payloads.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr const char* kErrorRule =
    "*---------------------------------------------------------------------------*";
constexpr const char* kAddedNodeVersion = "2.21";
constexpr int kWarningPauseSeconds = 2;

// Leaves record `n` in the shared index buffer, which is what WriteIndex needs before it encodes
// over it. Reading another record in between would mix that record's uncovered bytes into `n`.
IndexRecord ReadIndex(VnetinRun& run, int64_t n) {
  run.idx->Read(n);
  return IndexRecord::Decode(run.idx->buffer());
}

// `n` must have been read last: the bytes no field covers stay as read.
void WriteIndex(VnetinRun& run, int64_t n, const IndexRecord& r) {
  r.Encode(&run.idx->buffer());
  run.idx->Write(n);
}

// A node added by a directive: flag "N", version 2.21, no archiver (its
// packets go uncompressed until the sysop chooses one).
IndexRecord NewIndexRecord() {
  IndexRecord r;
  r.NodeFlag = 'N';
  r.NodeVersion = kAddedNodeVersion;
  return r;
}

// The sender test of every directive: the group's origin must be the
// address of the coordinator's index record.
bool FromCoordinator(VnetinRun& run, const NodeAddress& node, const std::string& bbs_name) {
  const NodeAddress origin = run.GroupHeader.Origin;
  // CoordinatorRec 0 means no coordinator is known, and then every directive is rejected. This
  // test reads the index, so it replaces whatever record the index buffer held.
  if (run.CoordinatorRec != 0 && ReadIndex(run, run.CoordinatorRec).Address() == origin)
    return true;
  const std::string from = AddressText(origin);
  for (const std::string& line :
       {std::string(" "), std::string(kErrorRule), NowStamp(run) + " *** ERROR ***",
        "  An Index update directive arrived from " + from + ".",
        "  " + from + " is *NOT* your coordinator node! Index update REJECTED",
        "  for inbound " + AddressAsNumbers(node) + " - " + TrimRight(bbs_name) + ".",
        std::string(kErrorRule), std::string(" ")})
    Log(run, line);
  return false;
}

// Reports a refused addition on the console and in the log; the index is not touched. Both
// directive forms that add a node end here when the address is already present.
void AdditionAlreadyOnIndex(VnetinRun& run, const NodeAddress& node, const std::string& bbs) {
  run.console.PrintLine("   Warning : Nodelist addition ignored. See VNET.LOG for info.");
  run.keyboard.Pause(kWarningPauseSeconds);
  for (const std::string& line :
       {std::string(" "), std::string(kErrorRule), NowStamp(run) + " WARNING!!!",
        std::string("        A new realm arrived for addition to your nodelist but could not be"),
        std::string("        added as it already exists! The addition has been bypassed for node :"),
        "        " + AddressAsNumbers(node) + " - " + bbs + ".", std::string(kErrorRule),
        std::string(" ")})
    Log(run, line);
}

// Prints the lines and logs them after the date line.
void PrintAndLog(VnetinRun& run, const std::vector<std::string>& lines,
                 const std::string& date_line) {
  // The date line goes to the log only; the console gets just the lines.
  for (const std::string& line : lines) run.console.PrintLine(line);
  Log(run, date_line);
  for (const std::string& line : lines) Log(run, line);
}

void News(VnetinRun& run, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) run.news->AppendLine(line);
}

std::string NodeText(const NodeAddress& a) { return "    Node - " + AddressAsNumbers(a); }

// Working values of one directive, from one scan of the whole index (the
// last record that qualifies counts).
struct Scan {
  // Record whose address is the directive's Node. Here and in the fields below 0 means none was
  // found, since index records count from 1.
  int16_t NodeRec = 0;
  // Record whose address is the directive's Second: the connect node for an addition or connection
  // update. UpdateNode takes Second as the node's new address and does not look at this field.
  int16_t ConnectRec = 0;
  int16_t UplinkIndexRec = 0;
  // This realm's own record, handed to EvaluateLinks after the directive.
  int16_t HomeRec = 0;
};

Scan ScanIndex(VnetinRun& run, const IndexFileUpdatePayload& d) {
  Scan s;
  for (int16_t n = 1; n <= run.IndexCount; ++n) {
    // The tests are independent, so one record can fill several fields: a node that is also the
    // default outbound sets both NodeRec and UplinkIndexRec.
    const IndexRecord r = ReadIndex(run, n);
    if (r.Address() == d.Node) s.NodeRec = n;
    if (r.Address() == d.Second) s.ConnectRec = n;
    if (r.RoutingCode == kRouteDefaultOutbound) s.UplinkIndexRec = n;
    if (r.RoutingCode == kRouteThisNode) s.HomeRec = n;
  }
  return s;
}

// Appends the new node and works out its route from the connect node's record. Returns false only
// when the address is already on the index; an unknown connect node gives a warning, and the node
// is still added.
bool AddNode(VnetinRun& run, const IndexFileUpdatePayload& d, const Scan& s) {
  if (s.NodeRec != 0) {
    AdditionAlreadyOnIndex(run, d.Node, d.BbsName);
    return false;
  }
  // Kept when the connect node is not found: data for the new node then goes by the default
  // outbound record, or the code stays 0 if the scan found no such record.
  int16_t routing = s.UplinkIndexRec;
  int16_t mail_type = 0;
  if (s.ConnectRec == 0) {
    run.console.PrintLine(
        "Warning : Nodelist addition has invalid Connect node. See VNET.LOG for info.");
    run.keyboard.Pause(kWarningPauseSeconds);
    for (const std::string& line :
         {std::string(" "), std::string(kErrorRule), NowStamp(run) + " WARNING!!!",
          std::string("   A new realm arrived for addition to your nodelist. The node"),
          std::string("   doesn't already exist & will be added OK, but the 'Connect'"),
          std::string("   node (the node to which the new node is supposed to route it's"),
          std::string("   data to) doesn't exist in your Index file. Data for this new"),
          std::string("   node is therefore being routed to your Default outbound rather"),
          std::string("   than the node specified by your realm coordinator."),
          std::string("   The addition has been processed for node :"),
          "   " + AddressAsNumbers(d.Node) + " - " + d.BbsName + ".",
          std::string("   The Connect node address which could not be located was :"),
          "   " + AddressAsNumbers(d.Second) + ".", std::string(kErrorRule), std::string(" ")})
      Log(run, line);
  } else {
    const IndexRecord connect = ReadIndex(run, s.ConnectRec);
    // A positive RoutingCode is the number of the index record that data goes through. If the
    // connect node is this realm, the new node is routed directly. If the connect node is record 7
    // with a code below 1, the new node gets 7. If record 7 itself goes through record 3, the new
    // node gets 3 as well, with record 7's mail type, so routes point at the final hop and not at
    // a chain.
    if (connect.RoutingCode == kRouteThisNode) {
      routing = kRouteDirect;
    } else if (connect.RoutingCode < 1) {
      routing = s.ConnectRec;
    } else {
      routing = connect.RoutingCode;
      mail_type = connect.MailType;
    }
  }
  IndexRecord r = NewIndexRecord();
  r.SetAddress(d.Node);
  r.BbsName = d.BbsName;
  r.SysopName = d.SysopName;
  r.RoutingCode = routing;
  r.MailType = mail_type;
  r.NodeNetId = d.NodeNetId;
  // The connect address is stored as sent, even when no index record has it.
  r.SetConnect(d.Second);
  AppendIndexRecord(run, r);

  run.console.PrintLine("    New Node - " + AddressAsNumbers(d.Node) + " - " + d.BbsName + "," +
                        "    added successfully. ");
  for (const std::string& line :
       {std::string("----------------------------------------NODE ADDITION-------------"),
        NowStamp(run) + " :",
        "    New Node - " + AddressText(d.Node) + " - " + d.BbsName + " (" + d.SysopName + ")",
        "    successfully added to Index on " + NumberAsPrinted(run.Today),
        "    " + d.BbsName + " has been connected to " + AddressText(d.Second) + ".",
        std::string("------------------------------------------------------------------")})
    Log(run, line);
  News(run, {" ",
             "^L^W" + NowDateText(run) + "^G Marvelous News! A new Vardol, ^W" + d.BbsName + "^G,",
             "has joined the Realms! Please do all you can to make them feel",
             "COMPLETELY welcome! :-)", " "});
  return true;
}

// The alias record an address change takes: the first unused one, else the
// oldest (the lowest record number of equal dates).
int ChooseAliasRecord(VnetinRun& run) {
  int oldest = 1;
  int32_t oldest_date = 0;
  for (int n = 1; n <= AliasRecord::kRecordCount; ++n) {
    run.alias->Read(n);
    const AliasRecord a = AliasRecord::Decode(run.alias->buffer());
    // A from-zone of 0 marks an unused record, and the search stops at the first one.
    if (a.AliasFromZone == 0) return n;
    // Record 1 sets the starting date, and the strict comparison keeps the lower number on a tie:
    // dates 500, 400, 400 choose record 2.
    if (n == 1 || a.AliasDate < oldest_date) {
      oldest = n;
      oldest_date = a.AliasDate;
    }
  }
  return oldest;
}

void AddAlias(VnetinRun& run, const NodeAddress& from, const NodeAddress& to) {
  const int n = ChooseAliasRecord(run);
  // The search may have ended on a later record than the one chosen, so record `n` is read again
  // before the new fields are encoded over it.
  run.alias->Read(n);
  AliasRecord a;
  a.AliasFromZone = from.zone;
  a.AliasFromNet = from.net;
  a.AliasFromNode = from.node;
  a.AliasToZone = to.zone;
  a.AliasToNet = to.net;
  a.AliasToNode = to.node;
  a.AliasDate = run.Today;
  a.AliasNote = "Added by Vnetin : " + ConvertJulian(run.Today);
  a.Encode(&run.alias->buffer());
  run.alias->Write(n);
  // Comes after the write, so that the reload can find the new alias on file.
  ReloadAliasTable(run);
}

// Finds the node by the directive's Node and gives it the address in Second; when the two are
// equal only the names can change. A move also touches the alias list, the connect addresses of
// other records and, for this realm's own record, the configuration.
bool UpdateNode(VnetinRun& run, const IndexFileUpdatePayload& d, const Scan& s) {
  Console& c = run.console;
  if (s.NodeRec == 0) {
    c.SetColor(kGrey);
    PrintAndLog(run,
                {NodeText(d.Node) + " - " + d.BbsName + ",",
                 "    update could not be processed. The node is not in your index file!"},
                NowStamp(run) + " :");
    run.keyboard.Pause(kWarningPauseSeconds);
    return false;
  }
  IndexRecord r = ReadIndex(run, s.NodeRec);
  // Copied before SetAddress replaces it: the alias and the search for connected nodes below both
  // need the old address.
  const NodeAddress old_address = r.Address();
  const NodeAddress new_address = d.Second;
  const bool moved = !(new_address == old_address);
  if (moved) {
    r.SetAddress(new_address);
    // This realm itself is moving, so its address in the configuration record must change along
    // with the index. The record is read afresh so that its other settings are kept.
    if (r.RoutingCode == kRouteThisNode) {
      ConfigRecord cfg = ReadConfigRecord(run);
      cfg.LocalZone = new_address.zone;
      cfg.LocalNet = new_address.net;
      cfg.LocalNode = new_address.node;
      WriteConfigRecord(run, cfg);
    }
    c.PrintLine("              Node address modified. Updating Alias list.");
    AddAlias(run, old_address, new_address);
  }
  if (d.BbsName != r.BbsName) {
    r.BbsName = d.BbsName;
    c.PrintLine("    BBS Name updated.");
  }
  if (d.SysopName != r.SysopName) {
    r.SysopName = d.SysopName;
    c.PrintLine("    Sysop Name updated.");
  }
  // WriteIndex needs this record in the buffer, so it is read again after the configuration and
  // alias work; `r` keeps the changes.
  run.idx->Read(s.NodeRec);
  WriteIndex(run, s.NodeRec, r);
  if (!moved) return true;
  // Records that connect to the moved node refer to it by address, so each one is switched from
  // the old address to the new. Routing codes need no such pass: they hold record numbers, and the
  // node keeps its record.
  for (int16_t n = 1; n <= run.IndexCount; ++n) {
    IndexRecord other = ReadIndex(run, n);
    if (!(other.Connect() == old_address)) continue;
    other.SetConnect(new_address);
    WriteIndex(run, n, other);
  }
  return true;
}

// Deletes in two steps, one per directive: an active node becomes inactive, and a second directive
// marks the inactive node as deleted. The record itself stays in the index here. With any other
// status it is written back unchanged, and the result is still true.
bool DeleteNode(VnetinRun& run, const IndexFileUpdatePayload& d, const Scan& s) {
  const std::string node = NodeText(d.Node);
  if (s.NodeRec == 0) {
    PrintAndLog(run, {node + " deletion could not be processed.",
                      "    The node is not in your index file!"},
                NowStamp(run) + " :");
    run.keyboard.Pause(kWarningPauseSeconds);
    return false;
  }
  IndexRecord r = ReadIndex(run, s.NodeRec);
  const std::string news_date = NewsDate(0, 0, 0, run.clock.Now());
  if (r.NodeStatus == kNodeActive) {
    r.NodeStatus = kNodeInactive;
    PrintAndLog(run, {node + " deletion has been processed.", "    The node has been marked inactive."},
                NowStamp(run) + " :");
    // Players are told at the first step only. The name comes from the index record, not from the
    // directive.
    News(run, {" ", "^L^W" + news_date + "^G Bow your heads for Fallen Foes!",
               "Realm Authorities regret to inform you of the demise of one of our gallant",
               "foes! Due to a natural disaster of gargantuan proportion, the Vardol of",
               "^W" + r.BbsName + "^G is no longer with us.",
               "We hope they can rejoin us at some time in the future!", " "});
  } else if (r.NodeStatus == kNodeInactive) {
    r.NodeStatus = kNodeDeleted;
    PrintAndLog(run, {node + " deletion has been processed.",
                      "    The node has been marked for physical delete next Maintenance run."},
                news_date + " - " + NowTimeText(run) + " :");
  }
  WriteIndex(run, s.NodeRec, r);
  return true;
}

// Sets the node active whatever its status was, so a node already marked as deleted comes back
// too, as long as its record is still on the index.
bool ReactivateNode(VnetinRun& run, const IndexFileUpdatePayload& d, const Scan& s) {
  const std::string node = NodeText(d.Node);
  if (s.NodeRec == 0) {
    PrintAndLog(run, {node + " reactivation could not be processed.",
                      "    The node is not in your index file!"},
                NowStamp(run) + " :");
    run.keyboard.Pause(kWarningPauseSeconds);
    return false;
  }
  IndexRecord r = ReadIndex(run, s.NodeRec);
  r.NodeStatus = kNodeActive;
  PrintAndLog(run, {node + " reactivation has been processed.", "    The node has been marked ACTIVE."},
              NowStamp(run) + " :");
  std::string name = r.BbsName;
  // Pads or cuts the copy to exactly 30 characters for the news line; a 12-character name gets 18
  // spaces. The record's own name is not changed.
  name.resize(30, ' ');
  News(run, {" ", "^L^W" + NowDateText(run) + "^G Everyone Rejoice! The Vardol of ^W" + name + "^G",
             "has rejoined the Realms! Join with others and be sure to give them",
             "a WARM welcome back! ", " "});
  WriteIndex(run, s.NodeRec, r);
  return true;
}

// Both nodes must be on the index, unlike in AddNode, which accepts an unknown connect node. When
// both are missing, only the first is reported.
bool UpdateConnection(VnetinRun& run, const IndexFileUpdatePayload& d, const Scan& s) {
  if (s.NodeRec == 0 || s.ConnectRec == 0) {
    if (s.NodeRec == 0)
      PrintAndLog(run, {NodeText(d.Node) + " not found on Index.", "    Update could not be processed."},
                  NowStamp(run) + " :");
    else
      PrintAndLog(run, {NodeText(d.Second) + " not found on Index.", "    Connection update Cancelled."},
                  NowStamp(run) + " :");
    run.keyboard.Pause(kWarningPauseSeconds);
    return false;
  }
  IndexRecord r = ReadIndex(run, s.NodeRec);
  // Only the connect address changes here; the routing code is left as it was.
  r.SetConnect(d.Second);
  WriteIndex(run, s.NodeRec, r);
  return true;
}

}  // namespace

// The old form carries no connect node, so the new node is routed through the default outbound
// record and takes this run's net id. It does not call EvaluateLinks, unlike the index file
// update.
void NodeFileUpdate(VnetinRun& run) {
  run.CurrentModule = "NodeFileUpdate";
  const NodeFileUpdatePayload d = NodeFileUpdatePayload::Decode(run.packet->buffer());
  if (!FromCoordinator(run, d.Node, d.BbsName)) return;
  Console& c = run.console;
  c.PrintLine("Inbound Node Index update.");
  c.PrintLine("Adding Node " + AddressText(d.Node) + "," + "BBS Name : " + d.BbsName +
              ", Sysop Name : " + d.SysopName + ".");
  if (FindNode(*run.idx, d.Node) != 0) {
    AdditionAlreadyOnIndex(run, d.Node, d.BbsName);
    return;
  }
  IndexRecord r = NewIndexRecord();
  r.SetAddress(d.Node);
  r.BbsName = d.BbsName;
  r.SysopName = d.SysopName;
  r.RoutingCode = run.DefaultOutboundRec;
  r.NodeNetId = run.NetId;
  AppendIndexRecord(run, r);
}

// Decodes the directive, checks the sender, scans the index once and hands the result to one
// handler. The scanned record numbers stay valid throughout, because handlers change records in
// place or append at the end and do not remove or reorder them.
void IndexFileUpdate(VnetinRun& run) {
  run.CurrentModule = "IndexFileUpdate";
  const IndexFileUpdatePayload d = IndexFileUpdatePayload::Decode(run.packet->buffer());
  if (!FromCoordinator(run, d.Node, d.BbsName)) return;
  const Scan s = ScanIndex(run, d);
  // Stays true for an unknown directive, which changes nothing but still has the links evaluated.
  bool done = true;
  switch (d.Directive) {
    case kDirectiveAddNode:
      done = AddNode(run, d, s);
      break;
    case kDirectiveUpdateNode:
      done = UpdateNode(run, d, s);
      break;
    case kDirectiveDeleteNode:
      done = DeleteNode(run, d, s);
      break;
    case kDirectiveReactivateNode:
      done = ReactivateNode(run, d, s);
      break;
    case kDirectiveConnectionUpdate:
      done = UpdateConnection(run, d, s);
      break;
    default:
      break;
  }
  // A handler that returns false has written nothing to the index, so the links need no new
  // evaluation. DefaultOutboundRec is passed by pointer, so this call can update it for the rest
  // of the run.
  if (done) EvaluateLinks(*run.idx, run.console, s.HomeRec, &run.DefaultOutboundRec);
}

}  // namespace vardolin::vnetin
