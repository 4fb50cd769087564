// vrealm new: creates a complete realm directory that the network programs
// accept as it is.

#include <string>
#include <vector>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/index_record.h"
#include "data/node_index.h"
#include "data/user_record.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/record_file.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/default_catalogue.h"
#include "vrealm/node_spec.h"
#include "vrealm/realm_checks.h"
#include "vrealm/record_layouts.h"

namespace vardolin::vrealm {

const char kNewUsage[] =
    "Usage: vrealm new DIR [options]\n"
    "Creates a realm in DIR: vcfg.dat, vusr.dat, vgame.dat, valias.dat,\n"
    "vmit.dat, and the directories data/ (node index, message base, local\n"
    "transit file, agent file), inbound/, outbound/, netmail/, work/, text/.\n\n"
    "  --name NAME            realm (BBS) name            default \"Vardolin Realm\"\n"
    "  --sysop NAME           sysop name                  default \"Sysop\"\n"
    "  --address Z:N/N        this realm's address        default 1:100/1\n"
    "  --net-id ID            two-character network id    default 01\n"
    "  --coordinator Z:N/N    the network's coordinator   default 1:100/100\n"
    "  --uplink Z:N/N         this realm's uplink (default outbound);\n"
    "                         default: the coordinator\n"
    "  --node SPEC            a further node; repeatable\n"
    "  --nodes FILE           a node list: one SPEC a line, # starts a comment\n"
    "  --version V            configured version, 2.21 or 2.20 (to be upgraded)\n"
    "  --config FIELD=VALUE   any configuration field by name; repeatable\n\n"
    "A SPEC is an address followed by comma-separated settings:\n"
    "  ADDRESS[,connect=Z:N/N][,name=TEXT][,sysop=TEXT][,status=N]\n"
    "         [,archiver=Z|A|R][,mail=hold|direct][,flag=Y|N]\n"
    "connect is the node's uplink (default: the coordinator). The index lists\n"
    "the nodes in the order given (this realm, the coordinator and the uplink\n"
    "first when they are not listed) and routes them from their connect\n"
    "addresses. Every realm of one network should be made from the same node\n"
    "list, so that their indexes agree.\n";

namespace {

// The pointer leads into the vector itself, so callers can edit the node in place, but an
// insertion into the vector may invalidate it.
NodeSpec* FindSpec(std::vector<NodeSpec>& nodes, const NodeAddress& a) {
  for (NodeSpec& n : nodes)
    if (n.address == a) return &n;
  return nullptr;
}

// Counts bytes. The texts passed here are code page 437, where one byte is one character, so the
// limit matches the width in characters.
void CheckText(const std::string& text, size_t width, const std::string& what) {
  if (text.size() > width)
    throw UsageError(what + " is longer than " + std::to_string(width) +
                     " characters: " + text);
}

}  // namespace

// Options are checked and the node list is settled before the first directory is made, so a
// refusal up to that point leaves the disk as it was. Only the routing of the index can still
// refuse the realm afterwards.
void RunNew(const std::vector<std::string>& argv, Platform& platform) {
  OptionSpec spec;
  spec.with_value = {"name",  "sysop", "address", "net-id",  "coordinator",
                     "uplink", "node", "nodes",   "version", "config"};
  spec.repeatable = {"node", "config"};
  Args args(argv, spec);
  if (args.positional().size() != 1) throw UsageError("name exactly one realm DIR");
  FileSystem& fs = *platform.fs;
  std::string dir = args.positional()[0];
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const std::string root = dir + "/";
  // Only vcfg.dat marks a directory as a realm. One that exists without it is accepted, so a run
  // refused while routing the index can be repeated with the same DIR.
  if (fs.Exists(root + "vcfg.dat"))
    throw UsageError(dir + " already holds a realm (vcfg.dat); choose a new directory");

  // Converted before the length check, because an accented letter takes two bytes in UTF-8 but one
  // in code page 437.
  std::string realm_name = Utf8ToCp437(args.Get("name", "Vardolin Realm"));
  std::string sysop = Utf8ToCp437(args.Get("sysop", "Sysop"));
  CheckText(realm_name, 30, "--name");
  CheckText(sysop, 30, "--sysop");
  std::string net_id = args.Get("net-id", "01");
  if (net_id.empty() || net_id.size() > 2 || net_id.find_first_of(" /\\.*?") != std::string::npos)
    throw UsageError("--net-id is one or two characters without blanks, dots or separators");
  std::string version = args.Get("version", "2.21");
  if (version != "2.21" && version != "2.20") throw UsageError("--version is 2.21 or 2.20");
  NodeAddress own = ParseAddress(args.Get("address", "1:100/1"));
  if (own.zone == 0) throw UsageError("--address needs a zone other than 0");

  std::vector<NodeSpec> nodes;
  // Nodes from the file come before those given with --node, and this order becomes the record
  // order. The duplicate check runs after both are read, so it also finds an address named once in
  // each.
  if (args.Has("nodes")) nodes = ReadNodeList(fs, args.Get("nodes"));
  for (const std::string& s : args.All("node")) nodes.push_back(ParseNodeSpec(s));
  for (size_t i = 0; i < nodes.size(); ++i)
    for (size_t j = i + 1; j < nodes.size(); ++j)
      if (nodes[i].address == nodes[j].address)
        throw UsageError("node " + AddressText(nodes[i].address) + " is listed twice");

  // The coordinator: named, or the listed node of status 10, or 1:100/100.
  NodeAddress coordinator{1, 100, 100};
  // When several listed nodes have the coordinator status, the last one is taken. An explicit
  // --coordinator then overrides it.
  for (const NodeSpec& n : nodes)
    if (n.has_status && n.status == kNodeCoordinator) coordinator = n.address;
  if (args.Has("coordinator")) coordinator = ParseAddress(args.Get("coordinator"));

  // Order: listed nodes keep their order; this realm, the coordinator and
  // the uplink come first when the list lacks them.
  std::vector<NodeSpec> front;
  // With no nodes given and the default addresses, front receives 1:100/1 and then 1:100/100,
  // which become records 1 and 2.
  if (FindSpec(nodes, own) == nullptr) {
    NodeSpec n;
    n.address = own;
    front.push_back(n);
  }
  if (!(coordinator == own) && FindSpec(nodes, coordinator) == nullptr) {
    NodeSpec n;
    n.address = coordinator;
    n.name = "Coordinator";
    front.push_back(n);
  }
  nodes.insert(nodes.begin(), front.begin(), front.end());
  // Looked up only after the insertion above, which may move the elements. The name and sysop from
  // the options replace whatever the node list gave for this realm.
  NodeSpec* own_spec = FindSpec(nodes, own);
  own_spec->name = realm_name;
  own_spec->sysop = sysop;
  // The lookup cannot fail: the coordinator was listed, is this realm, or was added to front
  // above.
  FindSpec(nodes, coordinator)->status = kNodeCoordinator;

  // The uplink comes from --uplink, else from this realm's own connect setting in the node list,
  // else from the coordinator. A realm that is itself the coordinator has no such last resort and
  // must name one.
  NodeAddress uplink;
  if (args.Has("uplink")) {
    uplink = ParseAddress(args.Get("uplink"));
  } else if (own_spec->has_connect) {
    uplink = own_spec->connect;
  } else if (!(coordinator == own)) {
    uplink = coordinator;
  } else {
    throw UsageError("this realm is the coordinator: name its uplink with --uplink");
  }
  if (uplink == own) throw UsageError("a realm cannot be its own uplink");
  own_spec->connect = uplink;
  own_spec->has_connect = true;
  if (FindSpec(nodes, uplink) == nullptr) {
    NodeSpec n;
    n.address = uplink;
    n.name = "Uplink";
    // Placed right after the front entries: with no nodes listed, --uplink 1:100/50 makes it
    // record 3, behind this realm and the coordinator. The insertion may invalidate own_spec,
    // which is why the connect address is stored through it beforehand.
    nodes.insert(nodes.begin() + static_cast<long>(front.size()), n);
  }
  for (NodeSpec& n : nodes) {
    // Nodes without a connect setting hang below the coordinator, including an uplink just added.
    // The coordinator is excepted, since it would otherwise connect to itself.
    if (!n.has_connect && !(n.address == coordinator)) n.connect = coordinator;
    CheckText(n.name, 30, "node name");
    CheckText(n.sysop, 30, "node sysop");
  }
  if (nodes.size() > 32499) throw UsageError("too many nodes");

  // Configuration.
  ConfigRecord cfg;
  // These values are only defaults; the --config settings are applied over them once the record is
  // encoded.
  cfg.CfgText1 = "Vardolin";
  cfg.DataPath = "data/";
  cfg.AscPath = "text/";
  cfg.AnsPath = "text/";
  cfg.LocalZone = own.zone;
  cfg.LocalNet = own.net;
  cfg.LocalNode = own.node;
  cfg.NetmailPath = "netmail/";
  cfg.InboundPath = "inbound/";
  cfg.OutboundPath = "outbound/";
  cfg.UserRetentionDays = 30;
  cfg.RealmName = realm_name;
  cfg.RecordPath = "data/";
  cfg.WorkPath = "work/";
  cfg.NetId = net_id;
  cfg.PollFrequency = 7;
  cfg.Version = version;
  cfg.LogKeepDays = 7;
  std::string cfg_rec(ConfigRecord::kRecordSize, ' ');
  cfg.Encode(&cfg_rec);
  // Works on the encoded record through the field layout, so a setting can reach fields that have
  // no option of their own.
  ApplyFieldSettings(ConfigLayout().fields, &cfg_rec, args.All("config"), "--config",
                     "configuration");

  // Decoded again so that the paths used from here on include the --config settings. Otherwise the
  // directories would be made at the default places while vcfg.dat named others.
  cfg = ConfigRecord::Decode(cfg_rec);
  const RealmFiles realm{root, cfg, own};
  // The directories do not exist yet, so their absence is not asked about; what remains is a path
  // without its closing separator. The first problem is enough to refuse.
  std::vector<std::string> problems = PathProblems(fs, realm, false);
  if (!problems.empty()) throw UsageError(problems.front());

  fs.MakeDirectory(root);
  for (const std::string& path : {cfg.DataPath, cfg.InboundPath, cfg.OutboundPath,
                                  cfg.NetmailPath, cfg.RecordPath, cfg.WorkPath,
                                  cfg.AscPath, cfg.AnsPath}) {
    std::string p = Trim(path);
    // A blank path makes no directory, one starting with a slash is used as it stands, and others
    // go below the realm: "data/" in "north/" becomes "north/data/". DataPath and RecordPath share
    // a default, so the same directory can be requested twice.
    if (!p.empty()) fs.MakeDirectory(p[0] == '/' ? p : root + p);
  }
  // The index first: an uplink it cannot route refuses the realm before
  // vcfg.dat makes it one.
  std::vector<IndexRecord> index;
  for (const NodeSpec& n : nodes) index.push_back(IndexRecordOf(n, net_id));
  WriteRoutedIndex(fs, realm, index);
  // WriteRoutedIndex works on its own copy, so this list keeps its order but does not receive the
  // computed routing codes. Only the position is needed here.
  const int64_t own_record = FindRecord(index, own);

  {
    RecordFile f(fs, root + ConfigRecord::kFileName, ConfigRecord::kRecordSize);
    // The encoded bytes are written as the settings left them, not encoded anew from cfg.
    f.buffer() = cfg_rec;
    f.Write(1);
  }
  WriteWholeFile(fs, root + UserRecord::kFileName, "");
  WriteWholeFile(fs, root + "vgame.dat", BuildDefaultGameData());
  WriteWholeFile(fs, root + "vmit.dat", "");
  {
    RecordFile f(fs, root + AliasRecord::kFileName, AliasRecord::kRecordSize);
    AliasRecord empty;
    // One blank alias is encoded once and written to each slot, which gives the file its full
    // fixed number of records from the start.
    f.buffer().assign(AliasRecord::kRecordSize, ' ');
    empty.Encode(&f.buffer());
    for (int i = 1; i <= AliasRecord::kRecordCount; ++i) f.Write(i);
  }
  // These four follow the configured DataPath, unlike the files above, which stay in the realm's
  // root.
  WriteWholeFile(fs, realm.Path(cfg.DataPath, "vmsghead.dat"), "");
  WriteWholeFile(fs, realm.Path(cfg.DataPath, "vmsgtext.dat"), "");
  WriteWholeFile(fs, realm.Path(cfg.DataPath, "Vtransit.dat"), "");
  WriteWholeFile(fs, realm.Path(cfg.DataPath, "vagent.dat"), "");

  Console& out = *platform.console;
  out.PrintLine("Realm \"" + realm_name + "\" " + AddressText(own) + " (net id " +
                net_id + ", version " + version + ") created in " + dir);
  out.PrintLine("  index: " + std::to_string(nodes.size()) + " nodes; this realm is record " +
                std::to_string(own_record) + ", the coordinator " +
                AddressText(coordinator) + ", the uplink " + AddressText(uplink));
}

}  // namespace vardolin::vrealm
