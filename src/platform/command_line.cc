#include "platform/command_line.h"

#include "platform/exit_status.h"

namespace vardolin {

CommonOption FindCommonOption(const std::vector<std::string>& args) {
  CommonOption found = CommonOption::kNone;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return CommonOption::kHelp;
    if (a == "--version") found = CommonOption::kVersion;
  }
  return found;
}

bool IsCommonOption(std::string_view arg) {
  return arg == "--help" || arg == "-h" || arg == "--version";
}

std::string VersionLine(std::string_view program, std::string_view description,
                        std::string_view version) {
  return std::string(program) + " (Vardolin " + std::string(description) + ") " +
         std::string(version);
}

int RefuseArgument(Console& console, std::string_view program, const std::string& arg) {
  const std::string name(program);
  console.PrintError(name + ": unknown option \"" + arg + "\"; run \"" + name +
                     " --help\" for the options.");
  return kExitUsage;
}

}  // namespace vardolin
