#include "vnetin/safe_console.h"

namespace vardolin::vnetin {

namespace {

std::string Masked(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

void SafeConsole::Print(std::string_view cp437) { screen_.Print(Masked(cp437)); }

void SafeConsole::PrintError(std::string_view cp437) { screen_.PrintError(Masked(cp437)); }

}  // namespace vardolin::vnetin
