// vrealm set, node add|set|remove, alias add|remove: change an existing
// realm, refusing any change that would leave it in a state the net
// managers refuse or misread.

#include <algorithm>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/julian.h"
#include "platform/cp437.h"
#include "platform/record_file.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/network_view.h"
#include "vrealm/node_spec.h"
#include "vrealm/realm_checks.h"
#include "vrealm/record_layouts.h"

namespace vardolin::vrealm {

const char kSetUsage[] =
    "Usage: vrealm set DIR FIELD=VALUE...\n"
    "Sets configuration fields of the realm in DIR (vcfg.dat), by the names\n"
    "\"vrealm dump DIR/vcfg.dat\" shows, for example\n"
    "  vrealm set DIR InboundPath=/var/spool/vardolin/in/ LogKeepDays=14\n"
    "A value longer than its field is refused, never cut. A directory field\n"
    "(DataPath, InboundPath, OutboundPath, NetmailPath, RecordPath, WorkPath,\n"
    "AscPath, AnsPath) is empty or ends with a separator and names an existing\n"
    "directory. A change that would add a problem \"vrealm check\" reports is\n"
    "refused as a whole: nothing is written.\n";

const char kNodeUsage[] =
    "Usage: vrealm node add DIR SPEC...\n"
    "       vrealm node set DIR ADDRESS SETTING[,SETTING...]...\n"
    "       vrealm node remove DIR ADDRESS...\n"
    "Changes the node index of the realm in DIR, then routes every node again\n"
    "from the connect addresses, as the net managers do.\n"
    "  add     appends nodes; a SPEC is as for \"vrealm new --node\":\n"
    "            ADDRESS[,connect=Z:N/N][,name=TEXT][,sysop=TEXT][,status=N]\n"
    "                   [,archiver=Z|A|R][,mail=hold|direct][,flag=Y|N]\n"
    "          (connect defaults to the coordinator)\n"
    "  set     changes the settings of a listed node; connect= on this realm's\n"
    "          own address changes its uplink\n"
    "  remove  marks a node removed (status 200): it stays in its record until\n"
    "          the maintenance packs the index, because players and recon files\n"
    "          refer to index records by number\n"
    "A change after which the index cannot route this realm's uplink is\n"
    "refused (exit 2) and the index stays as it was.\n";

const char kAliasUsage[] =
    "Usage: vrealm alias add DIR FROM TO [--note TEXT]\n"
    "       vrealm alias remove DIR FROM\n"
    "Changes valias.dat of the realm in DIR: transit from or for address FROM\n"
    "is taken as for TO, which must be on the node index. There are ten alias\n"
    "records.\n";

namespace {

// Nothing is put between the two parts, so realm.dir has to end with its own separator.
std::string ConfigPath(const RealmFiles& realm) { return realm.dir + ConfigRecord::kFileName; }

// Has to be called before the first write: the message promises that nothing changed, and the
// throw is what keeps the caller from writing.
void RefuseProblems(const std::vector<std::string>& problems, const std::string& what) {
  if (problems.empty()) return;
  std::string text = what + " would leave " + std::to_string(problems.size()) +
                     " problem(s); nothing changed:";
  for (const std::string& p : problems) text += "\n  " + p;
  throw UsageError(text);
}

// Problems of `after` that `before` did not have.
std::vector<std::string> NewProblems(const std::vector<std::string>& before,
                                     const std::vector<std::string>& after) {
  // Problems are compared by their full text. With {A, B} before and {B, C} after, the result is
  // {C}; a known problem whose wording changes counts as new.
  std::vector<std::string> added;
  for (const std::string& p : after)
    if (std::find(before.begin(), before.end(), p) == before.end()) added.push_back(p);
  return added;
}

// RunSet calls this for the state before and after its change, so both lists come from the same
// checks and their texts can be compared.
std::vector<std::string> RealmProblems(FileSystem& fs, const RealmFiles& realm,
                                       const std::vector<IndexRecord>& index) {
  std::vector<std::string> p = ConfigProblems(fs, realm, true);
  for (std::string& q : IndexProblems(realm, index)) p.push_back(std::move(q));
  return p;
}

// min_args counts the realm DIR too: 2 means DIR and at least one more word.
RealmFiles OneRealm(const Args& args, size_t min_args, const std::string& usage_hint,
                    FileSystem& fs) {
  if (args.positional().size() < min_args) throw UsageError(usage_hint);
  return OpenRealm(fs, args.positional()[0]);
}

void PrintRoutes(Console& out, FileSystem& fs, const RealmFiles& realm,
                 const std::vector<NodeAddress>& nodes) {
  // Reads the index back from the file, so the lines show the routes as stored. It therefore has
  // to run after WriteRoutedIndex.
  NetworkView net = ViewNetwork(ReadIndex(fs, realm));
  for (const NodeAddress& a : nodes)
    for (const NodeView& n : net.nodes)
      if (n.address == a)
        out.PrintLine("  " + AddressText(a) + " " + Cp437ToUtf8(n.name) + ": record " +
                      std::to_string(n.record) + ", " + n.status + ", route " +
                      Cp437ToUtf8(n.route));
}

// Takes the first record with coordinator status. If there is none, the result is a default
// NodeAddress and not an error.
NodeAddress CoordinatorOf(const std::vector<IndexRecord>& index) {
  for (const IndexRecord& r : index)
    if (r.NodeStatus == kNodeCoordinator) return r.Address();
  return {};
}

}  // namespace

// Edits a copy of the configuration record, checks the realm as it would be with that copy, and
// writes only if no problem was added.
void RunSet(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{});
  FileSystem& fs = *platform.fs;
  RealmFiles realm = OneRealm(args, 2, "name the realm DIR and at least one FIELD=VALUE", fs);
  std::vector<IndexRecord> index = ReadIndex(fs, realm);
  // Taken before the edit, so that a realm which already has problems can still be changed, for
  // instance to mend them one at a time.
  std::vector<std::string> before = RealmProblems(fs, realm, index);

  RecordFile cfg(fs, ConfigPath(realm), ConfigRecord::kRecordSize);
  cfg.Read(1);
  // Kept for the report at the end, which shows the old and the new value side by side.
  const std::string old = cfg.buffer();
  std::string rec = old;
  std::vector<std::string> settings(args.positional().begin() + 1, args.positional().end());
  // Works on rec, not on the buffer of cfg, so an exception halfway through the settings leaves no
  // partial change to be written.
  ApplyFieldSettings(ConfigLayout().fields, &rec, settings, "set", "configuration");

  RealmFiles changed = realm;
  changed.config = ConfigRecord::Decode(rec);
  // The address is held beside the config, so decoding alone would leave the old one. A change of
  // LocalNode would then be checked against the index under the wrong address.
  changed.address = {changed.config.LocalZone, changed.config.LocalNet, changed.config.LocalNode};
  RefuseProblems(NewProblems(before, RealmProblems(fs, changed, index)), "this change");

  cfg.buffer() = rec;
  cfg.Write(1);
  cfg.file().Sync();
  // The name is the part before the first '=', so a value may contain '=' itself. Both values are
  // formatted from the records, which shows what was stored and not what was typed.
  for (const std::string& s : settings) {
    const PayloadField* f = FindField(ConfigLayout().fields, s.substr(0, s.find('=')));
    platform.console->PrintLine(std::string(f->name) + ": \"" +
                                Cp437ToUtf8(FormatField(*f, old)) + "\" -> \"" +
                                Cp437ToUtf8(FormatField(*f, rec)) + "\"");
  }
}

void RunNodeAdd(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{});
  FileSystem& fs = *platform.fs;
  RealmFiles realm = OneRealm(args, 2, "name the realm DIR and at least one node SPEC", fs);
  std::vector<IndexRecord> index = ReadIndex(fs, realm);
  // Looked up before the loop, so a node added by this command cannot become the default connect
  // address of the ones after it.
  const NodeAddress coordinator = CoordinatorOf(index);
  std::vector<NodeAddress> added;
  for (size_t i = 1; i < args.positional().size(); ++i) {
    NodeSpec spec = ParseNodeSpec(args.positional()[i]);
    // FindRecord gives 0 for an address that is not listed. The search includes the nodes appended
    // in earlier rounds, so the same address twice in one command is refused as well.
    if (FindRecord(index, spec.address) != 0)
      throw UsageError("node " + AddressText(spec.address) +
                       " is already on the index (record " +
                       std::to_string(FindRecord(index, spec.address)) +
                       "); \"vrealm node set\" changes it");
    if (!spec.has_connect) spec.connect = coordinator;
    // Appended at the end, so the numbers of the existing records do not move. So far this changes
    // the vector alone: a bad third SPEC leaves the file as it was, without the first two.
    index.push_back(IndexRecordOf(spec, Trim(realm.config.NetId)));
    added.push_back(spec.address);
  }
  // The size is also the highest record number, and that number may not go beyond kRouteViaMax.
  if (index.size() > static_cast<size_t>(kRouteViaMax)) throw UsageError("too many nodes");
  WriteRoutedIndex(fs, realm, index);
  platform.console->PrintLine("Added " + std::to_string(added.size()) + " node(s):");
  PrintRoutes(*platform.console, fs, realm, added);
}

void RunNodeSet(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{});
  FileSystem& fs = *platform.fs;
  RealmFiles realm = OneRealm(args, 3, "name the realm DIR, a node ADDRESS and its settings", fs);
  std::vector<IndexRecord> index = ReadIndex(fs, realm);
  NodeAddress address = ParseAddress(args.positional()[1]);
  int64_t record = FindRecord(index, address);
  if (record == 0) throw UsageError("node " + AddressText(address) + " is not on the index");
  // Record numbers start at 1 and the vector at 0, hence the - 1. The words are applied in order
  // to the same record in memory, and the file is written once after the last.
  for (size_t i = 2; i < args.positional().size(); ++i)
    ApplyNodeSettings(args.positional()[i], &index[record - 1]);
  WriteRoutedIndex(fs, realm, index);
  platform.console->PrintLine("Changed node " + AddressText(address) + ":");
  PrintRoutes(*platform.console, fs, realm, {address});
}

void RunNodeRemove(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{});
  FileSystem& fs = *platform.fs;
  RealmFiles realm = OneRealm(args, 2, "name the realm DIR and the node ADDRESS to remove", fs);
  std::vector<IndexRecord> index = ReadIndex(fs, realm);
  std::vector<NodeAddress> removed;
  for (size_t i = 1; i < args.positional().size(); ++i) {
    NodeAddress address = ParseAddress(args.positional()[i]);
    int64_t record = FindRecord(index, address);
    if (record == 0) throw UsageError("node " + AddressText(address) + " is not on the index");
    // Tested before the status is touched. As the index is written after the loop, one refused
    // address also cancels the removals named before it.
    if (address == realm.address) throw UsageError("a realm cannot remove itself from its index");
    // The record is marked and not erased, because erasing record 3 would turn record 4 into 3 and
    // break references by number.
    index[record - 1].NodeStatus = kNodeDeleted;
    removed.push_back(address);
  }
  // Routes are worked out again for the whole index, since other nodes may have been reached
  // through a removed one.
  WriteRoutedIndex(fs, realm, index);
  platform.console->PrintLine("Marked " + std::to_string(removed.size()) +
                              " node(s) removed; the maintenance takes them off the index "
                              "when it packs it:");
  PrintRoutes(*platform.console, fs, realm, removed);
}

// Looks for a free record, builds the alias in memory, checks the table with it in place and then
// writes that single record.
void RunAliasAdd(const std::vector<std::string>& argv, Platform& platform) {
  OptionSpec spec;
  spec.with_value = {"note"};
  Args args(argv, spec);
  FileSystem& fs = *platform.fs;
  if (args.positional().size() != 3) throw UsageError("name the realm DIR, FROM and TO");
  RealmFiles realm = OpenRealm(fs, args.positional()[0]);
  const NodeAddress from = ParseAddress(args.positional()[1]);
  const NodeAddress to = ParseAddress(args.positional()[2]);
  std::vector<AliasRecord> aliases = ReadAliases(fs, realm);
  std::vector<IndexRecord> index = ReadIndex(fs, realm);
  // A record number counted from 1, so 0 can stand for "none found".
  int free_record = 0;
  for (size_t i = 0; i < aliases.size(); ++i) {
    // The loop goes on after a free record is found: with record 2 free and record 3 already
    // replacing FROM, the alias must still be refused.
    if (aliases[i].IsUsed() && aliases[i].From() == from)
      throw UsageError("alias " + std::to_string(i + 1) + " already replaces " +
                       AddressText(from) + " (by " + AddressText(aliases[i].To()) +
                       "); remove it first");
    if (!aliases[i].IsUsed() && free_record == 0) free_record = static_cast<int>(i) + 1;
  }
  if (free_record == 0)
    throw UsageError("all " + std::to_string(AliasRecord::kRecordCount) +
                     " alias records are used; remove one first");
  AliasRecord a;
  a.AliasFromZone = from.zone;
  a.AliasFromNet = from.net;
  a.AliasFromNode = from.node;
  a.AliasToZone = to.zone;
  a.AliasToNet = to.net;
  a.AliasToNode = to.node;
  a.AliasDate = DayNumber(platform.clock->Now());
  // The fixed part of the default note takes 18 of the 30 characters, which leaves 12 for the
  // date.
  a.AliasNote = Utf8ToCp437(args.Get("note", "Added by vrealm : " + ConvertJulian(a.AliasDate)));
  // Measured after the conversion, because CP437 uses one byte per character: thirty "é" are 60
  // bytes in UTF-8 but 30 here, and fit.
  if (a.AliasNote.size() > 30) throw UsageError("--note is longer than 30 characters");
  if (from.zone == 0) throw UsageError("FROM needs a zone other than 0");
  // Put into the table first, so that the check sees it as it would be on disk. The result is not
  // compared with an earlier state as in RunSet, so a problem in another alias also stops the
  // command.
  aliases[free_record - 1] = a;
  RefuseProblems(AliasProblems(aliases, index), "this alias");
  RecordFile file(fs, realm.dir + AliasRecord::kFileName, AliasRecord::kRecordSize);
  // No record was read into this buffer, so it is given its full length in blanks before the
  // fields are encoded into it.
  file.buffer().assign(AliasRecord::kRecordSize, ' ');
  a.Encode(&file.buffer());
  file.Write(free_record);
  file.file().Sync();
  platform.console->PrintLine("Alias " + std::to_string(free_record) + ": " +
                              AddressText(from) + " -> " + AddressText(to));
}

void RunAliasRemove(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{});
  FileSystem& fs = *platform.fs;
  if (args.positional().size() != 2) throw UsageError("name the realm DIR and FROM");
  RealmFiles realm = OpenRealm(fs, args.positional()[0]);
  const NodeAddress from = ParseAddress(args.positional()[1]);
  std::vector<AliasRecord> aliases = ReadAliases(fs, realm);
  for (size_t i = 0; i < aliases.size(); ++i) {
    // Unused records are passed over first, so whatever address they hold cannot match.
    if (!aliases[i].IsUsed() || !(aliases[i].From() == from)) continue;
    RecordFile file(fs, realm.dir + AliasRecord::kFileName, AliasRecord::kRecordSize);
    file.buffer().assign(AliasRecord::kRecordSize, ' ');
    // Overwrites the record in place with a default one. The other aliases keep their numbers, and
    // RunAliasAdd looks for such gaps first.
    AliasRecord().Encode(&file.buffer());
    file.Write(static_cast<int64_t>(i) + 1);
    file.file().Sync();
    // The vector still holds the alias as it was read, so TO can be printed after the record is
    // overwritten.
    platform.console->PrintLine("Alias " + std::to_string(i + 1) + " removed: " +
                                AddressText(from) + " -> " + AddressText(aliases[i].To()));
    return;
  }
  // Reached when no record matched, in which case no file was opened for writing.
  throw UsageError("no alias replaces " + AddressText(from));
}

}  // namespace vardolin::vrealm
