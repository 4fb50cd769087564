/*
 * Turns code page 437 text into HTML. DisplayLineToHtml cuts a line at its display codes into runs
 * of one style and wraps each run in a span. The run's text passes through HtmlEscape, which
 * converts to UTF-8 before it escapes, so callers hand over raw code page 437 bytes.
 */
#include "vrealm/html_text.h"

#include <cctype>

#include "data/display.h"
#include "platform/cp437.h"

namespace vardolin::vrealm {

std::string HtmlEscape(std::string_view cp437) {
  std::string out;
  for (char c : Cp437ToUtf8(cp437)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Without the cast, the bytes of multi-byte UTF-8 characters would count as negative where
        // char is signed and be dropped.
        if (static_cast<unsigned char>(c) >= 32 || c == '\t') out += c;
    }
  }
  return out;
}

namespace {

// The eight colours of the display codes, normal and high intensity.
const char* Colour(char code, bool high) {
  switch (std::toupper(static_cast<unsigned char>(code))) {
    case 'K': return high ? "#555555" : "#000000";
    case 'R': return high ? "#ff5555" : "#aa0000";
    case 'G': return high ? "#55ff55" : "#00aa00";
    case 'Y': return high ? "#ffff55" : "#aa5500";
    case 'B': return high ? "#5555ff" : "#0000aa";
    case 'M': return high ? "#ff55ff" : "#aa00aa";
    case 'C': return high ? "#55ffff" : "#00aaaa";
    case 'W': return high ? "#ffffff" : "#aaaaaa";
    default: return nullptr;
  }
}

}  // namespace

std::string DisplayLineToHtml(std::string_view line) {
  char fg = 'W', bg = 'K';
  bool high = false;
  std::string out, run;
  // Reads fg, bg and high as they are at the call, so it has to run before a code changes them. An
  // empty run writes no span.
  auto flush = [&] {
    if (run.empty()) return;
    out += "<span style=\"color:" + std::string(Colour(fg, high)) +
           ";background:" + Colour(bg, false) + "\">" + HtmlEscape(run) + "</span>";
    run.clear();
  };
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != kCodeMark) {
      run += line[i];
      continue;
    }
    if (i + 1 == line.size()) break;
    char code = line[++i];
    if (AnsiForCode(code).empty()) continue;
    flush();
    // High intensity stays on through later colour codes until "L".
    if (code == 'H') high = true;
    else if (code == 'L') fg = 'W', bg = 'K', high = false;
    else if (Colour(code, false) == nullptr) continue;  // clear screen
    else if (std::isupper(static_cast<unsigned char>(code))) fg = code;
    else bg = code;
  }
  flush();
  return out;
}

}  // namespace vardolin::vrealm
