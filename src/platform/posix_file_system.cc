// Files on Linux with DOS name semantics: every component of a path is
// matched without regard to letter case.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace vardolin {
namespace {

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Calls `each(name, d_type)` for every entry of the open directory `fd`
// but "." and "..". False when it cannot be read.
template <typename Each>
bool ScanDirectory(int fd, Each each) {
  alignas(struct dirent64) char buf[32768];
  for (;;) {
    const ssize_t got = getdents64(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      at += e->d_reclen;
      const std::string_view n = e->d_name;
      if (n != "." && n != "..") each(n, e->d_type);
    }
  }
}

// Opens a directory for reading its entries; -1 when it cannot.
int OpenDirectory(const std::string& dir) {
  return open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Enough forced writes in flight for the file system to gather them.
constexpr size_t kSyncThreads = 16;
constexpr size_t kStackSize = 256 * 1024;

// Threads kept for the run that force files side by side: a commit then
// starts no thread of its own. The caller works too, so that every job is
// done even where no helper could be started (or in a child process made
// by fork, which has none of them).
class SyncWorkers {
 public:
  SyncWorkers() = default;
  SyncWorkers(const SyncWorkers&) = delete;
  SyncWorkers& operator=(const SyncWorkers&) = delete;
  ~SyncWorkers() {
    {
      std::lock_guard<std::mutex> hold(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    // A child made by fork has none of the threads. The first helper adds
    // the others to the list: once it has ended, the list is whole.
    if (started_ && getpid() == pid_) {
      pthread_join(first_, nullptr);
      for (pthread_t t : threads_) pthread_join(t, nullptr);
    }
    if (stacks_ != nullptr) munmap(stacks_, kSyncThreads * kStackSize);
  }

  // Runs every job and returns once all are done; raises the first
  // failure.
  void RunAll(const std::vector<std::function<void()>>& jobs) {
    if (jobs.empty()) return;
    if (jobs.size() > 1 && !tried_ && getpid() == pid_) StartHelpers();
    std::unique_lock<std::mutex> hold(mu_);
    // Helpers for every job, up to the most there are.
    wanted_ = std::max(wanted_, std::min(jobs.size(), kSyncThreads) - 1);
    jobs_ = &jobs;
    next_ = finished_ = 0;
    failure_ = nullptr;
    wake_.notify_all();
    while (next_ < jobs.size()) RunOne(hold);
    done_.wait(hold, [&] { return finished_ == jobs.size(); });
    jobs_ = nullptr;
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  // Starts the first helper, which starts the others itself as rounds
  // want them: the caller goes on with the jobs at once rather than
  // waiting for every thread to be made. Started without a heap
  // object of their own, so that a worker that frees nothing gets no arena
  // from the allocator (a large mapping each); a small stack is enough to
  // force a file. The stacks are ours, in one mapping freed after the last
  // worker ended: a stack the thread library made is released page by page
  // as its thread ends, each release interrupting every processor the
  // others run on.
  void StartHelpers() {
    tried_ = true;
    void* m = mmap(nullptr, kSyncThreads * kStackSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) return;
    stacks_ = static_cast<char*>(m);
    threads_.reserve(kSyncThreads);
    started_ = StartThread(0, &SyncWorkers::StartFirst, &first_);
  }

  // Starts a thread running `body` on the i-th of our stacks.
  bool StartThread(size_t i, void* (*body)(void*), pthread_t* thread) {
    // Each stack has a page below it that faults on an overflow.
    char* stack = stacks_ + i * kStackSize;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (mprotect(stack, page, PROT_NONE) != 0) return false;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, stack + page, kStackSize - page);
    const int made = pthread_create(thread, &attr, body, this);
    pthread_attr_destroy(&attr);
    return made == 0;
  }

  // Takes the next job (the lock held) and runs it without the lock.
  void RunOne(std::unique_lock<std::mutex>& hold) {
    const std::function<void()>& job = (*jobs_)[next_++];
    hold.unlock();
    std::exception_ptr failed;
    try {
      job();
    } catch (...) {
      failed = std::current_exception();
    }
    hold.lock();
    if (failed && !failure_) failure_ = failed;
    if (++finished_ == jobs_->size()) done_.notify_all();
  }

  // The first helper: starts the others the rounds want (fewer where one
  // cannot be made) before it takes a job.
  static void* StartFirst(void* self) {
    static_cast<SyncWorkers*>(self)->Serve(true);
    return nullptr;
  }

  static void* Start(void* self) {
    static_cast<SyncWorkers*>(self)->Serve(false);
    return nullptr;
  }

  void Serve(bool first) {
    std::unique_lock<std::mutex> hold(mu_);
    const auto grow = [&] { return first && !grown_ && 1 + threads_.size() < wanted_; };
    for (;;) {
      wake_.wait(hold, [&] { return stop_ || grow() || (jobs_ != nullptr && next_ < jobs_->size()); });
      if (stop_) return;
      if (!grow()) {
        RunOne(hold);
        continue;
      }
      hold.unlock();
      pthread_t t;
      const bool made = StartThread(1 + threads_.size(), &SyncWorkers::Start, &t);
      hold.lock();
      if (made)
        threads_.push_back(t);
      else
        grown_ = true;  // no more
    }
  }

  std::mutex mu_;
  std::condition_variable wake_, done_;
  const std::vector<std::function<void()>>* jobs_ = nullptr;
  size_t next_ = 0, finished_ = 0;
  std::exception_ptr failure_;
  bool stop_ = false;
  size_t wanted_ = 0;     // helpers the rounds so far want
  bool grown_ = false;    // no more helpers can be made
  bool tried_ = false;    // helpers were asked for
  bool started_ = false;  // the first helper runs
  pthread_t first_{};
  std::vector<pthread_t> threads_;  // the other helpers
  char* stacks_ = nullptr;  // kSyncThreads stacks of kStackSize
  const pid_t pid_ = getpid();
};

// What every open handle of one file (two spellings of one name, a file
// opened twice) shares: its length and, once it is read, its bytes.
// Versions come from one counter, so that no two file contents share one.
uint64_t NextVersion() {
  static uint64_t last = 0;
  return ++last;
}

// Bytes in memory that grow without first being filled with zeros where
// they are written over at once (a whole file read in).
class Bytes {
 public:
  char* data() { return data_.get(); }
  // n bytes; those beyond the old end are left for the caller to fill.
  void ResizeForOverwrite(size_t n) {
    if (n > capacity_) {
      const size_t capacity = std::max(n, 2 * capacity_);
      auto fresh = std::make_unique_for_overwrite<char[]>(capacity);
      if (size_ > 0) std::memcpy(fresh.get(), data_.get(), size_);
      data_ = std::move(fresh);
      capacity_ = capacity;
    }
    size_ = n;
  }
  // n bytes; those beyond the old end are zero.
  void Resize(size_t n) {
    const size_t old = size_;
    ResizeForOverwrite(n);
    if (n > old) std::memset(data_.get() + old, 0, n - old);
  }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0, capacity_ = 0;
};

struct SharedContent {
  uint64_t version = NextVersion();
  int64_t size = 0;
  bool loaded = false;
  bool probed = false;  // a first read was served on its own
  Bytes bytes;  // the whole file, when loaded
  // Of a file not loaded: bytes [ahead_start, ahead_start + ahead.size())
  // as the file holds them, read ahead for small reads.
  Bytes ahead;
  int64_t ahead_start = 0;
};

// Files bigger than this are read where they lie, a system call per read:
// their readers walk them in windows of whole records, and a copy of a few
// megabytes costs a fresh page per 4 KB, faulted in and freed again, for
// the calls it saves.
constexpr int64_t kMaxCopiedFile = int64_t{512} << 10;
// Small reads of such a file that walk on (the old bytes of scattered
// changes and the gaps between them, a few bytes each) are served from a
// piece of kReadAheadBytes read ahead: a system call per piece, not per
// read. Reads of records go by in windows of a few kilobytes and more, and
// are read straight.
constexpr size_t kReadAheadBelow = 1024;
constexpr int64_t kReadAheadBytes = int64_t{64} << 10;

// Reads are served from a copy of the file in memory, read in one go on the
// second read (no system call per record; a first read alone, often of a
// header, is read by itself); a big file is not copied. Every write is a system call that
// has reached the file when WriteAt returns, and the copy follows it, so a
// program killed between two writes loses nothing it wrote. The length is
// taken once, at open, and kept by this process's own writes: the programs
// run one at a time, and nobody else changes their files meanwhile.
class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path, bool append, std::shared_ptr<SharedContent> content)
      : fd_(fd), path_(std::move(path)), append_(append), content_(std::move(content)) {}
  ~PosixFile() override { close(fd_); }

  int64_t Size() override { return content_->size; }

  size_t ReadAt(int64_t offset, char* buf, size_t n) override {
    SharedContent& c = *content_;
    if (offset < 0 || offset >= c.size || n == 0) return 0;
    const size_t count =
        static_cast<size_t>(std::min<int64_t>(c.size - offset, static_cast<int64_t>(n)));
    if (!c.loaded) {
      if (c.probed && c.size > kMaxCopiedFile && count < kReadAheadBelow)
        return ReadAhead(offset, buf, count);
      // Many callers open a file only to look at its first bytes, or read
      // it whole once: a first read is read alone, straight into the
      // caller's buffer; a second one loads the file.
      if (!c.probed || c.size > kMaxCopiedFile) {
        c.probed = true;
        ReadFromFile(offset, buf, count);
        return count;
      }
      Load();
    }
    std::memcpy(buf, c.bytes.data() + offset, count);
    return count;
  }

  void WriteAt(int64_t offset, std::string_view data) override {
    if (append_) offset = content_->size;
    size_t done = 0;
    while (done < data.size()) {
      ssize_t r = append_ ? write(fd_, data.data() + done, data.size() - done)
                          : pwrite(fd_, data.data() + done, data.size() - done,
                                   offset + static_cast<int64_t>(done));
      if (r < 0) {
        if (errno == EINTR) continue;
        // What did reach the file (a full disk) is in the copy too.
        int e = errno;
        Written(offset, data.substr(0, done));
        ThrowErrno(e, "write " + path_);
      }
      done += static_cast<size_t>(r);
    }
    Written(offset, data);
  }

  void Truncate(int64_t size) override {
    if (ftruncate(fd_, size) != 0) ThrowErrno(errno, "truncate " + path_);
    SharedContent& c = *content_;
    c.size = size;
    c.version = NextVersion();
    if (c.loaded) c.bytes.Resize(static_cast<size_t>(size));
    // What the cut took off is not held ahead: grown again, it reads as zeros.
    if (size < c.ahead_start + static_cast<int64_t>(c.ahead.size()))
      c.ahead.ResizeForOverwrite(static_cast<size_t>(std::max<int64_t>(0, size - c.ahead_start)));
  }

  // The bytes and the length, which is all a reader needs; the times of
  // the file may follow later.
  void Sync() override {
    if (fdatasync(fd_) != 0) ThrowErrno(errno, "sync " + path_);
  }

  const std::string& path() const override { return path_; }
  std::optional<uint64_t> Version() override { return content_->version; }

 private:
  // The copy after `data` reached the file at `offset`; a gap before it
  // reads as zero bytes, as it does in the file.
  void Written(int64_t offset, std::string_view data) {
    SharedContent& c = *content_;
    const int64_t end = offset + static_cast<int64_t>(data.size());
    if (c.loaded) {
      if (end > c.size) {
        // Only a gap between the old end and the write needs zeros.
        const size_t old = c.bytes.size();
        c.bytes.ResizeForOverwrite(static_cast<size_t>(end));
        if (static_cast<size_t>(offset) > old)
          std::memset(c.bytes.data() + old, 0, static_cast<size_t>(offset) - old);
      }
      std::memcpy(c.bytes.data() + offset, data.data(), data.size());
    }
    const int64_t from = std::max(offset, c.ahead_start);
    const int64_t to = std::min(end, c.ahead_start + static_cast<int64_t>(c.ahead.size()));
    if (from < to)
      std::memcpy(c.ahead.data() + (from - c.ahead_start), data.data() + (from - offset),
                  static_cast<size_t>(to - from));
    c.size = std::max(c.size, end);
    c.version = NextVersion();
  }

  // Serves a small read from the bytes held ahead, reading them first when
  // they do not hold it: a piece from the read on when the read lies past
  // the last piece's start and within a piece of its end, else the read
  // alone.
  size_t ReadAhead(int64_t offset, char* buf, size_t count) {
    SharedContent& c = *content_;
    const int64_t ahead_end = c.ahead_start + static_cast<int64_t>(c.ahead.size());
    if (offset < c.ahead_start || offset + static_cast<int64_t>(count) > ahead_end) {
      const bool onward = offset >= c.ahead_start && offset <= ahead_end + kReadAheadBytes;
      const auto fill = onward ? static_cast<size_t>(std::min(kReadAheadBytes, c.size - offset)) : count;
      c.ahead.ResizeForOverwrite(fill);
      c.ahead_start = offset;
      try {
        ReadFromFile(offset, c.ahead.data(), fill);
      } catch (...) {
        c.ahead.ResizeForOverwrite(0);
        throw;
      }
    }
    std::memcpy(buf, c.ahead.data() + (offset - c.ahead_start), count);
    return count;
  }

  // Reads the whole file into the copy. A handle opened for appending
  // cannot read; the copy then waits for a handle that can.
  void Load() {
    SharedContent& c = *content_;
    Bytes bytes;
    bytes.ResizeForOverwrite(static_cast<size_t>(c.size));
    ReadFromFile(0, bytes.data(), bytes.size());
    c.bytes = std::move(bytes);
    c.loaded = true;
    c.ahead = Bytes();
  }

  // Fills buf with the n bytes at offset; what the file is shorter than
  // its length said reads as zeros.
  void ReadFromFile(int64_t offset, char* buf, size_t n) {
    if (append_) ThrowErrno(EBADF, "read " + path_);
    size_t done = 0;
    while (done < n) {
      ssize_t r = pread(fd_, buf + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (r < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno, "read " + path_);
      }
      if (r == 0) break;
      done += static_cast<size_t>(r);
    }
    std::memset(buf + done, 0, n - done);
  }

  int fd_;
  std::string path_;
  bool append_;
  std::shared_ptr<SharedContent> content_;
};

// `path` with "\" as "/" and empty components dropped: what resolving it
// gives when every component is on the disk as spelled.
std::string Normalized(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '\\') c = '/';
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() = default;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;
  ~PosixFileSystem() override {
    for (const auto& [inode, fd] : dir_fds_) close(fd);
  }

  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::kReadWrite: flags |= O_RDWR; break;
      case OpenMode::kReadOnly: flags |= O_RDONLY; break;
      case OpenMode::kAppend: flags |= O_WRONLY | O_APPEND; break;
    }
    // A file there as spelled is the one the name means: opened without a
    // look-up. Anything else (another spelling, a file to create, an
    // error) is looked up as before.
    std::string real = Normalized(path);
    const bool known_missing = !real.empty() && KnownMissing(real);
    int fd = real.empty() || known_missing ? -1 : open(real.c_str(), flags);
    if (fd < 0) {
      if (!known_missing) real = Look(path, /*spelled_missing=*/errno == ENOENT).path;
      if (mode != OpenMode::kReadOnly) flags |= O_CREAT;
      fd = open(real.c_str(), flags, 0644);
      if (fd < 0) ThrowErrno(errno, "open " + real);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      int e = errno;
      close(fd);
      ThrowErrno(e, "stat " + real);
    }
    if (S_ISDIR(st.st_mode)) {
      close(fd);
      throw FatalError(kErrPathAccess, "open " + real + ": is a directory");
    }
    return std::make_unique<PosixFile>(fd, real, mode == OpenMode::kAppend,
                                       ContentOf(st));
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return StatOf(Look(path), &st) && S_ISREG(st.st_mode);
  }

  bool DirectoryExists(const std::string& path) override { return IsDirectory(path); }

  int64_t Length(const std::string& path) override {
    struct stat st;
    if (!StatOf(Look(path), &st) || !S_ISREG(st.st_mode)) return -1;
    return st.st_size;
  }

  int64_t ModifiedTime(const std::string& path) override {
    struct stat st;
    if (!StatOf(Look(path), &st) || !S_ISREG(st.st_mode)) return -1;
    return Nanoseconds(st.st_mtim);
  }

  void Remove(const std::string& path) override {
    std::string real = Resolve(path);
    if (unlink(real.c_str()) != 0) ThrowErrno(errno, "delete " + real);
  }

  void Rename(const std::string& from, const std::string& to) override {
    std::string real_from = Resolve(from);
    std::string real_to = Resolve(to);
    if (rename(real_from.c_str(), real_to.c_str()) != 0)
      ThrowErrno(errno, "rename " + real_from + " to " + real_to);
  }

  std::vector<std::string> Find(const std::string& dir,
                                const std::string& mask) override {
    std::string real = dir.empty() ? std::string() : Resolve(dir);
    while (real.size() > 1 && real.back() == '/') real.pop_back();
    std::vector<std::string> out;
    const int fd = OpenDirectory(real);
    if (fd < 0) return out;
    ScanDirectory(fd, [&](std::string_view n, unsigned char type) {
      if (!WildcardMatch(mask, n)) return;
      // The entry's type where the directory tells it, else its status.
      struct stat st;
      if (type == DT_REG ||
          ((type == DT_UNKNOWN || type == DT_LNK) &&
           fstatat(fd, std::string(n).c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)))
        out.emplace_back(n);
    });
    close(fd);
    std::sort(out.begin(), out.end());
    return out;
  }

  bool IsDirectory(const std::string& path) override {
    struct stat st;
    if (path.empty()) return stat(".", &st) == 0 && S_ISDIR(st.st_mode);
    return StatOf(Look(path), &st) && S_ISDIR(st.st_mode);
  }

  void MakeDirectory(const std::string& path) override {
    std::string real = Resolve(path);
    while (real.size() > 1 && real.back() == '/') real.pop_back();
    if (real.empty()) return;
    // Parents first, as mkdir -p does.
    for (size_t i = 1; i <= real.size(); ++i) {
      if (i < real.size() && real[i] != '/') continue;
      std::string part = real.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
        ThrowErrno(errno, "mkdir " + part);
    }
  }

  void SyncDirectory(const std::string& path) override {
    SyncResolvedDirectory(path.empty() ? std::string(".") : Resolve(path));
  }

  void SyncResolvedDirectory(const std::string& real) {
    int fd = open(real.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) ThrowErrno(errno, "open directory " + real);
    int r = fsync(fd);
    int err = errno;
    close(fd);
    // Some file systems cannot sync a directory; their entries are as safe
    // as they can be.
    if (r != 0 && err != EINVAL && err != EROFS) ThrowErrno(err, "sync " + real);
  }

  // All at once: the file system then forces them in a few commits, where
  // one after another each waits for a commit and a cache flush of its own.
  void SyncAll(const std::vector<File*>& files, const std::vector<std::string>& dirs) override {
    std::vector<std::function<void()>> syncs;
    for (File* f : files) syncs.emplace_back([f] { f->Sync(); });
    // Names are resolved here, on the calling thread alone (the listings
    // are not shared between threads), and a worker that allocates nothing
    // gets no heap of its own from the allocator (a large mapping each).
    std::vector<std::string> real;
    real.reserve(dirs.size());
    for (const std::string& d : dirs) real.push_back(d.empty() ? std::string(".") : Resolve(d));
    for (const std::string& r : real) syncs.emplace_back([this, &r] { SyncResolvedDirectory(r); });
    sync_workers_.RunAll(syncs);
  }

  std::string Resolve(const std::string& path) override { return Look(path).path; }

  // A name there as spelled, or missing from a directory that is, is
  // answered by the look-up's own status calls; the rest by one status
  // call of the path the look-up resolved.
  PathProbe Probe(const std::string& path) override {
    // "" is the current directory to IsDirectory alone.
    if (path.empty()) return FileSystem::Probe(path);
    const Lookup l = Look(path);
    PathProbe p;
    p.path = l.path;
    if (l.state == Lookup::kMissing) {
      p.in_directory = true;
      return p;
    }
    struct stat st;
    if (StatOf(l, &st)) {
      p.file = S_ISREG(st.st_mode);
      p.directory = S_ISDIR(st.st_mode);
    }
    if (!p.file && !p.directory) p.in_directory = InDirectory(p.path);
    return p;
  }

 private:
  // A path resolved, and what the look-up learnt of what it names.
  struct Lookup {
    std::string path;
    enum { kUnknown, kMissing, kFound } state = kUnknown;
    struct stat st;  // kFound: the path's own status (lstat)
  };

  // The status of what a look-up names, following a symbolic link; false
  // when there is none.
  static bool StatOf(const Lookup& l, struct stat* st) {
    if (l.state == Lookup::kMissing) return false;
    if (l.state == Lookup::kFound && !S_ISLNK(l.st.st_mode)) {
      *st = l.st;
      return true;
    }
    return stat(l.path.c_str(), st) == 0;
  }

  // Resolves `path`: existing components as on disk, the rest as spelled.
  // A path there as spelled takes one status call, one whose directory is
  // there as spelled two, and only the rest a walk component by component.
  // `spelled_missing`: the caller just found nothing there as spelled.
  Lookup Look(const std::string& path, bool spelled_missing = false) {
    Lookup l;
    l.path = Normalized(path);
    if (l.path.empty()) return l;
    if (!spelled_missing && KnownMissing(l.path)) {
      l.state = Lookup::kMissing;
      return l;
    }
    if (!spelled_missing && lstat(l.path.c_str(), &l.st) == 0) {
      l.state = Lookup::kFound;
      return l;
    }
    const bool missing = spelled_missing || errno == ENOENT;
    const size_t slash = l.path.rfind('/');
    const std::string name = slash == std::string::npos ? l.path : l.path.substr(slash + 1);
    if (missing && !name.empty() && name != "." && name != "..") {
      const std::string dir = slash == std::string::npos ? std::string(".")
                              : slash == 0                ? std::string("/")
                                                          : l.path.substr(0, slash);
      struct stat dir_st;
      if (lstat(dir.c_str(), &dir_st) == 0 &&
          (S_ISDIR(dir_st.st_mode) || (S_ISLNK(dir_st.st_mode) && stat(dir.c_str(), &dir_st) == 0))) {
        if (!S_ISDIR(dir_st.st_mode)) return l;
        std::optional<std::string> other = OtherSpelling(dir, dir_st, name);
        if (!other.has_value()) {
          l.state = Lookup::kMissing;
        } else {
          l.path.replace(slash == std::string::npos ? 0 : slash + 1, std::string::npos, *other);
        }
        return l;
      }
    }
    l.path = Walk(l.path);
    return l;
  }

  // Whether the normalized `path` names nothing, by a listing of its
  // directory that had no spelling of the name and still holds: a status
  // call of the directory rather than one of the name and one of the
  // directory. False also where it cannot tell.
  bool KnownMissing(const std::string& path) {
    if (listings_.empty()) return false;
    const size_t slash = path.rfind('/');
    const std::string_view name =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    const std::string dir = slash == std::string::npos ? std::string(".")
                            : slash == 0                ? std::string("/")
                                                        : path.substr(0, slash);
    auto it = listings_.find(dir);
    if (it == listings_.end() || it->second.names.count(FoldName(name)) != 0)
      return false;  // there, most likely
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return !OtherSpelling(dir, st, std::string(name)).has_value();
  }

  // Resolves a normalized path one component at a time.
  std::string Walk(const std::string& p) {
    std::string out;
    size_t i = 0;
    if (!p.empty() && p[0] == '/') {
      out = "/";
      i = 1;
    }
    while (i < p.size()) {
      size_t slash = p.find('/', i);
      if (slash == std::string::npos) slash = p.size();
      const std::string comp = p.substr(i, slash - i);
      std::string dir = out;
      if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      if (!out.empty() && out.back() != '/') out += '/';
      out += MatchComponent(dir, comp);
      if (slash < p.size()) out += '/';
      i = slash + 1;
    }
    return out;
  }

  // A directory's names as read at one moment: each folded name with its
  // least spelling on the disk.
  struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    int64_t mtime = 0, ctime = 0;
    int64_t read_at = 0;  // the clock when the reading began
    int64_t coarse_read_at = 0;  // the coarse clock then
    bool stamped_here = false;  // see StampedHere
    std::map<std::string, std::string> names;
  };

  // The on-disk spelling of `name` in `dir`: the exact name when it exists,
  // else the first case-insensitive match in name order, else `name` itself.
  std::string MatchComponent(const std::string& dir, const std::string& name) {
    if (name == "." || name == "..") return name;
    std::string exact = dir.empty() ? name : dir + "/" + name;
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0) return name;
    const std::string where = dir.empty() ? "." : dir;
    if (stat(where.c_str(), &st) != 0) return name;
    return OtherSpelling(where, st, name).value_or(name);
  }

  // The least spelling on the disk of `name` in the directory `dir`, whose
  // status is `st`, when the name is not there as spelled; nullopt when
  // no spelling of it is there (or the directory cannot be read).
  std::optional<std::string> OtherSpelling(const std::string& dir, const struct stat& st,
                                           const std::string& name) {
    const std::string folded = FoldName(name);
    // A listing not yet trustworthy is kept too, but only as a hint of
    // what the directory holds (see KnownMissing): it is read afresh.
    auto it = listings_.find(dir);
    if (it == listings_.end() || it->second.dev != st.st_dev || it->second.ino != st.st_ino ||
        it->second.mtime != Nanoseconds(st.st_mtim) || it->second.ctime != Nanoseconds(st.st_ctim) ||
        !Trustworthy(it->second)) {
      if (it != listings_.end()) listings_.erase(it);
      Listing fresh;
      if (!ReadListing(dir, st, &fresh)) return std::nullopt;
      auto found = fresh.names.find(folded);
      std::optional<std::string> answer;
      if (found != fresh.names.end()) answer = found->second;
      listings_.emplace(dir, std::move(fresh));
      return answer;
    }
    auto found = it->second.names.find(folded);
    if (found == it->second.names.end()) return std::nullopt;
    return found->second;
  }

  // Reads the names of `dir`, and the times of the directory read.
  // False when it cannot be read.
  // A directory read before is read again through the descriptor kept
  // for it, with the times of its status `seen` (taken before this began,
  // so that a change meanwhile shows as a later time).
  bool ReadListing(const std::string& dir, const struct stat& seen, Listing* out) {
    struct timespec now, coarse;
    clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
    clock_gettime(CLOCK_REALTIME, &now);
    struct stat st = seen;
    auto kept = dir_fds_.find({seen.st_dev, seen.st_ino});
    if (kept != dir_fds_.end() && lseek(kept->second, 0, SEEK_SET) != 0) {
      close(kept->second);
      dir_fds_.erase(kept);
      kept = dir_fds_.end();
    }
    int fd;
    if (kept != dir_fds_.end()) {
      fd = kept->second;
    } else {
      fd = OpenDirectory(dir);
      if (fd < 0) return false;
      if (fstat(fd, &st) != 0) {
        close(fd);
        return false;
      }
      if (dir_fds_.size() >= kKeptDirectories || !dir_fds_.emplace(std::make_pair(st.st_dev, st.st_ino), fd).second) {
        const bool read = ScanInto(fd, st, now, coarse, out);
        close(fd);
        return read;
      }
    }
    return ScanInto(fd, st, now, coarse, out);
  }

  // Reads the open directory `fd`, whose status is `st`, from its start.
  bool ScanInto(int fd, const struct stat& st, const struct timespec& now,
                const struct timespec& coarse, Listing* out) {
    out->dev = st.st_dev;
    out->ino = st.st_ino;
    out->mtime = Nanoseconds(st.st_mtim);
    out->ctime = Nanoseconds(st.st_ctim);
    out->read_at = Nanoseconds(now);
    out->coarse_read_at = Nanoseconds(coarse);
    out->stamped_here = StampedHere(fd, st.st_dev);
    return ScanDirectory(fd, [out](std::string_view n, unsigned char) {
      std::string& least = out->names[FoldName(n)];
      if (least.empty() || n < least) least = n;
    });
  }

  // A listing answers later look-ups while the directory's times stay as
  // they were, which holds only if every later change gets other times.
  // The change time is what counts, as no program can set it back. A file
  // system on this machine stamps a change with the kernel's coarse clock
  // or later, never earlier, so a change after the reading began gets a
  // later time when that began in a later tick than the directory's last
  // change. Times from elsewhere (a server's clock) may lag: a change within
  // a margin of the listing's times may keep them equal, and such a listing
  // is read afresh each time. Whole seconds suggest a file system that
  // keeps no finer times.
  static bool Trustworthy(const Listing& l) {
    if (l.ctime % 1000000000 == 0) return l.read_at - l.ctime > 2100000000;
    if (l.stamped_here) return l.coarse_read_at > l.ctime;
    return l.read_at - l.ctime > 50000000;
  }

  // Whether the file system of the open directory `fd` is one that stamps
  // times from this machine's clock, with nanoseconds.
  bool StampedHere(int fd, dev_t dev) {
    auto it = stamped_here_.find(dev);
    if (it != stamped_here_.end()) return it->second;
    struct statfs fs;
    bool here = false;
    if (fstatfs(fd, &fs) == 0) {
      switch (static_cast<unsigned long>(fs.f_type)) {
        case EXT4_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
        case F2FS_SUPER_MAGIC:
          here = true;
      }
    }
    stamped_here_.emplace(dev, here);
    return here;
  }

  // What every open handle of the file `st` describes shares. When the
  // last handle of a file closes, its copy goes: a later open reads afresh.
  std::shared_ptr<SharedContent> ContentOf(const struct stat& st) {
    std::weak_ptr<SharedContent>& slot = open_files_[{st.st_dev, st.st_ino}];
    if (auto shared = slot.lock()) return shared;
    auto fresh = std::make_shared<SharedContent>();
    fresh->size = st.st_size;
    slot = fresh;
    return fresh;
  }

  std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedContent>> open_files_;
  // Directories' listings by path, used by the calling thread only.
  std::map<std::string, Listing> listings_;
  std::map<dev_t, bool> stamped_here_;
  // Directories listed before, by device and inode, open for reading them
  // again without a look-up of their paths.
  static constexpr size_t kKeptDirectories = 64;
  std::map<std::pair<dev_t, ino_t>, int> dir_fds_;
  SyncWorkers sync_workers_;
};

}  // namespace

std::unique_ptr<FileSystem> NewPosixFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return path;
  std::string dir(4096, '\0');
  if (getcwd(dir.data(), dir.size()) == nullptr)
    ThrowErrno(errno, "current directory");
  dir.resize(dir.find('\0'));
  if (path.empty()) return dir;
  return dir + (dir.back() == '/' ? "" : "/") + path;
}

}  // namespace vardolin
