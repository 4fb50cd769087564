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

struct NodeSpec {
  NodeAddress address;
  bool has_connect = false;
  NodeAddress connect;
  std::string name;
  std::string sysop = "Sysop";
  int16_t status = kNodeActive;
  bool has_status = false;
  char archiver = ' ';
  int16_t mail_type = 0;
  char flag = 'N';
};

NodeSpec ParseNodeSpec(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(Trim(text.substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  NodeSpec n;
  n.address = ParseAddress(parts[0]);
  n.name = "Realm " + AddressText(n.address);
  for (size_t i = 1; i < parts.size(); ++i) {
    size_t eq = parts[i].find('=');
    if (eq == std::string::npos)
      throw UsageError("node setting \"" + parts[i] + "\" is not KEY=VALUE in: " + text);
    std::string key = parts[i].substr(0, eq);
    std::string value = Utf8ToCp437(parts[i].substr(eq + 1));
    if (key == "connect") {
      n.connect = ParseAddress(value);
      n.has_connect = true;
    } else if (key == "name") {
      n.name = value;
    } else if (key == "sysop") {
      n.sysop = value;
    } else if (key == "status") {
      n.status = static_cast<int16_t>(ParseNumber(value, -32768, 32767, "status"));
      n.has_status = true;
    } else if (key == "archiver") {
      std::string a = ToUpper(value);
      if (a != "Z" && a != "A" && a != "R") throw UsageError("archiver is Z, A or R: " + value);
      n.archiver = a[0];
    } else if (key == "mail") {
      if (value != "hold" && value != "direct") throw UsageError("mail is hold or direct: " + value);
      n.mail_type = value == "hold" ? kMailHold : 0;
    } else if (key == "flag") {
      std::string f = ToUpper(value);
      if (f != "Y" && f != "N") throw UsageError("flag is Y or N: " + value);
      n.flag = f[0];
    } else {
      throw UsageError("unknown node setting \"" + key + "\" in: " + text);
    }
  }
  return n;
}

std::vector<NodeSpec> ReadNodeList(FileSystem& fs, const std::string& path) {
  if (!fs.Exists(path)) throw UsageError("no such node list: " + path);
  std::string data = ReadWholeFile(fs, path);
  std::vector<NodeSpec> nodes;
  size_t start = 0;
  while (start < data.size()) {
    size_t nl = data.find('\n', start);
    std::string line = data.substr(start, nl == std::string::npos ? nl : nl - start);
    start = nl == std::string::npos ? data.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t hash = line.find('#');
    if (hash != std::string::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (!line.empty()) nodes.push_back(ParseNodeSpec(line));
  }
  return nodes;
}

NodeSpec* FindSpec(std::vector<NodeSpec>& nodes, const NodeAddress& a) {
  for (NodeSpec& n : nodes)
    if (n.address == a) return &n;
  return nullptr;
}

class QuietConsole : public Console {
 public:
  void SetColor(int, int) override {}
  void Print(std::string_view) override {}
  void NewLine() override {}
  void MoveToColumn(int) override {}
  void SetWindow(int, int) override {}
  void Flush() override {}
};

void CheckText(const std::string& text, size_t width, const std::string& what) {
  if (text.size() > width)
    throw UsageError(what + " is longer than " + std::to_string(width) +
                     " characters: " + text);
}

}  // namespace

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
  if (fs.Exists(root + "vcfg.dat"))
    throw UsageError(dir + " already holds a realm (vcfg.dat); choose a new directory");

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
  if (args.Has("nodes")) nodes = ReadNodeList(fs, args.Get("nodes"));
  for (const std::string& s : args.All("node")) nodes.push_back(ParseNodeSpec(Utf8ToCp437(s)));
  for (size_t i = 0; i < nodes.size(); ++i)
    for (size_t j = i + 1; j < nodes.size(); ++j)
      if (nodes[i].address == nodes[j].address)
        throw UsageError("node " + AddressText(nodes[i].address) + " is listed twice");

  // The coordinator: named, or the listed node of status 10, or 1:100/100.
  NodeAddress coordinator{1, 100, 100};
  for (const NodeSpec& n : nodes)
    if (n.has_status && n.status == kNodeCoordinator) coordinator = n.address;
  if (args.Has("coordinator")) coordinator = ParseAddress(args.Get("coordinator"));

  // Order: listed nodes keep their order; this realm, the coordinator and
  // the uplink come first when the list lacks them.
  std::vector<NodeSpec> front;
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
  NodeSpec* own_spec = FindSpec(nodes, own);
  own_spec->name = realm_name;
  own_spec->sysop = sysop;
  FindSpec(nodes, coordinator)->status = kNodeCoordinator;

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
    nodes.insert(nodes.begin() + static_cast<long>(front.size()), n);
  }
  for (NodeSpec& n : nodes) {
    if (!n.has_connect && !(n.address == coordinator)) n.connect = coordinator;
    CheckText(n.name, 30, "node name");
    CheckText(n.sysop, 30, "node sysop");
  }
  if (nodes.size() > 32499) throw UsageError("too many nodes");

  // Configuration.
  ConfigRecord cfg;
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
  ApplyFieldSettings(ConfigLayout().fields, &cfg_rec, args.All("config"), "--config",
                     "configuration");

  cfg = ConfigRecord::Decode(cfg_rec);

  fs.MakeDirectory(root);
  for (const std::string& path : {cfg.DataPath, cfg.InboundPath, cfg.OutboundPath,
                                  cfg.NetmailPath, cfg.RecordPath, cfg.WorkPath,
                                  cfg.AscPath, cfg.AnsPath}) {
    std::string p = Trim(path);
    if (!p.empty()) fs.MakeDirectory(p[0] == '/' ? p : root + p);
  }
  auto in_realm = [&](const std::string& prefix, const std::string& name) {
    std::string p = Trim(prefix);
    return (!p.empty() && p[0] == '/') ? p + name : root + p + name;
  };

  {
    RecordFile f(fs, root + ConfigRecord::kFileName, ConfigRecord::kRecordSize);
    f.buffer() = cfg_rec;
    f.Write(1);
  }
  WriteWholeFile(fs, root + UserRecord::kFileName, "");
  WriteWholeFile(fs, root + "vgame.dat", BuildDefaultGameData());
  WriteWholeFile(fs, root + "vmit.dat", "");
  {
    RecordFile f(fs, root + AliasRecord::kFileName, AliasRecord::kRecordSize);
    AliasRecord empty;
    f.buffer().assign(AliasRecord::kRecordSize, ' ');
    empty.Encode(&f.buffer());
    for (int i = 1; i <= AliasRecord::kRecordCount; ++i) f.Write(i);
  }
  WriteWholeFile(fs, in_realm(cfg.DataPath, "vmsghead.dat"), "");
  WriteWholeFile(fs, in_realm(cfg.DataPath, "vmsgtext.dat"), "");
  WriteWholeFile(fs, in_realm(cfg.DataPath, "Vtransit.dat"), "");
  WriteWholeFile(fs, in_realm(cfg.DataPath, "vagent.dat"), "");

  int64_t own_record = 0;
  int16_t default_outbound = 0;
  {
    std::string index_path = in_realm(cfg.DataPath, IndexRecord::kFileName);
    WriteWholeFile(fs, index_path, "");
    RecordFile index(fs, index_path, IndexRecord::kRecordSize);
    for (size_t i = 0; i < nodes.size(); ++i) {
      const NodeSpec& n = nodes[i];
      IndexRecord r;
      r.SetAddress(n.address);
      r.SysopName = n.sysop;
      r.BbsName = n.name;
      r.RoutingCode = n.address == own ? kRouteThisNode : kRouteUnresolved;
      r.NodeStatus = n.status;
      r.MailType = n.mail_type;
      r.NodeNetId = net_id;
      r.SetConnect(n.connect);
      r.NodeFlag = n.flag;
      r.NodeVersion = "2.21";
      r.Archiver = n.archiver;
      index.buffer().assign(IndexRecord::kRecordSize, ' ');
      r.Encode(&index.buffer());
      index.Write(static_cast<int64_t>(i) + 1);
      if (n.address == own) own_record = static_cast<int64_t>(i) + 1;
    }
    QuietConsole quiet;
    EvaluateLinks(index, quiet, own_record, &default_outbound);
    // An uplink that connects back to this realm ends up mailed directly,
    // and the net managers then find no default outbound.
    if (default_outbound != 0) {
      index.Read(default_outbound);
      if (IndexRecord::Decode(index.buffer()).RoutingCode != kRouteDefaultOutbound)
        default_outbound = 0;
    }
  }

  Console& out = *platform.console;
  out.PrintLine("Realm \"" + realm_name + "\" " + AddressText(own) + " (net id " +
                net_id + ", version " + version + ") created in " + dir);
  out.PrintLine("  index: " + std::to_string(nodes.size()) + " nodes; this realm is record " +
                std::to_string(own_record) + ", the coordinator " +
                AddressText(coordinator) + ", the uplink " + AddressText(uplink));
  if (default_outbound == 0)
    out.PrintLine("  warning: no node routes as the default outbound; the net managers "
                  "will refuse this index");
}

}  // namespace vardolin::vrealm
