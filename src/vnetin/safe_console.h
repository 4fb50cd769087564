#ifndef VARDOLIN_VNETIN_SAFE_CONSOLE_H_
#define VARDOLIN_VNETIN_SAFE_CONSOLE_H_

#include <string>
#include <string_view>

#include "platform/console.h"

namespace vardolin::vnetin {

// The screen as the inbound manager uses it. Names and texts from other
// realms (packet names, net ids, recipients) are shown in its lines, so a
// control character would reach the sysop's terminal as a command: each
// one is shown as "?". The program's own texts hold none.
class SafeConsole : public Console {
 public:
  explicit SafeConsole(Console& screen) : screen_(screen) {}
  void SetColor(int foreground, int background = -1) override {
    screen_.SetColor(foreground, background);
  }
  void Print(std::string_view cp437) override;
  void NewLine() override { screen_.NewLine(); }
  void MoveToColumn(int column) override { screen_.MoveToColumn(column); }
  void SetWindow(int top, int bottom) override { screen_.SetWindow(top, bottom); }
  void Flush() override { screen_.Flush(); }
  void ClearScreen() override { screen_.ClearScreen(); }
  void PrintError(std::string_view cp437) override;

 private:
  Console& screen_;
};

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_SAFE_CONSOLE_H_
