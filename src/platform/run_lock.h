#ifndef VARDOLIN_PLATFORM_RUN_LOCK_H_
#define VARDOLIN_PLATFORM_RUN_LOCK_H_

// One run at a time on a game directory. The lock is a file holding the
// process id, locked for the run's lifetime; the kernel drops the lock when
// the process dies, so a file left by a killed run is stale and taken over.

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace vardolin {

class RunLock {
 public:
  static constexpr char kFileName[] = "vardolin.lck";

  enum class Result { kTaken, kHeld, kFailed };

  // The lock of directory `dir` ("" for the current one), not yet taken.
  explicit RunLock(std::string dir = "");
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock without waiting. After kTaken, message() is empty or says
  // that a stale lock was taken over; otherwise it says why not.
  Result Take();
  const std::string& message() const { return message_; }
  // The lock file's path.
  std::string path() const;

 private:
  void Release();

  std::string dir_;
  std::string message_;
  int fd_ = -1;
};

// What every program that works on a game directory does before it opens a
// file: it refuses a directory without `config_name` (it would create empty
// files there) and a directory another run holds. Returns kExitDone with
// `lock` taken, or the exit status to end with after one line given to
// console.PrintError.
int EnterGameDirectory(Platform& platform, std::string_view program,
                       std::string_view config_name, RunLock& lock);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_RUN_LOCK_H_
