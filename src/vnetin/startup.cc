// From program start to the log header: the title, every file opened in
// its fixed order, the local transit file's header record, the version
// check.

#include <string>

#include "data/coding.h"
#include "data/configured_places.h"
#include "data/game_data.h"
#include "data/julian.h"
#include "data/log_header.h"
#include "platform/checked.h"
#include "platform/clock.h"
#include "platform/file_switch.h"
#include "transit/transit_file.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// Fills the shared run state that later steps work from. StartUp shows the title, finishes an
// interrupted file switch, opens the files through OpenFiles, gives an empty transit file its
// first record and then lets VersionMatches decide whether the run goes on. The opening order
// matters, because configuration record 1 supplies the data path that several later files are
// opened under. The open files belong to the run state until CloseAll releases them, and a refused
// start returns with them still open.
constexpr int kScreenWidth = 78;

void ShowTitle(VnetinRun& run) {
  Console& c = run.console;
  std::string title = std::string(" ") + kProductName + " " + kProgramVersion +
                      " Inbound Net Manager";
  // Padding to the full width makes the blue bar span the screen. A longer title is printed whole,
  // not cut.
  if (title.size() < kScreenWidth) title.append(kScreenWidth - title.size(), ' ');
  c.SetColor(kWhite, kBlue);
  c.Print(title);
  c.SetColor(kWhite, kBlack);
  c.NewLine();
  c.PrintLine(std::string(kScreenWidth, '\xC4'));
  c.SetColor(kGrey);
}

std::unique_ptr<RecordFile> OpenRecords(VnetinRun& run, const char* screen_line,
                                        const std::string& path, size_t length,
                                        OpenMode mode = OpenMode::kReadWrite) {
  // A null screen line opens the file without announcing it, as for the two message files.
  if (screen_line != nullptr) run.console.PrintLine(screen_line);
  return std::make_unique<RecordFile>(run.fs, path, length, mode);
}

void OpenFiles(VnetinRun& run) {
  run.users = OpenRecords(run, "   User File (VUsr.Dat)...", UserRecord::kFileName,
                          UserRecord::kRecordSize);
  // LoadUserIdentities loops up to UserCount, so the count must be set first. Record numbers are
  // 16-bit, hence the checked cast.
  run.UserCount = CheckedCast<int16_t>(run.users->Count());
  LoadUserIdentities(run);

  run.cfg = OpenRecords(run, "   Configuration File (VCfg.Dat) ...",
                        ConfigRecord::kFileName, ConfigRecord::kRecordSize);
  // The later paths need the data path, so record 1 is decoded now.
  run.cfg->Read(1);
  run.config = ConfigRecord::Decode(run.cfg->buffer());
  run.Local = {run.config.LocalZone, run.config.LocalNet, run.config.LocalNode};
  run.NetId = run.config.NetId;
  run.DataPath = run.config.DataPrefix();
  run.InboundPath = Trim(run.config.InboundPath);
  // A missing place only produces a warning here; the opening of files carries on.
  for (const std::string& line : MissingPlaces(
           run.fs, {{"DataPath", run.DataPath}, {"InboundPath", run.InboundPath}}))
    run.console.PrintError("vnetin: warning: " + line + ".");

  run.idx = OpenRecords(run, "   Node Index File (VIdx.Dat) ...",
                        run.DataPath + IndexRecord::kFileName, IndexRecord::kRecordSize);
  run.IndexCount = CheckedCast<int16_t>(run.idx->Count());
  run.game = OpenRecords(run, "   Game Static Data File (VGame.dat) ...", kGameFileName,
                         kGameRecordSize, OpenMode::kReadOnly);
  run.msghead = OpenRecords(run, nullptr, run.DataPath + MessageHeader::kFileName,
                            MessageHeader::kRecordSize);
  run.msgtext = OpenRecords(run, nullptr, run.DataPath + MessageText::kFileName,
                            MessageText::kRecordSize);
  // The message base works on the two record files just opened, so both must exist before it is
  // built.
  run.messages = std::make_unique<MessageBase>(*run.msghead, *run.msgtext);
  run.transit = OpenRecords(run, "   Local Transit File (Vtrn.dat)...",
                            run.DataPath + "Vtransit.dat", kTransitRecordSize);
  run.TransitCount = CheckedCast<int16_t>(run.transit->Count());
  run.console.PrintLine("   Today's news file (VNewst.vdi)...");
  run.news = std::make_unique<TextFile>(run.fs, run.DataPath + "vnewst.vdi");
  run.console.PrintLine("   VNet Log File (VNet.Log)...");
  // The log has to be open before the version check, which writes its refusal there.
  run.log = std::make_unique<TextFile>(run.fs, "VNet.Log");
}

bool VersionMatches(VnetinRun& run) {
  std::string version = TrimRight(run.config.Version);
  // Only trailing blanks are ignored. Any other difference, newer or older, refuses the run.
  if (version == kProgramVersion) return true;
  Console& c = run.console;
  c.PrintLine(std::string("ERROR : You are running Vardolin ") + kProgramVersion +
              " with a version " + version);
  c.PrintLine(std::string("        Configuration file. Please enter the ") +
              kProgramVersion + " Manager to");
  c.PrintLine("        update your Configuration file before running Vardolin itself.");
  Log(run, " ");
  Log(run, "ERROR!!! Inbound Processing terminated due to incorrect version number. ");
  Log(run, "         Run VM.EXE to update your configured version.");
  Log(run, " ");
  c.PrintError(std::string("vnetin: refused: vcfg.dat is configured for version ") + version +
               ", this program is " + kProgramVersion + ".");
  return false;
}

}  // namespace

bool StartUp(VnetinRun& run) {
  run.CurrentModule = "MAIN";
  // One clock reading serves both the date text and the day number, so they agree even when
  // midnight passes during startup.
  DateTime now = run.clock.Now();
  run.TodayText = DateText(now);
  run.Today = GetJulian(run.TodayText);

  ShowTitle(run);
  Status(run, "Opening Files");
  // A switch of maintenance files that a crash interrupted is finished
  // before anything is read.
  CompleteFileSwitch(run.fs);
  OpenFiles(run);

  // Record 1 of the transit file is its file header. With the count at 1 afterwards, the first
  // AppendTransit writes record 2. This happens before the version check, so a refused run can
  // still leave the header behind.
  if (run.TransitCount == 0) {
    EnsureFileHeader(*run.transit, LocalFileHeader(run.Local, run.NetId, run.Today,
                                                   NowClockValue(run)));
    run.TransitCount = 1;
  }
  if (!VersionMatches(run)) return false;

  Status(run, "Initialising");
  for (const std::string& line : RunHeaderLinesNoParams(
           kProgramName, kProgramVersion, run.TodayText, NowTimeText(run)))
    Log(run, line);
  return true;
}

void CloseAll(VnetinRun& run) {
  run.packet.reset();
  // The message base goes before the two record files it was built on. Resetting a file that was
  // never opened does nothing, so this also serves after a refused start.
  run.messages.reset();
  run.alias.reset();
  run.log.reset();
  run.news.reset();
  run.transit.reset();
  run.msgtext.reset();
  run.msghead.reset();
  run.game.reset();
  run.idx.reset();
  run.cfg.reset();
  run.users.reset();
}

}  // namespace vardolin::vnetin
