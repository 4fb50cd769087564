/*
 * Reads comma-separated node settings and carries them into index records. ParseNodeSpec, for a
 * new node, and ApplyNodeSettings, for an existing record, both hand their parts to ApplySetting,
 * so the same keys and limits hold for both. Values become code page 437 there, before their
 * length is measured. IndexRecordOf turns a finished spec into a record that still has to be
 * routed.
 */
#include "vrealm/node_spec.h"

#include "data/coding.h"
#include "platform/cp437.h"
#include "vrealm/args.h"

namespace vardolin::vrealm {
namespace {

// Returns at least one part, even for an empty text, so a caller may read the first without
// asking. Empty parts are kept: "a,,b" gives three. There is no quoting, so a name cannot contain
// a comma.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    parts.push_back(Trim(text.substr(start, comma == std::string::npos ? comma : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

std::string Fitting(const std::string& value, size_t width, const std::string& what) {
  if (value.size() > width)
    throw UsageError(what + " is longer than " + std::to_string(width) +
                     " characters: " + Cp437ToUtf8(value));
  return value;
}

// Applies one KEY=VALUE; `spec_text` names the whole spec in errors.
void ApplySetting(const std::string& part, const std::string& spec_text, NodeSpec* n) {
  // Only the first equals sign divides, so "name=A=B" sets the name "A=B". Blanks around it are
  // not removed: "name = X" has the key "name " with a trailing blank and is refused as unknown.
  size_t eq = part.find('=');
  if (eq == std::string::npos)
    throw UsageError("node setting \"" + part + "\" is not KEY=VALUE in: " + spec_text);
  std::string key = part.substr(0, eq);
  std::string value = Utf8ToCp437(part.substr(eq + 1));
  if (key == "connect") {
    n->connect = ParseAddress(value);
    n->has_connect = true;
  } else if (key == "name") {
    n->name = Fitting(value, 30, "node name");
  } else if (key == "sysop") {
    n->sysop = Fitting(value, 30, "node sysop");
  } else if (key == "status") {
    n->status = static_cast<int16_t>(ParseNumber(value, -32768, 32767, "status"));
    // Lets RunNew tell a status that was asked for from the default when it looks for a listed
    // coordinator.
    n->has_status = true;
  } else if (key == "archiver") {
    std::string a = ToUpper(value);
    if (a != "Z" && a != "A" && a != "R") throw UsageError("archiver is Z, A or R: " + value);
    n->archiver = a[0];
  } else if (key == "mail") {
    if (value != "hold" && value != "direct") throw UsageError("mail is hold or direct: " + value);
    n->mail_type = value == "hold" ? kMailHold : 0;
  } else if (key == "flag") {
    std::string f = ToUpper(value);
    if (f != "Y" && f != "N") throw UsageError("flag is Y or N: " + value);
    n->flag = f[0];
  } else {
    throw UsageError("unknown node setting \"" + key + "\" in: " + spec_text);
  }
}

}  // namespace

NodeSpec ParseNodeSpec(const std::string& text) {
  std::vector<std::string> parts = SplitCommas(text);
  NodeSpec n;
  n.address = ParseAddress(parts[0]);
  // Set before the settings are applied, so that a name setting replaces it.
  n.name = "Realm " + AddressText(n.address);
  // An empty part is refused here, so a trailing comma as in "1:100/5," is an error, while
  // ApplyNodeSettings skips empty parts.
  for (size_t i = 1; i < parts.size(); ++i) ApplySetting(parts[i], text, &n);
  return n;
}

// The record's values are copied into a spec, changed there and copied back only after the last
// setting was accepted, so a refused setting leaves the record unchanged. The routing code is not
// touched, even when the connect address changes.
void ApplyNodeSettings(const std::string& settings, IndexRecord* r) {
  NodeSpec n;
  n.connect = r->Connect();
  n.name = Trim(r->BbsName);
  n.sysop = Trim(r->SysopName);
  n.status = r->NodeStatus;
  n.archiver = r->Archiver;
  n.mail_type = r->MailType;
  n.flag = r->NodeFlag;
  for (const std::string& part : SplitCommas(settings))
    if (!part.empty()) ApplySetting(part, settings, &n);
  r->SetConnect(n.connect);
  r->BbsName = n.name;
  r->SysopName = n.sysop;
  r->NodeStatus = n.status;
  r->Archiver = n.archiver;
  r->MailType = n.mail_type;
  r->NodeFlag = n.flag;
}

IndexRecord IndexRecordOf(const NodeSpec& n, const std::string& net_id) {
  IndexRecord r;
  r.SetAddress(n.address);
  r.SysopName = n.sysop;
  r.BbsName = n.name;
  // A route depends on the whole index, so it stays open until WriteRoutedIndex evaluates the
  // links.
  r.RoutingCode = kRouteUnresolved;
  r.NodeStatus = n.status;
  r.MailType = n.mail_type;
  r.NodeNetId = net_id;
  r.SetConnect(n.connect);
  r.NodeFlag = n.flag;
  r.NodeVersion = "2.21";
  r.Archiver = n.archiver;
  return r;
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
    // The comment sign counts anywhere in the line, even within a value: "name=Pit #2" is read as
    // "name=Pit".
    size_t hash = line.find('#');
    if (hash != std::string::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (!line.empty()) nodes.push_back(ParseNodeSpec(line));
  }
  return nodes;
}

}  // namespace vardolin::vrealm
