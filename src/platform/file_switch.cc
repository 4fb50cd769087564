/*
 * Carries out a set of file changes with the help of a list on disk. SwitchFiles writes the list
 * and applies the changes from memory; CompleteFileSwitch parses the list and applies what it
 * names. Both go through Apply, which passes over changes already made, and both remove the list
 * only after the last change.
 */
#include "platform/file_switch.h"

#include <string_view>

#include "platform/error.h"

namespace vardolin {
namespace {

constexpr char kWorkSuffix[] = ".sw~";
constexpr char kReplace = 'R';
constexpr char kRemove = 'D';

std::string WorkName(const std::string& path) { return path + kWorkSuffix; }

void WriteSynced(FileSystem& fs, const std::string& path, std::string_view bytes) {
  auto f = fs.Open(path, OpenMode::kReadWrite);
  f->Truncate(0);
  f->WriteAt(0, bytes);
  f->Sync();
}

// One line per change: the kind, a tab and the path.
std::string ListText(const std::vector<FileChange>& changes) {
  std::string text;
  for (const FileChange& c : changes) {
    // A tab or line end in a path would break the list's format; the throw comes before any file
    // is touched.
    if (c.path.find_first_of("\t\r\n") != std::string::npos)
      throw FatalError(kErrBadFileName, "file name not fit for a switch: " + c.path);
    text += c.bytes ? kReplace : kRemove;
    text += '\t' + c.path + "\r\n";
  }
  return text;
}

void Apply(FileSystem& fs, char kind, const std::string& path) {
  if (kind == kReplace) {
    const std::string work = WorkName(path);
    // A missing work file means that this rename was done before the crash, so a repeat passes
    // over it.
    if (fs.Exists(work)) fs.Rename(work, path);
  } else if (fs.Exists(path)) {
    fs.Remove(path);
  }
}

}  // namespace

void SwitchFiles(FileSystem& fs, const std::vector<FileChange>& changes,
                 const std::string& list_path) {
  const std::string list = ListText(changes);
  for (const FileChange& c : changes)
    if (c.bytes) WriteSynced(fs, WorkName(c.path), *c.bytes);
  const std::string pending = list_path + kWorkSuffix;
  WriteSynced(fs, pending, list);
  fs.Rename(pending, list_path);
  for (const FileChange& c : changes) Apply(fs, c.bytes ? kReplace : kRemove, c.path);
  fs.Remove(list_path);
}

bool CompleteFileSwitch(FileSystem& fs, const std::string& list_path) {
  if (!fs.Exists(list_path)) return false;
  const std::string text = ReadWholeFile(fs, list_path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The shortest valid line has 3 characters: the kind, the tab and one of the path. The throw
    // leaves the list in place.
    if (line.size() < 3 || line[1] != '\t' || (line[0] != kReplace && line[0] != kRemove))
      throw FatalError(kErrDeviceIo, "damaged switch list " + list_path);
    Apply(fs, line[0], line.substr(2));
  }
  fs.Remove(list_path);
  return true;
}

}  // namespace vardolin
