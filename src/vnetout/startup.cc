// Opening the files, the checks that make a run pointless, the log header,
// and the normal end.

#include <string>

#include "data/coding.h"
#include "data/configured_places.h"
#include "data/index_record.h"
#include "data/log_header.h"
#include "data/message_base.h"
#include "data/user_record.h"
#include "platform/checked.h"
#include "platform/file_switch.h"
#include "transit/transit_file.h"
#include "transit/transit_header.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {
namespace {

// Takes a run from nothing open to ready for its first stage, and signs it off at the end. StartUp
// opens the record files, reading the configuration on the way because its data prefix locates the
// later ones, then checks the version, the network settings and the node index, and scans that
// index for two records. The results go into VnetoutRun, which the functions share. A failed check
// logs and shows its reason, then throws RunStopped, which Run turns into the refused exit status.
void ReadConfig(VnetoutRun& run) {
  // Record numbers start at 1, and Read leaves the record in the file's buffer, from which Decode
  // takes it.
  run.config_file->Read(1);
  run.config = ConfigRecord::Decode(run.config_file->buffer());
  run.data_prefix = run.config.DataPrefix();
  run.outbound_prefix = Trim(run.config.OutboundPath);
  run.netmail_prefix = Trim(run.config.NetmailPath);
  // A missing directory is reported on the error console and the run goes on.
  for (const std::string& line :
       MissingPlaces(run.fs(), {{"DataPath", run.data_prefix},
                                {"NetmailPath", run.netmail_prefix},
                                {"OutboundPath", run.outbound_prefix}}))
    run.console().PrintError("vnetout: warning: " + line + ".");
}

void OpenFiles(VnetoutRun& run) {
  FileSystem& fs = run.fs();
  run.Show("   Vardolin User File (VUsr.Dat)...");
  run.users = std::make_unique<RecordFile>(fs, UserRecord::kFileName,
                                           UserRecord::kRecordSize);
  run.user_count = run.users->Count();
  run.Show("   Vardolin Configuration File (VCfg.Dat) ...");
  // Read only: a missing configuration must not be created empty.
  run.config_file = std::make_unique<RecordFile>(
      fs, ConfigRecord::kFileName, ConfigRecord::kRecordSize,
      OpenMode::kReadOnly);
  // Must stand before the index, message and transit files are opened: their paths begin with
  // run.data_prefix, which is set in this call. The user, configuration, alias and log files are
  // opened by bare name.
  ReadConfig(run);
  run.Show("   Node Index File (VIdx.Dat) ...");
  run.index = std::make_unique<RecordFile>(
      fs, run.data_prefix + IndexRecord::kFileName, IndexRecord::kRecordSize);
  // CheckNetwork takes a count of 0 as a missing or empty index, and FindHomeAndDefault uses the
  // count as the end of its scan.
  run.index_count = run.index->Count();
  run.Show("   Vardolin Message File (VMsg.Dat) ...");
  run.msg_headers = std::make_unique<RecordFile>(
      fs, run.data_prefix + MessageHeader::kFileName,
      MessageHeader::kRecordSize);
  run.msg_texts = std::make_unique<RecordFile>(
      fs, run.data_prefix + MessageText::kFileName, MessageText::kRecordSize);
  run.Show("   Outbound Transit File (Vtrn.Dat) ...");
  run.transit = std::make_unique<RecordFile>(
      fs, run.data_prefix + "Vtransit.dat", kTransitRecordSize);
  const DateTime now = run.Now();
  // Comes before the count below, so that transit_count includes a file header record added here.
  EnsureFileHeader(*run.transit,
                   LocalFileHeader(run.LocalAddress(), run.config.NetId,
                                   run.today, ClockValue(now)));
  run.transit_count = run.transit->Count();
  run.Show("   Alias file (Valias.dat) ...");
  run.alias = std::make_unique<RecordFile>(fs, AliasRecord::kFileName,
                                           AliasRecord::kRecordSize);
  run.Show("   VNet Log File (VNet.Log)...");
  // Open before the checks run, since they log why they stop the run.
  run.log = std::make_unique<TextFile>(fs, "VNet.Log");
}

// Puts the colour back to grey, so that the plain advice lines CheckNetwork shows next are not
// red.
void ShowError(VnetoutRun& run, const std::string& line) {
  run.console().SetColor(kLightRed);
  run.Show(line);
  run.console().SetColor(kGrey);
}

// Compares the trimmed text for equality, so an older and a newer configuration are refused alike.
// It runs before the log header is written, so its lines stand in the log without one.
void CheckVersion(VnetoutRun& run) {
  const std::string configured = Trim(run.config.Version);
  if (configured == kVersion) return;
  ShowError(run, std::string("ERROR : You are running Vardolin ") + kVersion +
                     " with a version " + configured);
  ShowError(run, std::string("        Configuration file. Please enter the ") +
                     kVersion + " Manager to");
  ShowError(run,
            "        update your Configuration file before running Vardolin "
            "itself.");
  run.Log(" ");
  run.Log(
      "ERROR!!! Outbound Processing terminated due to incorrect version "
      "number. ");
  run.Log("         Run VM.EXE to update your configured version.");
  run.Log(" ");
  // Run puts "vnetout: refused: " in front of this text and adds the full stop when it is absent.
  throw RunStopped{"vcfg.dat is configured for version " + configured +
                   ", this program is " + kVersion};
}

// Date and time come from one clock reading, so a stamp taken at midnight cannot pair the old day
// with the new time.
std::string Stamp(VnetoutRun& run) {
  const DateTime now = run.Now();
  return DateText(now) + " at " + TimeText(now);
}

void CheckNetwork(VnetoutRun& run) {
  // Tested before the index, so a realm with no network address is told to set one up first,
  // whether or not it has an index file.
  if (run.config.LocalZone == 0) {
    run.Log("Terminated " + Stamp(run) + " - InterRealm not Active");
    ShowError(run, "Error - InterRealm Not Set up or Active");
    run.Show("");
    run.Show("To participate in an InterRealm game, you must have a network");
    run.Show("address defined in VCFG.EXE. You need a VIDX.DAT file to do this");
    run.Show("which should be available from your Vardolin Net Coordinator.");
    throw RunStopped{"InterRealm is not active (LocalZone is 0 in vcfg.dat)"};
  }
  if (run.index_count == 0) {
    run.Log("Terminated " + Stamp(run) + " - VIDX.DAT not found.");
    ShowError(run, "Error - Index file (VIDX.DAT) not found or empty.");
    run.Show("");
    run.Show("To participate in an InterRealm game, you must have a Vardolin");
    run.Show("index file, VIDX.DAT. Please request one from your Net ");
    run.Show("Coordinator so Interrealm facilities will operate.");
    throw RunStopped{"the node index " + run.data_prefix + "vidx.dat is missing or empty"};
  }
}

// Scans the whole index without stopping at a match, so the last match wins: if records 3 and 7
// both carry this realm's address, home_record is 7. One record may serve as both home and default
// outbound. As records count from 1, a 0 after the scan means that none was found.
void FindHomeAndDefault(VnetoutRun& run) {
  const NodeAddress local = run.LocalAddress();
  for (int64_t n = 1; n <= run.index_count; ++n) {
    run.index->Read(n);
    const IndexRecord r = IndexRecord::Decode(run.index->buffer());
    if (r.Address() == local) run.home_record = CheckedCast<int16_t>(n);
    if (r.RoutingCode == kRouteDefaultOutbound)
      run.default_outbound_record = CheckedCast<int16_t>(n);
  }
  // When both records are absent, this stop comes first and the missing default outbound is not
  // reported.
  if (run.home_record == 0) {
    run.Log("Err15 : VNetOut Terminated " + Stamp(run));
    run.Log("The Manager Realm address was not found on the");
    run.Log("Vardolin Index file VIDX.DAT.");
    ShowError(run, "ERROR!!! This realm is not on the nodes index file. ");
    ShowError(run, "Processing connot continue! See VNET.LOG for details.");
    throw RunStopped{"this realm (" + AddressText(local) + ") is not on the node index"};
  }
  if (run.default_outbound_record == 0) {
    run.Log("Err16 : VNetOut Terminated " + Stamp(run));
    run.Log("No Default Outbound is defined in VIDX.DAT. Please");
    run.Log("use the Manager to define a Default Outbound.");
    ShowError(run, "ERROR!!! No Default Outbound is defined!");
    ShowError(run, "Processing connot continue! See VNET.LOG for details.");
    throw RunStopped{"the node index defines no default outbound"};
  }
}

}  // namespace

void StartUp(VnetoutRun& run) {
  // The options take effect once the version is checked: the first
  // heading never waits.
  const bool delay = run.options.delay;
  run.options.delay = false;
  Status(run, "Opening");
  run.current_module = "MAIN";
  // A switch of maintenance files that a crash interrupted is finished
  // before anything is read.
  CompleteFileSwitch(run.fs());
  OpenFiles(run);
  CheckVersion(run);
  // Reached when the version matches; a version stop throws past it. The heading below is the
  // first that can wait.
  run.options.delay = delay;
  Status(run, "Initialising");
  // Status leaves its own name in current_module, so the name is set again after each heading.
  run.current_module = "MAIN";
  const DateTime now = run.Now();
  for (const std::string& line :
       RunHeaderLines("VNETOUT", kVersion, DateText(now), TimeText(now),
                      run.options.command_line))
    run.Log(line);
  // Follows the log header, so that a "Terminated" line stands under the heading of the run it
  // belongs to.
  CheckNetwork(run);
  run.Show("   Outbound Processing Underway ...");
  FindHomeAndDefault(run);
}

void NormalEnd(VnetoutRun& run) {
  run.current_module = "MAIN";
  const DateTime now = run.Now();
  run.console().SetColor(kWhite);
  run.Show(DateText(now) + " - " + TimeText(now) +
           " - VNETOUT [F1] Processing ended normally.");
  run.console().SetColor(kGrey);
  // Opened afresh, so the closing lines do not depend on what the earlier stages left in run.log.
  run.log = std::make_unique<TextFile>(run.fs(), "VNet.Log");
  run.Log(";");
  // Stamp reads the clock again, so the time logged may be slightly later than the one shown on
  // the screen.
  run.Log("\xFE\xFE\xFE VNETOUT ended normally - " + Stamp(run) + ".");
  run.Log(";");
}

}  // namespace vardolin::vnetout
