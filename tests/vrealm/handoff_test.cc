// The hand-offs to a real mailer: flow entries written for the file
// attaches, and the originals a tosser has copied removed (only those).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/run_lock.h"
#include "tests/support/test_support.h"
#include "transit/netmail.h"

namespace vardolin {
namespace {

using testing::FileExists;
using testing::ListDir;
using testing::ReadFileBytes;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFileBytes;

constexpr uint16_t kAttach = NetmailMessage::kPrivate | NetmailMessage::kFileAttached |
                             NetmailMessage::kKillSent | NetmailMessage::kLocal;
constexpr uint16_t kSent = 0x0008;

class HandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Run({"new", "leaf", "--address", "1:100/1", "--uplink", "1:100/100"});
    std::filesystem::create_directories(Path("bso"));
    std::filesystem::create_directories(Path("spool"));
  }
  RunResult Run(const std::vector<std::string>& args, int status = 0) {
    RunResult r = RunProgram("vrealm", args, dir_.path());
    EXPECT_EQ(r.exit_code, status) << r.out;
    return r;
  }
  void Message(int number, const std::string& subject, const std::string& intl_dest,
               uint16_t attribute, const std::string& flags = "KFS") {
    NetmailMessage m;
    m.FromName = m.ToName = "Vardolin Net Manager";
    m.Subject = subject;
    m.DestNet = 100;
    m.DestNode = 100;
    m.Attribute = attribute;
    m.Text = "\x01INTL " + intl_dest + " 1:100/1\r\x01" "FLAGS " + flags + "\r\r\n";
    WriteFileBytes(Path("leaf/netmail/" + std::to_string(number) + ".msg"), m.Encode());
  }
  std::string Path(const std::string& p) { return dir_ / p; }
  std::string Abs(const std::string& p) {
    return std::filesystem::absolute(Path(p)).lexically_normal().string();
  }
  TempDir dir_;
};

// Each flavour to its flow file, another zone to its own directory, a line
// never written twice; kill/sent messages are deleted, others marked sent.
TEST_F(HandoffTest, FlowWritesEachAttachToItsNodesFlowFile) {
  struct Case {
    const char* packet;
    const char* dest;
    uint16_t attribute;
    const char* flow;
  } cases[] = {
      {"VN001002.01A", "1:100/100", kAttach, "bso/00640064.flo"},
      {"VN001003.01A", "1:100/7", kAttach | NetmailMessage::kHold, "bso/00640007.hlo"},
      {"VN001004.01A", "1:200/18", kAttach | NetmailMessage::kCrash, "bso/00c80012.clo"},
      {"VN001005.01A", "2:5/1", kAttach & ~NetmailMessage::kKillSent, "bso.002/00050001.flo"},
  };
  int n = 2;
  for (const Case& c : cases) {
    WriteFileBytes(Path(std::string("leaf/outbound/") + c.packet), "packet");
    Message(n++, std::string("outbound/") + c.packet, c.dest, c.attribute);
  }
  // Written before by an interrupted run: not written again.
  WriteFileBytes(Path("bso/00640064.flo"), "^" + Abs("leaf/outbound/VN001002.01A") + "\r\n");
  RunResult r = Run({"flow", "leaf", "--outbound", "bso"});
  EXPECT_NE(r.out.find("Wrote 3 flow entry(ies).\n"), std::string::npos) << r.out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    const std::string line = "^" + Abs(std::string("leaf/outbound/") + c.packet);
    EXPECT_EQ(ReadFileBytes(Path(c.flow)),
              line + (std::string(c.packet) == "VN001002.01A" ? "\r\n" : "\n"));
    EXPECT_TRUE(FileExists(Path(std::string("leaf/outbound/") + c.packet)));
  }
  EXPECT_EQ(ListDir(Path("leaf/netmail")), std::vector<std::string>{"5.msg"});
  const NetmailMessage kept = NetmailMessage::Decode(ReadFileBytes(Path("leaf/netmail/5.msg")));
  EXPECT_EQ(kept.Attribute & kSent, kSent);
  // Nothing is handed twice.
  r = Run({"flow", "leaf", "--outbound", "bso"});
  EXPECT_NE(r.out.find("Wrote 0 flow entry(ies).\n"), std::string::npos) << r.out;
}

// A mistyped outbound, and a realm another run holds, are refused with
// the message, the packet and the mailer's directories as they were.
TEST_F(HandoffTest, MissingOutboundOrAHeldRealmIsRefused) {
  struct Case {
    std::vector<std::string> args;
    bool hold;
    int status;
    std::string err;
  };
  const std::string held = "another run (process " + std::to_string(getpid()) +
                           ") holds this game directory";
  const Case cases[] = {
      {{"flow", "leaf", "--outbound", "bso/outb"}, false, 2,
       "vrealm flow: --outbound bso/outb: no such directory\n"},
      {{"handed", "leaf", "--outbound", "bso", "--outbound", "spol"}, false, 2,
       "vrealm handed: --outbound spol: no such directory\n"},
      {{"flow", "leaf", "--outbound", "bso"}, true, 3, "vrealm flow: refused: " + held},
      {{"handed", "leaf", "--outbound", "bso"}, true, 3, "vrealm handed: refused: " + held},
  };
  WriteFileBytes(Path("leaf/outbound/VN002001.01A"), "packet");
  Message(2, "outbound/VN002001.01A", "1:100/100", kAttach);
  const std::string message = ReadFileBytes(Path("leaf/netmail/2.msg"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    RunLock lock(Path("leaf"));
    if (c.hold) {
      ASSERT_EQ(lock.Take(), RunLock::Result::kTaken) << lock.message();
    }
    RunResult r = testing::RunProgramApart("vrealm", c.args, dir_.path());
    EXPECT_EQ(r.exit_code, c.status) << r.out << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(ReadFileBytes(Path("leaf/netmail/2.msg")), message);
    EXPECT_EQ(ListDir(Path("leaf/outbound")), std::vector<std::string>{"VN002001.01A"});
    EXPECT_TRUE(ListDir(Path("bso")).empty());
    EXPECT_FALSE(std::filesystem::exists(Path("spol")));
  }
}

// A missing file, and a node the mailer is in a session with, leave the
// message as it is.
TEST_F(HandoffTest, FlowLeavesWhatItCannotHandOver) {
  Message(2, "outbound/VN001002.01A", "1:100/100", kAttach);
  WriteFileBytes(Path("leaf/outbound/VN001003.01A"), "packet");
  Message(3, "^outbound/VN001003.01A", "1:100/7", kAttach);
  WriteFileBytes(Path("bso/00640007.bsy"), "");
  RunResult r = Run({"flow", "leaf", "--outbound", "bso"});
  EXPECT_NE(r.out.find("leaf/netmail/2.msg: left: attached file leaf/outbound/VN001002.01A "
                       "not found\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("leaf/netmail/3.msg: left: the mailer is in a session with 1:100/7\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ListDir(Path("leaf/netmail")), (std::vector<std::string>{"2.msg", "3.msg"}));
  EXPECT_EQ(ListDir(Path("bso")), std::vector<std::string>{"00640007.bsy"});
}

// Only the realm's own packets are handed over for deletion after
// sending, and only when the message asks for that: any other attach is
// left as it is, with a line.
TEST_F(HandoffTest, FlowHandsOverOnlyTheRealmsOwnPackets) {
  WriteFileBytes(Path("leaf/outbound/readme.txt"), "notes");
  WriteFileBytes(Path("leaf/outbound/VN002001.01A"), "another realm's");
  WriteFileBytes(Path("leaf/outbound/VN001002.02A"), "another net's");
  WriteFileBytes(Path("leaf/outbound/VN001002.01B"), "packet");
  WriteFileBytes(Path("leaf/netmail/VN001002.01C"), "packet elsewhere");
  struct Case {
    const char* subject;
    const char* flags;
    const char* why;
  } cases[] = {
      {"vusr.dat", "KFS", "leaf/vusr.dat is not a packet of the realm's outbound directory"},
      {"outbound/readme.txt", "KFS",
       "leaf/outbound/readme.txt is not a packet of the realm's outbound directory"},
      {"outbound/VN002001.01A", "KFS",
       "leaf/outbound/VN002001.01A is not a packet of the realm's outbound directory"},
      {"outbound/VN001002.02A", "KFS",
       "leaf/outbound/VN001002.02A is not a packet of the realm's outbound directory"},
      {"netmail/VN001002.01C", "KFS",
       "leaf/netmail/VN001002.01C is not a packet of the realm's outbound directory"},
      {"outbound/VN001002.01B", "TFS",
       "the message does not ask for leaf/outbound/VN001002.01B to be deleted after "
       "sending (FLAGS KFS)"},
  };
  int n = 2;
  for (const Case& c : cases) Message(n++, c.subject, "1:100/100", kAttach, c.flags);
  std::vector<std::string> before;
  for (const std::string& f : ListDir(Path("leaf/netmail")))
    before.push_back(ReadFileBytes(Path("leaf/netmail/" + f)));
  RunResult r = Run({"flow", "leaf", "--outbound", "bso"});
  EXPECT_NE(r.out.find("Wrote 0 flow entry(ies).\n"), std::string::npos) << r.out;
  EXPECT_TRUE(ListDir(Path("bso")).empty());
  n = 2;
  for (const Case& c : cases) {
    const std::string line = "leaf/netmail/" + std::to_string(n++) + ".msg: left: " + c.why + "\n";
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  }
  std::vector<std::string> after;
  for (const std::string& f : ListDir(Path("leaf/netmail")))
    after.push_back(ReadFileBytes(Path("leaf/netmail/" + f)));
  EXPECT_EQ(after, before);
}

// A packet is removed only when no unsent message attaches it and the
// tosser's outbound lists a copy with its very bytes.
TEST_F(HandoffTest, HandedRemovesOnlyPacketsTheTosserHasCopied) {
  struct Case {
    const char* what;
    const char* packet;
    int message;  // 0 none (deleted by the tosser), else its attribute
    const char* copy;  // bytes of the tosser's copy; nullptr none
    bool removed;
  } cases[] = {
      {"scanned, message deleted", "VN002001.01A", 0, "packet A", true},
      {"scanned, message marked sent", "VN002001.01B", kAttach | kSent, "packet B", true},
      {"not scanned yet", "VN002001.01C", kAttach, "packet C", false},
      {"appended after the scan", "VN002001.01D", 0, "packet D before", false},
      {"never handed over", "VN002001.01E", kAttach | kSent, nullptr, false},
      {"listed itself", "VN002001.01F", 0, nullptr, false},
      {"listed by a relative path", "VN002001.01G", 0, nullptr, false},
  };
  std::string flow;
  int n = 2;
  for (const Case& c : cases) {
    const std::string name = c.packet;
    WriteFileBytes(Path("leaf/outbound/" + name), "packet " + name.substr(name.size() - 1));
    if (c.message != 0)
      Message(n++, "outbound/" + name, "1:100/100", static_cast<uint16_t>(c.message));
    if (c.copy != nullptr) {
      WriteFileBytes(Path("spool/" + name), c.copy);
      flow += "^" + Abs("spool/" + name) + "\n";
    }
  }
  WriteFileBytes(Path("leaf/outbound/VN002001.01D"), "packet D after");
  // A "^" subject the tosser passed on: the mailer sends the packet itself.
  flow += "^" + dir_.path() + "//leaf/./outbound/vn002001.01f\n";
  WriteFileBytes(Path("leaf/VN002001.01G"), "packet G");
  flow += "^leaf/VN002001.01G\n";
  WriteFileBytes(Path("bso/00640064.dlo"), flow);
  RunResult r = Run({"handed", "leaf", "--outbound", "bso"});
  EXPECT_NE(r.out.find("Removed 2 packet(s).\n"), std::string::npos) << r.out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FileExists(Path(std::string("leaf/outbound/") + c.packet)), !c.removed);
  }
  EXPECT_NE(r.out.find("leaf/outbound/VN002001.01F: kept: the mailer sends it from the "
                       "outbound directory\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("leaf/outbound/VN002001.01C: kept: an unsent message still attaches it\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("leaf/outbound/VN002001.01E: kept: no unsent message attaches it and "
                       "the tosser's outbound has no copy of it; attach it again\n"),
            std::string::npos)
      << r.out;
}

// A VNETOUT run between the tosser's scan and "handed" appends to the packet
// the tosser copied: only the groups after the copy go on, in a packet of
// their own with its own attach, which later runs append to.
TEST_F(HandoffTest, HandedSplitsAPacketThatGrewAfterTheScan) {
  const std::map<std::string, std::string> now = {{"VARDOLIN_NOW", "1997-03-05 14:35:00"}};
  auto missive = [&](const std::string& line) {
    Run({"act", "leaf", "9", "--to", "1:100/100", "--line", line});
    ASSERT_EQ(RunProgram("vnetout", {}, Path("leaf"), "", now).exit_code, 0);
  };
  missive("first");
  std::vector<std::string> packets = ListDir(Path("leaf/outbound"));
  ASSERT_EQ(packets.size(), 1u);
  const std::string name = packets[0];
  const std::string first = ReadFileBytes(Path("leaf/outbound/" + name));
  // The tosser's scan: a copy in its spool, the message gone.
  WriteFileBytes(Path("spool/" + name), first);
  WriteFileBytes(Path("bso/00640064.flo"), "^" + Abs("spool/" + name) + "\n");
  std::filesystem::remove(Path("leaf/netmail/2.msg"));
  missive("second");
  const std::string grown = ReadFileBytes(Path("leaf/outbound/" + name));
  ASSERT_GT(grown.size(), first.size());

  RunResult r = Run({"handed", "leaf", "--outbound", "bso"});
  const std::string split = name.substr(0, name.size() - 1) +
                            static_cast<char>(name.back() + 1);
  EXPECT_NE(r.out.find(": split: the tosser sends its copy " + Abs("spool/" + name) +
                       " of the first " + std::to_string(first.size() / 84) + " records; the " +
                       std::to_string((grown.size() - first.size()) / 84) +
                       " records appended since are in leaf/outbound/" + split +
                       ", attached by leaf/netmail/2.msg"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Removed 1 packet(s)."), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(Path("leaf/outbound/" + name)));
  // The file header and the groups the copy does not hold.
  EXPECT_EQ(ReadFileBytes(Path("leaf/outbound/" + split)),
            grown.substr(0, 84) + grown.substr(first.size()));
  NetmailMessage m = NetmailMessage::Decode(ReadFileBytes(Path("leaf/netmail/2.msg")));
  EXPECT_EQ(m.Subject, "outbound/" + split);
  EXPECT_EQ(m.Attribute, kAttach);
  EXPECT_EQ(m.Text, "\x01INTL 1:100/100 1:100/1\r\x01" "FLAGS KFS\r\r\n");

  // The next run appends to the new packet and writes no further attach.
  missive("third");
  EXPECT_EQ(ListDir(Path("leaf/outbound")), std::vector<std::string>{split});
  EXPECT_EQ(ListDir(Path("leaf/netmail")), std::vector<std::string>{"2.msg"});
  EXPECT_GT(ReadFileBytes(Path("leaf/outbound/" + split)).size(),
            84 + grown.size() - first.size());
}

// A run cut short between the attach and the new packet leaves the attach:
// the rerun writes the packet under the name it names, and no second attach.
// A copy that ends inside a group is no copy of whole groups.
TEST_F(HandoffTest, HandedSplitFinishesAfterACutAndNeedsWholeGroups) {
  const std::map<std::string, std::string> now = {{"VARDOLIN_NOW", "1997-03-05 14:35:00"}};
  for (const char* line : {"one", "two"}) {
    Run({"act", "leaf", "9", "--to", "1:100/100", "--line", line});
    if (std::string(line) == "one") {
      ASSERT_EQ(RunProgram("vnetout", {}, Path("leaf"), "", now).exit_code, 0);
    }
  }
  ASSERT_EQ(RunProgram("vnetout", {}, Path("leaf"), "", now).exit_code, 0);
  const std::string name = ListDir(Path("leaf/outbound"))[0];
  const std::string bytes = ReadFileBytes(Path("leaf/outbound/" + name));
  std::filesystem::remove(Path("leaf/netmail/2.msg"));
  const std::string split = name.substr(0, name.size() - 1) + static_cast<char>(name.back() + 1);
  WriteFileBytes(Path("bso/00640064.flo"), "^" + Abs("spool/" + name) + "\n");

  // Cut inside the second group: kept as it is.
  const size_t whole = bytes.size() - 84;  // the second missive's last record
  WriteFileBytes(Path("spool/" + name), bytes.substr(0, whole));
  RunResult r = Run({"handed", "leaf", "--outbound", "bso"});
  EXPECT_NE(r.out.find("attach it again"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileBytes(Path("leaf/outbound/" + name)), bytes);

  // The copy ends after the first group; an attach of the split packet is
  // already there.
  const size_t first_group = 84 * 4;  // file header, group header, missive, line
  WriteFileBytes(Path("spool/" + name), bytes.substr(0, first_group));
  Message(5, "outbound/" + split, "1:100/100", kAttach);
  r = Run({"handed", "leaf", "--outbound", "bso"});
  EXPECT_NE(r.out.find(", attached already"), std::string::npos) << r.out;
  EXPECT_EQ(ReadFileBytes(Path("leaf/outbound/" + split)),
            bytes.substr(0, 84) + bytes.substr(first_group));
  EXPECT_EQ(ListDir(Path("leaf/netmail")), std::vector<std::string>{"5.msg"});
}

}  // namespace
}  // namespace vardolin
