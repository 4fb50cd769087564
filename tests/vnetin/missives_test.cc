// Missives: local delivery, posting onwards through an agent, the answers
// to failed relays, a foreign record inside a missive, and a run stopped
// while a later packet is read.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "data/coding.h"
#include "platform/error.h"
#include "platform/platform.h"
#include "tests/support/faulty_run.h"
#include "tests/vnetin/network.h"
#include "vnetin/missive_record.h"
#include "vnetin/vnetin.h"

namespace vardolin::testing {
namespace {

using vnetin::MissiveLine;
using vnetin::MissiveRecord;

// One posted group as the tests compare it: the header record, the missive record after it, and
// the text lines with their trailing blanks cut off.
struct Reply {
  TransitHeader header;
  MissiveRecord missive;
  std::vector<std::string> lines;
};

// The groups appended to a's local transit file after its file header.
std::vector<Reply> Groups(Network& net) {
  // The file is cut into 84-byte records and sorted by the type number at byte 0. The file header
  // matches none of the three types tested and so drops out. Types 9 and 10 are stored in the
  // group opened last, so a group header has to come before them: out.back() on an empty vector is
  // undefined. An empty file gives no groups.
  std::vector<Reply> out;
  for (const std::string& rec : net.Records(net.A("data/Vtransit.dat"), 84)) {
    const int16_t type = DecodeInt16(rec, 0);
    if (type == kGroupHeaderRecord) out.push_back({TransitHeader::Decode(rec), {}, {}});
    if (type == 9) out.back().missive = MissiveRecord::Decode(rec);
    if (type == 10) out.back().lines.push_back(TrimRight(MissiveLine::Decode(rec).Line));
  }
  return out;
}

// Compares whole lines, so a log line with anything added before or after the wanted text doesn't
// count.
bool LogHas(Network& net, const std::string& line) {
  std::vector<std::string> log = net.LogLines();
  return std::find(log.begin(), log.end(), line) != log.end();
}

// Sends eight missives in one packet and checks the message base against the cases in order. User
// numbers follow the order of the AddUser calls: Ann is 1 and the twins are 2 and 3, so "Twin" has
// to reach the later of two equal handles.
TEST(VnetinMissives, DeliveredToHandlesAndToAllPlayers) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "^WSir ^GBob"});
  net.AddUser("a", {"--name", "Twin One", "--handle", "Twin"});
  net.AddUser("a", {"--name", "Twin Two", "--handle", "Twin"});
  struct Case {
    std::string recipient;
    int16_t to_user;  // -2: not delivered
    std::vector<std::string> lines;
  };
  // The handle is found with or without its colour codes, and "All Realm Players now" still counts
  // as an address to all, despite the extra word. The last case has no text at all and must still
  // arrive, as a message with no lines.
  const std::vector<Case> cases = {
      {"Sir Bob", 1, {"plain name"}},
      {"^WSir ^GBob", 1, {"coded name", "two lines"}},
      {"Twin", 3, {"the later twin"}},
      {"All Realm Players now", 0, {"everyone here"}},
      {"All Vardolin Players", -1, {"everyone"}},
      {"Nobody", -2, {"lost"}},
      {"No\nbody\x01", -2, {"lost, its name would break the log's lines"}},
      {"Sir Bob", 1, {}},
  };
  for (const Case& c : cases) {
    // The arguments are the same for each case apart from the recipient and the lines. Every Act
    // adds a group to b's transit file, and the single SendBToA after the loop moves them all at
    // once.
    std::vector<std::string> args = {"9", "--to", "1:100/1", "--player", "Bea Sender",
                                     "--handle", "Bea", "Recipient=" + c.recipient,
                                     "Sender=Bea", "ReplyRealm=7"};
    for (const std::string& l : c.lines) {
      args.push_back("--line");
      args.push_back(l);
    }
    net.Act(args);
  }
  net.SendBToA("vn003001.01a");
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;

  std::vector<Message> m = net.Messages();
  size_t i = 0;
  for (const Case& c : cases) {
    // Undelivered cases leave no message, so i stays where it is and keeps pointing at the next
    // delivered one. Of the eight cases six are delivered, and i ends at 6.
    if (c.to_user == -2) continue;
    SCOPED_TRACE(c.recipient);
    // An ASSERT, since m[i] below would read past the end if a message were missing.
    ASSERT_LT(i, m.size());
    const MessageHeader& h = m[i].header;
    EXPECT_EQ(h.ToUser, c.to_user);
    EXPECT_EQ(h.FromName, "Bea");
    EXPECT_EQ(h.FromUser, 0);
    // In the node list that Network writes, Beta Realm (1:100/2) stands third, after Coord Keep
    // and Alpha Realm.
    EXPECT_EQ(h.FromRealm, 3);  // the peer's index record
    EXPECT_EQ(h.MsgDate, kToday);
    EXPECT_EQ(h.MsgTime, kNowClock);
    EXPECT_EQ(h.ReadFlag, 0);
    EXPECT_EQ(h.MsgStatus, 1);
    EXPECT_EQ(h.Word43, 1);
    EXPECT_EQ(h.ReplyRealm, 7);
    EXPECT_EQ(h.RedirectDate, 0);
    EXPECT_EQ(h.Word51, 0);
    EXPECT_EQ(m[i].lines, c.lines);
    ++i;
  }
  // Catches surplus messages, for instance one stored for a recipient who was not found.
  EXPECT_EQ(m.size(), i);
  EXPECT_TRUE(LogHas(net, "Incoming missive for Nobody not delivered - User not Found."));
  // The line feed and the \x01 in the name each come out as "?", so the entry stays on one line of
  // the log.
  EXPECT_TRUE(LogHas(net, "Incoming missive for No?body? not delivered - User not Found."));
  EXPECT_NE(r.out.find("Incoming missive for Nobody not delivered - User not Found."),
            std::string::npos);
}

// Two user records share name, handle and agent address, and only the second is active. The
// deleted one is added first, so a search that stopped at the first matching name would pick it.
// LastLogon shows which record was taken: dates are year and day of year, so 1997001 is 1 January
// and must become kToday, 1997064 (5 March), in the active record alone.
TEST(VnetinMissives, GroupsFindTheActiveUserOfTheirPlayer) {
  Network net;
  const std::vector<std::string> agent = {"--name", "Bea Sender", "--handle", "Bea", "--agent",
                                          "1:100/2", "--set", "LastLogon=1997001"};
  std::vector<std::string> deleted = agent;
  deleted.insert(deleted.end(), {"--set", "UserStatus=0"});
  const int16_t old_rec = net.AddUser("a", deleted);
  const int16_t rec = net.AddUser("a", agent);
  net.Act({"9", "--to", "1:100/1", "--player", "Bea Sender", "--handle", "Bea", "Recipient=Bea"});
  net.SendBToA("vn003001.01a");
  EXPECT_EQ(net.RunA().exit_code, 0);
  EXPECT_EQ(net.User(old_rec).LastLogon, 1997001);
  EXPECT_EQ(net.User(rec).LastLogon, kToday);
  // The missive itself goes to the last user of that handle.
  ASSERT_EQ(net.Messages().size(), 1u);
  EXPECT_EQ(net.Messages()[0].header.ToUser, rec);
}

// Fixture for missives that pass through realm a on their way. SetUp gives a the agent of Bea, a
// user whose agent address is the peer 1:100/2. Send then makes the packet, delivers it and runs
// vnetin, leaving the packet's bytes and the run's result for the test to examine.
class Relay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handle has a colour code that the packets leave out, so the tests can tell a name taken
    // from this record from one copied out of the packet. The old LastLogon makes an update
    // visible.
    agent_ = net_.AddUser("a", {"--name", "Bea Sender", "--handle", "^YBea", "--gender", "F",
                                "--agent", "1:100/2", "--password", "secret", "--set",
                                "LastLogon=1997001"});
  }
  // A missive of Bea's, sent through her agent here (redirect 1:100/1).
  void Send(const std::string& to, const std::string& password,
            const std::vector<std::string>& extra = {}) {
    // The redirect names realm a while `to` is the final destination, so 1:100/3 asks for a relay
    // and 1:100/1 ends here. Player, handle, gender and kind differ between tests and come in
    // through `extra`.
    std::vector<std::string> args = {"9", "--to", to, "--redirect", "1:100/1", "--line",
                                     "relayed one", "--line", "relayed two",
                                     "Recipient=Zed", "Sender=Bea", "AgentPassword=" + password};
    args.insert(args.end(), extra.begin(), extra.end());
    net_.Act(args);
    packet_ = net_.SendBToA("vn003001.01a");
    result_ = net_.RunA();
    // Holds for refused relays too: a wrong password or a missing agent is answered by a missive
    // and doesn't make the run fail.
    EXPECT_EQ(result_.exit_code, 0) << result_.out;
  }
  Network net_;
  int16_t agent_ = 0;
  // The bytes of b's packet as they were sent, kept because the run deletes the file from the
  // inbound directory.
  std::string packet_;
  RunResult result_;
};

TEST_F(Relay, AgentPostsTheMissiveOnwardsInItsOwnName) {
  // The password is given as "Secret" and stored as "secret", so the comparison must ignore case.
  Send("1:100/3", "Secret", {"--player", "Bea Sender", "--handle", "Bea", "--gender", "F"});
  std::vector<Reply> g = Groups(net_);
  ASSERT_EQ(g.size(), 1u);
  const TransitHeader& h = g[0].header;
  // The group starts afresh from realm a: a becomes the origin, the old destination stays, and the
  // redirect is cleared because the detour is over.
  EXPECT_EQ(h.Origin, (NodeAddress{1, 100, 1}));
  EXPECT_EQ(h.Destination, (NodeAddress{1, 100, 3}));
  EXPECT_TRUE(h.Redirect.IsNone());
  EXPECT_EQ(h.HeaderKind, 0);
  EXPECT_EQ(h.Text1, "Bea Sender");
  // Taken from the agent's user record: the packet itself said plain "Bea".
  EXPECT_EQ(h.Text2, "^YBea");
  EXPECT_EQ(h.SenderGender, 'F');
  EXPECT_EQ(h.Date, kToday);
  EXPECT_EQ(h.Time, kNowClock);
  EXPECT_EQ(h.Processed, 0);
  EXPECT_EQ(h.NetId, "01");
  std::vector<std::string> recs = net_.Records(net_.A("data/Vtransit.dat"), 84);
  // File header, group header, missive and two text lines.
  ASSERT_EQ(recs.size(), 5u);
  // The sum is worked out again from the stored group header and must agree with the value kept in
  // it.
  EXPECT_EQ(h.Checksum, CSumHeader(recs[1]));
  const MissiveRecord& m = g[0].missive;
  EXPECT_EQ(m.Recipient, "Zed");
  EXPECT_EQ(m.Sender, "^YBea");
  // The password has done its work at this realm and must not travel on to the next one.
  EXPECT_EQ(m.AgentPassword, "");
  EXPECT_EQ(m.Date, kToday);
  EXPECT_EQ(m.MsgStatus, 1);
  EXPECT_EQ(m.Word43, 1);
  // The lines travel unchanged.
  EXPECT_EQ(recs[3] + recs[4], packet_.substr(3 * 84, 2 * 84));
  EXPECT_TRUE(net_.Messages().empty());
  EXPECT_EQ(net_.User(agent_).LastLogon, kToday);
}

// The player name here belongs to no user, which leaves the handle as the only way to the agent.
// "Bea" has to match the stored "^YBea" for LastLogon to change, and the missive is then delivered
// to Zed as usual.
TEST_F(Relay, RedirectedMessageFindsTheAgentByItsPlainHandle) {
  net_.AddUser("a", {"--name", "Zed Local", "--handle", "Zed"});
  net_.Act({"9", "--to", "1:100/1", "--player", "VMNT Redirected.", "--handle", "Bea", "--line",
            "forwarded", "Recipient=Zed", "Sender=Bea"});
  net_.SendBToA("vn003001.01a");
  EXPECT_EQ(net_.RunA().exit_code, 0);
  EXPECT_EQ(net_.User(agent_).LastLogon, kToday);
  EXPECT_EQ(net_.Messages().size(), 1u);
}

TEST_F(Relay, WrongPasswordIsAnsweredByTheAgentAndNothingIsPosted) {
  for (const char* gender : {"F", "M"}) {
    SCOPED_TRACE(gender);
    // Emptied so that Groups sees only the answer of this round.
    WriteFileBytes(net_.A("data/Vtransit.dat"), "");
    Send("1:100/3", "wrong", {"--player", "Bea Sender", "--handle", "Bea", "--gender", gender});
    std::vector<Reply> g = Groups(net_);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].header.Origin, (NodeAddress{1, 100, 1}));
    // The answer goes back to the realm the packet came from, not to 1:100/3, where the missive
    // was bound.
    EXPECT_EQ(g[0].header.Destination, (NodeAddress{1, 100, 2}));
    EXPECT_EQ(g[0].header.Text1, "");
    EXPECT_EQ(g[0].header.SenderGender, ' ');
    EXPECT_EQ(g[0].missive.Recipient, "Bea");
    EXPECT_EQ(g[0].missive.Sender, "^YBea");
    EXPECT_EQ(g[0].missive.ReplyRealm, 0);
    // The agent's record says F in both rounds, so "Lord" in the second shows that the title
    // follows the gender in the packet's group header.
    const std::string title = std::string(gender) == "F" ? "Lady" : "Lord";
    // The password is quoted back as it was given, and the agent signs with the coded handle. A
    // hex escape in C++ takes in every hex digit that follows it; here the closing quote or the
    // "^" ends \x0E.
    EXPECT_EQ(g[0].lines,
              (std::vector<std::string>{
                  title + " Bea,^\x0E",
                  "Sorry, but I cannot honor your request to forward a message for",
                  "you in my name. You gave the password (wrong), which",
                  "is not what we agreed on when you sent me to look after the",
                  "Castle on this Realm! If you are a spy trying to subvert my",
                  "loyalties, then I hope you DIE, SCUM!!! I will NEVER betray my",
                  "true master!!!^\x0E^YBea."}));
    EXPECT_TRUE(LogHas(net_, "Warning : Password mismatch. Agent will not post message."));
    EXPECT_TRUE(net_.Messages().empty());
  }
}

// A local player of the sender's name relays nothing: his blank agent
// password must not let a remote realm post in his name.
TEST_F(Relay, NoAgentIsAnsweredByTheNetManager) {
  // Ann has no agent address, and her handle is sent with both player names. Neither the unknown
  // name with a known handle nor the known name without an agent may pass, even though the
  // password sent is blank.
  net_.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  for (const char* player : {"Nobody Here", "Ann Local"}) {
    SCOPED_TRACE(player);
    WriteFileBytes(net_.A("data/Vtransit.dat"), "");
    Send("1:100/3", "", {"--player", player, "--handle", "Ann"});
    std::vector<Reply> g = Groups(net_);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].header.Destination, (NodeAddress{1, 100, 2}));
    // With no agent to sign the answer, it carries this fixed name, and its text names the realm
    // that refused.
    EXPECT_EQ(g[0].missive.Sender, "Vardolin Net Manager");
    EXPECT_EQ(g[0].lines, (std::vector<std::string>{
                              "You attempted to forward a message through Alpha Realm",
                              "cannot be processed. You don't have an Agent here!"}));
    EXPECT_TRUE(LogHas(net_, "Warning : User (Agent) to forward from is not on this realm."));
    EXPECT_TRUE(net_.Messages().empty());
  }
}

// Destination and redirect are both realm a, so the agent stores the message locally and posts
// nothing. It then counts as mail from a local user: FromUser is the agent's number and FromRealm
// 0, where a missive straight from the peer has 0 and 3.
TEST_F(Relay, AddressedHereTheAgentDeliversIt) {
  net_.AddUser("a", {"--name", "Zed Local", "--handle", "Zed"});
  Send("1:100/1", "secret", {"--player", "Bea Sender", "--handle", "Bea"});
  EXPECT_TRUE(Groups(net_).empty());
  std::vector<Message> m = net_.Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].header.FromName, "^YBea");
  EXPECT_EQ(m[0].header.FromUser, agent_);
  EXPECT_EQ(m[0].header.FromRealm, 0);
  EXPECT_EQ(m[0].lines, (std::vector<std::string>{"relayed one", "relayed two"}));
}

// A group of kind 2 takes both ways: it is posted on with its kind kept, and a copy is delivered
// here. That copy names the original sender and the peer's realm, as for direct delivery, and not
// the agent.
TEST_F(Relay, DeclarationIsPostedOnwardsAndDeliveredHere) {
  net_.AddUser("a", {"--name", "Zed Local", "--handle", "Zed"});
  Send("1:100/3", "secret", {"--player", "Bea Sender", "--handle", "Bea", "--kind", "2"});
  std::vector<Reply> g = Groups(net_);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].header.HeaderKind, 2);
  EXPECT_EQ(g[0].header.Destination, (NodeAddress{1, 100, 3}));
  std::vector<Message> m = net_.Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].header.FromName, "Bea");
  EXPECT_EQ(m[0].header.FromRealm, 3);
  EXPECT_EQ(m[0].lines, (std::vector<std::string>{"relayed one", "relayed two"}));
}

// A packet of the peer written record by record.
std::string Packet(const std::vector<std::string>& records) {
  // The file header comes first and the records follow with nothing between them. Each must be
  // exactly 84 bytes, or those after it would be read from the wrong offset.
  TransitHeader file = OutboundFileHeader({1, 100, 2}, {1, 100, 1}, "01", kToday, kNowClock);
  std::string out = HeaderRecord(file);
  for (const std::string& r : records) out += r;
  return out;
}

// A group header from Bea at the peer to realm a, with no redirect, so what follows it is
// delivered locally. HeaderRecord fills in the checksum.
std::string GroupHere() {
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = {1, 100, 2};
  h.Destination = {1, 100, 1};
  h.Text1 = "Bea Sender";
  h.Text2 = "Bea";
  h.Date = kToday;
  h.Time = kNowClock;
  h.NetId = "01";
  return HeaderRecord(h);
}

// The record starts out as 84 blanks, and Encode writes the fields into it. The type number, 9,
// comes from MissiveRecord, since nothing sets it here.
std::string Missive(const std::string& to) {
  std::string rec(84, ' ');
  MissiveRecord m;
  m.Recipient = to;
  m.Sender = "Bea";
  m.Encode(&rec);
  return rec;
}

std::string Line(const std::string& text) {
  std::string rec(84, ' ');
  MissiveLine l;
  l.Line = text;
  l.Encode(&rec);
  return rec;
}

// A second missive record stands where a text line or the end of the group was expected. The first
// missive must be kept with the lines read so far, and the odd record must be handled as a missive
// of its own under the same group header.
TEST(VnetinMissives, ForeignRecordEndsTheMissiveAndIsDispatched) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  WriteFileBytes(net.A("inbound/vn003001.01a"),
                 Packet({GroupHere(), Missive("Ann"), Line("one"), Line("two"), Missive("Ann"),
                         Line("three")}));
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<Message> m = net.Messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].lines, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(m[1].lines, std::vector<std::string>{"three"});
  const std::vector<std::string> warning = {
      "Error : Expected message text type 10. Got type  9 ",
      "on record #  6  in the inbound transit file."};
  EXPECT_TRUE(HasRun(net.LogLines(), warning));
  EXPECT_TRUE(HasRun(SplitLines(r.out), warning)) << r.out;
  EXPECT_TRUE(ListDir(net.A("inbound")).empty());

  // The packet was deleted in spite of the error, so a second run finds nothing and adds no
  // message.
  RunResult again = net.RunA();
  EXPECT_NE(again.out.find("   0 file(s) found in inbound directory."), std::string::npos);
  EXPECT_EQ(net.Messages().size(), 2u);
}

// The real file system, except that every read past record 1 of one packet
// fails.
class FailingFile : public File {
 public:
  explicit FailingFile(std::unique_ptr<File> f) : f_(std::move(f)) {}
  int64_t Size() override { return f_->Size(); }
  size_t ReadAt(int64_t offset, char* buf, size_t n) override {
    // Tests the end of the read, not its start. With 84-byte records, reading 84 bytes at 0 ends
    // at 84 and passes, while the next record ends at 168 and throws. The file header can thus be
    // read, but no group.
    if (offset + static_cast<int64_t>(n) > static_cast<int64_t>(kTransitRecordSize))
      throw FatalError(kErrDeviceIo, "injected read failure");
    return f_->ReadAt(offset, buf, n);
  }
  void WriteAt(int64_t offset, std::string_view data) override { f_->WriteAt(offset, data); }
  void Truncate(int64_t size) override { f_->Truncate(size); }
  void Sync() override { f_->Sync(); }
  const std::string& path() const override { return f_->path(); }

 private:
  std::unique_ptr<File> f_;
};

// Hands every call on to the real file system, with two changes: files whose path ends in
// `failing` are opened as a FailingFile, and a test may hook in just before a file is removed.
class FailingFileSystem : public FileSystem {
 public:
  explicit FailingFileSystem(std::string failing) : failing_(std::move(failing)) {}
  std::unique_ptr<File> Open(const std::string& path, OpenMode mode) override {
    auto f = fs_->Open(path, mode);
    // Matching the end of the path lets a test give the bare file name, whatever directory the
    // program puts in front of it.
    if (path.ends_with(failing_)) return std::make_unique<FailingFile>(std::move(f));
    return f;
  }
  bool Exists(const std::string& p) override { return fs_->Exists(p); }
  int64_t Length(const std::string& p) override { return fs_->Length(p); }
  int64_t ModifiedTime(const std::string& p) override { return fs_->ModifiedTime(p); }
  void Remove(const std::string& p) override {
    if (before_remove) before_remove(p);
    fs_->Remove(p);
  }
  void Rename(const std::string& a, const std::string& b) override { fs_->Rename(a, b); }
  std::vector<std::string> Find(const std::string& d, const std::string& m) override {
    return fs_->Find(d, m);
  }
  void MakeDirectory(const std::string& p) override { fs_->MakeDirectory(p); }
  bool DirectoryExists(const std::string& p) override { return fs_->DirectoryExists(p); }
  std::string Resolve(const std::string& p) override { return fs_->Resolve(p); }
  // Called with the path while the file still exists. Left unset, it is skipped.
  std::function<void(const std::string&)> before_remove;

 private:
  std::unique_ptr<FileSystem> fs_ = NewPosixFileSystem();
  std::string failing_;
};

// The first packet is applied in full and the second breaks off after its file header. The rerun
// must then skip the first and apply the second.
TEST(VnetinMissives, RunStoppedInASecondPacketAppliesEveryGroupOnce) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  WriteFileBytes(net.A("inbound/vn003001.01a"),
                 Packet({GroupHere(), Missive("Ann"), Line("first packet")}));
  WriteFileBytes(net.A("inbound/vn003001.01b"),
                 Packet({GroupHere(), Missive("Ann"), Line("second packet")}));

  FailingFileSystem fs("vn003001.01b");
  FakeKeyboard keyboard;
  // Goes through RunInDirectory and not RunA, because the failing file system has to be handed to
  // the program.
  const int status = RunInDirectory(net.A(), fs, [](Platform& p) { return vnetin::Run({}, p); },
                                    &keyboard)
                         .exit_code;

  EXPECT_EQ(status, 1);
  EXPECT_EQ(keyboard.paused_seconds(), 5);
  EXPECT_EQ(SplitLines(ReadFileBytes(net.A("Verr.log")))[2],
            "       Fatal error 57 has occured in module ProcessInbound.");
  // Neither packet is deleted when the run stops, so only the mark in the group header keeps the
  // rerun from delivering the first one twice.
  EXPECT_EQ(ListDir(net.A("inbound")),
            (std::vector<std::string>{"vn003001.01a", "vn003001.01b"}));
  // The first packet's only group was marked when its packet ended.
  EXPECT_EQ(DecodeInt16(ReadFileBytes(net.A("inbound/vn003001.01a")).substr(84), 73), 1);
  ASSERT_EQ(net.Messages().size(), 1u);

  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<Message> m = net.Messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].lines, std::vector<std::string>{"first packet"});
  EXPECT_EQ(m[1].lines, std::vector<std::string>{"second packet"});
  EXPECT_TRUE(ListDir(net.A("inbound")).empty());
}

// 25 packets from 25 senders, the highest-numbered sender's the oldest,
// each with two groups.
std::vector<std::string> TwentyFivePackets(Network& net) {
  const auto start = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::vector<std::string> by_age;
  for (int i = 25; i >= 1; --i) {
    char name[20];
    // Sender 25 gives vn028001.01a and sender 1 gives vn004001.01a, so sorting by name would yield
    // exactly the reverse of the order by age.
    std::snprintf(name, sizeof name, "vn%03d001.01a", 3 + i);
    // Decoded again to change the origin; HeaderRecord below then works out a new checksum to
    // match.
    TransitHeader group = TransitHeader::Decode(GroupHere());
    group.Origin = {1, 200, static_cast<int16_t>(i)};
    const std::string path = net.A(std::string("inbound/") + name);
    WriteFileBytes(path, Packet({HeaderRecord(group), Missive("Ann"), Line(std::string(name) + " 1"),
                                 HeaderRecord(group), Missive("Ann"), Line(std::string(name) + " 2")}));
    // Times are set by hand, one second apart, as files written this quickly might not differ
    // reliably. Sender 25 gets start + 1 and sender 1 start + 25, all still about an hour in the
    // past.
    std::filesystem::last_write_time(path, start + std::chrono::seconds(26 - i));
    by_age.push_back(name);
  }
  return by_age;
}

// Messages come in the order they were stored, so this list shows the order in which groups were
// applied. at(0) throws if a message has no lines.
std::vector<std::string> FirstLines(Network& net) {
  std::vector<std::string> out;
  for (const Message& m : net.Messages()) out.push_back(m.lines.at(0));
  return out;
}

// One run takes every packet it finds, in passes of ten, oldest first
// whatever the names.
TEST(VnetinMissives, OneRunAppliesEveryPacketOldestFirst) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  const std::vector<std::string> by_age = TwentyFivePackets(net);
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(ListDir(net.A("inbound")).empty());
  std::vector<std::string> want;
  // Both groups of a packet come before the next packet's, which makes 50 messages in all.
  for (const std::string& name : by_age) {
    want.push_back(name + " 1");
    want.push_back(name + " 2");
  }
  EXPECT_EQ(FirstLines(net), want);
  std::vector<std::string> found;
  for (const std::string& line : net.LogLines())
    if (line.ends_with(" file(s) found in inbound directory.")) found.push_back(line);
  // Compares every such line in the log, so a further pass that reported 0 files would fail the
  // test too.
  EXPECT_EQ(found, (std::vector<std::string>{"   10 file(s) found in inbound directory.",
                                             "   10 file(s) found in inbound directory.",
                                             "   5 file(s) found in inbound directory."}));
  EXPECT_TRUE(HasRun(net.LogLines(), {"Inbound inbound/" + by_age[24] + " deleted.", ";"}));
}

// A packet that arrives while the run deletes its first pass's packets
// waits for the next run.
TEST(VnetinMissives, PacketArrivingDuringTheRunWaitsForTheNext) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  TwentyFivePackets(net);
  // Sorts before all the other packets by name, so a pass that went by name would take it first.
  const std::string late = net.A("inbound/vn002001.01a");

  // No path ends in this, so nothing fails and only the hook matters.
  FailingFileSystem fs("no such file");
  fs.before_remove = [&](const std::string&) {
    // The hook runs before each removal; the check makes it write the packet at the first one
    // only.
    if (!std::filesystem::exists(late))
      WriteFileBytes(late, Packet({GroupHere(), Missive("Ann"), Line("late")}));
  };
  const int status = RunInDirectory(net.A(), fs, [](Platform& p) { return vnetin::Run({}, p); })
                         .exit_code;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ListDir(net.A("inbound")), std::vector<std::string>{"vn002001.01a"});
  // Two messages from each of the 25 packets, and none from the late one.
  EXPECT_EQ(net.Messages().size(), 50u);

  ASSERT_EQ(net.RunA().exit_code, 0);
  EXPECT_TRUE(ListDir(net.A("inbound")).empty());
  EXPECT_EQ(FirstLines(net).back(), "late");
}

// A run stopped in its second pass: the first pass's packets are gone,
// applied; the rerun applies every other group, each once.
TEST(VnetinMissives, RunStoppedInTheSecondPassAppliesEveryGroupOnce) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  const std::vector<std::string> by_age = TwentyFivePackets(net);

  // Index 14 is the fifth packet of the second pass, which covers 10 to 19.
  FailingFileSystem fs(by_age[14]);
  const int status = RunInDirectory(net.A(), fs, [](Platform& p) { return vnetin::Run({}, p); })
                         .exit_code;
  EXPECT_EQ(status, 1);
  // Packets are deleted when their pass is complete: the first ten are gone, while the second
  // pass's ten and the five not yet reached remain.
  EXPECT_EQ(ListDir(net.A("inbound")).size(), 15u);
  // Packets 0 to 13 were applied, with two groups each.
  EXPECT_EQ(net.Messages().size(), 28u);

  // Packets 10 to 13 are still there but already marked, so the rerun adds only the 22 messages of
  // packets 14 to 24, for 50 in all and in the same order as an unbroken run.
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(ListDir(net.A("inbound")).empty());
  std::vector<std::string> want;
  for (const std::string& name : by_age) {
    want.push_back(name + " 1");
    want.push_back(name + " 2");
  }
  EXPECT_EQ(FirstLines(net), want);
}

}  // namespace
}  // namespace vardolin::testing
