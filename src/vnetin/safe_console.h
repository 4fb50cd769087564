#ifndef VARDOLIN_VNETIN_SAFE_CONSOLE_H_
#define VARDOLIN_VNETIN_SAFE_CONSOLE_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace vardolin::vnetin {

// The screen as the inbound manager uses it. Names and texts from other
// realms (packet names, net ids, recipients) are shown in its lines, so a
// control character would reach the sysop's terminal as a command: each
// one is shown as "?". The program's own texts hold none.
//
// A screen that shows no colours is given each line whole, at its end (or
// before anything else reaches the screen): a record's line is printed in
// a dozen coloured pieces, and without colours they are one text.
class SafeConsole : public Console {
 public:
  explicit SafeConsole(Console& screen) : screen_(screen), gather_(!screen.ShowsColors()) {}
  ~SafeConsole() override { PutLine(); }
  void SetColor(int foreground, int background = -1) override {
    if (!gather_) screen_.SetColor(foreground, background);
  }
  bool ShowsColors() const override { return !gather_; }
  void Print(std::string_view cp437) override;
  // Texts each in its colour (the colour stays set), as SetColor and Print
  // would show them: gathered in one go where no colours show.
  struct Colored {
    int color;
    std::string_view cp437;
  };
  void Print(std::initializer_list<Colored> pieces);
  void NewLine() override {
    PutLine();
    screen_.NewLine();
  }
  void MoveToColumn(int column) override {
    PutLine();
    screen_.MoveToColumn(column);
  }
  void SetWindow(int top, int bottom) override {
    PutLine();
    screen_.SetWindow(top, bottom);
  }
  void Flush() override {
    PutLine();
    screen_.Flush();
  }
  void ClearScreen() override {
    PutLine();
    screen_.ClearScreen();
  }
  void PrintError(std::string_view cp437) override;

 private:
  // The gathered part of the line goes to the screen.
  void PutLine();

  Console& screen_;
  const bool gather_;
  std::string line_;  // gathered, masked
};

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_SAFE_CONSOLE_H_
