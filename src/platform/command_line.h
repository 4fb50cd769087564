#ifndef VARDOLIN_PLATFORM_COMMAND_LINE_H_
#define VARDOLIN_PLATFORM_COMMAND_LINE_H_

// The options every program takes besides its own, and the one way of
// refusing an argument.

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vardolin {

enum class CommonOption { kNone, kHelp, kVersion };

// "--help" or "-h" anywhere asks for the help, else "--version" for the
// version: both end the run before any file is touched.
CommonOption FindCommonOption(const std::vector<std::string>& args);
bool IsCommonOption(std::string_view arg);

// The first argument that is no common option and holds none of
// `options` (upper-case texts, found anywhere in the upper-cased
// argument, as the programs read their options); "" when there is none.
// Empty arguments are passed over.
std::string FirstUnknownArgument(const std::vector<std::string>& args,
                                 const std::vector<std::string_view>& options);

// "PROGRAM (Vardolin DESCRIPTION) VERSION", the --version line.
std::string VersionLine(std::string_view program, std::string_view description,
                        std::string_view version);

// Refuses `arg` with one line on standard error; returns kExitUsage.
int RefuseArgument(Console& console, std::string_view program, const std::string& arg);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_COMMAND_LINE_H_
