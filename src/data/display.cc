/*
 * Removes display codes from a line or turns them into ANSI sequences, with one scanner,
 * ReplaceCodes, that is handed the function mapping a code character to its replacement.
 */
#include "data/display.h"

namespace vardolin {
namespace {

struct Code {
  char code;
  std::string_view ansi;
};

// Matching is case-sensitive: the lower-case colour letters set the background (40 to 47), the
// capitals the foreground (30 to 37).
constexpr Code kCodes[] = {
    {'k', "\x1b[40m"},
    {'K', "\x1b[30m"},
    {'r', "\x1b[41m"},
    {'R', "\x1b[31m"},
    {'g', "\x1b[42m"},
    {'G', "\x1b[32m"},
    {'y', "\x1b[43m"},
    {'Y', "\x1b[33m"},
    {'b', "\x1b[44m"},
    {'B', "\x1b[34m"},
    {'m', "\x1b[45m"},
    {'M', "\x1b[35m"},
    {'c', "\x1b[46m"},
    {'C', "\x1b[36m"},
    {'w', "\x1b[47m"},
    {'W', "\x1b[37m"},
    {kClearScreenCode, "\x1b[2J"},
    {'H', "\x1b[1m"},
    {'L', "\x1b[0m"},
};

template <typename Replace>
std::string ReplaceCodes(std::string_view line, Replace replace) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != kCodeMark) {
      out += line[i];
    } else if (i + 1 < line.size()) {
      // Stepping over the code character here keeps it from being read as a new mark: "^^Gold"
      // gives "Gold".
      out += replace(line[++i]);
    }
  }
  return out;
}

}  // namespace

std::string_view AnsiForCode(char c) {
  for (const Code& k : kCodes)
    if (k.code == c) return k.ansi;
  // The empty view makes ReplaceCodes drop an unknown code whole.
  return {};
}

std::string StripCodes(std::string_view line) {
  return ReplaceCodes(line, [](char) { return std::string_view(); });
}

std::string CodesToAnsi(std::string_view line) {
  return ReplaceCodes(line, AnsiForCode);
}

}  // namespace vardolin
