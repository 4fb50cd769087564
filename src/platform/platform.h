#ifndef VARDOLIN_PLATFORM_PLATFORM_H_
#define VARDOLIN_PLATFORM_PLATFORM_H_

// What a program gets of the operating system, one seam per concern. main()
// builds the real one; tests build theirs.

#include <memory>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace vardolin {

struct Platform {
  FileSystem* fs = nullptr;
  Console* console = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  ProcessRunner* processes = nullptr;
};

// The real platform of this process: files under the current directory, the
// terminal (colours only on a terminal without NO_COLOR), standard input as
// keyboard, the system clock or VARDOLIN_NOW, and posix_spawn.
class RealPlatform {
 public:
  RealPlatform();
  ~RealPlatform();
  Platform& get() { return platform_; }

 private:
  // Set first: the allocator's settings for a run (see platform.cc).
  bool allocator_tuned_;
  std::unique_ptr<FileSystem> fs_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Keyboard> keyboard_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<ProcessRunner> processes_;
  Platform platform_;
};

std::unique_ptr<FileSystem> NewPosixFileSystem();
std::unique_ptr<Console> NewTerminalConsole();
std::unique_ptr<Keyboard> NewStdinKeyboard();
std::unique_ptr<Clock> NewSystemClock();
std::unique_ptr<ProcessRunner> NewPosixProcessRunner();

// What this process has shown goes out to its standard output: before a
// child process writes there or the keyboard is waited for.
void FlushScreen();

// `path` from the root: a relative one is put after the current directory
// (a mailer running elsewhere must find the file).
std::string AbsolutePath(const std::string& path);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_PLATFORM_H_
