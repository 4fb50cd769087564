#include "upgrade/upgrade.h"

#include <exception>
#include <string>

#include "data/config_record.h"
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

  RecordFile config(*platform.fs, ConfigRecord::kFileName,
                    ConfigRecord::kRecordSize);
  if (!CheckVersion(config, console)) return;
  if (AskToUpgrade(console, *platform.keyboard) != Answer::kYes) return;

  console.PrintLine("Updating User File ...");
  console.NewLine();
  console.SetColor(kCyan);
  ConvertUserFile(*platform.fs, console);
  console.NewLine();
  console.NewLine();
  console.SetColor(kGrey);
  console.PrintLine("Setting Config version info ...");
  SetUpgradedVersion(config);
  console.PrintLine("Done.");
}

void ShowFailure(Console& console, const std::string& text) {
  console.NewLine();
  console.SetColor(kLightRed);
  console.PrintLine(text);
  console.SetColor(kGrey);
}

}  // namespace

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

}  // namespace vardolin::upgrade
