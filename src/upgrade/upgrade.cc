/*
 * Drives the whole conversion, from the command line to the exit status. Run with arguments deals
 * with refusals, help and version, and otherwise passes on to Run with the platform alone, which
 * turns exceptions into a shown line and status 1. Upgrade does the work in a fixed order: files
 * present, version, question, user records, and the configured version last.
 */
#include "upgrade/upgrade.h"

#include <exception>
#include <string>

#include "data/config_record.h"
#include "platform/command_line.h"
#include "platform/error.h"
#include "platform/record_file.h"
#include "upgrade/confirmation.h"
#include "upgrade/presence_check.h"
#include "upgrade/user_conversion.h"
#include "upgrade/version_check.h"

namespace vardolin::upgrade {
namespace {

void ShowTitle(Console& console) {
  console.SetColor(kWhite);
  console.PrintLine("Vardolin version 2.20 to 2.21 conversion utility.");
  console.SetColor(kYellow);
  console.PrintLine(std::string(74, '-'));
  console.NewLine();
  console.SetColor(kGrey);
}

void Upgrade(Platform& platform) {
  Console& console = *platform.console;
  ShowTitle(console);
  if (!CheckFilesPresent(*platform.fs, console)) return;

  // CheckVersion and SetUpgradedVersion must get this same object, because the second rewrites the
  // record the first left in its buffer.
  RecordFile config(*platform.fs, ConfigRecord::kFileName,
                    ConfigRecord::kRecordSize);
  if (!CheckVersion(config, console)) return;
  // End of input gives kNoAnswer, which stops the run just as an N does; nothing has been written
  // up to here.
  if (AskToUpgrade(console, *platform.keyboard) != Answer::kYes) return;

  console.PrintLine("Updating User File ...");
  console.NewLine();
  console.SetColor(kCyan);
  ConvertUserFile(*platform.fs, console);
  console.NewLine();
  console.NewLine();
  console.SetColor(kGrey);
  console.PrintLine("Setting Config version info ...");
  // Must stay after the conversion. If that throws, the version remains 2.20 and CheckVersion lets
  // a rerun through.
  SetUpgradedVersion(config);
  console.PrintLine("Done.");
}

// Starts with a line break because a failure can strike in the middle of a row of handles.
void ShowFailure(Console& console, const std::string& text) {
  console.NewLine();
  console.SetColor(kLightRed);
  console.PrintLine(text);
  console.SetColor(kGrey);
}

}  // namespace

// FatalError has its own handler so that its numeric code reaches the message. A check that stops
// Upgrade simply returns, so it ends in status 0.
int Run(Platform& platform) {
  try {
    Upgrade(platform);
  } catch (const FatalError& e) {
    ShowFailure(*platform.console, "Upgrade stopped by error " +
                                       std::to_string(e.code()) + ": " +
                                       e.what());
    return 1;
  } catch (const std::exception& e) {
    ShowFailure(*platform.console,
                std::string("Upgrade stopped by an error: ") + e.what());
    return 1;
  }
  platform.console->Flush();
  return 0;
}

int Run(const std::vector<std::string>& args, Platform& platform) {
  Console& console = *platform.console;
  const std::string refused = FirstUnknownArgument(args, {});
  // Comes before the options are looked at, so an unknown argument is refused even next to --help.
  if (!refused.empty()) return RefuseArgument(console, "upgrade", refused);
  switch (FindCommonOption(args)) {
    case CommonOption::kHelp:
      console.Print(
          "upgrade - converts a Vardolin 2.20 installation to 2.21.\n"
          "\n"
          "Run it once from the game directory (where vcfg.dat is). It checks\n"
          "vcfg.dat, vusr.dat and the configured version, asks (Y/N), and on Y\n"
          "converts every user record and sets the configured version to 2.21.\n"
          "When standard input is not a terminal its bytes are the keys.\n"
          "\n"
          "  --help, -h  this help\n"
          "  --version   the program and its version\n"
          "\n"
          "Exit status: 0 the program ended as planned (converted, declined or\n"
          "stopped at a check), 1 a file could not be read or written, 2 an\n"
          "argument it does not take.\n");
      console.Flush();
      return 0;
    case CommonOption::kVersion:
      console.PrintLine(VersionLine("upgrade", "2.20 to 2.21 upgrade", "2.21"));
      console.Flush();
      return 0;
    case CommonOption::kNone:
      break;
  }
  return Run(platform);
}

}  // namespace vardolin::upgrade
