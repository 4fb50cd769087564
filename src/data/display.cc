#include "data/display.h"

namespace vardolin {

std::string_view AnsiForCode(char c) {
  switch (c) {
    case 'k': return "\x1b[40m";
    case 'K': return "\x1b[30m";
    case 'r': return "\x1b[41m";
    case 'R': return "\x1b[31m";
    case 'g': return "\x1b[42m";
    case 'G': return "\x1b[32m";
    case 'y': return "\x1b[43m";
    case 'Y': return "\x1b[33m";
    case 'b': return "\x1b[44m";
    case 'B': return "\x1b[34m";
    case 'm': return "\x1b[45m";
    case 'M': return "\x1b[35m";
    case 'c': return "\x1b[46m";
    case 'C': return "\x1b[36m";
    case 'w': return "\x1b[47m";
    case 'W': return "\x1b[37m";
    case kClearScreenCode: return "\x1b[2J";
    case 'H': return "\x1b[1m";
    case 'L': return "\x1b[0m";
    default: return {};
  }
}

namespace {

template <typename Replace>
std::string ReplaceCodes(std::string_view line, Replace replace) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != kCodeMark) {
      out += line[i];
    } else if (i + 1 < line.size()) {
      out += replace(line[++i]);
    }
  }
  return out;
}

}  // namespace

std::string StripCodes(std::string_view line) {
  return ReplaceCodes(line, [](char) { return std::string_view(); });
}

std::string CodesToAnsi(std::string_view line) {
  return ReplaceCodes(line, AnsiForCode);
}

}  // namespace vardolin
