// Index packing: realms marked 200 leave the node index, and everything that
// names an index record by its number follows the new numbering in the same
// switch: the realm references and food recipients of the players, the
// routing codes of the kept entries and the names of the recon files. The
// index, the user file and the recon files change together or not at all.

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/number_text.h"
#include "data/user_record.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

// The removal list holds this many record numbers; further entries marked
// for removal stay for the next run.
constexpr size_t kMaxRemovals = 500;

// The user fields that hold an index record number, changed in place so
// that every other byte stays as it was.
constexpr size_t kRealmRefField = 214;
constexpr size_t kFoodDistRealmField = 234;
constexpr size_t kRoutingCodeField = 66;

}  // namespace

int64_t ReconFileNumber(const std::string& name) {
  int64_t n = 0;
  for (size_t i = 4; i < name.size() && name[i] != '.'; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) break;
    n = n * 10 + (name[i] - '0');
    if (n > 1000000000) break;
  }
  return n;
}

std::string ReconFileName(int64_t n) { return "vrec" + Digits(n) + ".dat"; }

int64_t RenumberedIndexRef(const std::vector<int64_t>& removed, int64_t ref) {
  if (std::binary_search(removed.begin(), removed.end(), ref)) return 0;
  const auto below = std::lower_bound(removed.begin(), removed.end(), ref) - removed.begin();
  return ref - below;
}

void PackIndexFile(VmntRun& run) {
  run.CurrentModule = "Sub-PackIndexFile";
  Heading(run, "Packing Index File ...");
  ReadConfig(run);
  FileSystem& fs = run.fs();
  const std::string index_path = run.DataPath + IndexRecord::kFileName;
  RecordFile index(fs, index_path, IndexRecord::kRecordSize);
  const int64_t count = index.Count();

  std::vector<int64_t> removed;
  std::vector<std::string> kept;
  for (int64_t i = 1; i <= count; ++i) {
    index.Read(i);
    const IndexRecord r = IndexRecord::Decode(index.buffer());
    if (r.NodeStatus == kNodeDeleted && removed.size() < kMaxRemovals) {
      if (removed.empty()) Show(run, "");
      removed.push_back(i);
      ShowAndLog(run, TrimRight(r.BbsName) + " physically removed from Index.");
    } else {
      kept.push_back(index.buffer());
    }
  }
  if (removed.empty()) {
    CloseAll(run);
    Show(run, " OK.");
    return;
  }

  std::map<std::string, Replacement> changes;  // by upper-case path
  const auto change = [&](const std::string& path, std::optional<std::string> bytes) {
    changes[ToUpper(path)] = Replacement{path, std::move(bytes)};
  };

  // Routes through a removed realm go where the link evaluation sends an
  // unresolved node: the default outbound node, or direct without one.
  int64_t default_outbound = 0;
  for (size_t k = 0; k < kept.size(); ++k)
    if (DecodeInt16(kept[k], kRoutingCodeField) == kRouteDefaultOutbound)
      default_outbound = static_cast<int64_t>(k) + 1;
  std::string new_index;
  for (std::string& rec : kept) {
    const int16_t code = DecodeInt16(rec, kRoutingCodeField);
    if (code >= kRouteViaMin && code <= kRouteViaMax) {
      int64_t to = RenumberedIndexRef(removed, code);
      if (to == 0) to = default_outbound;
      EncodeInt16(&rec, kRoutingCodeField, static_cast<int16_t>(to));
    }
    new_index += rec;
  }
  change(index_path, new_index);

  std::string users = ReadWholeFile(fs, UserRecord::kFileName);
  bool users_changed = false;
  for (size_t at = 0; at + UserRecord::kRecordSize <= users.size();
       at += UserRecord::kRecordSize) {
    for (size_t offset : {kRealmRefField, kFoodDistRealmField}) {
      std::string_view rec(users.data() + at, UserRecord::kRecordSize);
      const int16_t was = DecodeInt16(rec, offset);
      const int16_t now = static_cast<int16_t>(RenumberedIndexRef(removed, was));
      if (now == was) continue;
      std::string field;
      EncodeInt16(&field, 0, now);
      users.replace(at + offset, 2, field, 0, 2);
      users_changed = true;
    }
  }
  if (users_changed) change(UserRecord::kFileName, users);

  const std::string record_path = Prefix(run.config.RecordPath);
  std::vector<std::pair<int64_t, std::string>> recons;
  for (const std::string& name : fs.Find(record_path, "VREC*.DAT")) {
    const int64_t n = ReconFileNumber(name);
    Show(run, "Recon found <" + NumberAsPrinted(n) + ">");
    recons.push_back({n, name});
  }
  std::stable_sort(recons.begin(), recons.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [n, name] : recons) Show(run, "Recon sorted <" + NumberAsPrinted(n) + ">");
  for (const auto& [n, name] : recons) {
    if (!std::binary_search(removed.begin(), removed.end(), n)) continue;
    Log(run, "Realm " + NumberAsPrinted(n) + " deleted. Trashing " + record_path + ReconFileName(n));
    change(record_path + name, std::nullopt);
  }
  // Renames as content moves: the file under the new name gets the old
  // bytes; an old name no other file moves to goes.
  for (const auto& [n, name] : recons) {
    if (std::binary_search(removed.begin(), removed.end(), n)) continue;
    const int64_t m = RenumberedIndexRef(removed, n);
    if (m == n) continue;
    const std::string old_name = record_path + name;
    const std::string new_name = record_path + ReconFileName(m);
    Log(run, "renaming <" + old_name + "> as <" + new_name + ">");
    if (!changes.count(ToUpper(old_name))) change(old_name, std::nullopt);
    change(new_name, ReadWholeFile(fs, old_name));
  }
  Log(run, NumberAsPrinted(static_cast<int64_t>(removed.size())) +
               " nodes removed from local Index.");

  CloseAll(run);
  std::vector<Replacement> list;
  for (auto& [key, c] : changes) list.push_back(std::move(c));
  ReplaceFiles(run, std::move(list));
  Show(run, " OK.");
}

}  // namespace vardolin::vmnt
