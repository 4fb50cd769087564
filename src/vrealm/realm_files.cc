/*
 * Turns a realm directory into the paths, configuration and node index the kit's commands work
 * with. OpenRealm comes first, since ReadIndex needs the DataPath it decodes. ReadIndex asks Path
 * for the file name, and Path leaves it to Within whether the realm directory goes in front.
 * FileNameOf, TextLines and PrintTable need no realm.
 */
#include "vrealm/realm_files.h"

#include <algorithm>

#include "data/coding.h"
#include "platform/record_file.h"
#include "vrealm/args.h"

namespace vardolin::vrealm {

std::string RealmFiles::Path(const std::string& prefix, const std::string& name) const {
  // No separator is added between the two: "data/" gives "data/vidx.dat", but "data" would give
  // "datavidx.dat".
  return Within(Trim(prefix) + name);
}

std::string RealmFiles::Within(const std::string& path) const {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return path;
  return dir + path;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

RealmFiles OpenRealm(FileSystem& fs, const std::string& d) {
  RealmFiles r;
  // An empty directory stays empty, because adding "/" would turn it into the root directory.
  r.dir = d.empty() || d.back() == '/' ? d : d + "/";
  if (!fs.Exists(r.dir + ConfigRecord::kFileName))
    throw UsageError("no realm in " + r.dir + " (no vcfg.dat)");
  RecordFile cfg(fs, r.dir + ConfigRecord::kFileName, ConfigRecord::kRecordSize,
                 OpenMode::kReadOnly);
  cfg.Read(1);
  r.config = ConfigRecord::Decode(cfg.buffer());
  r.address = {r.config.LocalZone, r.config.LocalNet, r.config.LocalNode};
  return r;
}

std::vector<IndexRecord> ReadIndex(FileSystem& fs, const RealmFiles& realm) {
  std::string data = ReadWholeFile(fs, realm.Path(realm.config.DataPath, IndexRecord::kFileName));
  std::vector<IndexRecord> out;
  // A tail shorter than one record is not decoded.
  for (size_t off = 0; off + IndexRecord::kRecordSize <= data.size();
       off += IndexRecord::kRecordSize)
    out.push_back(IndexRecord::Decode(std::string_view(data).substr(off, IndexRecord::kRecordSize)));
  return out;
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(at, nl - at));
    if (!out.back().empty() && out.back().back() == '\r') out.back().pop_back();
    // Text ending in a line end yields no extra empty line: "a\n\nb\n" gives "a", "" and "b".
    at = nl + 1;
  }
  return out;
}

void PrintTable(Console& out, const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> width(head.size());
  for (size_t c = 0; c < head.size(); ++c) width[c] = head[c].size();
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size() && c < width.size(); ++c)
      width[c] = std::max(width[c], row[c].size());
  auto line = [&](const std::vector<std::string>& cells) {
    std::string s;
    for (size_t c = 0; c < cells.size(); ++c) {
      s += cells[c];
      // The last cell is left unpadded.
      if (c + 1 < cells.size()) s += std::string(width[c] - cells[c].size() + 2, ' ');
    }
    out.PrintLine(s);
  };
  line(head);
  for (const auto& row : rows) line(row);
}

}  // namespace vardolin::vrealm
