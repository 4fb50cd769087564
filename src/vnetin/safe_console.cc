#include "vnetin/safe_console.h"

#include <algorithm>

#include "platform/cp437.h"

namespace vardolin::vnetin {

namespace {

bool Unsafe(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

std::string Masked(std::string_view cp437) {
  std::string text(cp437);
  for (char& c : text)
    if (Unsafe(c)) c = '?';
  return text;
}

}  // namespace

void SafeConsole::Print(std::string_view cp437) {
  // Most lines are clean: they go out without a copy.
  if (IsPrintableAscii(cp437) || std::none_of(cp437.begin(), cp437.end(), Unsafe))
    screen_.Print(cp437);
  else
    screen_.Print(Masked(cp437));
}

void SafeConsole::PrintError(std::string_view cp437) { screen_.PrintError(Masked(cp437)); }

}  // namespace vardolin::vnetin
