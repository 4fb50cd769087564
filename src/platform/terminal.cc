// The real screen and keyboard: standard output and standard input.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/platform.h"

namespace vardolin {
namespace {

// Text-mode colour number to ANSI colour index.
const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalConsole : public Console {
 public:
  TerminalConsole() {
    const char* no_color = std::getenv("NO_COLOR");
    colours_ = isatty(STDOUT_FILENO) && (no_color == nullptr || *no_color == '\0');
  }
  ~TerminalConsole() override {
    if (colours_) std::fputs("\x1b[0m", stdout);
    std::fflush(stdout);
  }

  void SetColor(int foreground, int background) override {
    if (!colours_) return;
    foreground &= 15;
    std::string seq = "\x1b[0";
    if (foreground >= 8) seq += ";1";
    seq += ";3" + std::to_string(kAnsi[foreground & 7]);
    if (background >= 0) background_ = background & 7;
    seq += ";4" + std::to_string(kAnsi[background_]) + "m";
    std::fputs(seq.c_str(), stdout);
  }

  void Print(std::string_view cp437) override {
    std::string text = Cp437ToUtf8(cp437);
    std::fwrite(text.data(), 1, text.size(), stdout);
    size_t nl = cp437.rfind('\n');
    column_ = nl == std::string_view::npos ? column_ + static_cast<int>(cp437.size())
                                           : static_cast<int>(cp437.size() - nl - 1);
  }

  void NewLine() override {
    // A background colour must not bleed into the rest of the row.
    if (colours_) std::fputs("\x1b[K", stdout);
    std::fputc('\n', stdout);
    column_ = 0;
  }

  void MoveToColumn(int column) override {
    if (column < 1) column = 1;
    if (colours_) {
      std::printf("\x1b[%dG", column);
    } else if (column - 1 > column_) {
      // Plain output can only move forward, with blanks.
      std::fprintf(stdout, "%*s", column - 1 - column_, "");
    }
    column_ = column - 1;
  }

  void SetWindow(int top, int bottom) override {
    if (colours_ && top >= 1 && bottom > top)
      std::printf("\x1b[%d;%dr\x1b[%d;1H", top, bottom, bottom);
  }

  void Flush() override { std::fflush(stdout); }

 private:
  bool colours_ = false;
  int background_ = 0;
  int column_ = 0;  // characters already on the current row
};

class StdinKeyboard : public Keyboard {
 public:
  StdinKeyboard() {
    terminal_ = isatty(STDIN_FILENO);
    const char* np = std::getenv("VARDOLIN_NOPAUSE");
    no_pause_ = np != nullptr && std::string(np) == "1";
    if (terminal_ && tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios raw = saved_;
      raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
  }
  ~StdinKeyboard() override {
    if (raw_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }

  int PollKey() override { return ReadKey(0); }

  int WaitKey() override {
    std::fflush(stdout);
    return ReadKey(-1);
  }

  void Pause(int seconds) override {
    std::fflush(stdout);
    if (no_pause_ || seconds <= 0) return;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      end - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return;
      if (ended_) {
        usleep(static_cast<useconds_t>(left) * 1000);
        return;
      }
      if (ReadKey(static_cast<int>(left)) >= 0) return;
    }
  }

 private:
  // One byte from standard input within `timeout_ms` (-1: wait); -1 if none.
  int ReadKey(int timeout_ms) {
    if (ended_) return -1;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    if (r <= 0) return -1;
    if ((p.revents & (POLLIN | POLLHUP)) == 0) {
      ended_ = true;  // closed or invalid descriptor
      return -1;
    }
    unsigned char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n != 1) {
      ended_ = true;
      return -1;
    }
    return c;
  }

  bool terminal_ = false;
  bool raw_ = false;
  bool no_pause_ = false;
  bool ended_ = false;
  termios saved_{};
};

}  // namespace

std::unique_ptr<Console> NewTerminalConsole() {
  return std::make_unique<TerminalConsole>();
}

std::unique_ptr<Keyboard> NewStdinKeyboard() {
  return std::make_unique<StdinKeyboard>();
}

}  // namespace vardolin
