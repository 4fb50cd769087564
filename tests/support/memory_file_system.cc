/*
 * Keeps files and directories in two maps keyed by a folded path, so that all spellings of a name
 * that differ in case or separator meet at one entry. An open handle shares its content with the
 * map entry: a write shows at once through other handles, and a handle goes on working after its
 * file is removed or renamed. Creating, writing and truncating stamp the content from one counter,
 * which stands in for time. A new file needs its directory to be there first, unless it lies at
 * the top.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/error.h"

namespace vardolin::testing {
namespace {

// "./A\\b//C/" -> "a/b/c"
std::string Fold(const std::string& path) {
  // Separators are unified and runs of them collapsed first, then the trailing "/" goes, then any
  // leading "./". Inner "." and ".." parts stay as they are.
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i] == '\\' ? '/' : path[i];
    if (c == '/' && (out.empty() || out.back() == '/')) {
      // Only a separator at the very start is kept, so "/a" and "a" remain different keys.
      if (out.empty() && i == 0) out += '/';
      continue;
    }
    // Just the ASCII letters fold; bytes above 127 keep their value.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  while (out.rfind("./", 0) == 0) out.erase(0, 2);
  // "." and "./" both end up as the empty key, which stands for the top directory.
  if (out == ".") out.clear();
  return out;
}

// "a/b" gives "a", "a" gives "" and "/a" gives "/". The parent of "/" is "/" again, so a loop
// going upwards has to stop there itself.
std::string Parent(const std::string& key) {
  const size_t slash = key.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : key.substr(0, slash);
}

// Takes the spelled path, not the key, so the name keeps its letter case.
std::string BaseName(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

// Holds a reference to the file system for stamping, so that must outlive the handle. The path is
// the one stored at opening and does not follow a later rename.
class MemoryFile : public File {
 public:
  MemoryFile(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Content> content,
             std::string path, OpenMode mode)
      : fs_(fs), content_(std::move(content)), path_(std::move(path)), mode_(mode) {}

  int64_t Size() override { return static_cast<int64_t>(content_->bytes.size()); }

  size_t ReadAt(int64_t offset, char* buf, size_t n) override {
    if (mode_ == OpenMode::kAppend) ThrowErrno(EBADF, "read " + path_);
    const std::string& b = content_->bytes;
    // Reading at or past the end gives 0 bytes, and a read across it is cut short: 10 bytes read
    // at 8 with room for 5 give 2.
    if (offset < 0 || static_cast<uint64_t>(offset) >= b.size()) return 0;
    const size_t count = std::min(n, b.size() - static_cast<size_t>(offset));
    if (count > 0) std::memcpy(buf, b.data() + offset, count);
    return count;
  }

  void WriteAt(int64_t offset, std::string_view data) override {
    if (mode_ == OpenMode::kReadOnly) ThrowErrno(EBADF, "write " + path_);
    std::string& b = content_->bytes;
    // Appending ignores the offset passed in, so this comes before the check for a negative one.
    if (mode_ == OpenMode::kAppend) offset = static_cast<int64_t>(b.size());
    if (offset < 0) ThrowErrno(EINVAL, "write " + path_);
    const size_t end = static_cast<size_t>(offset) + data.size();
    // A gap is filled with zeros: 3 bytes written at 6 into a file of 4 make it 9 long, with bytes
    // 4 and 5 zero.
    if (end > b.size()) b.resize(end, '\0');
    if (!data.empty()) std::memcpy(b.data() + offset, data.data(), data.size());
    fs_.Touch(*content_);
  }

  void Truncate(int64_t size) override {
    if (mode_ == OpenMode::kReadOnly || size < 0) ThrowErrno(EINVAL, "truncate " + path_);
    content_->bytes.resize(static_cast<size_t>(size), '\0');
    fs_.Touch(*content_);
  }

  void Sync() override {}
  const std::string& path() const override { return path_; }
  std::optional<uint64_t> Version() override { return content_->version; }

 private:
  MemoryFileSystem& fs_;
  std::shared_ptr<MemoryFileSystem::Content> content_;
  std::string path_;
  OpenMode mode_;
};

// Each content is cloned, since copying the shared pointers would let a run on the copy change the
// original. The counter comes along, so new stamps stay above the copied ones.
MemoryFileSystem::MemoryFileSystem(const MemoryFileSystem& other)
    : dirs_(other.dirs_), clock_(other.clock_) {
  for (const auto& [key, e] : other.files_)
    files_[key] = {e.name, std::make_shared<Content>(*e.content)};
}

void MemoryFileSystem::LoadFrom(const std::string& dir) {
  namespace stdfs = std::filesystem;
  for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
    const std::string name = stdfs::relative(e.path(), dir).string();
    if (e.is_directory()) {
      MakeDirectory(name);
    } else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      // For a file at the top the parent is empty and this does nothing; for a directory already
      // known it keeps the first spelling.
      MakeDirectory(Parent(name));
      WriteWholeFile(*this, name, bytes.str());
    }
  }
}

std::string MemoryFileSystem::Bytes(const std::string& path) const {
  auto it = files_.find(Fold(path));
  return it == files_.end() ? std::string() : it->second.content->bytes;
}

MemoryFileSystem::Entry* MemoryFileSystem::Lookup(const std::string& path) {
  auto it = files_.find(Fold(path));
  return it == files_.end() ? nullptr : &it->second;
}

// An empty or "/" parent counts as present. A key that names a directory is refused too, so no
// path is both file and directory.
void MemoryFileSystem::CheckDirectory(const std::string& key, const std::string& path) {
  const std::string parent = Parent(key);
  if (!parent.empty() && parent != "/" && !dirs_.count(parent))
    ThrowErrno(ENOENT, "open " + path);
  if (dirs_.count(key)) ThrowErrno(EISDIR, "open " + path);
}

// An existing file opens with its bytes and version untouched in every mode; one that is missing
// is created unless the mode is read-only.
std::unique_ptr<File> MemoryFileSystem::Open(const std::string& path, OpenMode mode) {
  const std::string key = Fold(path);
  if (key.empty()) ThrowErrno(EISDIR, "open " + path);
  auto it = files_.find(key);
  if (it == files_.end()) {
    if (mode == OpenMode::kReadOnly) ThrowErrno(ENOENT, "open " + path);
    CheckDirectory(key, path);
    auto content = std::make_shared<Content>();
    // The counter is raised before it is stored, so a created file has a version of at least 1.
    Touch(*content);
    it = files_.emplace(key, Entry{path, content}).first;
  }
  return std::make_unique<MemoryFile>(*this, it->second.content, it->second.name, mode);
}

bool MemoryFileSystem::Exists(const std::string& path) { return Lookup(path) != nullptr; }

int64_t MemoryFileSystem::Length(const std::string& path) {
  Entry* e = Lookup(path);
  return e ? static_cast<int64_t>(e->content->bytes.size()) : -1;
}

int64_t MemoryFileSystem::ModifiedTime(const std::string& path) {
  Entry* e = Lookup(path);
  return e ? static_cast<int64_t>(e->content->version) : -1;
}

void MemoryFileSystem::Remove(const std::string& path) {
  if (files_.erase(Fold(path)) == 0) ThrowErrno(ENOENT, "remove " + path);
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  auto it = files_.find(Fold(from));
  if (it == files_.end()) ThrowErrno(ENOENT, "rename " + from);
  const std::string key = Fold(to);
  // Names that fold alike are the same file, and the stored spelling stays.
  if (key == it->first) return;
  CheckDirectory(key, to);
  // The content is taken before the erase, which makes `it` invalid. Its version travels with it,
  // so a rename does not change the modification time; a file already at `to` is replaced.
  Entry moved{to, it->second.content};
  files_.erase(it);
  files_[key] = std::move(moved);
}

std::vector<std::string> MemoryFileSystem::Find(const std::string& dir, const std::string& mask) {
  const std::string key = Fold(dir);
  std::vector<std::string> out;
  for (const auto& [k, e] : files_) {
    if (Parent(k) != key) continue;
    const std::string name = BaseName(e.name);
    if (WildcardMatch(mask, name)) out.push_back(name);
  }
  // The map runs in folded order, but the result is sorted by spelled name: "B" comes before "a".
  std::sort(out.begin(), out.end());
  return out;
}

// Works upwards from the last part, so "A/B/C" records a/b/c, a/b and a. A file in the place of
// any of them raises EEXIST.
void MemoryFileSystem::MakeDirectory(const std::string& path) {
  std::string key = Fold(path);
  std::string spelled = path;
  while (!key.empty() && key != "/") {
    if (files_.count(key)) ThrowErrno(EEXIST, "mkdir " + path);
    dirs_.emplace(key, spelled);
    key = Parent(key);
    spelled = Parent(spelled);
  }
}

bool MemoryFileSystem::IsDirectory(const std::string& path) {
  const std::string key = Fold(path);
  return key.empty() || key == "/" || dirs_.count(key) > 0;
}

// A known file or directory comes back as first spelled, an unknown path unchanged.
std::string MemoryFileSystem::Resolve(const std::string& path) {
  if (Entry* e = Lookup(path)) return e->name;
  auto it = dirs_.find(Fold(path));
  return it == dirs_.end() ? path : it->second;
}

}  // namespace vardolin::testing
