/*
 * Holds the parts of the file seam that need no operating system: default answers for file systems
 * that do not deal with directories, DOS-style wildcard matching, and whole-file reads and writes.
 * The whole-file functions work through the virtual calls of FileSystem and File, so a wrapper
 * that counts or fails operations sees each of their steps.
 */
#include "platform/file_system.h"

namespace vardolin {
namespace {

// Folds ASCII letters only, whatever the locale; bytes above 127 compare as they are.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One part (name or extension) against its mask part.
bool MatchPart(std::string_view mask, std::string_view part) {
  // A "*" accepts the rest and ends the test, so mask text after it is ignored. "A?" takes "A" and
  // "AB", but not "ABC", which is longer than the mask.
  size_t i = 0;
  for (; i < mask.size(); ++i) {
    if (mask[i] == '*') return true;
    if (mask[i] == '?') continue;  // also matches "no character"
    if (i >= part.size() || Upper(mask[i]) != Upper(part[i])) return false;
  }
  // Remaining name characters only match trailing "?" (already consumed).
  return part.size() <= mask.size();
}

// The extension is everything after the first dot, so that a mailer's
// duplicate "VN001002.01A.1" still answers the mask "vn*.01*".
void Split(std::string_view s, std::string_view* name, std::string_view* ext,
           bool* has_dot) {
  size_t dot = s.find('.');
  *has_dot = dot != std::string_view::npos;
  if (!*has_dot) {
    *name = s;
    *ext = {};
  } else {
    *name = s.substr(0, dot);
    *ext = s.substr(dot + 1);
  }
}

}  // namespace

bool FileSystem::IsDirectory(const std::string&) { return false; }

FileSystem::PathProbe FileSystem::Probe(const std::string& path) {
  PathProbe p;
  p.path = Resolve(path);
  // A file wins over a directory, and the parent is looked at only when the path is neither.
  p.file = Exists(p.path);
  p.directory = !p.file && IsDirectory(p.path);
  if (!p.file && !p.directory) p.in_directory = InDirectory(p.path);
  return p;
}

bool FileSystem::InDirectory(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A path without a slash lies in the current directory and passes. Keeping the slash makes "/x"
  // ask about "/", not about an empty path.
  return slash == std::string::npos || IsDirectory(path.substr(0, slash + 1));
}
void FileSystem::SyncDirectory(const std::string&) {}

void FileSystem::SyncAll(const std::vector<File*>& files, const std::vector<std::string>& dirs) {
  for (File* f : files) f->Sync();
  for (const std::string& d : dirs) SyncDirectory(d);
}

std::string FoldName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = Upper(c);
  return out;
}

bool WildcardMatch(std::string_view mask, std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  std::string_view mask_name, mask_ext, file_name, file_ext;
  bool mask_dot, file_dot;
  Split(mask, &mask_name, &mask_ext, &mask_dot);
  Split(name, &file_name, &file_ext, &file_dot);
  if (file_name.empty()) return false;  // hidden files are not DOS names
  // A mask without a dot matches only names with an empty extension: "*" takes "README", not
  // "A.DAT".
  if (!mask_dot) mask_ext = "";
  return MatchPart(mask_name, file_name) && MatchPart(mask_ext, file_ext);
}

std::string ReadWholeFile(FileSystem& fs, const std::string& path) {
  if (!fs.Exists(path)) return {};
  auto f = fs.Open(path, OpenMode::kReadOnly);
  std::string data(static_cast<size_t>(f->Size()), '\0');
  // ReadAt may deliver fewer bytes than Size announced; the surplus zeros are cut off.
  data.resize(f->ReadAt(0, data.data(), data.size()));
  return data;
}

void WriteWholeFile(FileSystem& fs, const std::string& path,
                    std::string_view data) {
  auto f = fs.Open(path, OpenMode::kReadWrite);
  f->Truncate(0);
  f->WriteAt(0, data);
}

void ReplaceWholeFile(FileSystem& fs, const std::string& path,
                      const std::string& temp_path, std::string_view data) {
  {
    auto f = fs.Open(temp_path, OpenMode::kReadWrite);
    f->Truncate(0);
    f->WriteAt(0, data);
    // Forced out before the rename, so that the final name is not given to bytes still waiting to
    // be written.
    f->Sync();
  }
  fs.Rename(temp_path, path);
}

}  // namespace vardolin
