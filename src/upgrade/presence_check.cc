/*
 * Stops the upgrade early when a file it needs is not in the current directory. The files are
 * tested one after the other, and each missing one shares the same error block with its own two
 * lines of text.
 */
#include "upgrade/presence_check.h"

#include "data/config_record.h"
#include "data/user_record.h"

namespace vardolin::upgrade {
namespace {

void ShowMissingFile(Console& console, const char* first_line,
                     const char* second_line) {
  console.NewLine();
  console.SetColor(kLightRed);
  console.PrintLine("-*ERROR*-");
  console.NewLine();
  console.PrintLine(first_line);
  console.PrintLine(second_line);
  console.PrintLine("Please rerun this upgrade program from that directory.");
}

}  // namespace

bool CheckFilesPresent(FileSystem& fs, Console& console) {
  console.PrintLine("Checking Config file ...");
  // Returning here means that with both files missing only this error appears, and the User file
  // is not looked for.
  if (!fs.Exists(ConfigRecord::kFileName)) {
    ShowMissingFile(
        console,
        "Can't find config file, VCFG.DAT. This utility should be run from "
        "your",
        "Vardolin game directory, where VCFG.DAT should reside. ");
    return false;
  }
  console.PrintLine("Checking User file ...");
  if (!fs.Exists(UserRecord::kFileName)) {
    ShowMissingFile(
        console,
        "Can't find User file, VUSR.DAT. This utility should be run from "
        "your",
        "Vardolin game directory, where VUSR.DAT should reside. ");
    return false;
  }
  return true;
}

}  // namespace vardolin::upgrade
