/*
 * Gives tests scratch directories, whole-file reads and writes, a screen and keyboard held in
 * memory, and a way to run real binaries. The public runners share one routine that connects the
 * child to temporary files instead of pipes, so a child can print any amount while the parent
 * simply waits. Only after the child has ended are the files read and removed.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace vardolin::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "vardolin-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer with a closing zero.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& name) const {
  return path_ + "/" + name;
}

// A file that cannot be opened reads as an empty string, with no error.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) { return fs::exists(path); }

void PutBytes(std::string* model, int64_t at, std::string_view bytes) {
  const auto from = static_cast<size_t>(at);
  // Growing comes first, as replace throws when the start lies past the end. "xy" at 5 in "abc"
  // gives 7 bytes, with 3 and 4 zero. `at` must not be negative.
  if (model->size() < from + bytes.size()) model->resize(from + bytes.size(), '\0');
  model->replace(from, bytes.size(), bytes);
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void FakeConsole::SetColor(int foreground, int) { foreground_ = foreground; }

void FakeConsole::Print(std::string_view cp437) { text_ += cp437; }

void FakeConsole::NewLine() { text_ += '\n'; }

void FakeConsole::MoveToColumn(int column) {
  size_t start = text_.rfind('\n');
  start = start == std::string::npos ? 0 : start + 1;
  // Columns count from 1: after "abc" the cursor is in column 4, so moving to 10 adds 6 spaces. A
  // move to the left leaves the text alone.
  size_t col = text_.size() - start + 1;
  if (static_cast<size_t>(column) > col)
    text_.append(static_cast<size_t>(column) - col, ' ');
}

// "a\n\nb" gives "a", "" and "b"; a newline at the end adds no empty line.
std::vector<std::string> FakeConsole::Lines() const {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text_) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int FakeKeyboard::PollKey() {
  if (next_ >= keys_.size()) return -1;
  // The cast keeps byte 255 apart from the -1 that means no key.
  return static_cast<unsigned char>(keys_[next_++]);
}

// Does not block: once the keys are used up it returns -1, so a program that waits must cope with
// that.
int FakeKeyboard::WaitKey() { return PollKey(); }

std::string BinPath(const std::string& program) {
  if (!program.empty() && program[0] == '/') return program;
  return std::string(VARDOLIN_BIN_DIR) + "/" + program;
}

namespace {

RunResult Spawn(const std::string& path, const std::vector<std::string>& args,
                const std::string& cwd, const std::string& input,
                const std::map<std::string, std::string>& env, bool apart) {
  // Process id and counter together keep the file names of parallel test processes and repeated
  // runs apart.
  static int serial = 0;
  std::string base = (fs::temp_directory_path() /
                      ("vardolin-run-" + std::to_string(getpid()) + "-" +
                       std::to_string(++serial)))
                         .string();
  std::string in_path = base + ".in";
  std::string out_path = base + ".out";
  std::string err_path = base + ".err";
  WriteFileBytes(in_path, input);

  std::vector<std::string> argv_s = {path};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers go into the strings of `argv_s`, which must not change from here until the
  // spawn.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  vars["VARDOLIN_NOPAUSE"] = "1";
  // A time set in the caller's shell must not reach the child. The test's own variables go in
  // last, so they can override both settings.
  vars.erase("VARDOLIN_NOW");
  for (const auto& [k, v] : env) vars[k] = v;
  std::vector<std::string> env_s;
  for (const auto& [k, v] : vars) env_s.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // The child carries these out in the order added: the files are opened before the directory
  // changes, so a relative temporary path still works, while a relative program path is looked up
  // from `cwd`.
  posix_spawn_file_actions_addopen(&fa, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Duplicating the descriptor shares one file position, so the two streams land in the order
  // written; opening the file twice would let them overwrite each other.
  if (apart)
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  else
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  RunResult result;
  // If the spawn fails the exit code stays -1.
  if (rc == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal is reported as a shell does: 9 gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  result.out = ReadFileBytes(out_path);
  if (apart) result.err = ReadFileBytes(err_path);
  fs::remove(in_path);
  fs::remove(out_path);
  // Without `apart` this file was not made; removing a missing file is no error.
  fs::remove(err_path);
  return result;
}

}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& cwd, const std::string& input,
                     const std::map<std::string, std::string>& env) {
  return Spawn(BinPath(program), args, cwd, input, env, false);
}

RunResult RunPath(const std::string& path, const std::vector<std::string>& args,
                  const std::string& cwd, const std::string& input,
                  const std::map<std::string, std::string>& env) {
  return Spawn(path, args, cwd, input, env, false);
}

RunResult RunProgramApart(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const std::string& input,
                          const std::map<std::string, std::string>& env) {
  return Spawn(BinPath(program), args, cwd, input, env, true);
}

}  // namespace vardolin::testing
