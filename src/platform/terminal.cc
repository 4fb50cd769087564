// The real screen and keyboard: standard output and standard input.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/platform.h"

namespace vardolin {
namespace {

// Text-mode colour number to ANSI colour index.
const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a signal handler must put back before the process dies: the bytes
// that reset the screen and the keyboard's saved mode. Written only outside
// the handler, before it can run with them.
char g_screen_reset[64];
volatile sig_atomic_t g_screen_reset_length = 0;
termios g_keyboard_mode;
volatile sig_atomic_t g_keyboard_saved = 0;

void RestoreTerminal() {
  if (g_screen_reset_length > 0) {
    ssize_t ignored = write(STDOUT_FILENO, g_screen_reset,
                            static_cast<size_t>(g_screen_reset_length));
    (void)ignored;
  }
  if (g_keyboard_saved) tcsetattr(STDIN_FILENO, TCSANOW, &g_keyboard_mode);
}

// SIGINT, SIGTERM and their kind end the run as before, but the sysop's
// shell gets its terminal back.
void OnSignal(int sig) {
  RestoreTerminal();
  ssize_t ignored = write(STDOUT_FILENO, "\r\n", g_screen_reset_length > 0 ? 2 : 0);
  (void)ignored;
  signal(sig, SIG_DFL);
  raise(sig);
}

void CatchEndingSignals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction old {};
    // A signal the caller ignores (nohup) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

void SetScreenReset(const std::string& bytes) {
  g_screen_reset_length = 0;
  std::memcpy(g_screen_reset, bytes.data(), bytes.size());
  g_screen_reset_length = static_cast<sig_atomic_t>(bytes.size());
}

// Escape sequences only on a terminal that understands them, and not when
// the sysop asks for plain output.
bool SmartTerminal() {
  if (!isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
  const char* no_color = std::getenv("NO_COLOR");
  return no_color == nullptr || *no_color == '\0';
}

int ScreenRows() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return 24;
}

class TerminalConsole;
// The screen of this process, for what must reach it before another
// writer does (a child process, standard error).
TerminalConsole* g_screen = nullptr;

class TerminalConsole : public Console {
 public:
  TerminalConsole() : escapes_(SmartTerminal()), gather_(!isatty(STDOUT_FILENO)) {
    if (escapes_) {
      SetScreenReset(kReset);
      CatchEndingSignals();
    }
    // A screen that goes to a file or a pipe (a batch file's log) is
    // gathered here and goes out in writes of kGatherBytes: a run of ten
    // thousand records prints about a megabyte in lines of a few dozen
    // bytes each, and a line handed to the C library costs more than the
    // copy.
    if (gather_) gathered_.reserve(kGatherBytes + 512);
    g_screen = this;
  }
  ~TerminalConsole() override {
    if (g_screen == this) g_screen = nullptr;
    PutGathered();
    if (escapes_) {
      std::fflush(stdout);
      RestoreTerminal();
      g_screen_reset_length = 0;
    }
    std::fflush(stdout);
  }

  void SetColor(int foreground, int background) override {
    if (!escapes_) return;
    foreground &= 15;
    std::string seq = "\x1b[0";
    if (foreground >= 8) seq += ";1";
    // Grey text on black is the terminal's own default; a light terminal
    // keeps its colours for it.
    if (foreground == kGrey)
      seq += ";39";
    else
      seq += ";3" + std::to_string(kAnsi[foreground & 7]);
    if (background >= 0) background_ = background & 7;
    seq += background_ == kBlack ? std::string(";49m")
                                 : ";4" + std::to_string(kAnsi[background_]) + "m";
    std::fputs(seq.c_str(), stdout);
  }

  void Print(std::string_view cp437) override {
    if (gather_) return Gather(cp437);
    // Most texts are plain ASCII, the same bytes in UTF-8. One thread
    // writes the screen: no lock per piece.
    if (IsAscii(cp437)) {
      fwrite_unlocked(cp437.data(), 1, cp437.size(), stdout);
    } else {
      const std::string text = Cp437ToUtf8(cp437);
      fwrite_unlocked(text.data(), 1, text.size(), stdout);
    }
    const void* nl = cp437.empty() ? nullptr : memrchr(cp437.data(), '\n', cp437.size());
    column_ = nl == nullptr ? column_ + static_cast<int>(cp437.size())
                            : static_cast<int>(cp437.data() + cp437.size() -
                                               static_cast<const char*>(nl) - 1);
  }

  void PrintPlain(std::string_view ascii) override {
    if (gather_) return Gather(ascii);
    fwrite_unlocked(ascii.data(), 1, ascii.size(), stdout);
    column_ += static_cast<int>(ascii.size());
  }

  void PrintLine(std::string_view cp437) override {
    if (!gather_) return Console::PrintLine(cp437);
    // Most of a run's screen: one append for the line and its end.
    gathered_.append(cp437) += '\n';
    AtColumnOne();
    if (gathered_.size() >= kGatherBytes) PutGatheredOut();
  }

  void NewLine() override {
    if (gather_) {
      gathered_ += '\n';
      AtColumnOne();
      return;
    }
    // A background colour must not bleed into the rest of the row.
    if (escapes_) std::fputs("\x1b[K", stdout);
    fputc_unlocked('\n', stdout);
    column_ = 0;
  }

  void MoveToColumn(int column) override {
    if (column < 1) column = 1;
    if (escapes_) {
      std::printf("\x1b[%dG", column);
    } else if (gather_) {
      // Plain output can only move forward, with blanks.
      const int at = Column();
      if (column - 1 > at) Gather(std::string(static_cast<size_t>(column - 1 - at), ' '));
      column_ = column - 1;
      column_from_ = gathered_.size();
      return;
    } else if (column - 1 > column_) {
      std::fprintf(stdout, "%*s", column - 1 - column_, "");
    }
    column_ = column - 1;
  }

  void SetWindow(int top, int bottom) override {
    if (!escapes_) return;
    const int rows = ScreenRows();
    if (bottom <= 0 || bottom > rows) bottom = rows;
    if (top < 1 || bottom <= top) return;
    // Saved before the region is set: resetting it moves the cursor home.
    SetScreenReset(std::string(kReset) + "\x1b" "7\x1b[r\x1b" "8");
    std::printf("\x1b[%d;%dr\x1b[%d;1H", top, bottom, top);
  }

  void ClearScreen() override {
    if (escapes_) std::fputs("\x1b[H\x1b[2J", stdout);
    if (gather_) return AtColumnOne();
    column_ = 0;
  }

  void PrintError(std::string_view cp437) override {
    PutGathered();
    std::fflush(stdout);
    std::string text = Cp437ToUtf8(cp437) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }

  void Flush() override {
    PutGathered();
    std::fflush(stdout);
  }
  bool ShowsColors() const override { return escapes_; }

 private:
  // Normal colours, the cursor shown.
  static constexpr char kReset[] = "\x1b[0m\x1b[?25h";
  static constexpr size_t kGatherBytes = 32768;

  // The gathered text to the C library's buffer.
  void PutGathered() {
    if (gathered_.empty()) return;
    column_ = Column();
    // Code page 437 maps byte by byte: the text converts as its pieces
    // would.
    if (IsAscii(gathered_)) {
      fwrite_unlocked(gathered_.data(), 1, gathered_.size(), stdout);
    } else {
      const std::string text = Cp437ToUtf8(gathered_);
      fwrite_unlocked(text.data(), 1, text.size(), stdout);
    }
    gathered_.clear();
    column_from_ = 0;
  }

  void Gather(std::string_view cp437) {
    gathered_.append(cp437);
    if (gathered_.size() >= kGatherBytes) PutGatheredOut();
  }

  void PutGatheredOut() {
    PutGathered();
    std::fflush(stdout);
  }

  void AtColumnOne() {
    column_ = 0;
    column_from_ = gathered_.size();
  }

  // The column of the gathered text's end: a text may hold line ends of
  // its own, found only when the column is asked for.
  int Column() const {
    const std::string_view tail = std::string_view(gathered_).substr(column_from_);
    const size_t nl = tail.rfind('\n');
    return nl == std::string_view::npos ? column_ + static_cast<int>(tail.size())
                                        : static_cast<int>(tail.size() - nl - 1);
  }

  bool escapes_ = false;
  // Output to a file or a pipe, gathered in `gathered_`.
  const bool gather_;
  int background_ = 0;
  // Characters already on the current row; when gathering, on the row of
  // gathered_[column_from_] before it.
  int column_ = 0;
  size_t column_from_ = 0;
  std::string gathered_;
};

}  // namespace

void FlushScreen() {
  if (g_screen != nullptr)
    g_screen->Flush();
  else
    std::fflush(stdout);
}

namespace {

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
      g_keyboard_mode = saved_;
      g_keyboard_saved = 1;
      CatchEndingSignals();
      raw_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
      if (!raw_) g_keyboard_saved = 0;
    }
  }
  ~StdinKeyboard() override {
    if (raw_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    g_keyboard_saved = 0;
  }

  int PollKey() override { return ReadKey(0); }

  int WaitKey() override {
    FlushScreen();
    return ReadKey(-1);
  }

  void Pause(int seconds) override {
    FlushScreen();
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
