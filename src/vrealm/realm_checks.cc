/*
 * Examines a realm's configuration, node index and aliases, and writes newly routed indexes. The
 * check functions return their findings as sentences and do not throw for them, so a caller can
 * show the whole list or refuse at the first entry. FindRecord ties addresses to record numbers
 * for the index and alias checks. WriteRoutedIndex does throw: it routes the index in a work file
 * and replaces the real one only when this realm's uplink came out as the default outbound.
 */
#include "vrealm/realm_checks.h"

#include "data/coding.h"
#include "data/node_index.h"
#include "platform/cp437.h"
#include "platform/record_file.h"
#include "vrealm/args.h"

namespace vardolin::vrealm {

// Pairs each path's name with a pointer to its member, so that one loop can check them all and
// name the field at fault.
const PathField kPathFields[8] = {
    {"DataPath", &ConfigRecord::DataPath},       {"InboundPath", &ConfigRecord::InboundPath},
    {"OutboundPath", &ConfigRecord::OutboundPath}, {"NetmailPath", &ConfigRecord::NetmailPath},
    {"RecordPath", &ConfigRecord::RecordPath},   {"WorkPath", &ConfigRecord::WorkPath},
    {"AscPath", &ConfigRecord::AscPath},         {"AnsPath", &ConfigRecord::AnsPath},
};

namespace {

std::string Quoted(const std::string& cp437) { return "\"" + Cp437ToUtf8(cp437) + "\""; }

}  // namespace

// Blank paths are passed over. With directories_exist false only the closing separator is checked,
// which suits a realm whose directories are still to be made.
std::vector<std::string> PathProblems(FileSystem& fs, const RealmFiles& realm,
                                      bool directories_exist) {
  const ConfigRecord& c = realm.config;
  std::vector<std::string> problems;
  for (const PathField& f : kPathFields) {
    std::string p = Trim(c.*f.value);
    if (p.empty()) continue;
    // Path and file name are joined without anything between them, so "data" and "VN1" would
    // become "dataVN1". A path that fails here is not also looked up as a directory, so it yields
    // one problem, not two.
    if (p.back() != '/' && p.back() != '\\') {
      problems.push_back("vcfg.dat: " + std::string(f.name) + " " + Quoted(p) +
                         " does not end with a separator (/ or \\): the programs put it "
                         "directly in front of file names, so they would look for " +
                         Quoted(p + "VN*.*"));
    } else if (directories_exist && !fs.IsDirectory(realm.Path(p, ""))) {
      problems.push_back("vcfg.dat: " + std::string(f.name) + " " + Quoted(p) + " names no directory (" +
                         realm.Path(Cp437ToUtf8(p), "") + " does not exist)");
    }
  }
  return problems;
}

std::vector<std::string> ConfigProblems(FileSystem& fs, const RealmFiles& realm,
                                        bool directories_exist) {
  const ConfigRecord& c = realm.config;
  std::vector<std::string> problems = PathProblems(fs, realm, directories_exist);
  if (c.LocalZone == 0) problems.push_back("vcfg.dat: LocalZone is 0: this realm's address needs a zone");
  std::string net_id = Trim(c.NetId);
  if (net_id.empty()) problems.push_back("vcfg.dat: NetId is blank: the network id names every packet");
  std::string version = Trim(c.Version);
  // Version 2.20 gets its own message because the upgrade resolves it; other versions are only
  // reported as wrong.
  if (version == "2.20")
    problems.push_back("vcfg.dat: Version is 2.20: run upgrade in " + realm.dir + " before the net managers");
  else if (version != "2.21")
    problems.push_back("vcfg.dat: Version " + Quoted(version) + " is not 2.21");
  if (c.LogKeepDays < 1 || c.LogKeepDays > 999)
    problems.push_back("vcfg.dat: LogKeepDays " + std::to_string(c.LogKeepDays) +
                       " is outside 1 to 999: the maintenance refuses it");
  return problems;
}

// Returns the first match, counted from 1, or 0 when the address is absent. The duplicate check in
// IndexProblems depends on getting the first.
int64_t FindRecord(const std::vector<IndexRecord>& index, const NodeAddress& a) {
  for (size_t i = 0; i < index.size(); ++i)
    if (index[i].Address() == a) return static_cast<int64_t>(i) + 1;
  return 0;
}

std::vector<std::string> IndexProblems(const RealmFiles& realm,
                                       const std::vector<IndexRecord>& index) {
  std::vector<std::string> problems;
  const int64_t count = static_cast<int64_t>(index.size());
  int64_t own = FindRecord(index, realm.address);
  // The two findings exclude each other: the routing code can only be examined when the address
  // has a record.
  if (own == 0) {
    problems.push_back("this realm's address " + AddressText(realm.address) +
                       " is not on the node index");
  } else if (index[own - 1].RoutingCode != kRouteThisNode) {
    problems.push_back("node " + AddressText(realm.address) + " (record " + std::to_string(own) +
                       ") is this realm but not routed as this node");
  }
  bool default_outbound = false;
  for (int64_t i = 1; i <= count; ++i) {
    const IndexRecord& r = index[i - 1];
    const std::string node = "node " + AddressText(r.Address());
    // A record that is not the first with its address is a repeat. For an address at records 2 and
    // 5, record 2 finds itself and passes, while record 5 finds 2 and is reported, so the pair
    // appears once.
    if (FindRecord(index, r.Address()) != i)
      problems.push_back(node + " is listed twice (records " +
                         std::to_string(FindRecord(index, r.Address())) + " and " +
                         std::to_string(i) + ")");
    // One such record anywhere is enough, so the verdict waits until the loop has seen the whole
    // index.
    if (r.RoutingCode == kRouteDefaultOutbound) default_outbound = true;
    // When this realm is not on the index, own is 0 and any record routed as this node is
    // reported.
    if (r.RoutingCode == kRouteThisNode && i != own)
      problems.push_back(node + " is routed as this node but is not this realm");
    // A via code is itself a record number, so it must not exceed the count.
    if (r.RoutingCode >= kRouteViaMin && r.RoutingCode <= kRouteViaMax && r.RoutingCode > count)
      problems.push_back(node + " routes through record " + std::to_string(r.RoutingCode) +
                         ", beyond the index's " + std::to_string(count) + " records");
    if (r.RoutingCode == kRouteUnresolved || r.RoutingCode == kRouteMarked ||
        r.RoutingCode == kRouteMarkedDone)
      problems.push_back(node + " has no route (routing code " + std::to_string(r.RoutingCode) +
                         ")");
    NodeAddress connect = r.Connect();
    // Zone 0 means that no connect address is set, as for a coordinator without an uplink, and is
    // not a fault.
    if (connect.zone != 0 && FindRecord(index, connect) == 0)
      problems.push_back(node + " connects to " + AddressText(connect) +
                         ", which is not on the index");
  }
  if (!default_outbound)
    problems.push_back("no node routes as the default outbound (this realm's uplink): "
                       "the net managers refuse this index");
  return problems;
}

std::vector<std::string> AliasProblems(const std::vector<AliasRecord>& aliases,
                                       const std::vector<IndexRecord>& index) {
  std::vector<std::string> problems;
  for (size_t i = 0; i < aliases.size(); ++i) {
    const AliasRecord& a = aliases[i];
    // Unused slots are skipped but still counted, so the number in a message is the alias's place
    // in the file.
    if (!a.IsUsed()) continue;
    const std::string alias = "alias " + std::to_string(i + 1) + " (" + AddressText(a.From()) +
                              " -> " + AddressText(a.To()) + ")";
    // Tested first, so an alias to itself brings one message even if its address is also missing
    // from the index. Only the target has to be on the index; the replaced address need not be.
    if (a.From() == a.To()) problems.push_back(alias + " replaces an address by itself");
    else if (FindRecord(index, a.To()) == 0)
      problems.push_back(alias + " leads to a node that is not on the index");
  }
  return problems;
}

// The result has the full number of slots in every case. Those the file does not supply stay as
// default records, be it missing or short.
std::vector<AliasRecord> ReadAliases(FileSystem& fs, const RealmFiles& realm) {
  std::vector<AliasRecord> out(AliasRecord::kRecordCount);
  const std::string path = realm.dir + AliasRecord::kFileName;
  if (!fs.Exists(path)) return out;
  std::string data = ReadWholeFile(fs, path);
  // Only whole records are decoded: a file of two and a half records fills two slots and its tail
  // is ignored.
  for (size_t i = 0; i < out.size() && (i + 1) * AliasRecord::kRecordSize <= data.size(); ++i)
    out[i] = AliasRecord::Decode(
        std::string_view(data).substr(i * AliasRecord::kRecordSize, AliasRecord::kRecordSize));
  return out;
}

// Takes the index by value: the routing codes set here and by EvaluateLinks end up in the file,
// not in the caller's list.
void WriteRoutedIndex(FileSystem& fs, const RealmFiles& realm, std::vector<IndexRecord> index) {
  const int64_t own = FindRecord(index, realm.address);
  if (own == 0)
    throw UsageError("this realm's address " + AddressText(realm.address) +
                     " would not be on the node index");
  const std::string path = realm.Path(realm.config.DataPath, IndexRecord::kFileName);
  // The work file lies in the same directory as the index, so the closing rename can put it in
  // place without copying between file systems.
  const std::string work = realm.Path(realm.config.DataPath, "vidx.new");
  std::string data;
  for (IndexRecord& r : index) {
    // This realm's own record is marked before the links are evaluated; the others are written
    // with the codes they came with.
    if (r.Address() == realm.address) r.RoutingCode = kRouteThisNode;
    std::string rec(IndexRecord::kRecordSize, ' ');
    r.Encode(&rec);
    data += rec;
  }
  WriteWholeFile(fs, work, data);
  bool routed = false;
  {
    RecordFile file(fs, work, IndexRecord::kRecordSize);
    NullConsole quiet;
    int16_t default_outbound = 0;
    EvaluateLinks(file, quiet, own, &default_outbound);
    // A record number alone is not taken as success: the record is read back and must really carry
    // the default outbound code.
    if (default_outbound != 0) {
      file.Read(default_outbound);
      routed = IndexRecord::Decode(file.buffer()).RoutingCode == kRouteDefaultOutbound;
    }
    // Flushed before the rename, so that the index's name does not come to stand for data not yet
    // on disk. The block then ends the RecordFile before the work file is removed or renamed.
    file.file().Sync();
  }
  if (!routed) {
    // On refusal only the work file goes; an index already in place stays as it was.
    fs.Remove(work);
    NodeAddress uplink = index[own - 1].Connect();
    throw UsageError("the index cannot route this realm's uplink " + AddressText(uplink) +
                     (FindRecord(index, uplink) == 0 ? " (it is not on the index)"
                                                     : " (it connects back to this realm)") +
                     ": no node would be the default outbound, and the net managers "
                     "would refuse the index; nothing changed");
  }
  // Reached only with a routed index, so the previous one remains in use until this step.
  fs.Rename(work, path);
}

}  // namespace vardolin::vrealm
