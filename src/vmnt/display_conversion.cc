// The plain-text (.asc) and ANSI (.ans) copies of the display files, made
// on request (/A) for use outside the game.

#include <string>

#include "data/display.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

constexpr const char* kDisplayFiles[] = {"vscorel", "vscorer", "vnewst",
                                         "vnewsy"};

void ConvertOne(VmntRun& run, const std::string& base) {
  ReadConfig(run);
  FileSystem& fs = run.fs();
  const std::string source = run.DataPath + base + ".vdi";
  const std::string asc = Prefix(run.config.AscPath) + base + ".asc";
  const std::string ans = Prefix(run.config.AnsPath) + base + ".ans";
  if (!fs.Exists(source)) {
    // A realm that never built a board has none to copy; the others still
    // get theirs, and no old copy outlives its source.
    for (const std::string& copy : {asc, ans})
      if (fs.Exists(copy)) fs.Remove(copy);
    Show(run, "");
    Show(run, "   " + source + " not found - no ASC/ANS copy made.", kYellow);
    return;
  }
  std::string plain, ansi;
  for (const std::string& line : TextLines(ReadWholeFile(fs, source))) {
    plain += StripCodes(line) + "\r\n";
    ansi += CodesToAnsi(line) + "\r\n";
  }
  ReplaceFiles(run, {{asc, std::move(plain)}, {ans, std::move(ansi)}});
}

}  // namespace

void ConvertDisplayFiles(VmntRun& run) {
  Show(run, "");
  if (!run.options.asc_ans) {
    Show(run, "ASC/ANS file generation bypassed by default.");
    return;
  }
  ShowPart(run, "Creating ASC/ANS files by user (/A) request. ");
  for (const char* base : kDisplayFiles) ConvertOne(run, base);
  Show(run, " OK.");
}

}  // namespace vardolin::vmnt
