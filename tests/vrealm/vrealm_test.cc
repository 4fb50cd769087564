// The realm kit end to end: the real binary on temporary directories.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/config_record.h"
#include "data/index_record.h"
#include "data/user_record.h"
#include "tests/support/test_support.h"
#include "tests/support/throwing_file_system.h"
#include "transit/netmail.h"
#include "transit/transit_header.h"
#include "vrealm/vrealm.h"

namespace vardolin {
namespace {

using testing::ReadFileBytes;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;

// Fixed clock handed to each run made through Vrealm(), so that stored dates and times can be
// compared exactly: 5 March 1997 is day 31 + 28 + 5 = 64, stored as 1997064, and 14:35 is stored
// as 1435.
const std::map<std::string, std::string> kNow = {{"VARDOLIN_NOW", "1997-03-05 14:35:00"}};

// Runs the kit with cwd as its working directory, so relative names such as "x" or "missing.dat"
// resolve inside the test's temporary directory.
RunResult Vrealm(const std::vector<std::string>& args, const std::string& cwd) {
  return RunProgram("vrealm", args, cwd, "", kNow);
}

// Cuts a file image into fixed-size records. A trailing piece shorter than size is dropped, so a
// count of the result says nothing about leftover bytes. size must not be 0, or the loop would
// never advance.
std::vector<std::string> Records(const std::string& bytes, size_t size) {
  std::vector<std::string> out;
  for (size_t off = 0; off + size <= bytes.size(); off += size)
    out.push_back(bytes.substr(off, size));
  return out;
}

// gtest builds a new fixture object for each test, so each one starts with its own directory and
// no realm in it.
class VrealmTest : public ::testing::Test {
 protected:
  // Only forms the path. The directory appears when a test runs "new", which refuses a place that
  // already holds a realm.
  std::string Realm() { return dir_ / "realm"; }
  TempDir dir_;
};

TEST_F(VrealmTest, NewMakesARealmTheNetManagersAccept) {
  RunResult r = Vrealm({"new", Realm()}, dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;

  ConfigRecord cfg = ConfigRecord::Decode(ReadFileBytes(Realm() + "/vcfg.dat"));
  EXPECT_EQ(cfg.Version, "2.21");
  EXPECT_EQ(cfg.NetId, "01");
  EXPECT_EQ(cfg.LocalZone, 1);
  EXPECT_EQ(cfg.LocalNode, 1);
  EXPECT_EQ(cfg.DataPath, "data/");

  // This realm, and the coordinator that is also its uplink.
  auto idx = Records(ReadFileBytes(Realm() + "/data/vidx.dat"), IndexRecord::kRecordSize);
  // Has to be an ASSERT: the lines below index both records, and a short file must end the test
  // here.
  ASSERT_EQ(idx.size(), 2u);
  IndexRecord own = IndexRecord::Decode(idx[0]);
  IndexRecord coord = IndexRecord::Decode(idx[1]);
  EXPECT_EQ(own.RoutingCode, kRouteThisNode);
  EXPECT_EQ(coord.RoutingCode, kRouteDefaultOutbound);
  EXPECT_EQ(coord.NodeStatus, kNodeCoordinator);
  // The realm's own record connects to the coordinator, which is why the coordinator is the one
  // that carries the default outbound route.
  EXPECT_EQ(own.Connect(), coord.Address());

  auto aliases = Records(ReadFileBytes(Realm() + "/valias.dat"), AliasRecord::kRecordSize);
  ASSERT_EQ(aliases.size(), 10u);
  // A new realm gets all ten alias slots written out, each of them unused.
  for (const std::string& a : aliases) EXPECT_FALSE(AliasRecord::Decode(a).IsUsed());

  // Records here are 100 bytes. The remainder check rules out a partial record at the end, and the
  // next one asks for at least 349 whole records.
  EXPECT_EQ(ReadFileBytes(Realm() + "/vgame.dat").size() % 100, 0u);
  EXPECT_GE(ReadFileBytes(Realm() + "/vgame.dat").size(), 349u * 100);
  for (const char* f : {"vusr.dat", "vmit.dat", "data/vmsghead.dat", "data/vmsgtext.dat",
                        "data/Vtransit.dat", "data/vagent.dat"})
    EXPECT_TRUE(testing::FileExists(Realm() + "/" + f)) << f;
  for (const char* d : {"inbound", "outbound", "netmail", "work", "text"})
    EXPECT_TRUE(testing::FileExists(Realm() + "/" + d)) << d;

  // A second realm in the same place is refused, the first left alone.
  std::string before = ReadFileBytes(Realm() + "/vcfg.dat");
  // Exit code 2 is the kit's refusal. Comparing the whole configuration before and after shows the
  // refusal came before anything was written to it.
  EXPECT_EQ(Vrealm({"new", Realm()}, dir_.path()).exit_code, 2);
  EXPECT_EQ(ReadFileBytes(Realm() + "/vcfg.dat"), before);
}

TEST_F(VrealmTest, NodesAreRoutedFromTheirConnectAddresses) {
  // 1:100/1 is the hub; 2 hangs below it and 4 below 2; 3 is its uplink.
  testing::WriteFileBytes(dir_ / "nodes.txt",
                          "# the network\n"
                          "1:100/3, name=Uplink Realm, status=10\n"
                          "1:100/1, connect=1:100/3\n"
                          "1:100/2, connect=1:100/1, archiver=z, mail=hold\n"
                          "1:100/4, connect=1:100/2\n"
                          "1:100/5, connect=1:100/3\n");
  // No --address is given, so the realm takes its default, 1:100/1, which is also one of the nodes
  // listed in the file.
  RunResult r = Vrealm({"new", Realm(), "--nodes", dir_ / "nodes.txt", "--name", "Hub"},
                       dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  auto idx = Records(ReadFileBytes(Realm() + "/data/vidx.dat"), IndexRecord::kRecordSize);
  // Six lines give five records, as the line starting with # is a comment.
  ASSERT_EQ(idx.size(), 5u);
  // Expected records in the order of nodes.txt, which the index keeps. A positive routing code is
  // the 1-based number of the record to send through: 1:100/4 connects to 1:100/2, found at
  // idx[2], hence 3. Node 3 is the default outbound because the realm itself connects to it.
  struct Want {
    int16_t node, routing;
  } want[] = {{3, kRouteDefaultOutbound}, {1, kRouteThisNode}, {2, kRouteDirect},
              {4, 3},  // via record 3, the downlink 1:100/2
              {5, 1}};  // unresolved: through the default outbound, record 1
  for (size_t i = 0; i < 5; ++i) {
    IndexRecord rec = IndexRecord::Decode(idx[i]);
    EXPECT_EQ(rec.IdxNode, want[i].node) << i;
    EXPECT_EQ(rec.RoutingCode, want[i].routing) << i;
  }
  IndexRecord two = IndexRecord::Decode(idx[2]);
  // The setting was given as a lower case z; the record stores it in upper case.
  EXPECT_EQ(two.Archiver, 'Z');
  EXPECT_EQ(two.MailType, kMailHold);
  // The file's line for 1:100/1 has no name, so the one from --name must have reached the realm's
  // own record.
  EXPECT_EQ(IndexRecord::Decode(idx[1]).BbsName, "Hub");
}

TEST_F(VrealmTest, BadArgumentsAreRefusedWithAClearLine) {
  // One refused command line and a fragment of the message it must produce. Only the fragment is
  // searched for, so the wording around it may change freely.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"new"}, "exactly one realm DIR"},
      {{"new", "x", "--address", "1:100"}, "zone:net/node"},
      {{"new", "x", "--address", "1:100/99999"}, "between"},
      {{"new", "x", "--net-id", "abc"}, "--net-id"},
      {{"new", "x", "--bogus"}, "unknown option --bogus"},
      {{"new", "x", "--name"}, "option --name needs a value"},
      {{"new", "x", "--name", "a", "--name", "b"}, "option --name given twice"},
      {{"user"}, "did you mean \"user add\""},
      {{"new", "x", "--node", "1:100/7,color=red"}, "unknown node setting"},
      {{"user", "add", "nowhere", "--name", "A", "--handle", "B"}, "no realm"},
      {{"dump", "missing.dat"}, "no such file"},
      {{"act", "x", "3", "--to", "1:1/1"}, "written by the network programs"},
      {{"act", "x", "9", "--to", "1:1/1", "--count", "0"}, "--count"},
      {{"frobnicate"}, "unknown command"},
  };
  // The cases share one directory, and no command in it succeeds, so realm "x" never comes into
  // being. The two "act" cases therefore also show that a bad type or count is reported in
  // preference to the missing realm.
  for (const Case& c : cases) {
    RunResult r = Vrealm(c.args, dir_.path());
    EXPECT_EQ(r.exit_code, 2) << c.args[0];
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

TEST_F(VrealmTest, VersionIsShownAndANegativeValueIsAValue) {
  RunResult v = Vrealm({"--version"}, dir_.path());
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.out, "vrealm (Vardolin realm kit) 2.21\n");
  // "-5" begins like an option but follows --name, so it is taken as its value. Likewise
  // --version, which prints the kit's version when it stands alone, takes a value after "new" and
  // sets the version of the realm.
  RunResult n = Vrealm({"new", Realm(), "--name", "-5", "--version", "2.20"}, dir_.path());
  ASSERT_EQ(n.exit_code, 0) << n.out;
  EXPECT_NE(n.out.find("Realm \"-5\""), std::string::npos) << n.out;
  EXPECT_NE(n.out.find("version 2.20"), std::string::npos) << n.out;
}

// Every command the kit lists has a help of its own.
TEST_F(VrealmTest, EveryCommandHasHelp) {
  RunResult main = Vrealm({"--help"}, dir_.path());
  ASSERT_EQ(main.exit_code, 0);
  std::vector<std::vector<std::string>> commands;
  // The 10 skips "Commands:" and its newline, leaving the stream at the first command line.
  std::istringstream lines(main.out.substr(main.out.find("Commands:\n") + 10));
  // rfind with position 0 is a prefix test: the list ends at the first line that is not indented
  // by two spaces.
  for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;) {
    std::istringstream words(line);
    std::vector<std::string> cmd;
    std::string word;
    words >> word;
    cmd.push_back(word);
    // Tells a two-word command from a one-word command followed by its description. The character
    // looked at is the second one after the word: in "  user add" the word has 4 letters, so index
    // 2 + 4 + 1 = 7 is the 'a' of "add" and the second word is taken too. A one-word command has
    // at least two spaces there.
    if (line.find("  " + word + " ") == 0 && line[2 + word.size() + 1] != ' ') {
      words >> word;
      cmd.push_back(word);
    }
    commands.push_back(cmd);
  }
  ASSERT_FALSE(commands.empty()) << main.out;
  // Checking the first and last names guards against the parse starting late or stopping early,
  // which would leave commands untested without any failure.
  EXPECT_EQ(commands.front(), std::vector<std::string>{"new"});
  EXPECT_EQ(commands.back(), std::vector<std::string>{"handed"});
  // Taken by value, since --help is appended to the command before it is run.
  for (std::vector<std::string> cmd : commands) {
    const std::string name = cmd.size() == 1 ? cmd[0] : cmd[0] + " " + cmd[1];
    cmd.push_back("--help");
    RunResult r = Vrealm(cmd, dir_.path());
    EXPECT_EQ(r.exit_code, 0) << name;
    // Only the first word is compared, so "user add" needs a usage line that begins "Usage: vrealm
    // user". For a one-word name find returns npos and substr keeps the whole name.
    EXPECT_EQ(r.out.rfind("Usage: vrealm " + name.substr(0, name.find(' ')), 0), 0u)
        << name << "\n" << r.out;
  }
}

TEST_F(VrealmTest, UserAddAppendsPlayersWithStartingValues) {
  ASSERT_EQ(Vrealm({"new", Realm()}, dir_.path()).exit_code, 0);
  RunResult r = Vrealm({"user", "add", Realm(), "--name", "Alice Smith", "--handle",
                        "^WLady ^GAlys", "--gender", "F", "--soldiers", "150"},
                       dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  r = Vrealm({"user", "add", Realm(), "--name", "Bob", "--handle", "Sir Bob", "--set",
              "GoldInVault=777"},
             dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Users are numbered from 1 by their place in vusr.dat, so the second one appended is User 2.
  EXPECT_NE(r.out.find("User 2"), std::string::npos);
  auto users = Records(ReadFileBytes(Realm() + "/vusr.dat"), UserRecord::kRecordSize);
  ASSERT_EQ(users.size(), 2u);
  UserRecord alice = UserRecord::Decode(users[0]);
  EXPECT_EQ(alice.Handle, "^WLady ^GAlys");
  EXPECT_EQ(alice.Gender, 'F');
  EXPECT_EQ(alice.Soldiers, 150);
  EXPECT_EQ(alice.Barracks, 2);  // room for the soldiers
  // Both dates come from the fixed clock: year 1997, day 064.
  EXPECT_EQ(alice.LastLogon, 1997064);
  EXPECT_EQ(alice.JoinDate, 1997064);
  EXPECT_TRUE(alice.IsActive());
  EXPECT_FALSE(alice.IsAgent());
  EXPECT_EQ(PlayerScore(alice), 500 + 150);
  // --set reaches a field by its record name.
  EXPECT_EQ(UserRecord::Decode(users[1]).GoldInVault, 777);
}

TEST_F(VrealmTest, A220RealmGetsTheOlderUserLayout) {
  ASSERT_EQ(Vrealm({"new", Realm(), "--version", "2.20"}, dir_.path()).exit_code, 0);
  EXPECT_EQ(ConfigRecord::Decode(ReadFileBytes(Realm() + "/vcfg.dat")).Version, "2.20");
  ASSERT_EQ(Vrealm({"user", "add", Realm(), "--name", "Old", "--handle", "Timer"},
                   dir_.path())
                .exit_code,
            0);
  std::string rec = ReadFileBytes(Realm() + "/vusr.dat");
  // A 2.20 user record is as long as a 2.21 one. The layouts differ in the bytes of the later
  // fields, which are left as ten blanks.
  ASSERT_EQ(rec.size(), UserRecord::kRecordSize);
  EXPECT_EQ(rec.substr(UserRecord::kV221FieldsOffset, UserRecord::kV221FieldsWidth),
            std::string(10, ' '));
}

TEST_F(VrealmTest, ActWritesAGroupAsTheGameDoes) {
  ASSERT_EQ(Vrealm({"new", Realm()}, dir_.path()).exit_code, 0);
  RunResult r = Vrealm({"act", Realm(), "9", "--to", "1:100/100", "--player", "Alice Smith",
                        "--handle", "Far Player", "--gender", "F", "--line", "Hello there.",
                        "--line", "Second line.", "Recipient=Far Player",
                        "Sender=Lady Alys"},
                       dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // Written all the same, but the sender is no user of the realm.
  EXPECT_NE(r.out.find("Warning: Alice Smith is not a user of " + Realm()), std::string::npos)
      << r.out;
  // The destination is the coordinator that "new" put in the index, so the warning about unknown
  // nodes must stay away.
  EXPECT_EQ(r.out.find("node index"), std::string::npos) << r.out;
  auto recs = Records(ReadFileBytes(Realm() + "/data/Vtransit.dat"), kTransitRecordSize);
  ASSERT_EQ(recs.size(), 5u);  // file header, group header, missive, two lines
  TransitHeader file = TransitHeader::Decode(recs[0]);
  EXPECT_EQ(file.RecordType, kFileHeaderRecord);
  EXPECT_EQ(file.Text2, "DON'T edit this file");
  TransitHeader group = TransitHeader::Decode(recs[1]);
  EXPECT_EQ(group.RecordType, kGroupHeaderRecord);
  EXPECT_EQ(group.Origin, (NodeAddress{1, 100, 1}));
  EXPECT_EQ(group.Destination, (NodeAddress{1, 100, 100}));
  EXPECT_EQ(group.Text1, "Alice Smith");
  EXPECT_EQ(group.SenderGender, 'F');
  EXPECT_EQ(group.Date, 1997064);
  // Hours times 100 plus minutes: 14 * 100 + 35.
  EXPECT_EQ(group.Time, 1435);
  EXPECT_EQ(group.Processed, 0);
  // Recomputed from the raw header bytes as they lie in the file, not from the decoded fields.
  EXPECT_EQ(group.Checksum, CSumHeader(recs[1]));
  // The record type is a two-byte number, low byte first. The explicit length 2 is needed because
  // a plain C string would end at the zero byte.
  EXPECT_EQ(recs[2].substr(0, 2), std::string("\x09\x00", 2));
  // Text fields are padded with blanks: the 10 letters of the recipient are followed by 10 spaces.
  EXPECT_EQ(recs[2].substr(6, 20), "Far Player          ");
  // Each --line becomes a record of its own, type 10, after the type 9 missive.
  EXPECT_EQ(recs[3].substr(0, 2), std::string("\x0A\x00", 2));
  EXPECT_EQ(recs[3].substr(6, 14), "Hello there.  ");
  // A bad field writes nothing.
  std::string before = ReadFileBytes(Realm() + "/data/Vtransit.dat");
  // "lots" is not a number, so the command is refused, and the file must stay byte for byte the
  // same, without even a group header.
  r = Vrealm({"act", Realm(), "17", "--to", "1:100/100", "Barracks=lots"}, dir_.path());
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(ReadFileBytes(Realm() + "/data/Vtransit.dat"), before);

  // --count writes many groups at once, to the --to realms in turn, each
  // header checksummed for its own destination.
  r = Vrealm({"act", Realm(), "17", "--to", "1:100/100", "--to", "1:101/7", "--count", "3",
              "Barracks=5"},
             dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Warning: 1:101/7 is not in the node index of " + Realm() +
                       ": vnetout will not route the group"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Warning: 1:100/100"), std::string::npos) << r.out;
  recs = Records(ReadFileBytes(Realm() + "/data/Vtransit.dat"), kTransitRecordSize);
  // The 5 records from before plus 3 groups of 2, a header and one type 17 record each.
  ASSERT_EQ(recs.size(), 11u);
  // Two destinations for three groups: the third group wraps round to the first --to.
  const NodeAddress in_turn[] = {{1, 100, 100}, {1, 101, 7}, {1, 100, 100}};
  for (int i = 0; i < 3; ++i) {
    // Headers of the new groups are at 5, 7 and 9, their data records at 6, 8 and 10.
    const std::string& head = recs[5 + 2 * i];
    TransitHeader g = TransitHeader::Decode(head);
    EXPECT_EQ(g.RecordType, kGroupHeaderRecord) << i;
    EXPECT_EQ(g.Destination, in_turn[i]) << i;
    EXPECT_EQ(g.Checksum, CSumHeader(head)) << i;
    EXPECT_EQ(recs[6 + 2 * i].substr(0, 2), std::string("\x11\x00", 2)) << i;
  }
  // The first and third groups share destination, fields and clock, so they must be identical:
  // nothing in the records numbers the groups.
  EXPECT_EQ(recs[5], recs[9]);
  EXPECT_EQ(recs[6], recs[10]);

  // --types needs no realm: the writable types with their fields, not the
  // ones only the network programs write.
  r = Vrealm({"act", "--types"}, dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Record type 17 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Barracks (int"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Record type 44 "), std::string::npos) << r.out;
  // The space after the number matters: without it "Record type 3" would also match types such as
  // 30. Type 3 is one that "act" refuses to write.
  EXPECT_EQ(r.out.find("Record type 3 "), std::string::npos) << r.out;
}

TEST_F(VrealmTest, DumpShowsEveryFileANewRealmHas) {
  ASSERT_EQ(Vrealm({"new", Realm()}, dir_.path()).exit_code, 0);
  ASSERT_EQ(Vrealm({"user", "add", Realm(), "--name", "Alice", "--handle", "Alys"},
                   dir_.path())
                .exit_code,
            0);
  ASSERT_EQ(Vrealm({"act", Realm(), "17", "--to", "1:100/100", "Barracks=5"}, dir_.path())
                .exit_code,
            0);
  // A file of the realm and the pieces its dump must contain. Each piece is looked for on its own,
  // so their order is not checked.
  struct Case {
    const char* file;
    std::vector<const char*> shows;
  } cases[] = {
      {"vcfg.dat", {"configuration", "NetId  ", "\"01\"", "Version", "\"2.21\""}},
      {"vusr.dat", {"1 record of 350 bytes", "UserName", "\"Alice\""}},
      {"data/vidx.dat", {"2 records", "RoutingCode", "32500", "-1"}},
      {"valias.dat", {"10 records", "AliasFromZone"}},
      {"vgame.dat", {"armour", "weapon", "monster", "level", "\"God\"", "covert operation"}},
      {"data/Vtransit.dat", {"file header", "group header (group 1)", "type 17", "Barracks", "5"}},
      {"data/vmsghead.dat", {"0 records"}},
      {"vmit.dat", {"0 records"}},
      {"data/vmsgtext.dat", {"message text", "0 records"}},
      {"data/vagent.dat", {"agent", "0 records"}},
      {"netmail/2.msg", {"netmail message", "Subject", "\"outbound/VN001002.01A\"",
                         "0x0191", "Text: ^AINTL 1:100/100 1:100/1\\r"}},
  };
  // "new" leaves netmail empty, so a message is written by hand. This has to happen before the
  // loop, whose last case dumps it.
  NetmailMessage m;
  m.FromName = "Vardolin Net Manager";
  m.Subject = "outbound/VN001002.01A";
  m.Attribute = 0x0191;
  m.Text = "\x01INTL 1:100/100 1:100/1\r\x01" "FLAGS KFS\r\r\n";
  testing::WriteFileBytes(Realm() + "/netmail/2.msg", m.Encode());
  for (const Case& c : cases) {
    RunResult r = Vrealm({"dump", Realm() + "/" + c.file}, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << c.file << r.out;
    for (const char* s : c.shows) EXPECT_NE(r.out.find(s), std::string::npos) << c.file << ": " << s;
  }
  RunResult j = Vrealm({"dump", "--json", Realm() + "/vusr.dat"}, dir_.path());
  ASSERT_EQ(j.exit_code, 0);
  EXPECT_NE(j.out.find("\"UserName\": \"Alice\""), std::string::npos) << j.out;
  // Numbers appear in the JSON without quotes. The 100 is a starting value, as the command that
  // added Alice gave no gold.
  EXPECT_NE(j.out.find("\"GoldInHand\": 100"), std::string::npos) << j.out;
}

TEST_F(VrealmTest, DumpShowsTheScoreboardsAndReconFilesOfADay) {
  ASSERT_EQ(Vrealm({"new", Realm()}, dir_.path()).exit_code, 0);
  ASSERT_EQ(Vrealm({"user", "add", Realm(), "--name", "Alice", "--handle", "^RAl", "--level",
                    "33"},
                   dir_.path())
                .exit_code,
            0);
  // The maintenance program runs inside the realm, on the same date as the kit, and leaves the
  // recon file and scoreboards that are dumped below. The helper cannot be used, as it only runs
  // vrealm.
  ASSERT_EQ(RunProgram("vmnt", {}, Realm(), "", {{"VARDOLIN_NOW", "1997-03-05 14:35:00"}})
                .exit_code,
            0);
  struct Case {
    std::string file;
    std::vector<std::string> shows;
  };
  // The recon record keeps the handle, colour code included, but has "Local User" where the user
  // was added as Alice. The scoreboard date is day first: 5-3-1997 is the fifth of March.
  const std::vector<Case> cases = {
      {"data/vrec1.dat",
       {"recon player, 50 bytes, 1 record of 50 bytes", "UserName  \"Local User\"",
        "Handle    \"^RAl\"", "Level     33"}},
      {"data/Vscorel.vdi",
       {"display file", "Line 1: ^{15}^H^WVardolin Local Player Rankings as at ^C5-3-1997",
        "Line 5: ^H^Y^RAl                ^L^C^k   Prestidigi"}},
      {"data/Vscorer.vdi", {"Line 3: ^B       Name            Title        Score         Realm"}},
  };
  for (const Case& c : cases) {
    RunResult r = Vrealm({"dump", Realm() + "/" + c.file}, dir_.path());
    ASSERT_EQ(r.exit_code, 0) << c.file << r.out;
    for (const std::string& s : c.shows)
      EXPECT_NE(r.out.find(s), std::string::npos) << c.file << ": " << s << "\n" << r.out;
  }
  RunResult j = Vrealm({"dump", "--json", Realm() + "/data/Vscorel.vdi"}, dir_.path());
  ASSERT_EQ(j.exit_code, 0);
  EXPECT_NE(j.out.find("\"lines\": ["), std::string::npos) << j.out;
}

TEST_F(VrealmTest, DumpRefusesWhatItCannotDecodeAndSaysWhereTheFilesAre) {
  ASSERT_EQ(Vrealm({"new", Realm()}, dir_.path()).exit_code, 0);
  // vnetout writes VNet.Log, a name that also fits the packet mask.
  ASSERT_EQ(RunProgram("vnetout", {}, Realm(), "", {{"VARDOLIN_NOW", "1997-03-05 14:35:00"}})
                .exit_code,
            0);
  // Five bytes are too few for a message, and the refusal must state that size.
  testing::WriteFileBytes(Realm() + "/netmail/9.msg", "short");
  struct Case {
    std::string file;
    const char* says;
  } cases[] = {
      {Realm(), "is a directory, not a file"},
      {Realm() + "/data", "is a directory, not a file"},
      {Realm() + "/VNet.Log", "is not a transit file: its first record has no \"Vardolin Transit.\" title"},
      {Realm() + "/netmail/9.msg", "is not a netmail message: 5 bytes"},
  };
  for (const Case& c : cases) {
    RunResult r = Vrealm({"dump", c.file}, dir_.path());
    EXPECT_EQ(r.exit_code, 2) << c.file;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // Whatever the reason for the refusal, the message also points to the realm's data directory,
    // which applies both to the realm itself and to paths below it.
    EXPECT_NE(r.out.find("other data files (vidx.dat, vmsghead.dat, Vtransit.dat, ...) in " +
                         Realm() + "/data/"),
              std::string::npos)
        << r.out;
  }
  // The parent of the realm has no configuration to take a data directory from, so the hint can
  // only speak of DataPath in general.
  RunResult elsewhere = Vrealm({"dump", dir_.path()}, dir_.path());
  EXPECT_EQ(elsewhere.exit_code, 2);
  EXPECT_NE(elsewhere.out.find("under its DataPath"), std::string::npos) << elsewhere.out;
}

TEST_F(VrealmTest, DumpOfATruncatedFileSaysSo) {
  // User records are 350 bytes, so 500 bytes hold one whole record and 500 - 350 = 150 bytes of a
  // second. The dump still succeeds and marks the short one. With nothing but x in the file, the
  // layout has to come from its name.
  testing::WriteFileBytes(dir_ / "vusr.dat", std::string(500, 'x'));
  RunResult r = Vrealm({"dump", dir_ / "vusr.dat"}, dir_.path());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Record 2 [cut short: 150 bytes]"), std::string::npos) << r.out;
}

// A failure of no kind the kit checks for fails the command with its line.
TEST_F(VrealmTest, UnexpectedErrorFailsTheCommand) {
  ASSERT_EQ(Vrealm({"new", Realm()}, dir_.path()).exit_code, 0);
  std::ostringstream err;
  // Calls the kit's entry point in this process instead of starting the binary, so that a Platform
  // whose vcfg.dat throws can be passed in. The realm was made by the real binary beforehand,
  // because the file must exist for the dump to get as far as reading it.
  const RunResult r = testing::RunWithThrowingFile(Realm(), "vcfg.dat", [&](Platform& p) {
    return vrealm::Run({"dump", "vcfg.dat"}, p, err);
  });
  // An unexpected failure gives 1, distinct from the 2 used for refused arguments and files.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(err.str(), "vrealm dump: injected failure\n");
}

}  // namespace
}  // namespace vardolin
