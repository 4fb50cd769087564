// vrealm status: what is waiting in a realm, as a sysop asks a mailer's
// queue: groups not yet sent, packets not yet carried, file attaches not
// yet sent, files the inbound manager left, and the last run of each
// program.

#include <chrono>
#include <cstdio>
#include <map>

#include "data/coding.h"
#include "data/julian.h"
#include "data/log_header.h"
#include "platform/record_file.h"
#include "transit/archive.h"
#include "transit/netmail.h"
#include "transit/packet_name.h"
#include "transit/packet_recognition.h"
#include "transit/transit_file.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/json_output.h"
#include "vrealm/network_view.h"
#include "vrealm/realm_files.h"

namespace vardolin::vrealm {

// The command table in vrealm.cc refers to this text, so "vrealm status --help" prints it as it
// stands.
const char kStatusUsage[] =
    "Usage: vrealm status DIR [--json]\n"
    "Shows what is waiting in the realm DIR:\n"
    "  - groups of the local transit file not yet processed, by destination\n"
    "    and kind (invasions held for their raid day with that day);\n"
    "  - packets in the outbound directory, with their node, groups and size;\n"
    "  - file attaches in the netmail directory not yet sent;\n"
    "  - files in the inbound directory, with why the inbound manager has\n"
    "    left each one;\n"
    "  - the last run of each program, from VNet.Log, Vmnt.log and Verr.log.\n\n"
    "  --json   the same as one JSON document\n";

namespace {

// A stored day number yyyyddd as an unambiguous calendar date.
std::string IsoDay(int32_t day_number) {
  using namespace std::chrono;
  // Splits 1997064 into year 1997 and day 64.
  int year = day_number / 1000;
  int day_of_year = day_number % 1000;
  // A value that cannot be a date is shown as the bare number, so an unset day of 0 prints "0"
  // instead of a made-up date.
  if (year <= 0 || day_of_year < 1 || day_of_year > 366) return std::to_string(day_number);
  // Day 1 is January 1 itself, hence the minus one: day 64 of 1997 is January 1 plus 63 days,
  // March 5. The type is written std::chrono::year because the local int of the same name hides
  // it.
  year_month_day d{sys_days{std::chrono::year{year} / January / 1} + days{day_of_year - 1}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return text;
}

// Expected in the first two bytes of the record after a held invasion's header. CollectTransit
// takes a raid day from that record only when this number is there.
constexpr int16_t kInvasionOrdersRecord = 6;

// The words serve both the table and the JSON. A kind without a case here still appears, with its
// number, so that no waiting group drops out of the report.
std::string KindWord(int16_t kind) {
  switch (kind) {
    case kKindOrdinary:
      return "ordinary";
    case kKindScheduledInvasion:
      return "invasion (held)";
    case kKindDeclaration:
      return "declaration (to every realm)";
    case kKindAgentKill:
      return "agent decommission (to every realm)";
    case kKindAliasEligible:
      return "ordinary (alias)";
    default:
      return "kind " + std::to_string(kind);
  }
}

// One output row: the groups that share both destination and kind. CollectTransit adds to it group
// by group.
struct Waiting {
  std::string destination;  // address and name
  std::string kind;
  int64_t groups = 0;
  std::string raid_days;  // held invasions: their raid days
};

// For a compressed file only the name, form and size are known; node is then "?" and groups keeps
// its -1. A plain file without records has an empty node and 0 groups.
struct OutboundPacket {
  std::string file, node, form;
  int64_t groups = -1;  // -1 when it cannot be read (compressed)
  int64_t bytes = 0;
};

// One netmail message; flags holds its set attributes as words separated by spaces.
struct Attach {
  std::string message, to, file, flags;
};

// The reason is printed under the heading "State" and is called "state" in the JSON.
struct InboundFile {
  std::string file, reason;
  int64_t bytes = 0;
};

// One program in one log. A program with headers in two of the logs gets an entry for each.
struct LastRun {
  std::string program, log, header;
};

// Gathers first and prints afterwards: construct it, call Collect once, then PrintText or ToJson,
// which only read what was gathered. It keeps a reference to the file system, which must outlive
// it.
class Status {
 public:
  // The parameter has been moved from by the time the body runs, so the body must use realm_. The
  // index is read before the network view is built from it.
  Status(FileSystem& fs, RealmFiles realm) : fs_(fs), realm_(std::move(realm)) {
    index_ = ReadIndex(fs_, realm_);
    net_ = ViewNetwork(index_);
  }

  // Each pass fills members of its own, so their order is free. They append and add up, so a
  // second call would report everything twice.
  void Collect() {
    CollectTransit();
    CollectOutbound();
    CollectNetmail();
    CollectInbound();
    CollectLogs();
  }

  // Each section prints its count even when that is zero, and its table only when there are rows.
  // The two blanks in the first heading match those that Indent puts before the first cell of each
  // row.
  void PrintText(Console& out) const {
    out.PrintLine("Realm " + AddressText(realm_.address) + " \"" +
                  Trim(realm_.config.RealmName) + "\" in " + realm_.dir);
    out.PrintLine("");
    out.PrintLine("Local transit file: " + std::to_string(unprocessed_) +
                  " group(s) waiting for vnetout");
    if (!waiting_.empty()) {
      std::vector<std::vector<std::string>> rows;
      // The map yields its rows in the text order of their keys, where an address ending in 10
      // comes before one ending in 2.
      for (const auto& [key, w] : waiting_)
        rows.push_back({w.destination, w.kind, std::to_string(w.groups), w.raid_days});
      PrintTable(out, {"  Destination", "Kind", "Groups", "Raid day"}, Indent(rows));
    }
    out.PrintLine("");
    out.PrintLine("Outbound packets: " + std::to_string(packets_.size()));
    if (!packets_.empty()) {
      std::vector<std::vector<std::string>> rows;
      // A negative group count means unknown and prints as "?".
      for (const OutboundPacket& p : packets_)
        rows.push_back({p.file, p.node, p.form,
                        p.groups < 0 ? "?" : std::to_string(p.groups),
                        std::to_string(p.bytes)});
      PrintTable(out, {"  Packet", "Node", "Form", "Groups", "Bytes"}, Indent(rows));
    }
    out.PrintLine("");
    out.PrintLine("Unsent file attaches: " + std::to_string(attaches_.size()));
    if (!attaches_.empty()) {
      std::vector<std::vector<std::string>> rows;
      for (const Attach& a : attaches_) rows.push_back({a.message, a.to, a.file, a.flags});
      PrintTable(out, {"  Message", "To", "File", "Flags"}, Indent(rows));
    }
    out.PrintLine("");
    out.PrintLine("Inbound files: " + std::to_string(inbound_.size()));
    if (!inbound_.empty()) {
      std::vector<std::vector<std::string>> rows;
      for (const InboundFile& f : inbound_)
        rows.push_back({f.file, std::to_string(f.bytes), f.reason});
      PrintTable(out, {"  File", "Bytes", "State"}, Indent(rows));
    }
    out.PrintLine("");
    out.PrintLine("Last runs:");
    if (runs_.empty()) out.PrintLine("  (none logged)");
    for (const LastRun& r : runs_)
      out.PrintLine("  " + r.program + " (" + r.log + "): " + r.header);
  }

  // Reports the same gathered data as PrintText, but a list stays present when it is empty, so a
  // reader can rely on its key.
  Json ToJson() const {
    Json j;
    j["realm"] = JsonText(realm_.dir);
    j["address"] = AddressText(realm_.address);
    Json groups = Json::array();
    for (const auto& [key, w] : waiting_)
      groups.push_back({{"destination", JsonText(w.destination)},
                        {"kind", w.kind},
                        {"groups", w.groups},
                        {"raid_days", w.raid_days}});
    j["transit"] = {{"unprocessed_groups", unprocessed_}, {"by_destination", groups}};
    Json packets = Json::array();
    for (const OutboundPacket& p : packets_) {
      Json e = {{"file", JsonText(p.file)}, {"node", JsonText(p.node)},
                {"form", p.form}, {"bytes", p.bytes}};
      // Null keeps an unknown count apart from a packet that holds 0 groups.
      e["groups"] = p.groups < 0 ? Json(nullptr) : Json(p.groups);
      packets.push_back(std::move(e));
    }
    j["outbound_packets"] = packets;
    Json attaches = Json::array();
    for (const Attach& a : attaches_)
      attaches.push_back({{"message", JsonText(a.message)}, {"to", a.to},
                          {"file", JsonText(a.file)}, {"flags", a.flags}});
    j["unsent_attaches"] = attaches;
    Json inbound = Json::array();
    for (const InboundFile& f : inbound_)
      inbound.push_back({{"file", JsonText(f.file)}, {"bytes", f.bytes},
                         {"state", JsonText(f.reason)}});
    j["inbound_files"] = inbound;
    Json runs = Json::array();
    for (const LastRun& r : runs_)
      runs.push_back({{"program", r.program}, {"log", r.log}, {"header", JsonText(r.header)}});
    j["last_runs"] = runs;
    return j;
  }

 private:
  // Works on its own copy of the rows. Each row needs at least one cell.
  static std::vector<std::vector<std::string>> Indent(std::vector<std::vector<std::string>> rows) {
    for (auto& row : rows) row[0] = "  " + row[0];
    return rows;
  }

  // An address that the index lacks is still shown, marked as such, so a group or packet for an
  // unknown node stays visible.
  std::string NodeText(const NodeAddress& a) const {
    for (const NodeView& n : net_.nodes)
      if (n.address == a) return AddressText(a) + " " + n.name;
    return AddressText(a) + " (not on the index)";
  }

  // Looks at the header record of each group and sums the unprocessed ones by destination and
  // kind. The effective destination and kind come from the outbound helpers, not straight from the
  // header fields.
  void CollectTransit() {
    std::string path = realm_.Path(realm_.config.DataPath, "Vtransit.dat");
    // Without a transit file nothing waits, and the count stays 0.
    if (!fs_.Exists(path)) return;
    RecordFile file(fs_, path, kTransitRecordSize, OpenMode::kReadOnly);
    for (const TransitGroup& g : ListGroups(file, GroupHeaderRule::kWriters)) {
      file.Read(g.header);
      TransitHeader h = TransitHeader::Decode(file.buffer());
      // A nonzero mark means the group has been dealt with already.
      if (h.Processed != 0) continue;
      ++unprocessed_;
      int16_t kind = OutboundHeaderKind(h);
      NodeAddress to = OutboundEffectiveDestination(h);
      // The kind is part of the key, so ordinary groups and held invasions for one node become two
      // rows.
      std::string key = AddressText(to) + "/" + std::to_string(kind);
      // The first group of a key creates the entry with a count of 0; later ones find it and only
      // raise the count, as the two texts set below come out the same again.
      Waiting& w = waiting_[key];
      w.destination = NodeText(to);
      w.kind = KindWord(kind);
      ++w.groups;
      // The raid day is in the record after the header, so the group must have one; otherwise the
      // read would run into the next group or past the end of the file.
      if (kind == kKindScheduledInvasion && g.last > g.header) {
        // This read replaces the header in the file's buffer, so whatever is needed from the
        // header must be decoded before it.
        file.Read(g.header + 1);
        if (DecodeInt16(file.buffer(), 0) == kInvasionOrdersRecord) {
          std::string day = IsoDay(DecodeInt32(file.buffer(), 6));
          // Days are listed in file order, one for each invasion: 1997064 and then 1997065 give
          // "1997-03-05, 1997-03-06". Two invasions on one day list it twice.
          w.raid_days += (w.raid_days.empty() ? "" : ", ") + day;
        }
      }
    }
  }

  // Tells compressed packets from plain ones by their content and reads node and group count only
  // from the plain ones.
  void CollectOutbound() {
    // File names are joined to this text directly, so it has to end in a separator.
    std::string dir = realm_.Path(realm_.config.OutboundPath, "");
    for (const std::string& name : fs_.Find(dir, kOutboundPacketMask)) {
      OutboundPacket p;
      p.file = name;
      std::string path = dir + name;
      p.bytes = fs_.Length(path);
      ArchiveType type = DetectArchiveFile(fs_, path);
      // An archive must be ruled out before the file is opened as transit records, since its bytes
      // would make no sense as headers.
      if (type != ArchiveType::kNone) {
        p.form = "compressed (" + std::string(ArchiveExtension(type)) + ")";
        p.node = "?";
      } else {
        RecordFile file(fs_, path, kTransitRecordSize, OpenMode::kReadOnly);
        // Records count from 1. The first is taken as a group header, and its destination stands
        // for the whole packet.
        if (file.Count() > 0) {
          file.Read(1);
          p.node = NodeText(TransitHeader::Decode(file.buffer()).Destination);
        }
        p.form = "plain";
        p.groups = static_cast<int64_t>(ListGroups(file, GroupHeaderRule::kWriters).size());
      }
      packets_.push_back(std::move(p));
    }
  }

  // Lists a message only when it carries a file and is not marked sent; plain mail and finished
  // attaches are passed over.
  void CollectNetmail() {
    std::string dir = realm_.Path(realm_.config.NetmailPath, "");
    for (const std::string& name : fs_.Find(dir, "*.msg")) {
      NetmailMessage m = NetmailMessage::Decode(ReadWholeFile(fs_, dir + name));
      if ((m.Attribute & NetmailMessage::kSent) ||
          !(m.Attribute & NetmailMessage::kFileAttached))
        continue;
      Attach a;
      a.message = name;
      a.to = std::to_string(m.DestNet) + "/" + std::to_string(m.DestNode);
      // In a file attach message the subject line holds the name of the file.
      a.file = m.Subject;
      // Each word brings its own trailing blank and the last one is trimmed, so hold with
      // kill/sent gives "hold kill/sent".
      if (m.Attribute & NetmailMessage::kHold) a.flags += "hold ";
      if (m.Attribute & NetmailMessage::kCrash) a.flags += "crash ";
      if (m.Attribute & NetmailMessage::kKillSent) a.flags += "kill/sent ";
      a.flags = Trim(a.flags);
      attaches_.push_back(std::move(a));
    }
  }

  // Goes through the directory with a wide mask, not with the packet mask, so files that the
  // inbound manager will never pick up are listed too, with the reason.
  void CollectInbound() {
    std::string dir = realm_.Path(realm_.config.InboundPath, "");
    const std::string mask = InboundPacketMask(realm_.config.NetId);
    for (const std::string& name : fs_.Find(dir, "*.*")) {
      std::string path = dir + name;
      if (fs_.Length(path) < 0) continue;  // a directory
      InboundFile f;
      f.file = name;
      f.bytes = fs_.Length(path);
      f.reason = InboundState(path, name, mask);
      inbound_.push_back(std::move(f));
    }
  }

  // The first test that applies gives the answer, so the order matters: the name decides whether
  // the file is considered at all, an archive has no readable title until it is unpacked, and the
  // net id means something only in a real transit file.
  std::string InboundState(const std::string& path, const std::string& name,
                           const std::string& mask) {
    if (!WildcardMatch(mask, name))
      return "not a packet name of this network (vnetin takes " + mask + ")";
    ArchiveType type = DetectArchiveFile(fs_, path);
    if (type != ArchiveType::kNone)
      return "compressed (" + std::string(ArchiveExtension(type)) +
             "): waits for vnetin, which unpacks it";
    PacketCheck check = CheckPacketFile(fs_, path, realm_.config.NetId, NetIdMatch::kIgnoreCase);
    if (!check.is_transit) return "bypassed: not a transit file (its title is not a packet's)";
    if (!check.net_id_matches)
      return "bypassed: net id \"" + check.net_id + "\", this network's is \"" +
             realm_.config.NetId + "\"";
    return "waits for vnetin";
  }

  // Keeps the newest header line of each program, on the footing that a log grows at its end, so
  // that a later line replaces an earlier one.
  void CollectLogs() {
    for (const char* log : {"VNet.Log", "Vmnt.log", "Verr.log"}) {
      std::string text = ReadWholeFile(fs_, realm_.dir + log);
      std::map<std::string, std::string> last;  // program -> header line
      // Remembers the order in which programs first appear, which the sorted map would lose.
      // Headers of A, B and A again give A with its second header, then B.
      std::vector<std::string> order;
      for (const std::string& line : TextLines(text)) {
        size_t marker = line.find("\xFE\xFE\xFE ");
        // Both the marker and the word LogDate are required, so other lines that hold only one of
        // them are not taken for the start of a run.
        if (marker == std::string::npos || line.find("LogDate") == std::string::npos) continue;
        // The marker is four bytes long, three signs and a blank, so the program's name starts
        // right after it and runs to the next blank or the end of the line.
        std::string rest = line.substr(marker + 4);
        std::string program = rest.substr(0, rest.find(' '));
        if (!last.count(program)) order.push_back(program);
        last[program] = Trim(line);
      }
      for (const std::string& p : order) runs_.push_back({p, log, last[p]});
    }
  }

  FileSystem& fs_;
  RealmFiles realm_;
  // Kept from the constructor, where the network view is made from it.
  std::vector<IndexRecord> index_;
  NetworkView net_;
  // The total over the rows of waiting_; both are raised together.
  int64_t unprocessed_ = 0;
  // The key is the address text, a slash and the kind number.
  std::map<std::string, Waiting> waiting_;
  std::vector<OutboundPacket> packets_;
  std::vector<Attach> attaches_;
  std::vector<InboundFile> inbound_;
  std::vector<LastRun> runs_;
};

}  // namespace

// A wrong number of directories throws UsageError, which Run turns into exit status 2.
void RunStatus(const std::vector<std::string>& argv, Platform& platform) {
  OptionSpec spec;
  spec.flags = {"json"};
  Args args(argv, spec);
  if (args.positional().size() != 1) throw UsageError("name one realm DIR");
  Status status(*platform.fs, OpenRealm(*platform.fs, args.positional()[0]));
  // Everything is gathered before the first line is printed, so a read that throws leaves no half
  // report on the console.
  status.Collect();
  if (args.Flag("json"))
    PrintJson(*platform.console, status.ToJson());
  else
    status.PrintText(*platform.console);
}

}  // namespace vardolin::vrealm
