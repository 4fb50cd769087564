// "vrealm mail": a loopback mailer for a network whose realms all live on
// this machine. It carries the packets that the realms' netmail file
// attaches name into the inbound directory of the addressed realm.

#include <map>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/config_record.h"
#include "platform/file_system.h"
#include "platform/record_file.h"
#include "transit/netmail.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/realm_files.h"

namespace vardolin::vrealm {

const char kMailUsage[] =
    "Usage: vrealm mail DIR...\n"
    "A loopback mailer for realms on one machine. For each realm DIR it reads\n"
    "the netmail directory (NetmailPath) as a mailer would: every *.MSG with\n"
    "the file-attach attribute names the file to send in its subject (a\n"
    "leading \"^\" is dropped; a relative path counts from DIR). The message\n"
    "goes to the address of its INTL line, else to DIR's zone and the\n"
    "message's net and node. The file is moved (copied when the message asks\n"
    "neither \"FLAGS KFS\" nor \"^\") into the InboundPath of the realm DIR...\n"
    "with that address. Kill/sent messages are then deleted; others are marked\n"
    "sent. Messages on hold, for an address that is none of the DIRs, or whose\n"
    "file is missing stay as they are, each with a line saying why.\n"
    "A file that arrives where a file of its name already is never\n"
    "overwrites it: it takes the first name that is free when its last\n"
    "character is replaced by A..Z, then 0..9 (VN001002.01A becomes\n"
    "VN001002.01B), which the inbound manager takes like any other packet.\n"
    "Prints one line per message and a count of the files carried.\n";

namespace {

// Turns the exception of ParseAddress into a result. On failure `*out` keeps its old value,
// because the exception comes before the assignment. Exceptions other than UsageError pass
// through.
bool ParseNodeAddress(const std::string& text, NodeAddress* out) {
  try {
    *out = ParseAddress(text);
    return true;
  } catch (const UsageError&) {
    return false;
  }
}

// The name under which the file lands in `inbound`: its own when free.
bool FreeName(FileSystem& fs, const std::string& inbound,
              const std::string& name, std::string* out) {
  if (!fs.Exists(inbound + name)) {
    *out = name;
    return true;
  }
  // Tried in this order when the name is taken, 36 candidates in all. For VN001002.01A the first
  // candidate is the taken name itself, so 01B is the first that can succeed. The name must not be
  // empty, or the length below would wrap around; Carry checks that.
  static const char kLast[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (const char* c = kLast; *c != '\0'; ++c) {
    std::string candidate = name.substr(0, name.size() - 1) + *c;
    if (!fs.Exists(inbound + candidate)) {
      *out = candidate;
      return true;
    }
  }
  return false;
}

// Goes through the netmail of each realm in the order given and lets Carry decide about one
// message at a time. Carry makes its checks before it touches a file, so a message that is left
// keeps its attachment too. The platform's file system and console are held by reference and must
// outlive the object.
class Mailer {
 public:
  Mailer(Platform& platform, std::vector<RealmFiles> realms)
      : fs_(*platform.fs), out_(*platform.console), realms_(std::move(realms)) {}

  void Run() {
    for (const RealmFiles& r : realms_) {
      const std::string netmail = r.Within(Trim(r.config.NetmailPath));
      for (const std::string& name : fs_.Find(netmail, "*.msg"))
        Carry(r, netmail + name);
    }
    out_.PrintLine("Carried " + std::to_string(carried_) + " file(s).");
  }

 private:
  // The first realm with the address wins if two share it. The pointer leads into realms_, which
  // must not change while it is in use.
  const RealmFiles* RealmAt(const NodeAddress& a) const {
    for (const RealmFiles& r : realms_)
      if (r.address == a) return &r;
    return nullptr;
  }

  void Say(const std::string& msg_path, const std::string& what) {
    out_.PrintLine(msg_path + ": " + what);
  }

  void Carry(const RealmFiles& from, const std::string& msg_path) {
    NetmailMessage m = NetmailMessage::Decode(ReadWholeFile(fs_, msg_path));
    if ((m.Attribute & NetmailMessage::kFileAttached) == 0) {
      Say(msg_path, "left: no file attached");
      return;
    }
    // Skipped without a line: an earlier run has already delivered it, and a second run must not
    // send it again.
    if ((m.Attribute & NetmailMessage::kSent) != 0) return;
    // The message itself holds only net and node, so the zone comes from the sending realm. A
    // readable INTL address then replaces the whole default.
    NodeAddress dest{from.address.zone, m.DestNet, m.DestNode};
    std::string intl_dest, intl_orig;
    if (m.IntlAddresses(&intl_dest, &intl_orig) &&
        !ParseNodeAddress(intl_dest, &dest)) {
      Say(msg_path, "left: unreadable INTL address \"" + intl_dest + "\"");
      return;
    }
    if ((m.Attribute & NetmailMessage::kHold) != 0) {
      Say(msg_path, "left: on hold for pickup by " + AddressText(dest));
      return;
    }
    const RealmFiles* to = RealmAt(dest);
    if (to == nullptr) {
      Say(msg_path, "left: " + AddressText(dest) + " is none of the realms given");
      return;
    }
    std::string subject = m.Subject;
    const bool caret = !subject.empty() && subject[0] == '^';
    if (caret) subject.erase(0, 1);
    // The path counts from the sending realm, but only the last part of it is used as the name in
    // the inbound directory.
    const std::string source = from.Within(subject);
    const std::string base = FileNameOf(subject);
    // These would name a directory rather than a file, and FreeName needs at least one character
    // to replace.
    if (base.empty() || base == "." || base == "..") {
      Say(msg_path, "left: \"" + subject + "\" names no file");
      return;
    }
    if (!fs_.Exists(source)) {
      Say(msg_path, "left: attached file " + source + " not found");
      return;
    }
    const std::string inbound = to->Within(Trim(to->config.InboundPath));
    std::string name;
    if (!FreeName(fs_, inbound, base, &name)) {
      Say(msg_path, "left: no free name for " + base + " in " +
                        inbound);
      return;
    }
    // The literal is split because F is a hexadecimal digit: written in one piece, the escape
    // would take it in as part of the number.
    const bool kill_file = caret || m.Text.find("\x01" "FLAGS KFS") != std::string::npos;
    if (kill_file) {
      fs_.Rename(source, inbound + name);
    } else {
      WriteWholeFile(fs_, inbound + name, ReadWholeFile(fs_, source));
    }
    // The message is changed only after the file has been carried. An exception before this point
    // leaves the message as it was, to be tried again by the next run.
    ++carried_;
    Say(msg_path, std::string(kill_file ? "moved " : "copied ") + source +
                      " to " + AddressText(dest) + " as " + inbound + name);
    if ((m.Attribute & NetmailMessage::kKillSent) != 0) {
      fs_.Remove(msg_path);
    } else {
      // This mark is what makes the next run pass over the message.
      m.Attribute |= NetmailMessage::kSent;
      WriteWholeFile(fs_, msg_path, m.Encode());
    }
  }

  FileSystem& fs_;
  Console& out_;
  std::vector<RealmFiles> realms_;
  int carried_ = 0;
};

}  // namespace

void RunMail(const std::vector<std::string>& argv, Platform& platform) {
  Args args(argv, OptionSpec{});
  if (args.positional().empty()) throw UsageError("name at least one realm DIR");
  std::vector<RealmFiles> realms;
  // All realms are opened before the first message is carried, so a realm can receive files from
  // one named before it, and an exception from OpenRealm ends the command with nothing moved.
  for (const std::string& d : args.positional()) {
    RealmFiles r = OpenRealm(*platform.fs, d);
    realms.push_back(std::move(r));
  }
  Mailer(platform, std::move(realms)).Run();
}

}  // namespace vardolin::vrealm
