/*
 * Filters what goes to the screen and, where no colours show, gathers it. Print either passes a
 * text on at once or adds it to line_; PutLine masks and sends the gathered text, and runs before
 * other output so that the order holds.
 */
#include "vnetin/safe_console.h"

#include <algorithm>

#include "platform/cp437.h"

namespace vardolin::vnetin {

namespace {

// A plain char may be signed, which would make 0xDB negative and so less than 0x20. As unsigned,
// the upper CP437 half passes.
bool Unsafe(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

void Mask(char* begin, char* end) {
  std::replace_if(begin, end, Unsafe, '?');
}

std::string Masked(std::string_view cp437) {
  std::string text(cp437);
  Mask(text.data(), text.data() + text.size());
  return text;
}

}  // namespace

void SafeConsole::Print(std::string_view cp437) {
  if (gather_) {
    // Added as it came: PutLine masks the whole line in one go.
    line_.append(cp437);
    return;
  }
  // Most texts are clean: checked a word at a time, shown without a copy.
  if (IsPrintableAscii(cp437))
    screen_.PrintPlain(cp437);
  else if (std::none_of(cp437.begin(), cp437.end(), Unsafe))
    screen_.Print(cp437);
  else
    screen_.Print(Masked(cp437));
}

void SafeConsole::Print(std::initializer_list<Colored> pieces) {
  for (const Colored& piece : pieces) {
    if (gather_) {
      line_.append(piece.cp437);
    } else {
      screen_.SetColor(piece.color);
      Print(piece.cp437);
    }
  }
}

void SafeConsole::PutLine() {
  if (line_.empty()) return;
  if (IsPrintableAscii(line_)) {
    screen_.PrintPlain(line_);
  } else {
    Mask(line_.data(), line_.data() + line_.size());
    screen_.Print(line_);
  }
  line_.clear();
}

void SafeConsole::PrintError(std::string_view cp437) {
  PutLine();
  screen_.PrintError(Masked(cp437));
}

}  // namespace vardolin::vnetin
