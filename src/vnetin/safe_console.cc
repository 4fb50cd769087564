#include "vnetin/safe_console.h"

namespace vardolin::vnetin {

void SafeConsole::Print(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  screen_.Print(text);
}

}  // namespace vardolin::vnetin
