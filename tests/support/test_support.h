#ifndef VARDOLIN_TESTS_SUPPORT_TEST_SUPPORT_H_
#define VARDOLIN_TESTS_SUPPORT_TEST_SUPPORT_H_

// Helpers shared by the tests: a temporary directory, fakes of the screen,
// keyboard and clock seams, and a runner for the real binaries.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"

namespace vardolin::testing {

// A fresh directory, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string operator/(const std::string& name) const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// `model` after `bytes` are written into it at `at`: longer where they
// reach past its end, a gap before them zero bytes, as in a file.
void PutBytes(std::string* model, int64_t at, std::string_view bytes);
// Names in a directory, sorted.
std::vector<std::string> ListDir(const std::string& dir);

// The screen as plain text: colours dropped, texts as given (code page 437).
class FakeConsole : public Console {
 public:
  void SetColor(int foreground, int background) override;
  void Print(std::string_view cp437) override;
  void NewLine() override;
  void MoveToColumn(int column) override;
  void SetWindow(int, int) override {}
  void Flush() override {}
  // Every line printed, the unfinished one last when not empty.
  std::vector<std::string> Lines() const;
  const std::string& text() const { return text_; }
  int foreground() const { return foreground_; }

 private:
  std::string text_;
  int foreground_ = kGrey;
};

// Keys given up front; Pause only counts the seconds asked for.
class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(std::string keys = "") : keys_(std::move(keys)) {}
  int PollKey() override;
  int WaitKey() override;
  void Pause(int seconds) override { paused_seconds_ += seconds; }
  int paused_seconds() const { return paused_seconds_; }

 private:
  std::string keys_;
  size_t next_ = 0;
  int paused_seconds_ = 0;
};

class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime t) : now_(t) {}
  DateTime Now() override { return now_; }
  void Set(DateTime t) { now_ = t; }

 private:
  DateTime now_;
};

struct RunResult {
  int exit_code = -1;
  std::string out;  // standard output and standard error, in order
  std::string err;  // standard error, after RunProgramApart only
};

// Runs build/bin/<program> in `cwd` with `args`, standard input fed from
// `input` (not a terminal), VARDOLIN_NOPAUSE=1 and the given extra
// environment (for example {"VARDOLIN_NOW", "1997-03-05 14:35:00"}).
RunResult RunProgram(const std::string& program,
                     const std::vector<std::string>& args,
                     const std::string& cwd, const std::string& input = "",
                     const std::map<std::string, std::string>& env = {});

// The same for any program, by its path.
RunResult RunPath(const std::string& path, const std::vector<std::string>& args,
                  const std::string& cwd, const std::string& input = "",
                  const std::map<std::string, std::string>& env = {});

// RunProgram with standard output in `out` and standard error apart in
// `err`.
RunResult RunProgramApart(const std::string& program,
                          const std::vector<std::string>& args,
                          const std::string& cwd, const std::string& input = "",
                          const std::map<std::string, std::string>& env = {});

// Path of a built program; an absolute path is taken as it is.
std::string BinPath(const std::string& program);

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_SUPPORT_TEST_SUPPORT_H_
