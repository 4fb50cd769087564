/*
 * Sorts a program's arguments into common options, known words and unknown ones, and words the
 * version line and the refusal message.
 */
#include "platform/command_line.h"

#include "platform/exit_status.h"

namespace vardolin {

CommonOption FindCommonOption(const std::vector<std::string>& args) {
  CommonOption found = CommonOption::kNone;
  for (const std::string& a : args) {
    // Help returns at once while version is only remembered, so help wins in either order.
    if (a == "--help" || a == "-h") return CommonOption::kHelp;
    if (a == "--version") found = CommonOption::kVersion;
  }
  return found;
}

bool IsCommonOption(std::string_view arg) {
  return arg == "--help" || arg == "-h" || arg == "--version";
}

// Returns the argument as typed, or an empty string when all are known. The options must be given
// in capitals, because only the argument is raised to upper case. An option matches anywhere
// inside the word, so "/local" satisfies "LOCAL".
std::string FirstUnknownArgument(const std::vector<std::string>& args,
                                 const std::vector<std::string_view>& options) {
  for (const std::string& arg : args) {
    // An empty argument (a batch file's empty variable) asks for nothing.
    if (arg.empty() || IsCommonOption(arg)) continue;
    std::string word = arg;
    for (char& c : word)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    bool known = false;
    for (std::string_view option : options)
      known = known || word.find(option) != std::string::npos;
    if (!known) return arg;
  }
  return "";
}

std::string VersionLine(std::string_view program, std::string_view description,
                        std::string_view version) {
  return std::string(program) + " (Vardolin " + std::string(description) + ") " +
         std::string(version);
}

// Only reports and returns the usage status; ending the program is left to the caller.
int RefuseArgument(Console& console, std::string_view program, const std::string& arg) {
  const std::string name(program);
  console.PrintError(name + ": unknown option \"" + arg + "\"; run \"" + name +
                     " --help\" for the options.");
  return kExitUsage;
}

}  // namespace vardolin
