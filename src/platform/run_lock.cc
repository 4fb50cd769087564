/*
 * Takes and gives up an advisory flock on a file in the game directory, and turns the outcome into
 * an exit status for a starting program. EnterGameDirectory first checks for the config file, then
 * calls Take, which stores the locked descriptor in fd_ and any explanation in message_. The lock
 * lasts as long as that descriptor stays open, so the RunLock object must outlive the work it
 * protects; its destructor goes through Release.
 */
#include "platform/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/exit_status.h"

namespace vardolin {
namespace {

// Returns the leading digits of the file, so "4711\n" gives "4711"; an empty or unreadable file,
// or one that starts with another character, gives "".
std::string ReadPid(int fd) {
  char buf[32];
  ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return "";
  std::string text(buf, static_cast<size_t>(n));
  size_t end = text.find_first_not_of("0123456789");
  return text.substr(0, end);
}

}  // namespace

RunLock::RunLock(std::string dir) : dir_(std::move(dir)) {}

RunLock::~RunLock() { Release(); }

std::string RunLock::path() const {
  if (dir_.empty()) return kFileName;
  return dir_ + (dir_.back() == '/' ? "" : "/") + kFileName;
}

// Drops a lock this object already holds, so a second call starts afresh.
RunLock::Result RunLock::Take() {
  Release();
  message_.clear();
  const std::string file = path();
  // A run that ends unlinks the file it locked; a lock taken on that old
  // file would be no lock at all, so the file is opened again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    // No O_TRUNC here: the file may belong to a live run, and its process id is still needed for
    // the messages below.
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      message_ = "cannot create the lock file " + AbsolutePath(file) + ": " +
                 std::strerror(errno);
      return Result::kFailed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Saved at once, because ReadPid and close may overwrite errno.
      const int err = errno;
      const std::string pid = ReadPid(fd);
      close(fd);
      if (err != EWOULDBLOCK) {
        message_ = "cannot lock " + AbsolutePath(file) + ": " + std::strerror(err);
        return Result::kFailed;
      }
      message_ = "another run" + (pid.empty() ? "" : " (process " + pid + ")") +
                 " holds this game directory (" + AbsolutePath(file) + ")";
      return Result::kHeld;
    }
    struct stat open_file {}, named_file {};
    // The descriptor and the name must lead to the same inode on the same device; otherwise the
    // name was unlinked or replaced between open and flock.
    if (fstat(fd, &open_file) != 0 || stat(file.c_str(), &named_file) != 0 ||
        open_file.st_ino != named_file.st_ino || open_file.st_dev != named_file.st_dev) {
      close(fd);
      continue;
    }
    // Release unlinks the file, so digits found under a lock just won come from a run that never
    // got that far.
    const std::string stale = ReadPid(fd);
    if (!stale.empty())
      message_ = "the lock of process " + stale +
                 ", which ended without releasing it, is taken over (" +
                 AbsolutePath(file) + ")";
    const std::string mine = std::to_string(getpid()) + "\n";
    // Emptied first: "77\n" written over "12345\n" would leave "45\n" behind it.
    if (ftruncate(fd, 0) != 0 ||
        pwrite(fd, mine.data(), mine.size(), 0) != static_cast<ssize_t>(mine.size())) {
      message_ = "cannot write the lock file " + AbsolutePath(file) + ": " +
                 std::strerror(errno);
      close(fd);
      return Result::kFailed;
    }
    fd_ = fd;
    return Result::kTaken;
  }
  message_ = "the lock file " + AbsolutePath(file) + " keeps changing";
  return Result::kFailed;
}

void RunLock::Release() {
  // Without a lock nothing is unlinked, so a refused run leaves the holder's file in place.
  if (fd_ < 0) return;
  // Unlinked while still locked: a waiting run then opens a new file.
  unlink(path().c_str());
  close(fd_);
  fd_ = -1;
}

int EnterGameDirectory(Platform& platform, std::string_view program,
                       std::string_view config_name, RunLock& lock) {
  Console& console = *platform.console;
  const std::string name(program);
  // Checked before Take, which would create a lock file in the wrong directory.
  if (!platform.fs->Exists(std::string(config_name))) {
    console.PrintError(name + ": " + std::string(config_name) + " not found in " +
                       AbsolutePath("") + "; run " + name +
                       " from the game directory.");
    return kExitRefused;
  }
  switch (lock.Take()) {
    case RunLock::Result::kTaken:
      // A takeover is reported, yet the run goes on.
      if (!lock.message().empty()) console.PrintError(name + ": " + lock.message() + ".");
      return kExitDone;
    case RunLock::Result::kHeld:
      console.PrintError(name + ": refused: " + lock.message() +
                         "; run again when it has ended.");
      return kExitRefused;
    case RunLock::Result::kFailed:
      break;
  }
  console.PrintError(name + ": " + lock.message() + ".");
  return kExitFatal;
}

}  // namespace vardolin
