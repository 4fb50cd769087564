#ifndef VARDOLIN_PLATFORM_CONSOLE_H_
#define VARDOLIN_PLATFORM_CONSOLE_H_

// The screen and keyboard seams. Texts are given in code page 437; the
// screen shows them as UTF-8.

#include <string>
#include <string_view>

namespace vardolin {

// The 16 text-mode colours.
enum Color : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

class Console {
 public:
  virtual ~Console() = default;
  // Foreground 0..15 and background 0..7; a negative background keeps the
  // current one.
  virtual void SetColor(int foreground, int background = -1) = 0;
  virtual void Print(std::string_view cp437) = 0;
  // Print for a text the caller knows to be printable ASCII (0x20..0x7E
  // only): a screen may show it without looking at its bytes.
  virtual void PrintPlain(std::string_view ascii) { Print(ascii); }
  virtual void NewLine() = 0;
  // Moves to column `column` (from 1) of the current row.
  virtual void MoveToColumn(int column) = 0;
  // Restricts scrolling to rows top..bottom (from 1) where the screen allows;
  // a bottom of 0 is the screen's last row. The cursor goes to row top.
  virtual void SetWindow(int top, int bottom) = 0;
  virtual void Flush() = 0;
  // Clears the screen where the screen allows; the cursor goes to row 1.
  virtual void ClearScreen() {}
  // A line for standard error: refusals and warnings that a batch file or
  // its log must see. A screen without one shows it as a line.
  virtual void PrintError(std::string_view cp437) { PrintLine(cp437); }
  // Whether SetColor changes what the screen shows. A screen that shows no
  // colours shows a line given in pieces and the same line given whole
  // alike.
  virtual bool ShowsColors() const { return true; }

  // Print, then NewLine.
  virtual void PrintLine(std::string_view cp437) {
    Print(cp437);
    NewLine();
  }
};

// A screen that shows nothing: for work whose lines nobody reads.
class NullConsole : public Console {
 public:
  void SetColor(int, int) override {}
  bool ShowsColors() const override { return false; }
  void Print(std::string_view) override {}
  void NewLine() override {}
  void MoveToColumn(int) override {}
  void SetWindow(int, int) override {}
  void Flush() override {}
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // A key pressed and not yet read, without waiting; -1 when there is none.
  virtual int PollKey() = 0;
  // Waits for a key; -1 when the input has ended.
  virtual int WaitKey() = 0;
  // Waits `seconds` whole seconds or until a key is pressed (the key is
  // consumed). VARDOLIN_NOPAUSE=1 makes it return at once.
  virtual void Pause(int seconds) = 0;
};

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_CONSOLE_H_
