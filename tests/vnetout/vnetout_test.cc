// End-to-end runs of the outbound manager on networks made by the realm kit.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/vnetout/network_fixture.h"
#include "tests/support/zip_maker.h"
#include "transit/archive.h"
#include "tests/support/throwing_file_system.h"
#include "vnetout/vnetout.h"

namespace vardolin::vnetout_test {
namespace {

// Groups reach the packet of the neighbour the routing names: the default
// outbound itself, a node routed through it, and a directly mailed node.
TEST_F(NetworkTest, RoutesEachGroupToItsNeighboursPacket) {
  MakeRealm("leaf1");
  struct Case {
    NodeAddress to;
    std::string packet;
    NodeAddress packet_dest;
  };
  const Case cases[] = {
      {kHub, "VN002001.01A", kHub},              // default outbound
      {kLeaf2, "VN002001.01B", kHub},            // via the hub
      {kNeighbour, "VN002004.01A", kNeighbour},  // direct
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AddressText(c.to));
    WriteFileBytes(Path("leaf1/data/Vtransit.dat"), "");
    for (const std::string& f : ListDir(Path("leaf1/outbound")))
      std::remove(Path("leaf1/outbound/" + f).c_str());
    Missive("leaf1", AddressText(c.to), "Hail");
    const std::string before = Transit("leaf1");
    RunResult r = Out("leaf1");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(ListDir(Path("leaf1/outbound")), std::vector<std::string>{c.packet});
    EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/" + c.packet)),
              PacketHeader(kLeaf1, c.packet_dest) + Cut(before, 1, 84));
    // Only the local file header is left.
    EXPECT_EQ(Transit("leaf1"), before.substr(0, 84));
  }
  EXPECT_EQ(Index("leaf1", kHubRec).PacketSeq, 'B');
  EXPECT_EQ(Index("leaf1", kNeighbourRec).PacketSeq, 'A');
}

TEST_F(NetworkTest, TwoGroupsForOneNodeShareOnePacketAndOneMessage) {
  MakeRealm("leaf1");
  Missive("leaf1", "1:100/2", "First");
  Missive("leaf1", "1:100/100", "Second");
  const std::string before = Transit("leaf1");
  RunResult r = Out("leaf1");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/VN002001.01A")),
            PacketHeader(kLeaf1, kHub) + Cut(before, 1, 84));
  EXPECT_EQ(ListDir(Path("leaf1/netmail")), std::vector<std::string>{"2.msg"});
  const std::string log = Log("leaf1");
  EXPECT_TRUE(Contains(log, "   Creating new outbound outbound/VN002001.01A\r\n"));
  EXPECT_TRUE(Contains(log, "   Outbounds Updated this run :\r\n"
                            "      outbound/VN002001.01A : 1 time(s).\r\n"));
  // A second run appends to the waiting packet without a new message.
  Missive("leaf1", "1:100/2", "Third");
  const std::string third = Transit("leaf1");
  ASSERT_EQ(Out("leaf1").exit_code, 0);
  EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/VN002001.01A")),
            PacketHeader(kLeaf1, kHub) + Cut(before, 1, 84) + Cut(third, 1, 84));
  EXPECT_EQ(ListDir(Path("leaf1/netmail")), std::vector<std::string>{"2.msg"});
}

// More groups for one node than 16 bits count (a peer's groups passing
// through, the copies of broadcasts): all go into its packet, none stops
// the run.
TEST_F(NetworkTest, MoreUpdatesOfAPacketThanSixteenBitsCount) {
  MakeRealm("leaf1");
  Missive("leaf1", "1:100/100", "One");
  const std::string transit = Transit("leaf1");
  const std::string header = transit.substr(84, 84);
  // Header-only groups; the last header of the file is not tossed.
  std::string many = transit.substr(0, 84);
  for (int i = 0; i < 32770; ++i) many += header;
  WriteFileBytes(Path("leaf1/data/Vtransit.dat"), many);
  RunResult r = RunProgram("vnetout", {}, Path("leaf1"), "",
                           {{"VARDOLIN_NOW", kNow}, {"VARDOLIN_NOPAUSE", "1"}});
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_TRUE(Contains(Log("leaf1"), "      outbound/VN002001.01A : 32768 time(s).\r\n"));
  EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/VN002001.01A")),
            PacketHeader(kLeaf1, kHub) + many.substr(84, 32769 * 84));
  EXPECT_EQ(Transit("leaf1"), transit.substr(0, 84) + header);
}

// The run's screen and log framing.
TEST_F(NetworkTest, LogsTheRunWithItsParametersAndEndsNormally) {
  MakeRealm("leaf1");
  RunResult r = Out("leaf1", {"/sb", "/full"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(Log("leaf1"),
            ";\r\n"
            "\xFE\xFE\xFE VNETOUT v2.21 \xFE\xFE\xFE LogDate 03-05-1997 at "
            "14:35:00. (Parms - /SB /FULL)\r\n"
            "   Redirected 0 messages from the local message base.\r\n"
            "   No Outbound Transit records (VTRANSIT.DAT) to process.\r\n"
            "   Outbounds Updated this run :\r\n"
            ";\r\n"
            "\xFE\xFE\xFE VNETOUT ended normally - 03-05-1997 at 14:35:00.\r\n"
            ";\r\n");
  EXPECT_TRUE(Contains(r.out, "03-05-1997 - 14:35:00 - VNETOUT [F1] Processing ended normally."));
  RunResult delayed = Out("leaf1", {"/d"});
  EXPECT_TRUE(Contains(delayed.out, "Delaying ... \nStatus : Initialising\n"));
  EXPECT_FALSE(Contains(delayed.out, "Delaying ... \nStatus : Opening\n"));
  RunResult help = Out("leaf1", {"/?"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(Contains(help.out, "/SB   - By default, file attach messages are created in your netmail directory\n"));
}

// The stops that make a run pointless end with status 3, their lines, and
// one line on standard error.
TEST_F(NetworkTest, StopsWhenTheRunIsPointless) {
  struct Case {
    const char* what;
    std::vector<std::string> realm_args;
    const char* screen;
    const char* log;
    const char* refusal;
  };
  const Case cases[] = {
      {"version", {"--version", "2.20"},
       "ERROR : You are running Vardolin 2.21 with a version 2.20\n",
       "ERROR!!! Outbound Processing terminated due to incorrect version number. \r\n",
       "vnetout: refused: vcfg.dat is configured for version 2.20, this program is 2.21.\n"},
      {"no zone", {"--config", "LocalZone=0"},
       "Error - InterRealm Not Set up or Active\n",
       "Terminated 03-05-1997 at 14:35:00 - InterRealm not Active\r\n",
       "vnetout: refused: InterRealm is not active (LocalZone is 0 in vcfg.dat).\n"},
      {"not on the index", {"--config", "LocalNode=77"},
       "ERROR!!! This realm is not on the nodes index file. \n",
       "Err15 : VNetOut Terminated 03-05-1997 at 14:35:00\r\n",
       "vnetout: refused: this realm (1:100/77) is not on the node index.\n"},
      {"empty index", {}, "Error - Index file (VIDX.DAT) not found or empty.\n",
       "Terminated 03-05-1997 at 14:35:00 - VIDX.DAT not found.\r\n",
       "vnetout: refused: the node index data/vidx.dat is missing or empty.\n"},
      {"no default outbound", {}, "ERROR!!! No Default Outbound is defined!\n",
       "Err16 : VNetOut Terminated 03-05-1997 at 14:35:00\r\n"
       "No Default Outbound is defined in VIDX.DAT. Please\r\n",
       "vnetout: refused: the node index defines no default outbound.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"new", c.what, "--address", "1:100/1"};
    for (const std::string& a : c.realm_args) args.push_back(a);
    Kit(args);
    if (std::string(c.what) == "empty index") WriteFileBytes(Path("empty index/data/vidx.dat"), "");
    if (std::string(c.what) == "no default outbound") {
      for (int rec = 1; rec <= 2; ++rec)
        PatchIndex(c.what, rec, [](IndexRecord* r) {
          if (r->RoutingCode == kRouteDefaultOutbound) r->RoutingCode = 0;
        });
    }
    RunResult r = RunProgramApart("vnetout", {}, Path(c.what), "", {{"VARDOLIN_NOW", kNow}});
    EXPECT_EQ(r.exit_code, 3) << r.out;
    EXPECT_EQ(r.err, c.refusal);
    EXPECT_TRUE(Contains(r.out, c.screen)) << r.out;
    EXPECT_TRUE(Contains(Log(c.what), c.log)) << Log(c.what);
    EXPECT_FALSE(Contains(r.out, "Processing ended normally"));
  }
}

// A fatal error is reported in Verr.log and must not look like success.
TEST_F(NetworkTest, FatalErrorIsReportedAndFailsTheRun) {
  MakeRealm("leaf1");
  std::filesystem::remove(Path("leaf1/data/Vtransit.dat"));
  std::filesystem::create_directory(Path("leaf1/data/Vtransit.dat"));
  RunResult r = Out("leaf1");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(Path("leaf1/Verr.log")),
            ";\r\n"
            "\xFE\xFE\xFE VNETOUT v2.21 ERROR \xFE\xFE\xFE LogDate 03-05-1997 : 14:35:00\r\n"
            "       Fatal error 75 has occured in module MAIN.\r\n"
            "       PLEASE INFORM THE AUTHOR.\r\n"
            "       VNetOut did NOT complete successfully.\r\n"
            ";\r\n");
  EXPECT_TRUE(Contains(r.out, "VNetOut Error : 03-05-1997 : 14:35:00\n"
                              "       Please see VERR.LOG for informmation.\n"
                              "       Closing ...\n"));
}

// The file attach written for a new packet, byte for byte, by the node's
// mail settings and the /SB option.
TEST_F(NetworkTest, FileAttachMessageBytes) {
  struct Case {
    const char* what;
    std::string hub_settings;
    std::vector<std::string> options;
    int attribute;
    std::string subject;
  };
  const Case cases[] = {
      {"normal", "", {}, 0x0191, "outbound/VN002001.01A"},
      {"hold", "mail=hold", {}, 0x0391, "outbound/VN002001.01A"},
      {"crash", "flag=Y", {}, 0x0193, "outbound/VN002001.01A"},
      {"hold and crash", "mail=hold,flag=Y", {}, 0x0393, "outbound/VN002001.01A"},
      {"squish/bink", "", {"/SB"}, 0x0191, "^outbound/VN002001.01A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    WriteNodeList(c.hub_settings.empty()
                      ? std::map<std::string, std::string>{}
                      : std::map<std::string, std::string>{{"1:100/100", c.hub_settings}});
    MakeRealm("leaf1");
    Missive("leaf1", "1:100/100", "Hail");
    RunResult r = Out("leaf1", c.options);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    auto z = [](const std::string& s, size_t w) {
      std::string f = s;
      f.resize(w, '\0');
      return f;
    };
    const std::string expected =
        z("Vardolin Net Manager", 36) + z("Vardolin Net Manager", 36) +
        z(c.subject, 72) + "05 Mar 97  14:35:00" + std::string(1, '\0') +
        Int16(0) + Int16(100) + Int16(1) + Int16(0) + Int16(100) + Int16(100) +
        Int32(0) + Int32(0) + Int16(0) + Int16(c.attribute) + Int16(0) +
        "\x01INTL 1:100/100 1:100/1\r\x01" "FLAGS KFS\r\r\n";
    EXPECT_EQ(ReadFileBytes(Path("leaf1/netmail/2.msg")), expected);
  }
}

// Message numbers follow the highest one in the netmail directory, never
// 1 (a tosser keeps it as its highwater mark), in lower case; a large
// one neither overflows nor wraps the next.
TEST_F(NetworkTest, MessageNumbersFollowTheHighestExisting) {
  struct Case {
    std::vector<std::string> existing;
    std::vector<std::string> created;
  };
  const Case cases[] = {
      {{}, {"2.msg", "3.msg"}},
      {{"1.msg"}, {"2.msg", "3.msg"}},
      {{"7.MSG", "12.msg", "README.MSG"}, {"13.msg", "14.msg"}},
      {{"99999.msg"}, {"100000.msg", "100001.msg"}},
      {{"4294967296.MSG"}, {"4294967297.msg", "4294967298.msg"}},
  };
  MakeRealm("leaf1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.created[0]);
    for (const std::string& f : ListDir(Path("leaf1/netmail")))
      std::remove(Path("leaf1/netmail/" + f).c_str());
    for (const std::string& f : ListDir(Path("leaf1/outbound")))
      std::remove(Path("leaf1/outbound/" + f).c_str());
    for (const std::string& f : c.existing) WriteFileBytes(Path("leaf1/netmail/" + f), "x");
    Missive("leaf1", "1:100/100", "To the hub");
    Missive("leaf1", "1:100/3", "To the neighbour");
    ASSERT_EQ(Out("leaf1").exit_code, 0);
    for (const std::string& f : c.created)
      EXPECT_TRUE(FileExists(Path("leaf1/netmail/" + f))) << f;
    EXPECT_EQ(ListDir(Path("leaf1/netmail")).size(), c.existing.size() + 2);
  }
}

// The letter after Z is A; a name already taken in the outbound directory
// (here by a file of another net) is passed over, never overwritten.
TEST_F(NetworkTest, PacketLettersSkipTakenNames) {
  MakeRealm("leaf1");
  PatchIndex("leaf1", kHubRec, [](IndexRecord* r) { r->PacketSeq = 'Z'; });
  const std::string foreign = "not ours";
  WriteFileBytes(Path("leaf1/outbound/VN002001.01A"), foreign);
  WriteFileBytes(Path("leaf1/outbound/vn002001.01b"), foreign);
  Missive("leaf1", "1:100/100", "Hail");
  RunResult r = Out("leaf1");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/VN002001.01A")), foreign);
  EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/vn002001.01b")), foreign);
  EXPECT_TRUE(FileExists(Path("leaf1/outbound/VN002001.01C")));
  EXPECT_EQ(Index("leaf1", kHubRec).PacketSeq, 'C');
}

// A waiting packet compressed with the node's archiver is unpacked, gets
// the new group, and is compressed again.
TEST_F(NetworkTest, CompressedPacketIsUnpackedAppendedAndCompressedAgain) {
  struct Case {
    const char* archiver;
    std::string magic;
  };
  const Case cases[] = {{"Z", "PK"}, {"A", "\x60\xEA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archiver);
    Reset();
    WriteNodeList({{"1:100/100", std::string("archiver=") + c.archiver}});
    MakeRealm("leaf1");
    Missive("leaf1", "1:100/100", "First");
    const std::string first = Transit("leaf1");
    ASSERT_EQ(Out("leaf1").exit_code, 0);
    const std::string packet = Path("leaf1/outbound/VN002001.01A");
    EXPECT_EQ(ReadFileBytes(packet).substr(0, c.magic.size()), c.magic);
    Missive("leaf1", "1:100/100", "Second");
    const std::string second = Transit("leaf1");
    RunResult r = Out("leaf1");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(Contains(r.out, "   Decompression complete.\n"));
    EXPECT_EQ(ReadFileBytes(packet).substr(0, c.magic.size()), c.magic);
    EXPECT_EQ(ListDir(Path("leaf1/outbound")), std::vector<std::string>{"VN002001.01A"});
    // Unpacked, it holds the file header and both groups.
    auto fs = NewPosixFileSystem();
    auto runner = NewPosixProcessRunner();
    ASSERT_TRUE(UnpackPacket(*fs, *runner, packet, "01", NetIdMatch::kExact, Path("work.arc")).valid());
    EXPECT_EQ(ReadFileBytes(packet),
              PacketHeader(kLeaf1, kHub) + Cut(first, 1, 84) + Cut(second, 1, 84));
  }
}

// An own packet that a killed compression left under its archive's name
// gets its packet name back and takes the new group; a foreign file of
// such a name is no leftover of this program and is kept as it is.
TEST_F(NetworkTest, StrandedArchiveGetsItsNameBackAndForeignFilesAreKept) {
  WriteNodeList({{"1:100/100", "archiver=Z"}});
  MakeRealm("leaf1");
  Missive("leaf1", "1:100/100", "First");
  const std::string first = Transit("leaf1");
  WriteFileBytes(Path("leaf1/data/Vtransit.dat"), first.substr(0, 84));
  const std::string stranded = PacketHeader(kLeaf1, kHub) + Cut(first, 1, 84);
  WriteFileBytes(Path("leaf1/outbound/VN002001.zip"),
                 testing::ZipOf({{"VN002001.01A", stranded}}));
  const std::string foreign = testing::ZipOf({{"readme.txt", "not ours"}});
  WriteFileBytes(Path("leaf1/outbound/VN003001.zip"), foreign);
  Missive("leaf1", "1:100/100", "Second");
  const std::string second = Transit("leaf1");
  RunResult r = Out("leaf1");
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(Contains(Log("leaf1"),
                       "   outbound/VN002001.zip renamed back to VN002001.01A.\r\n"));
  EXPECT_EQ(ListDir(Path("leaf1/outbound")),
            (std::vector<std::string>{"VN002001.01A", "VN003001.zip"}));
  EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/VN003001.zip")), foreign);
  auto fs = NewPosixFileSystem();
  auto runner = NewPosixProcessRunner();
  const std::string packet = Path("leaf1/outbound/VN002001.01A");
  ASSERT_TRUE(
      UnpackPacket(*fs, *runner, packet, "01", NetIdMatch::kExact, Path("work.arc")).valid());
  EXPECT_EQ(ReadFileBytes(packet), stranded + Cut(second, 1, 84));
}

// An archiver that fails, having written part of an archive or all of it,
// replaces nothing: the packet is sent whole and uncompressed.
TEST_F(NetworkTest, FailedCompressionLeavesThePacketWhole) {
  WriteNodeList({{"1:100/100", "archiver=Z"}});
  MakeRealm("leaf1");
  const std::string bin = Path("bin");
  std::filesystem::create_directory(bin);
  // Writes the start of an archive where it is asked to, then fails.
  WriteFileBytes(bin + "/zip",
                 "#!/bin/sh\n"
                 "for a; do out=$prev; prev=$a; done\n"
                 "printf 'PK\\003\\004partial' > \"$out\"\n"
                 "exit 12\n");
  std::filesystem::permissions(bin + "/zip", std::filesystem::perms::owner_all);
  Missive("leaf1", "1:100/100", "First");
  const std::string first = Transit("leaf1");
  RunResult r = RunProgram("vnetout", {}, Path("leaf1"), "",
                           {{"VARDOLIN_NOW", kNow},
                            {"PATH", bin + ":" + std::string(std::getenv("PATH"))}});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ListDir(Path("leaf1/outbound")), std::vector<std::string>{"VN002001.01A"});
  EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/VN002001.01A")),
            PacketHeader(kLeaf1, kHub) + Cut(first, 1, 84));
  const std::string line =
      "   outbound/VN002001.01A not compressed: zip failed (exit status 12); the "
      "packet stays as it is.";
  EXPECT_TRUE(Contains(r.out, line + "\n")) << r.out;
  EXPECT_TRUE(Contains(Log("leaf1"), line + "\r\n"));
}

// A run that cannot write a packet's file attach (here a file stands
// where the netmail directory should be) leaves no packet behind that no
// message would ever hand to the mailer: the next run makes packet and
// attach together, one each.
TEST_F(NetworkTest, PacketWithoutItsAttachIsNeverLeft) {
  MakeRealm("leaf1");
  Missive("leaf1", "1:100/100", "Hail");
  const std::string groups = Transit("leaf1");
  std::filesystem::remove_all(Path("leaf1/netmail"));
  WriteFileBytes(Path("leaf1/netmail"), "in the way");
  EXPECT_EQ(Out("leaf1").exit_code, 1);
  EXPECT_TRUE(ListDir(Path("leaf1/outbound")).empty());
  EXPECT_EQ(Transit("leaf1"), groups);

  std::filesystem::remove(Path("leaf1/netmail"));
  std::filesystem::create_directory(Path("leaf1/netmail"));
  ASSERT_EQ(Out("leaf1").exit_code, 0);
  const std::vector<std::string> packets = ListDir(Path("leaf1/outbound"));
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/" + packets[0])),
            PacketHeader(kLeaf1, kHub) + Cut(groups, 1, 84));
  EXPECT_EQ(ListDir(Path("leaf1/netmail")), std::vector<std::string>{"2.msg"});
  EXPECT_TRUE(Contains(ReadFileBytes(Path("leaf1/netmail/2.msg")), packets[0]));
}

// Files of a packet's name that are not this net's waiting packets are
// left as they are and the group goes into a packet of its own; a waiting
// packet without its file header stops the run with every group kept.
TEST_F(NetworkTest, WaitingFilesThatAreNotPacketsAreLeftAlone) {
  std::string group_header(kTransitRecordSize, '\0');
  {
    TransitHeader h = TransitHeader::Decode(PacketHeader(kLeaf1, kHub));
    h.RecordType = kGroupHeaderRecord;
    h.Encode(&group_header);
  }
  struct Case {
    const char* what;
    std::string bytes;
    const char* line;  // on the screen
    bool stops;
  };
  const Case cases[] = {
      {"damaged archive", "PK\x03\x04 not really", "   outbound/VN002001.01A cannot be unpacked: ",
       false},
      {"no packet inside", testing::ZipOf({{"readme.txt", "hello"}}),
       "   outbound/VN002001.01A held no packet. File bypassed.\n", false},
      {"not a transit", "hello", "outbound/VN002001.01A is not a Vardolin Transit. File bypassed.\n",
       false},
      {"another net", PacketHeader(kLeaf1, kHub).replace(75, 2, "02"),
       "   outbound/VN002001.01A is a Transit for Net Id 02.\n   File bypassed.\n", false},
      {"no file header", group_header,
       "   Error! Outbound Transit Header missing - Terminating\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    MakeRealm("leaf1");
    WriteFileBytes(Path("leaf1/outbound/VN002001.01A"), c.bytes);
    Missive("leaf1", "1:100/100", "Hail");
    const std::string before = Transit("leaf1");
    RunResult r = Out("leaf1");
    EXPECT_NE(r.exit_code, 1) << r.out;
    EXPECT_TRUE(Contains(r.out, c.line)) << r.out;
    EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/VN002001.01A")), c.bytes);
    if (c.stops) {
      EXPECT_EQ(Transit("leaf1"), before);
      EXPECT_EQ(ListDir(Path("leaf1/outbound")), std::vector<std::string>{"VN002001.01A"});
    } else {
      EXPECT_EQ(Transit("leaf1"), before.substr(0, 84));
      EXPECT_EQ(ReadFileBytes(Path("leaf1/outbound/VN002001.01B")),
                PacketHeader(kLeaf1, kHub) + Cut(before, 1, 84));
    }
  }
}

// With every letter of a node's packet name taken by files it must not
// overwrite, the run stops and keeps the group.
TEST_F(NetworkTest, EveryPacketLetterTakenStopsTheRun) {
  MakeRealm("leaf1");
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    WriteFileBytes(Path(std::string("leaf1/outbound/VN002001.01") + letter), "not ours");
  Missive("leaf1", "1:100/100", "Hail");
  const std::string before = Transit("leaf1");
  RunResult r = Out("leaf1");
  EXPECT_NE(r.exit_code, 1) << r.out;
  const std::string line =
      "ERROR : Every packet name for 1:100/100 is taken in the outbound directory.";
  EXPECT_TRUE(Contains(r.out, line + "\n")) << r.out;
  EXPECT_TRUE(Contains(Log("leaf1"), line + "\r\n"));
  EXPECT_EQ(Transit("leaf1"), before);
  EXPECT_EQ(ListDir(Path("leaf1/outbound")).size(), 26u);
  EXPECT_EQ(ListDir(Path("leaf1/netmail")), std::vector<std::string>{});
}

// A failure of no kind the run checks for still ends with its report and
// a failing status.
TEST_F(NetworkTest, UnexpectedErrorIsReportedAndFailsTheRun) {
  MakeRealm("leaf1");
  const RunResult status = testing::RunWithThrowingFile(
      Path("leaf1"), "vmsghead.dat", [](Platform& p) { return vnetout::Run({}, p); });
  EXPECT_EQ(status.exit_code, 1);
  EXPECT_TRUE(Contains(ReadFileBytes(Path("leaf1/Verr.log")),
                       "       Fatal error 51 has occured in module MAIN.\r\n"));
}

}  // namespace
}  // namespace vardolin::vnetout_test
