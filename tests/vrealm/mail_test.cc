// The loopback mailer: file attaches carried between realms on one machine.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The coordinator's uplink connects to itself, so that the index routes it.
    Run({"new", "hub", "--address", "1:100/100", "--uplink", "1:100/1", "--node",
         "1:100/1,connect=1:100/1"});
    Run({"new", "leaf", "--address", "1:100/1"});
  }
  RunResult Run(const std::vector<std::string>& args, int status = 0) {
    RunResult r = RunProgram("vrealm", args, dir_.path());
    EXPECT_EQ(r.exit_code, status) << r.out;
    return r;
  }
  // A file attach in the leaf's netmail directory for the packet `name`.
  void Attach(int number, const std::string& name, const std::string& intl_dest,
              uint16_t attribute, int dest_net = 100, int dest_node = 100,
              const std::string& flags = "\x01" "FLAGS KFS\r") {
    NetmailMessage m;
    m.FromName = m.ToName = "Vardolin Net Manager";
    m.Subject = "outbound/" + name;
    m.DestNet = static_cast<int16_t>(dest_net);
    m.DestNode = static_cast<int16_t>(dest_node);
    m.Attribute = attribute;
    m.Text = (intl_dest.empty() ? "" : "\x01INTL " + intl_dest + " 1:100/1\r") + flags + "\r\n";
    WriteFileBytes(Path("leaf/netmail/" + std::to_string(number) + ".MSG"), m.Encode());
    WriteFileBytes(Path("leaf/outbound/" + name), "packet " + name);
  }
  std::string Path(const std::string& p) { return dir_ / p; }
  TempDir dir_;
};

// Carried, or left in place with a line saying why.
TEST_F(MailTest, CarriesKnownAddressesAndLeavesTheRest) {
  Attach(1, "VN002001.01A", "1:100/100", kAttach);
  Attach(2, "VN002001.01B", "", kAttach);  // zone of the realm, net/node of the header
  Attach(3, "VN002003.01A", "1:100/7", kAttach, 100, 7);
  Attach(4, "VN002001.01C", "1:100/100", kAttach | NetmailMessage::kHold);
  RunResult r = Run({"mail", "hub", "leaf"});
  EXPECT_EQ(ReadFileBytes(Path("hub/inbound/VN002001.01A")), "packet VN002001.01A");
  EXPECT_EQ(ReadFileBytes(Path("hub/inbound/VN002001.01B")), "packet VN002001.01B");
  EXPECT_EQ(ListDir(Path("hub/inbound")).size(), 2u);
  EXPECT_EQ(ListDir(Path("leaf/netmail")), (std::vector<std::string>{"3.MSG", "4.MSG"}));
  EXPECT_EQ(ListDir(Path("leaf/outbound")),
            (std::vector<std::string>{"VN002001.01C", "VN002003.01A"}));
  EXPECT_NE(r.out.find("leaf/netmail/3.MSG: left: 1:100/7 is none of the realms given\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("leaf/netmail/4.MSG: left: on hold for pickup by 1:100/100\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Carried 2 file(s).\n"), std::string::npos);
}

// A packet arriving where a file of its name is takes the next free last
// character; the waiting file is untouched.
TEST_F(MailTest, ArrivingPacketNeverOverwrites) {
  WriteFileBytes(Path("hub/inbound/VN002001.01A"), "waiting");
  WriteFileBytes(Path("hub/inbound/VN002001.01B"), "waiting too");
  Attach(1, "VN002001.01A", "1:100/100", kAttach);
  RunResult r = Run({"mail", "hub", "leaf"});
  EXPECT_EQ(ReadFileBytes(Path("hub/inbound/VN002001.01A")), "waiting");
  EXPECT_EQ(ReadFileBytes(Path("hub/inbound/VN002001.01B")), "waiting too");
  EXPECT_EQ(ReadFileBytes(Path("hub/inbound/VN002001.01C")), "packet VN002001.01A");
}

// What the mailer cannot carry stays where it is, message and file, with a
// line saying why; a full set of 36 inbound names is one such case.
TEST_F(MailTest, LeavesWhatItCannotCarry) {
  Attach(1, "VN002001.01A", "1:100/100", kAttach & ~NetmailMessage::kFileAttached);
  Attach(2, "VN002001.01B", "1:100", kAttach);
  Attach(3, "VN002001.01C", "1:100/100", kAttach);
  std::remove(Path("leaf/outbound/VN002001.01C").c_str());
  Attach(4, "VN002001.01D", "1:100/100", kAttach);
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
    WriteFileBytes(Path(std::string("hub/inbound/VN002001.01") + c), "waiting");
  RunResult r = Run({"mail", "hub", "leaf"});
  for (const char* line : {
           "leaf/netmail/1.MSG: left: no file attached\n",
           "leaf/netmail/2.MSG: left: unreadable INTL address \"1:100\"\n",
           "leaf/netmail/3.MSG: left: attached file leaf/outbound/VN002001.01C not found\n",
           "leaf/netmail/4.MSG: left: no free name for VN002001.01D in hub/inbound/\n",
           "Carried 0 file(s).\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  EXPECT_EQ(ListDir(Path("leaf/netmail")),
            (std::vector<std::string>{"1.MSG", "2.MSG", "3.MSG", "4.MSG"}));
  EXPECT_EQ(ListDir(Path("leaf/outbound")),
            (std::vector<std::string>{"VN002001.01A", "VN002001.01B", "VN002001.01D"}));
  EXPECT_EQ(ListDir(Path("hub/inbound")).size(), 36u);
}

// Without kill/sent the message stays, marked sent, and is not carried
// again; without "KFS" the file is copied, not moved.
TEST_F(MailTest, KeepsMessagesWithoutKillSentAndCopiesWithoutKfs) {
  Attach(1, "VN002001.01A", "1:100/100", kAttach & ~NetmailMessage::kKillSent, 100, 100, "");
  Run({"mail", "hub", "leaf"});
  EXPECT_TRUE(FileExists(Path("leaf/outbound/VN002001.01A")));
  EXPECT_TRUE(FileExists(Path("hub/inbound/VN002001.01A")));
  const NetmailMessage m = NetmailMessage::Decode(ReadFileBytes(Path("leaf/netmail/1.MSG")));
  EXPECT_EQ(m.Attribute & 0x0008, 0x0008);
  RunResult again = Run({"mail", "hub", "leaf"});
  EXPECT_NE(again.out.find("Carried 0 file(s).\n"), std::string::npos);
  EXPECT_EQ(ListDir(Path("hub/inbound")).size(), 1u);
}

TEST_F(MailTest, RefusesADirectoryWithoutARealm) {
  RunResult r = Run({"mail", "hub", "nowhere"}, 2);
  EXPECT_NE(r.out.find("no realm in nowhere/"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vardolin
