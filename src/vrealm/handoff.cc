// "vrealm flow" and "vrealm handed": the two ways a realm's packets are
// handed to a real FidoNet mailer, so that every group VNETOUT appends to a
// packet is sent exactly once.
//
// flow:   the file attaches become entries of a BinkleyTerm-style outbound
//         ("^" + the packet's absolute path). The packet stays where VNETOUT
//         appends to it until the mailer has sent and deleted it.
// handed: a tosser copied the attached packets into its own spool at its
//         scan; the originals it has copied are removed, so that the next
//         VNETOUT run starts a new packet with a new message. A packet is
//         removed only when an unsent message no longer names it and a
//         file listed in the tosser's flow files holds the same bytes.

#include <set>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/index_record.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/platform.h"
#include "platform/record_file.h"
#include "platform/run_lock.h"
#include "transit/netmail.h"
#include "transit/packet_attach.h"
#include "transit/packet_name.h"
#include "transit/transit_header.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/realm_files.h"

namespace vardolin::vrealm {

const char kFlowUsage[] =
    "Usage: vrealm flow DIR --outbound BSO_DIR\n"
    "Hands the realm DIR's packets to a BinkleyTerm-style mailer (binkd):\n"
    "for every unsent *.msg of DIR's netmail directory (NetmailPath) with the\n"
    "file-attach attribute that attaches one of DIR's packets (a file of its\n"
    "OutboundPath named as VNETOUT names them) and asks for it to be deleted\n"
    "after sending (FLAGS KFS), writes the line \"^\" + the attached file's\n"
    "absolute path (a leading \"^\" of the subject is dropped; a relative path\n"
    "counts from DIR) into the flow file of the message's destination (the\n"
    "INTL address, else DIR's zone and the message's net and node):\n"
    "BSO_DIR/NNNNnnnn.hlo when the message is on hold, .clo when crash,\n"
    "else .flo; a zone other than DIR's has BSO_DIR.zzz (three hex digits).\n"
    "The \"^\" makes the mailer delete the packet once it is sent; until then\n"
    "it stays in the outbound directory, and groups VNETOUT appends to it go\n"
    "with it. A line already in the node's flow files is not written again.\n"
    "The message is then deleted (kill/sent) or marked sent. A message whose\n"
    "file is missing or is no such packet, or whose node the mailer is in a\n"
    "session with (a .bsy file), is left with a line saying why.\n"
    "Never run VNETOUT while the mailer is in a session with a node.\n";

const char kHandedUsage[] =
    "Usage: vrealm handed DIR --outbound BSO_DIR...\n"
    "Run right after a tosser (crashmail) has scanned DIR's netmail\n"
    "directory. The tosser copies each attached packet into its own spool and\n"
    "lists the copy in its flow files in BSO_DIR (give every outbound\n"
    "directory it writes, one --outbound each); the original would stay in\n"
    "DIR's outbound directory, and groups appended to it would never be sent.\n"
    "Every packet of DIR's outbound directory (OutboundPath) is removed when\n"
    "no unsent *.msg (Sent clear) names it any more and a file listed in a\n"
    "flow file (*.?lo) holds the same bytes. A packet an unsent message still\n"
    "names waits for the tosser; one a flow file lists itself (a \"^\" subject)\n"
    "is the mailer's to send and delete. A packet that grew after the copy\n"
    "was taken (a VNETOUT run in between), whose copy holds its first groups\n"
    "exactly, is split: the groups after the copy go to a new packet under a\n"
    "free name with its own file attach, so nothing is lost or sent twice.\n"
    "One that no message names and that has no copy is kept, with a line: it\n"
    "was never handed over, and the next VNETOUT run appends to it. Flow\n"
    "lines that are not from the root are not taken for copies.\n";

namespace {

std::string WithSlash(const std::string& dir) {
  return dir.empty() || dir.back() == '/' ? dir : dir + "/";
}

// The file a file-attach subject names, without the "^" of Bink mode.
std::string AttachedPath(const NetmailMessage& m) {
  std::string s = m.Subject;
  if (!s.empty() && s[0] == '^') s.erase(0, 1);
  return s;
}

std::string Hex(int value, int width) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(static_cast<size_t>(width), '0');
  auto v = static_cast<uint32_t>(static_cast<uint16_t>(value));
  for (int i = width - 1; i >= 0 && v != 0; --i, v >>= 4)
    out[static_cast<size_t>(i)] = kDigits[v & 0xF];
  return out;
}

// The path of a flow file line: the prefix that tells the mailer what to
// do with the file after sending is dropped.
std::string FlowLinePath(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
    line.pop_back();
  if (!line.empty() && std::string("^#~-!@").find(line[0]) != std::string::npos)
    line.erase(0, 1);
  return line;
}

// "/a//b/./c/../d" as "/a/b/d".
std::string Normalized(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Whether the FLAGS kludge asks for the file to be deleted once sent.
bool AsksKillFileSent(const NetmailMessage& m) {
  size_t p = m.Text.find("\x01" "FLAGS ");
  if (p == std::string::npos) return false;
  p += 7;
  const size_t end = m.Text.find_first_of("\r\n", p);
  const std::string flags = " " + m.Text.substr(p, end == std::string::npos ? end : end - p) + " ";
  return flags.find(" KFS ") != std::string::npos;
}

class Flow {
 public:
  Flow(Platform& platform, RealmFiles realm, std::string bso)
      : fs_(*platform.fs),
        out_(*platform.console),
        realm_(std::move(realm)),
        bso_(std::move(bso)) {}

  void Run() {
    const std::string netmail = realm_.Within(Trim(realm_.config.NetmailPath));
    for (const std::string& name : fs_.Find(netmail, "*.msg"))
      Hand(netmail + name);
    out_.PrintLine("Wrote " + std::to_string(written_) + " flow entry(ies).");
  }

 private:
  void Say(const std::string& msg_path, const std::string& what) {
    out_.PrintLine(msg_path + ": " + what);
  }

  void Hand(const std::string& msg_path) {
    NetmailMessage m = NetmailMessage::Decode(ReadWholeFile(fs_, msg_path));
    if ((m.Attribute & NetmailMessage::kFileAttached) == 0 ||
        (m.Attribute & NetmailMessage::kSent) != 0)
      return;
    NodeAddress dest{realm_.config.LocalZone, m.DestNet, m.DestNode};
    std::string intl_dest, intl_orig;
    if (m.IntlAddresses(&intl_dest, &intl_orig)) {
      try {
        dest = ParseAddress(intl_dest);
      } catch (const UsageError&) {
        Say(msg_path, "left: unreadable INTL address \"" + intl_dest + "\"");
        return;
      }
    }
    const std::string attached = AttachedPath(m);
    const std::string base = FileNameOf(attached);
    if (base.empty() || base == "." || base == "..") {
      Say(msg_path, "left: \"" + attached + "\" names no file");
      return;
    }
    const std::string source = realm_.Within(attached);
    if (!fs_.Exists(source)) {
      Say(msg_path, "left: attached file " + source + " not found");
      return;
    }
    // Only VNETOUT's packets, which it hands over for deletion once sent:
    // a "^" line for any other file would have the mailer delete it.
    if (!IsOwnPacket(source)) {
      Say(msg_path, "left: " + source + " is not a packet of the realm's outbound directory");
      return;
    }
    if (!AsksKillFileSent(m)) {
      Say(msg_path, "left: the message does not ask for " + source +
                        " to be deleted after sending (FLAGS KFS)");
      return;
    }
    std::string dir = bso_;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dest.zone != realm_.config.LocalZone) dir += "." + Hex(dest.zone, 3);
    dir += "/";
    const std::string node = Hex(dest.net, 4) + Hex(dest.node, 4);
    if (fs_.Exists(dir + node + ".bsy")) {
      Say(msg_path, "left: the mailer is in a session with " + AddressText(dest));
      return;
    }
    const char* flavour = (m.Attribute & NetmailMessage::kHold) != 0    ? "hlo"
                          : (m.Attribute & NetmailMessage::kCrash) != 0 ? "clo"
                                                                        : "flo";
    const std::string flow = dir + node + "." + flavour;
    const std::string path = AbsolutePath(fs_.Resolve(source));
    if (!Listed(dir, node, path)) {
      fs_.MakeDirectory(dir);
      fs_.Open(flow, OpenMode::kAppend)->WriteAt(0, "^" + path + "\n");
      ++written_;
    }
    Say(msg_path, "^" + path + " in " + flow);
    if ((m.Attribute & NetmailMessage::kKillSent) != 0) {
      fs_.Remove(msg_path);
    } else {
      m.Attribute |= NetmailMessage::kSent;
      WriteWholeFile(fs_, msg_path, m.Encode());
    }
  }

  // Whether `path` is in the outbound directory and named as VNETOUT names
  // the realm's packets.
  bool IsOwnPacket(const std::string& path) {
    const std::string full = Normalized(AbsolutePath(fs_.Resolve(path)));
    const size_t slash = full.rfind('/');
    const std::string outbound = Normalized(AbsolutePath(
        fs_.Resolve(realm_.Within(WithSlash(Trim(realm_.config.OutboundPath))))));
    if (full.substr(0, slash) != outbound) return false;
    for (int64_t own : OwnRecords())
      if (IsOwnPacketName(full.substr(slash + 1), own, realm_.config.NetId)) return true;
    return false;
  }

  // The index records of the realm's own address.
  const std::vector<int64_t>& OwnRecords() {
    if (own_loaded_) return own_;
    own_loaded_ = true;
    const std::string path = realm_.Within(realm_.config.DataPrefix()) + IndexRecord::kFileName;
    if (!fs_.Exists(path)) return own_;
    RecordFile index(fs_, path, IndexRecord::kRecordSize, OpenMode::kReadOnly);
    const NodeAddress local{realm_.config.LocalZone, realm_.config.LocalNet,
                            realm_.config.LocalNode};
    for (int64_t n = 1; n <= index.Count(); ++n) {
      index.Read(n);
      if (IndexRecord::Decode(index.buffer()).Address() == local) own_.push_back(n);
    }
    return own_;
  }

  // Whether a flow file of the node already sends `path`.
  bool Listed(const std::string& dir, const std::string& node,
              const std::string& path) {
    for (const std::string& f : fs_.Find(dir, node + ".?lo"))
      for (const std::string& line : TextLines(ReadWholeFile(fs_, dir + f)))
        if (FlowLinePath(line) == path) return true;
    return false;
  }

  FileSystem& fs_;
  Console& out_;
  RealmFiles realm_;
  std::string bso_;
  int written_ = 0;
  bool own_loaded_ = false;
  std::vector<int64_t> own_;
};

class Handed {
 public:
  Handed(Platform& platform, RealmFiles realm, std::vector<std::string> bso)
      : fs_(*platform.fs),
        out_(*platform.console),
        now_(platform.clock->Now()),
        realm_(std::move(realm)),
        bso_(std::move(bso)) {}

  void Run() {
    const std::string netmail = realm_.Within(Trim(realm_.config.NetmailPath));
    for (const std::string& name : fs_.Find(netmail, "*.msg")) {
      const NetmailMessage m =
          NetmailMessage::Decode(ReadWholeFile(fs_, netmail + name));
      if ((m.Attribute & NetmailMessage::kFileAttached) != 0 &&
          (m.Attribute & NetmailMessage::kSent) == 0)
        waiting_.insert(ToUpper(FileNameOf(AttachedPath(m))));
    }
    for (const std::string& dir : bso_) {
      const std::string d = WithSlash(dir);
      for (const std::string& f : fs_.Find(d, "*.?lo"))
        for (const std::string& line : TextLines(ReadWholeFile(fs_, d + f))) {
          // Only a path from the root names one file for certain.
          const std::string path = FlowLinePath(line);
          if (!path.empty() && path[0] == '/') copies_.push_back(Full(path));
        }
    }
    const std::string outbound =
        realm_.Within(Trim(realm_.config.OutboundPath));
    int removed = 0;
    for (const std::string& name : fs_.Find(outbound, kOutboundPacketMask))
      if (Check(outbound + name, name)) ++removed;
    out_.PrintLine("Removed " + std::to_string(removed) + " packet(s).");
  }

 private:
  bool Check(const std::string& path, const std::string& name) {
    if (waiting_.count(ToUpper(name)) != 0) {
      out_.PrintLine(path + ": kept: an unsent message still attaches it");
      return false;
    }
    const std::string full = Full(path);
    for (const std::string& listed : copies_) {
      if (listed == full) {
        // A "^" subject: the tosser listed the packet itself, which the
        // mailer sends from here and deletes.
        out_.PrintLine(path + ": kept: the mailer sends it from the outbound directory");
        return false;
      }
    }
    const std::string bytes = ReadWholeFile(fs_, path);
    for (const std::string& copy : copies_) {
      if (fs_.Length(copy) != static_cast<int64_t>(bytes.size())) continue;
      if (ReadWholeFile(fs_, copy) != bytes) continue;
      fs_.Remove(path);
      out_.PrintLine(path + ": removed: the tosser sends its copy " + copy);
      return true;
    }
    if (SplitAfterCopy(path, name, bytes)) return true;
    out_.PrintLine(path +
                   ": kept: no unsent message attaches it and the tosser's "
                   "outbound has no copy of it; attach it again");
    return false;
  }

  // A packet that grew after the tosser copied it (a VNETOUT run in between):
  // the copy sends its first records, so only the groups after them go on,
  // in a packet of their own with its own attach.
  bool SplitAfterCopy(const std::string& path, const std::string& name,
                      const std::string& bytes) {
    std::string copy;
    size_t sent = 0;
    for (const std::string& c : copies_) {
      const int64_t length = fs_.Length(c);
      if (length <= static_cast<int64_t>(sent) || length >= static_cast<int64_t>(bytes.size()) ||
          length % static_cast<int64_t>(kTransitRecordSize) != 0)
        continue;
      const auto n = static_cast<size_t>(length);
      if (!IsGroupHeaderType(DecodeInt16(bytes, n)) || ReadWholeFile(fs_, c) != bytes.substr(0, n))
        continue;
      copy = c;
      sent = n;
    }
    if (copy.empty()) return false;
    const std::string header = bytes.substr(0, kTransitRecordSize);
    const std::string rest = header + bytes.substr(sent);
    const std::string dir = path.substr(0, path.size() - name.size());
    // A run cut short may have left the new packet or its attach already.
    std::string target;
    bool attached = false;
    int16_t seq = static_cast<unsigned char>(name.back());
    for (int tries = 0; tries < 26 && target.empty(); ++tries) {
      seq = NextPacketSeq(seq);
      const std::string candidate = name.substr(0, name.size() - 1) + PacketLetter(seq);
      if (ToUpper(candidate) == ToUpper(name)) continue;
      attached = waiting_.count(ToUpper(candidate)) != 0;
      if (!fs_.Exists(dir + candidate) ||
          (attached && ReadWholeFile(fs_, dir + candidate) == rest))
        target = candidate;
    }
    if (target.empty()) {
      out_.PrintLine(path + ": kept: it grew after the tosser copied it, and every packet "
                            "name for its node is taken");
      return false;
    }
    std::string message;
    if (!attached) message = Attach(header, target);
    ReplaceWholeFile(fs_, dir + target, dir + "handed.tmp", rest);
    fs_.Remove(path);
    const int64_t after = static_cast<int64_t>((bytes.size() - sent) / kTransitRecordSize);
    out_.PrintLine(path + ": split: the tosser sends its copy " + copy + " of the first " +
                   std::to_string(sent / kTransitRecordSize) + " records; the " +
                   std::to_string(after) + " records appended since are in " + dir + target +
                   (message.empty() ? ", attached already" : ", attached by " + message));
    return true;
  }

  // The file attach of a new packet, as VNETOUT writes it; its file name.
  std::string Attach(const std::string& file_header, const std::string& packet) {
    const TransitHeader h = TransitHeader::Decode(file_header);
    int16_t mail_type = 0;
    char node_flag = ' ';
    for (const IndexRecord& r : ReadIndex(fs_, realm_)) {
      if (r.Address() == h.Destination) {
        mail_type = r.MailType;
        node_flag = r.NodeFlag;
        break;
      }
    }
    const std::string netmail = realm_.Within(Trim(realm_.config.NetmailPath));
    // Number 1 is the tossers' highwater mark, never a message to send.
    const std::string file =
        MessageFileName(netmail, std::max<int64_t>(HighestMessageNumber(fs_, netmail), 1) + 1);
    const NodeAddress self{realm_.config.LocalZone, realm_.config.LocalNet, realm_.config.LocalNode};
    WriteWholeFile(fs_, file,
                   PacketAttach(self, h.Destination, Trim(realm_.config.OutboundPath) + packet,
                                mail_type, node_flag, now_)
                       .Encode());
    return file;
  }

  // From the root, as on disk, without empty or "." components.
  std::string Full(const std::string& path) {
    const std::string abs = AbsolutePath(fs_.Resolve(path));
    std::string out;
    size_t at = 0;
    while (at < abs.size()) {
      size_t slash = abs.find('/', at);
      if (slash == std::string::npos) slash = abs.size();
      const std::string part = abs.substr(at, slash - at);
      if (!part.empty() && part != ".") out += "/" + part;
      at = slash + 1;
    }
    return out.empty() ? "/" : out;
  }

  FileSystem& fs_;
  Console& out_;
  DateTime now_;
  RealmFiles realm_;
  std::vector<std::string> bso_;
  std::set<std::string> waiting_;
  std::vector<std::string> copies_;
};

// The mailer's outbound must be there: a mistyped one would be created,
// and the packets handed to it would never be sent.
void CheckOutbound(FileSystem& fs, const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs)
    if (!fs.DirectoryExists(dir))
      throw UsageError("--outbound " + dir + ": no such directory");
}

// One run at a time on a realm: the net managers append to the packets
// and messages a hand-off takes.
void LockRealm(RunLock& lock, Console& out) {
  switch (lock.Take()) {
    case RunLock::Result::kTaken:
      if (!lock.message().empty()) out.PrintError("vrealm: " + lock.message() + ".");
      return;
    case RunLock::Result::kHeld:
      throw Refused(lock.message() + "; run again when it has ended");
    case RunLock::Result::kFailed:
      break;
  }
  throw FatalError(kErrInternal, lock.message());
}

}  // namespace

void RunFlow(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{{"outbound"}, {}, {}});
  if (args.positional().size() != 1) throw UsageError("name one realm DIR");
  if (!args.Has("outbound")) throw UsageError("--outbound BSO_DIR is required");
  RealmFiles realm = OpenRealm(*platform.fs, args.positional()[0]);
  CheckOutbound(*platform.fs, {args.Get("outbound")});
  RunLock lock(realm.dir);
  LockRealm(lock, *platform.console);
  Flow(platform, std::move(realm), args.Get("outbound")).Run();
}

void RunHanded(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{{"outbound"}, {}, {"outbound"}});
  if (args.positional().size() != 1) throw UsageError("name one realm DIR");
  if (!args.Has("outbound")) throw UsageError("--outbound BSO_DIR is required");
  RealmFiles realm = OpenRealm(*platform.fs, args.positional()[0]);
  CheckOutbound(*platform.fs, args.All("outbound"));
  RunLock lock(realm.dir);
  LockRealm(lock, *platform.console);
  Handed(platform, std::move(realm), args.All("outbound")).Run();
}

}  // namespace vardolin::vrealm
