// The three nodes every run needs, the validity stops, and the alias
// table.

#include "data/coding.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// `refusal` is the line for standard error, for the batch file's log.
void Terminate(VnetinRun& run, const std::string& reason,
               std::initializer_list<const char*> lines, const std::string& refusal) {
  // `reason` follows the time directly, so callers start it with a space. Nothing stops here: the
  // caller's false result is what reports the failure.
  run.console.PrintLine("   Terminated " + NowDateText(run) + " at " + NowTimeText(run) + reason);
  for (const char* line : lines) run.console.PrintLine(line);
  run.console.PrintError("vnetin: refused: " + refusal + ".");
}

}  // namespace

// Goes through the whole index once, and the last match wins: if records 4 and 9 are both marked
// as this node, LocalRealmRec is 9. The record numbers start at 0 in VnetinRun, which the checks
// below read as "not found". The first failed check is the only one reported.
bool LoadRouteDefinitions(VnetinRun& run) {
  run.CurrentModule = "LoadRouteDefinitions";
  run.console.PrintLine("   Loading Route definitions.");
  for (int n = 1; n <= run.IndexCount; ++n) {
    run.idx->Read(n);
    IndexRecord rec = IndexRecord::Decode(run.idx->buffer());
    const int16_t rec_no = static_cast<int16_t>(n);
    if (rec.RoutingCode == kRouteDefaultOutbound) run.DefaultOutboundRec = rec_no;
    if (rec.RoutingCode == kRouteThisNode) {
      run.LocalRealmRec = rec_no;
      run.RealmName = Trim(rec.BbsName);
    }
    // Status and routing are separate fields, so one record can be both this realm and the
    // coordinator.
    if (rec.NodeStatus == kNodeCoordinator) {
      run.CoordinatorRec = rec_no;
      run.Coordinator = rec.Address();
    }
  }

  // A coordinator record whose zone is 0 counts as none.
  if (run.Coordinator.zone == 0 || run.CoordinatorRec == 0) {
    Terminate(run, " - Invalid VIDX.DAT File",
              {"   Your Index file (vidx.dat) is invalid ... it does not list a Coordinator",
               "   node. Please obtain a current (valid) vidx.dat file from your Coordinator."},
              "the node index " + run.DataPath + "vidx.dat lists no coordinator");
    return false;
  }
  if (run.LocalRealmRec == 0) {
    Terminate(run, " - Local Realm not on Index.",
              {"   Your Index file (vidx.dat) does not specify YOUR Realm. Please enter",
               "   the Manager>Network options and identify your Realm on the Index."},
              "the node index " + run.DataPath + "vidx.dat does not mark this realm");
    return false;
  }
  if (run.DefaultOutboundRec == 0) {
    Terminate(run, " - No Default Outbound  ",
              {"   defined on Index. Please enter the Manager>Network options and ",
               "   specify your Default Outbound (your Primary Uplink). "},
              "the node index " + run.DataPath + "vidx.dat defines no default outbound");
    return false;
  }
  // This address does not come from the index scan above, so a complete index does not make up for
  // a missing local zone.
  if (run.Local.zone == 0) {
    Terminate(run, " - InterRealm not Active",
              {"   InterRealm Not Active", "   To participate in an InterRealm game, you must define",
               "   your network address using the Manager>Network functions."},
              "InterRealm is not active (LocalZone is 0 in vcfg.dat)");
    return false;
  }
  return true;
}

void LoadAliasTable(VnetinRun& run) {
  run.CurrentModule = "LoadAliasTable";
  Console& c = run.console;
  c.PrintLine("   Inbound Processing Underway ...");
  c.PrintLine("   Loading Alias addresses ...");
  run.alias = std::make_unique<RecordFile>(run.fs, AliasRecord::kFileName,
                                           AliasRecord::kRecordSize);
  // The test is on the exact number of records, so a file of another length is filled with blank
  // records just as a new one is. The loop below can then read numbers 1 to kRecordCount without
  // checking.
  if (run.alias->Count() != AliasRecord::kRecordCount) {
    c.PrintLine("   Alias file (valias.dat) not found. Initialising.");
    for (int n = 1; n <= AliasRecord::kRecordCount; ++n) {
      AliasRecord().Encode(&run.alias->buffer());
      run.alias->Write(n);
    }
    c.PrintLine("   Alias file initialised OK.");
    run.keyboard.Pause(1);
    Log(run, "   Alias file (valias.dat) not found. Initialised OK.");
  }
  // The table is filled from the file in both cases, so a new file and an old one take the same
  // path.
  ReloadAliasTable(run);
}

// Needs run.alias open, which LoadAliasTable sees to. The table is cleared first, so it can be
// rebuilt after the file changes. Unused records are left out, so a table position is not a record
// number: with records 1 and 5 in use, they sit at positions 0 and 1.
void ReloadAliasTable(VnetinRun& run) {
  run.AliasTable.clear();
  for (int n = 1; n <= AliasRecord::kRecordCount; ++n) {
    run.alias->Read(n);
    AliasRecord rec = AliasRecord::Decode(run.alias->buffer());
    if (rec.IsUsed()) run.AliasTable.push_back(rec);
  }
}

}  // namespace vardolin::vnetin
