/*
 * Decides whether the installation may be upgraded and, at the end of a run, marks it as upgraded.
 * Both functions work through the buffer of one RecordFile, so CheckVersion must come first and no
 * other record may be read in between.
 */
#include "upgrade/version_check.h"

#include <string>

#include "data/coding.h"
#include "data/config_record.h"

namespace vardolin::upgrade {

bool CheckVersion(RecordFile& config, Console& console) {
  console.PrintLine("Checking Existing Verion information ...");
  config.Read(1);
  const std::string version =
      Trim(ConfigRecord::Decode(config.buffer()).Version);
  // An installation already set to 2.21 is refused too, so a finished upgrade is not run again.
  if (version == kFromVersion) return true;

  console.NewLine();
  console.SetColor(kLightRed);
  console.PrintLine("-*ERROR*-");
  console.NewLine();
  console.SetColor(kGrey);
  console.PrintLine(
      "This utility upgrades a Vardolin 2.20 installation to the file ");
  console.PrintLine(
      "structures required for Vardolin 2.21. 2.21 will not operate ");
  console.PrintLine(
      "correctly with version 2.20 (or prior release) file formats. ");
  console.NewLine();
  console.PrintLine("A Vardolin " + version +
                    " installation has been detected. Please run");
  console.PrintLine("this utility with a v2.20 game installed.");
  return false;
}

void SetUpgradedVersion(RecordFile& config) {
  ConfigRecord record = ConfigRecord::Decode(config.buffer());
  record.Version = kToVersion;
  record.Encode(&config.buffer());
  config.Write(1);
  // Forces the new version to the disk before the caller reports that it is done.
  config.file().Sync();
}

}  // namespace vardolin::upgrade
