/*
 * Runs external programs with posix_spawnp and folds the outcome into one int: the exit status,
 * 128 plus the signal number, or -1 when the spawn or the wait fails. Run blocks until the child
 * ends. Available starts nothing and walks PATH itself.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

extern char** environ;

namespace vardolin {
namespace {

class PosixProcessRunner : public ProcessRunner {
 public:
  int Run(const std::vector<std::string>& argv, bool quiet) override {
    if (argv.empty()) return -1;
    // A copy, since the spawn call wants writable char pointers; cargv points into it, so args
    // must stay unchanged until then.
    std::vector<std::string> args = argv;
    std::vector<char*> cargv;
    for (auto& a : args) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    FlushScreen();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (quiet) {
      posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // The archivers must never wait for an answer from the keyboard.
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would be left unreaped.
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) {
      // posix_spawnp reports a missing program as exit status 127.
      return WEXITSTATUS(status);
    }
    // Ended by a signal: SIGKILL (9) gives 137.
    return 128 + WTERMSIG(status);
  }

  bool Available(const std::string& program) override {
    if (program.find('/') != std::string::npos)
      return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon yield one last empty entry: for "/bin:" start reaches 5, the
    // size, and "." is searched.
    while (start <= p.size()) {
      size_t colon = p.find(':', start);
      if (colon == std::string::npos) colon = p.size();
      std::string dir = p.substr(start, colon - start);
      if (dir.empty()) dir = ".";
      std::string full = dir + "/" + program;
      struct stat st;
      // Directories can carry the execute bit too, hence the regular-file test.
      if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(full.c_str(), X_OK) == 0)
        return true;
      start = colon + 1;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<ProcessRunner> NewPosixProcessRunner() {
  return std::make_unique<PosixProcessRunner>();
}

}  // namespace vardolin
