// The command line, the title and the help screen.

#include <string>
#include <vector>

#include "data/coding.h"
#include "platform/exit_status.h"
#include "vnetout/steps.h"

namespace vardolin::vnetout {

// Joins the arguments, upper-cases them and searches the result for each switch. {"/sb", "/full"}
// becomes "/SB /FULL", which sets squish_bink and full_log and leaves help and delay false.
Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    // The blank keeps neighbours apart: "/" followed by "D" gives "/ D", which does not match
    // "/D".
    if (i > 0) o.command_line += ' ';
    o.command_line += args[i];
  }
  // The texts searched for are in capitals, so this step is what makes lower-case switches count.
  o.command_line = ToUpper(o.command_line);
  // Each option counts wherever its text occurs, even inside a longer word.
  auto has = [&](const char* text) {
    return o.command_line.find(text) != std::string::npos;
  };
  o.common = FindCommonOption(args);
  // This list must name the same switches as the searches below; one added only there would still
  // be refused as unknown.
  o.refused = FirstUnknownArgument(args, {"/?", "/SB", "/D", "/F"});
  o.help = has("/?");
  o.delay = has("/D");
  o.full_log = has("/F");
  o.squish_bink = has("/SB");
  return o;
}

void ShowTitle(VnetoutRun& run) {
  Console& c = run.console();
  c.SetColor(kWhite, kBlue);
  c.Print(std::string(" Vardolin ") + kVersion +
          " Outbound Net Manager [F1]" + " - packets and file attaches ");
  // The background returns to black before the line ends, so that the rule below is not drawn on
  // blue.
  c.SetColor(kWhite, kBlack);
  c.NewLine();
  // Byte C4 is the single horizontal line of code page 437.
  c.PrintLine(std::string(78, '\xC4'));
}

void ShowHelp(VnetoutRun& run) {
  static const char* const kHelp[] = {
      "VNETOUT.EXE. This program should run from your Vardolin directory.",
      "It processes your VTRANSIT.DAT file and creates/adds to outbound  ",
      "Vardolin files. ",
      "",
      "VNETOUT will accept the following command line parameters :",
      "",
      "/?    - Displays this help screen",
      "",
      "/SB   - By default, file attach messages are created in your netmail "
      "directory",
      "        using the FrontDoor style FLAGS kludge line. Squish and Bink "
      "don't ",
      "        support FLAGS, but rather insert a '^' before the subject to "
      "identify",
      "        a Kill/Sent message. The /SB switch will make VNETOUT create "
      "the ",
      "        Squish/Bink type file attach messages rather that FD types.",
      "",
      "/D    - Puts a 10 second delay in processing at each 'Status' message.",
      "",
      "/F    - By default, VNetOut places summary activity information in the",
      "        VNET.LOG file. Using /F will instead generate verbose log data",
      "        which can be used for general interest or to assist in problem",
      "        resolution.",
      "",
  };
  run.console().SetColor(kGrey);
  for (const char* line : kHelp) run.Show(line);
}

void ShowUsage(VnetoutRun& run) {
  static const char* const kUsage[] = {
      "--help, -h  - Displays this help screen",
      "--version   - Shows the program and its version",
      "",
      "The options count wherever their text occurs (\"/full\" is /F); an",
      "argument that holds none of them is refused.",
      "",
  };
  for (const char* line : kUsage) run.Show(line);
  // Goes straight to the console, without the masking of control bytes and the line end that Show
  // would add.
  run.console().Print(kExitStatusHelp);
}

}  // namespace vardolin::vnetout
