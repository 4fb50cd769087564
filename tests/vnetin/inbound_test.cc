// The inbound directory: which packets are taken, archives, invalid and
// garbage packets, groups passed on to other realms, processed groups.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/index_record.h"
#include "platform/platform.h"
#include "tests/support/zip_maker.h"
#include "tests/vnetin/network.h"
#include "transit/record_types.h"

namespace vardolin::testing {
namespace {

// A file header of the network as the peer writes it.
std::string FileHeader(const std::string& net_id = "01", const std::string& title = kTransitTitle) {
  TransitHeader h = OutboundFileHeader({1, 100, 2}, {1, 100, 1}, net_id, kToday, kNowClock);
  // Replaces the title that OutboundFileHeader filled in, so a case can give a padded or a wrong
  // one. With both defaults the result is the smallest packet the tests use: one record, no group,
  // accepted and then deleted.
  h.Text1 = title;
  return HeaderRecord(h);
}

// A group header from Bea at 1:100/2. Tests change the kind, type, origin or redirect in the
// returned struct before HeaderRecord turns it into bytes.
TransitHeader GroupTo(const NodeAddress& to) {
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = {1, 100, 2};
  h.Destination = to;
  h.Text1 = "Bea Sender";
  h.Text2 = "Bea";
  h.Date = kToday;
  h.Time = kNowClock;
  h.NetId = "01";
  return h;
}

// Written by offset instead of through the program's own record type: the recipient in bytes 6 to
// 25, the sender in bytes 48 to 67. The text is not in here but in the Line records that follow it
// in the group.
std::string MissiveTo(const std::string& recipient) {
  std::string rec = Record(9);
  EncodeText(&rec, 6, 20, recipient);
  EncodeInt16(&rec, 42, 1);
  EncodeInt16(&rec, 44, 1);
  EncodeText(&rec, 48, 20, "Bea");
  return rec;
}

// Six bytes in front of the text and 78 of text fill the record of 84 exactly.
std::string Line(const std::string& text) {
  std::string rec = Record(10);
  EncodeText(&rec, 6, 78, text);
  return rec;
}

// Tests compare the whole list, so a packet left behind and a stray work file both show up.
std::vector<std::string> InboundNames(Network& net) { return ListDir(net.A("inbound")); }

TEST(VnetinScan, MaskSelectsThisNetworksPacketsAndTakesThemTenAPass) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  const std::string packet = FileHeader();
  for (int i = 1; i <= 11; ++i) {
    char name[20];
    // Padding to six digits makes the order of the names the order of the numbers, which the
    // expected log relies on: 1 to 10 in the first pass, 11 in the second.
    std::snprintf(name, sizeof name, "vn%06d.01a", i);
    WriteFileBytes(net.A(std::string("inbound/") + name), packet);
  }
  // Both strays hold the same valid header for net 01 as the packets, so it is by name alone that
  // they are passed over. The net id is read from the two characters after the dot, here 10
  // instead of 01.
  WriteFileBytes(net.A("inbound/vn00a1b2.10a"), packet);  // another net id
  WriteFileBytes(net.A("inbound/xy0001.01a"), packet);    // not a packet name
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(InboundNames(net), (std::vector<std::string>{"vn00a1b2.10a", "xy0001.01a"}));
  const std::vector<std::string> log = net.LogLines();
  EXPECT_TRUE(HasRun(log, {"   10 file(s) found in inbound directory.",
                           "   Processing Inbound File : inbound/vn000001.01a"}));
  // The second pass, after the first one's packets are deleted.
  EXPECT_TRUE(HasRun(log, {"Inbound inbound/vn000010.01a deleted.",
                           "Scanning Inbounds for net id '01'.",
                           "   1 file(s) found in inbound directory.",
                           "   Processing Inbound File : inbound/vn000011.01a",
                           "Inbound inbound/vn000011.01a deleted.", ";"}));
  // The screen counts the file header as a record, so a packet without groups has 1.
  EXPECT_TRUE(HasRun(SplitLines(r.out), {"Processing Inbound File : inbound/vn000001.01a",
                                         "   There are 1 records to process.",
                                         "Processing Inbound File : inbound/vn000002.01a"}))
      << r.out;
}

// Ten packets fill one pass: files behind them that cannot be taken start
// no second pass, so the run looks, on the screen and in the log, as the
// run of the ten alone; the next run reports them.
TEST(VnetinScan, TenPacketsAndFilesThatCannotBeTakenMakeOnePass) {
  // An hour back, so that the times given to the files, some seconds apart, all lie in the past.
  const auto start = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  auto write = [&](Network& net, int i, const std::string& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "inbound/vn%06d.01a", i);
    WriteFileBytes(net.A(name), bytes);
    // Set after the bytes are written, since writing would renew the time. File i is i seconds
    // younger than the start, which gives both realms the same ages and the same order.
    std::filesystem::last_write_time(net.A(name), start + std::chrono::seconds(i));
  };
  Network alone;
  Network with_others;
  for (Network* net : {&alone, &with_others})
    for (int i = 1; i <= 10; ++i) write(*net, i, FileHeader());
  // Their names and times both put these behind the ten. The first has a name of net 01 but a
  // header of net 02; the second is a readable archive without a member of the packet's name. Each
  // is found out only when its content is looked at.
  write(with_others, 11, FileHeader("02"));
  write(with_others, 12, ZipOf({{"readme.txt", "hello"}}));

  const RunResult want = alone.RunA();
  const RunResult r = with_others.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // Screen and log are compared whole, so even one line about the two other files would fail here.
  EXPECT_EQ(r.out, want.out);
  EXPECT_EQ(with_others.LogLines(), alone.LogLines());
  EXPECT_EQ(InboundNames(with_others),
            (std::vector<std::string>{"vn000011.01a", "vn000012.01a"}));

  // With the ten gone, this pass reaches the two files. Neither counts as found, hence the 0 after
  // the two reports.
  with_others.RunA();
  EXPECT_TRUE(HasRun(with_others.LogLines(),
                     {"   inbound/vn000011.01a is a Transit for Net Id 02.",
                      "   inbound/vn000012.01a could not be unpacked (the archive held no "
                      "packet of that name) - bypassed.",
                      "   0 file(s) found in inbound directory."}));
}

// A mailer stores a second file of a name already in the inbound
// directory as NAME.1: it is a packet of the net like the first.
TEST(VnetinScan, TakesTheMailersDuplicateName) {
  Network net;
  const std::string packet = FileHeader();
  WriteFileBytes(net.A("inbound/VN002001.01A"), packet);
  WriteFileBytes(net.A("inbound/VN002001.01A.1"), packet);
  WriteFileBytes(net.A("inbound/VN002001.02A.1"), packet);  // another net id
  // One run takes both files of the same name. The third shows that the net id is still read from
  // the part before the .1, as its content is valid for net 01.
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(InboundNames(net), std::vector<std::string>{"VN002001.02A.1"});
  EXPECT_TRUE(HasRun(net.LogLines(), {"Inbound inbound/VN002001.01A deleted.",
                                      "Inbound inbound/VN002001.01A.1 deleted."}));
}

TEST(VnetinScan, InvalidPacketsTakeNoPlaceOfTheRun) {
  Network net;
  // Ten invalid files, as many as one pass takes, with names from a0 to j0 that sort before the
  // valid z0. Counted against the pass, they would fill it and leave no place for the valid one.
  for (char c = 'a'; c <= 'j'; ++c)
    WriteFileBytes(net.A(std::string("inbound/vn0000") + c + "0.01a"), "not a packet");
  WriteFileBytes(net.A("inbound/vn0000z0.01a"), FileHeader());
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(InboundNames(net).size(), 10u);
  EXPECT_FALSE(FileExists(net.A("inbound/vn0000z0.01a")));
  // The count in the log covers the valid packet alone, not the eleven files looked at.
  EXPECT_TRUE(HasRun(net.LogLines(), {"   1 file(s) found in inbound directory."}));
}

TEST(VnetinScan, InvalidPacketsAreReportedAndLeftAsFound) {
  Network net;
  std::string ab_config = ReadFileBytes(net.A("vcfg.dat"));
  // Two bytes replace two, so the fields behind the net id stay where they are. The id is lower
  // case here to try its comparison with the AB of the first packet.
  ab_config.replace(350, 2, "ab");  // NetId
  WriteFileBytes(net.A("vcfg.dat"), ab_config);
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  };
  // The net id matches in either case and the title with blanks around it, but the period belongs
  // to the title. The fourth packet has both faults and gets a line for each. The last two are too
  // short to hold a header of 84 bytes, one with 40 bytes and one with none.
  const std::vector<Case> cases = {
      {"vn000001.ab1", FileHeader("AB", "  Vardolin Transit.  "), true},
      {"vn000002.ab1", FileHeader("ab", "Vardolin Transit"), false},
      {"vn000003.ab1", FileHeader("01"), false},
      {"vn000004.ab1", FileHeader("01", "Other Transit."), false},
      {"vn000005.ab1", std::string(40, '\x7F'), false},  // truncated garbage
      {"vn000006.ab1", "", false},
  };
  // All six lie there together for one run, so a bad packet must not keep the good one from being
  // taken.
  for (const Case& c : cases) WriteFileBytes(net.A(std::string("inbound/") + c.name), c.bytes);
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = net.A(std::string("inbound/") + c.name);
    EXPECT_EQ(FileExists(path), !c.valid);
    // Staying in place is not enough: a bypassed file must also keep its bytes.
    if (!c.valid) {
      EXPECT_EQ(ReadFileBytes(path), c.bytes);
    }
  }
  const std::vector<std::string> log = net.LogLines();
  EXPECT_TRUE(HasRun(log, {"Scanning Inbounds for net id 'ab'.",
                           "   inbound/vn000002.ab1 bypassed - it is not a Vardolin Transit file.",
                           "   inbound/vn000003.ab1 is a Transit for Net Id 01.",
                           "   inbound/vn000004.ab1 bypassed - it is not a Vardolin Transit file.",
                           "   inbound/vn000004.ab1 is a Transit for Net Id 01."}));
  EXPECT_TRUE(HasRun(log, {"   1 file(s) found in inbound directory."}));
  // The screen words the title fault differently from the log, so the two texts are checked apart.
  // The closing line about the bypassed file comes once, after both reasons.
  EXPECT_TRUE(HasRun(SplitLines(r.out),
                     {"   Checking for compression scheme ...", "   Not Compressed. Proceeding.",
                      "   inbound/vn000004.ab1 Bypassed - is not a Vardolin Transit.",
                      "   inbound/vn000004.ab1 is a Transit for Net Id 01.", "   File bypassed."}))
      << r.out;
}

// The packet of one missive for "Ann" made by the peer's game.
std::string MissivePacket(Network& net, const std::string& name) {
  net.Act({"9", "--to", "1:100/1", "--player", "Bea Sender", "--handle", "Bea", "--line",
           "Packed greetings", "Recipient=Ann", "Sender=Bea"});
  // Leaves the packet in the inbound directory under the given name and returns its bytes. Tests
  // that want the bytes for an archive of their own remove the file first, or the plain packet
  // would be applied as well.
  return net.SendBToA(name);
}

TEST(VnetinScan, ZippedAndArjedPacketsAreUnpackedAppliedAndRemoved) {
  struct Case {
    const char* archiver;
    std::vector<std::string> argv;  // archive name and packet appended
  };
  const std::vector<Case> cases = {{"zip", {"zip", "-j", "-q"}},
                                   {"arj", {"arj", "a", "-y", "-e"}}};
  auto runner = NewPosixProcessRunner();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archiver);
    // A missing archiver ends the whole test as skipped, not just this case; the cases before it
    // have run by then.
    if (!runner->Available(c.archiver)) GTEST_SKIP() << c.archiver << " is not installed";
    Network net;
    net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
    const std::string packet = MissivePacket(net, "vn003001.01a");
    // The packet is moved out of the inbound but keeps its name, because the program looks in the
    // archive for a member named like the packet. The switches in the table keep the directory out
    // of the member's name.
    const std::string work = net.dir() / "vn003001.01a";
    std::filesystem::rename(net.A("inbound/vn003001.01a"), work);
    const std::string archive = net.dir() / (std::string("pack.") + c.archiver);
    std::vector<std::string> argv = c.argv;
    argv.push_back(archive);
    argv.push_back(work);
    ASSERT_EQ(runner->Run(argv), 0);
    // The archive takes the packet's plain name, so nothing but its content says that it is
    // compressed or by which archiver.
    std::filesystem::rename(archive, net.A("inbound/vn003001.01a"));

    RunResult r = net.RunA();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_TRUE(HasRun(SplitLines(r.out), {"   Checking for compression scheme ...",
                                           "   Decompression complete.",
                                           "   1 file(s) found in inbound directory."}))
        << r.out;
    // Neither the archive nor the unpacked file may be left over.
    EXPECT_TRUE(InboundNames(net).empty());
    std::vector<Message> messages = net.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].lines, std::vector<std::string>{"Packed greetings"});
  }
}

TEST(VnetinScan, ArchiveThatHoldsNoPacketIsBypassedAndTheRunGoesOn) {
  Network net;
  // The first four bytes are the signature of a ZIP member, so the file is taken for an archive
  // and fails only when it is unpacked.
  const std::string bogus = "PK\x03\x04 not really an archive";
  WriteFileBytes(net.A("inbound/vn000001.01a"), bogus);
  WriteFileBytes(net.A("inbound/vn000002.01a"), FileHeader());
  // The first run also has a valid packet to apply; the second finds the bogus file by itself.
  // Both end with 0 and leave it as it was, so it does not block later runs.
  for (int run = 0; run < 2; ++run) {
    RunResult r = net.RunA();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(InboundNames(net), std::vector<std::string>{"vn000001.01a"});
    EXPECT_EQ(ReadFileBytes(net.A("inbound/vn000001.01a")), bogus);
    const std::vector<std::string> log = net.LogLines();
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& l) {
                             // The reason in the brackets is left open; only the text before and
                             // after it is compared.
                             return l.rfind("   inbound/vn000001.01a could not be unpacked (", 0) == 0 &&
                                    l.ends_with(") - bypassed.");
                           }),
              log.end());
  }
}

// What a hostile or broken peer may send as a compressed packet: nothing
// of it is applied, it stays exactly as it arrived, the run says why, and
// a valid packet beside it is applied. Nothing outside the inbound is
// touched (the link points at the realm's own outbound packet).
TEST(VnetinScan, HostileArchivesAreLeftAsTheyArrived) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  const std::string packet = MissivePacket(net, "vn002001.01a");
  // Only the bytes are wanted: each case puts its own file under this name.
  std::filesystem::remove(net.A("inbound/vn002001.01a"));
  const std::string outbound = "outbound/VN001002.01A";
  // The target of the link below. Its content is compared after each case, to show that it was
  // neither changed nor removed by way of the link.
  WriteFileBytes(net.A(outbound), FileHeader());
  std::string bad_crc = ZipOf({{"vn002001.01a", packet}});
  // Flips one bit of the text while the archive keeps the CRC of the original. The text can be
  // found only because the member is stored without compression; in a deflated one the search
  // would fail.
  bad_crc[bad_crc.find("Packed greetings")] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;  // in the line that reports it
  };
  // The cut at 200 bytes loses the end of the archive, with its directory. The link leads from the
  // inbound directory to the outbound packet. The last member adds 9437184 zero bytes to the
  // packet, beyond the limit of 8388608, and is deflated, so that the archive itself stays small
  // and the size shows only on unpacking.
  const Case cases[] = {
      {"a bad CRC", bad_crc, "damaged member"},
      {"cut short", ZipOf({{"vn002001.01a", packet}}).substr(0, 200), "damaged"},
      {"a symbolic link",
       ZipOf({{"vn002001.01a", "../" + outbound, ZipMember::kSymlink}}), "not a regular file"},
      {"inflates beyond the limit",
       ZipOf({{"vn002001.01a", packet + std::string(9 << 20, '\0')}}, true),
       "unpacks to more than 8388608 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(net.A("inbound/vn002001.01a"), c.bytes);
    // Written anew for each case, because the run before has applied and deleted it. It must go
    // through beside each of the bad archives.
    WriteFileBytes(net.A("inbound/vn002002.01a"), FileHeader());
    RunResult r = net.RunA();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(InboundNames(net), std::vector<std::string>{"vn002001.01a"});
    EXPECT_EQ(ReadFileBytes(net.A("inbound/vn002001.01a")), c.bytes);
    EXPECT_EQ(ReadFileBytes(net.A(outbound)), FileHeader());
    EXPECT_TRUE(net.Messages().empty());
    const std::vector<std::string> log = net.LogLines();
    // The realm is shared by the cases and its log grows, with a line of this beginning from each.
    // Searching from the end finds the one of the current case.
    const auto line = std::find_if(log.rbegin(), log.rend(), [](const std::string& l) {
      return l.starts_with("   inbound/vn002001.01a could not be unpacked (");
    });
    // The checks below read through the iterator, so the test has to stop here when there is no
    // such line.
    ASSERT_NE(line, log.rend());
    EXPECT_NE(line->find(c.why), std::string::npos) << *line;
    EXPECT_TRUE(line->ends_with(") - bypassed.")) << *line;
    EXPECT_NE(r.out.find(*line), std::string::npos);
    EXPECT_TRUE(HasRun(log, {"   1 file(s) found in inbound directory."}));
  }
  // A plain packet beyond the limit is not walked either.
  std::filesystem::remove(net.A("inbound/vn002001.01a"));
  // The filler alone is 8388608 bytes, so with the packet in front the file is over the limit. It
  // begins with a good missive, which must not be delivered either: the file is refused as a whole
  // before its groups are read.
  const std::string big = packet + std::string(8 << 20, 'x');
  WriteFileBytes(net.A("inbound/vn002003.01a"), big);
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(ReadFileBytes(net.A("inbound/vn002003.01a")), big);
  EXPECT_TRUE(HasRun(net.LogLines(),
                     {"   inbound/vn002003.01a is larger than 8388608 bytes - bypassed."}));
  EXPECT_TRUE(net.Messages().empty());
}

// An archive an earlier version left under its work name when it was
// killed while unpacking gets its packet name back and is applied; later
// packets of that node are taken as ever.
TEST(VnetinScan, WorkNamedArchiveGetsItsNameBackAndIsApplied) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  const std::string packet = MissivePacket(net, "VN002001.01A");
  std::filesystem::remove(net.A("inbound/VN002001.01A"));
  // The name to restore, VN002001.01A, is that of the member; the archive's own name has lost the
  // extension and with it the net id.
  WriteFileBytes(net.A("inbound/VN002001.zip"), ZipOf({{"VN002001.01A", packet}}));
  // A later packet, itself compressed, that shares the stem VN002001 with the work file. Both must
  // be unpacked without getting in each other's way.
  WriteFileBytes(net.A("inbound/VN002001.01B"), ZipOf({{"VN002001.01B", FileHeader()}}));
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(HasRun(net.LogLines(), {"   inbound/VN002001.zip renamed back to VN002001.01A.",
                                      "   2 file(s) found in inbound directory."}));
  EXPECT_TRUE(InboundNames(net).empty());
  EXPECT_EQ(net.Messages().size(), 1u);
}

// The local transit file numbers its records in 16 bits: a group passing
// through is copied whole or not at all. One that no transit file can take
// is refused for good and the packets after it are applied; one that only
// finds the file too full keeps its packet until VNETOUT has emptied it.
TEST(VnetinGroups, GroupTooLargeForTheTransitFileIsNeverCopiedInPart) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  const std::string local = HeaderRecord(GroupTo({1, 100, 1})) + MissiveTo("Ann") + Line("hi");
  // Makes a group of exactly the given number of records: the header counts as the first, so the
  // loop adds one less.
  auto passing = [](int records) {
    std::string g = HeaderRecord(GroupTo({1, 100, 3}));
    for (int i = 1; i < records; ++i) g += Record(2);
    return g;
  };
  net.RunA();  // writes the local transit file's header
  const std::string transit_header = ReadFileBytes(net.A("data/Vtransit.dat"));
  ASSERT_EQ(transit_header.size(), 84u);

  // 32767 records and the transit file's own header make 32768, one more than a signed 16-bit
  // number holds, so even an empty file could not take the group. It starts at record 2, behind
  // the packet's file header, and a local group follows it.
  WriteFileBytes(net.A("inbound/vn003001.01a"), FileHeader() + passing(32767) + local);
  WriteFileBytes(net.A("inbound/vn003002.01a"), FileHeader() + local);
  RunResult r = net.RunA();
  // The screen gets lines for the records walked, so a failure shows only the last 2000
  // characters.
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 2000));
  EXPECT_EQ(ReadFileBytes(net.A("data/Vtransit.dat")), transit_header);
  // Both packets are finished. The refused group does not hold back its own, whose local group is
  // delivered as well: one missive from each makes 2.
  EXPECT_TRUE(InboundNames(net).empty());
  EXPECT_EQ(net.Messages().size(), 2u);
  EXPECT_TRUE(HasRun(net.LogLines(),
                     {"   Group at record 2 of inbound/vn003001.01a holds 32767 records, more "
                      "than a transit file can take - refused."}));

  std::string full = transit_header;
  // With the header the file now holds 32761 records. Ten more would make 32771, above 32767,
  // though the same ten fit an emptied file. That is why this packet waits while the other was
  // refused for good.
  for (int i = 0; i < 32760; ++i) full += Record(2);
  WriteFileBytes(net.A("data/Vtransit.dat"), full);
  // The local group takes records 2 to 4, so the passing one starts at 5. Coming first, it is
  // applied in the run that has to keep the packet.
  const std::string packet = FileHeader() + local + passing(10);
  WriteFileBytes(net.A("inbound/vn003003.01a"), packet);
  r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() - std::min<size_t>(r.out.size(), 2000));
  EXPECT_EQ(ReadFileBytes(net.A("data/Vtransit.dat")), full);
  EXPECT_EQ(InboundNames(net), std::vector<std::string>{"vn003003.01a"});
  // The missive of the kept packet's local group is delivered now, as the third.
  EXPECT_EQ(net.Messages().size(), 3u);
  EXPECT_TRUE(HasRun(net.LogLines(),
                     {"   Group at record 5 of inbound/vn003003.01a holds 10 records, more than "
                      "the local transit file has room for - the packet is kept for the next "
                      "run."}));
  // VNETOUT has sent what the file held: the group goes on, once.
  WriteFileBytes(net.A("data/Vtransit.dat"), transit_header);
  // The kept packet is read again from its start. The count of messages must stay at 3: its local
  // group was done in the run before and may not be applied twice.
  r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(InboundNames(net).empty());
  EXPECT_EQ(net.Messages().size(), 3u);
  // The passing group is copied from its header on, at byte 336, behind the four records in front
  // of it.
  EXPECT_EQ(ReadFileBytes(net.A("data/Vtransit.dat")).substr(84), packet.substr(4 * 84));
}

// Groups passing through in a form that only a realm's own groups take:
// the header type only readers take (at the start of the local transit
// file it would stop every VNETOUT run), the kinds that have VNETOUT
// launch an invasion from a local agent's barracks or copy the group to
// every realm in this realm's name. Each goes on as an ordinary group of
// the writers' header type, once, to its destination.
TEST(VnetinGroups, PassingGroupsGoOnAsOrdinaryGroups) {
  // An order that could be carried out at once: it is due today and asks for 100 soldiers, and the
  // agent added below has 500. An unchanged barracks therefore shows that the order was not
  // obeyed, not that it was impossible.
  std::string order = Record(kInvasionOrders);
  EncodeInt32(&order, 6, kToday);  // due today
  EncodeInt32(&order, 46, 100);    // soldiers
  struct Case {
    const char* what;
    int16_t type;
    int16_t kind;
    std::string payload;
  };
  const Case cases[] = {
      {"the readers' header type", kGroupHeaderRecordAlt, kKindOrdinary,
       MissiveTo("Zed") + Line("on")},
      {"a scheduled invasion for a local agent", kGroupHeaderRecord, kKindScheduledInvasion,
       order},
      {"a declaration for all realms", kGroupHeaderRecord, kKindDeclaration,
       MissiveTo("Zed") + Line("all")},
      {"an agent kill for all realms", kGroupHeaderRecord, kKindAgentKill,
       Record(kAgentDecommission)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Network net;
    // The agent bears the name the group header gives as its player and belongs to the group's
    // realm of origin, so an order acted upon here would find his barracks.
    net.AddUser("a", {"--name", "Bea Sender", "--handle", "Bea", "--agent", "1:100/2",
                      "--soldiers", "500"});
    TransitHeader passing = GroupTo({1, 100, 3});
    passing.RecordType = c.type;
    passing.HeaderKind = c.kind;
    const std::string packet = FileHeader() + HeaderRecord(passing) + c.payload;
    WriteFileBytes(net.A("inbound/vn003001.01a"), packet);
    RunResult in = net.RunA();
    ASSERT_EQ(in.exit_code, 0) << in.out;
    // The expected header is the one that arrived, patched in three places: the type at byte 0,
    // the checksum at 2 and the kind at 24. Other bytes must travel unchanged. The checksum is
    // recomputed with the writers' type in place, since the type was changed.
    std::string header = packet.substr(84, 84);
    TransitHeader written = passing;
    written.RecordType = kGroupHeaderRecord;
    EncodeInt16(&header, 0, kGroupHeaderRecord);
    EncodeInt32(&header, 2, CSumHeader(written));
    EncodeInt16(&header, 24, kKindOrdinary);
    const std::string transit = ReadFileBytes(net.A("data/Vtransit.dat"));
    // Without this, substr would throw on a file shorter than its header.
    ASSERT_GE(transit.size(), 84u);
    // Nothing may follow the group, so this also shows that it was copied once.
    EXPECT_EQ(transit.substr(84), header + c.payload);

    // VNETOUT is run for real, as it is the program that would act on the kinds. That the transit
    // file looks right is not taken as proof.
    RunResult out = RunProgram("vnetout", {}, net.A(), "",
                               {{"VARDOLIN_NOW", kNow}, {"VARDOLIN_NOPAUSE", "1"}});
    ASSERT_EQ(out.exit_code, 0) << out.out;
    const std::vector<std::string> sent = ListDir(net.A("outbound"));
    // A declaration or an agent kill sent to every realm would leave more than one packet here.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ReadFileBytes(net.A("outbound/" + sent[0])).substr(84), header + c.payload);
    // All 500 soldiers are still at home and vmit.dat is empty: no invasion was launched from this
    // realm.
    EXPECT_EQ(net.User(1).Soldiers, 500);
    EXPECT_EQ(ReadFileBytes(net.A("vmit.dat")), "");
  }
}

TEST(VnetinGroups, GroupsForOtherRealmsAreCopiedWithTheirAliasTranslatedHeaders) {
  Network net;
  // 1:100/9 is known here as 1:100/3; a record with zone 0 is not used.
  std::string aliases;
  // The alias file is written with ten records, of which two are filled in and the rest keep their
  // defaults.
  for (int i = 0; i < 10; ++i) {
    std::string rec(AliasRecord::kRecordSize, '\0');
    AliasRecord a;
    if (i == 0) a = {1, 100, 9, 1, 100, 3, "moved", 0};
    if (i == 1) a = {0, 100, 2, 1, 100, 3, "unused", 0};
    a.Encode(&rec);
    aliases += rec;
  }
  WriteFileBytes(net.A("valias.dat"), aliases);
  // The two headers try the two places an alias can apply. The first kind has its destination
  // translated. The second is of kind 0 and keeps 1:100/9 as its destination, but its redirect to
  // the same address is translated.
  TransitHeader eligible = GroupTo({1, 100, 9});
  eligible.HeaderKind = kKindAliasEligible;
  TransitHeader ordinary = GroupTo({1, 100, 9});  // kind 0: destination kept
  ordinary.Redirect = {1, 100, 9};
  const std::string packet = FileHeader() + HeaderRecord(eligible) + MissiveTo("Zed") +
                             Line("first") + HeaderRecord(ordinary) + MissiveTo("Zed");
  WriteFileBytes(net.A("inbound/vn003001.01a"), packet);
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;

  TransitHeader eligible_out = eligible;
  eligible_out.Destination = {1, 100, 3};
  TransitHeader ordinary_out = ordinary;
  ordinary_out.Redirect = {1, 100, 3};
  // Expected bytes are made from those that arrived, with one address replaced in each header: the
  // destination at byte 12, the redirect at byte 18. The rest, checksum included, goes on as it
  // came.
  std::string e = packet.substr(84, 84);
  EncodeAddress(&e, 12, {1, 100, 3});
  std::string o = packet.substr(4 * 84, 84);
  EncodeAddress(&o, 18, {1, 100, 3});
  std::string local(84, '\0');
  LocalFileHeader({1, 100, 1}, "01", kToday, kNowClock).Encode(&local);
  // Payloads are copied as they are: records 3 and 4 behind the first header, record 6 behind the
  // second, in the order of the packet.
  EXPECT_EQ(ReadFileBytes(net.A("data/Vtransit.dat")),
            local + e + packet.substr(2 * 84, 2 * 84) + o + packet.substr(5 * 84, 84));
  const std::string alias_line =
      "      Alias used for inbound transit :        1 : 100 / 9  -->  1 : 100 / 3 ";
  const std::vector<std::string> log = net.LogLines();
  // One line for each header translated, though both use the same alias.
  EXPECT_EQ(std::count(log.begin(), log.end(), alias_line), 2);
  EXPECT_TRUE(HasRun(SplitLines(r.out), {"   (    2)    Processing inbound : Header",
                                         "                                 Re-routing.",
                                         "   (    5)    Processing inbound : Header",
                                         "                                 Re-routing."}))
      << r.out;
  // Neither group is for this realm, so passing them on must deliver nothing here.
  EXPECT_TRUE(net.Messages().empty());
}

TEST(VnetinGroups, GroupFromAnUnknownRealmIsAppliedAndLogged) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  TransitHeader h = GroupTo({1, 100, 1});
  // No realm 1:100/7 is in the index. The missive is delivered all the same, with 0 as the realm
  // it came from, and the log warns about the origin.
  h.Origin = {1, 100, 7};
  WriteFileBytes(net.A("inbound/vn003001.01a"),
                 FileHeader() + HeaderRecord(h) + MissiveTo("Ann") + Line("from afar"));
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<Message> m = net.Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].header.FromRealm, 0);
  EXPECT_TRUE(HasRun(net.LogLines(),
                     {"-! WARNING !-An incoming header contained an originating node",
                      "             that does not exist on your index file. Most likely,"}));
}

TEST(VnetinGroups, SelfCorrectionResponseIsBypassedOnTheCoordinator) {
  // The same packet is given to an ordinary realm and to the coordinator, so the realm's own index
  // record makes the difference. The self correction is record 3, behind the file header and the
  // group header.
  for (bool coordinator : {false, true}) {
    SCOPED_TRACE(coordinator);
    Network net;
    if (coordinator) {  // this realm's record becomes the (last) coordinator
      std::string idx = ReadFileBytes(net.A("data/vidx.dat"));
      // Changes one field of the second record in the index, which is this realm's, and leaves the
      // others alone.
      EncodeInt16(&idx, IndexRecord::kRecordSize + 74, 10);
      WriteFileBytes(net.A("data/vidx.dat"), idx);
    }
    WriteFileBytes(net.A("inbound/vn003001.01a"),
                   FileHeader() + HeaderRecord(GroupTo({1, 100, 1})) + Record(41));
    RunResult r = net.RunA();
    EXPECT_NE(r.out.find(coordinator
                             ? "   (    3)    Processing inbound : Self Correction bypassed for "
                               "Coordinator Node"
                             : "   (    3)    Processing inbound : Self Correction response from "
                               "uplink."),
              std::string::npos)
        << r.out;
  }
}

// A worm passing on gets a "passed through" stage and its sender a
// response; one away too long goes home instead, with neither.
TEST(VnetinGroups, WormPassesThroughOrIsSentHome) {
  struct Case {
    int32_t launched;
    bool home;
  };
  // The two sides of the limit: launched 11 days ago the worm goes home, 10 days ago it may still
  // pass. INT32_MAX lies far in the future and must count as not away too long.
  for (const Case& c : {Case{kToday - 11, true}, Case{kToday - 10, false},
                        Case{INT32_MAX, false}}) {
    SCOPED_TRACE(c.launched);
    Network net;
    std::string worm = Record(32);
    EncodeInt32(&worm, 8, c.launched);
    // Four bytes that no other field holds, to be found again in the stage and in the response.
    worm.replace(14, 4, "\x01\x02\x03\x04");
    // The group carries two worm records, which shows that stage and response are made once for
    // the group and not for each record.
    const std::string packet = FileHeader() + HeaderRecord(GroupTo({1, 100, 3})) + worm + worm;
    WriteFileBytes(net.A("inbound/vn003001.01a"), packet);
    RunResult r = net.RunA();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> recs = net.Records(net.A("data/Vtransit.dat"), 84);
    EXPECT_NE(r.out.find("     A Worm is crawling through your system ..."), std::string::npos);
    if (!c.home) {
      // The seven are the file's header, the group of three as it came, the stage, and a group of
      // two for the sender.
      ASSERT_EQ(recs.size(), 7u);
      // The passing group keeps its header and both worms byte for byte; the stage is added behind
      // them.
      EXPECT_EQ(recs[1] + recs[2] + recs[3], packet.substr(84));
      // The stage travels on with the worm: a's own record (2), now.
      std::string stage = Record(32);
      EncodeInt32(&stage, 2, 0);
      EncodeInt16(&stage, 6, 2);
      EncodeInt32(&stage, 8, kToday);
      EncodeInt16(&stage, 12, kNowClock);
      stage.replace(14, 4, "\x01\x02\x03\x04");
      EncodeText(&stage, 18, 66, "Worm002Passed through 1:100/1 on 1997064 at 14:35:00");
      EXPECT_EQ(recs[4], stage);
      // The response goes the other way: from this realm to 1:100/2, where the group came from.
      const TransitHeader h = TransitHeader::Decode(recs[5]);
      EXPECT_EQ(h.Origin, (NodeAddress{1, 100, 1}));
      EXPECT_EQ(h.Destination, (NodeAddress{1, 100, 2}));
      EXPECT_EQ(h.Text1, "Vnetin Worm Response");
      EXPECT_EQ(h.Text2, "Vnetin Worm Response");
      EXPECT_EQ(h.Checksum, CSumHeader(recs[5]));
      // Differs from the stage in its type, 33, and its text; the dates and the four bytes of the
      // worm are the same.
      std::string response = stage;
      EncodeInt16(&response, 0, 33);
      EncodeText(&response, 18, 66, "Worm003Went through 1:100/1 (v2.21) on 1997064 at 14:35:00.");
      EXPECT_EQ(recs[6], response);
      continue;
    }
    // File header, a new group header and the two worms. The header that came in is not copied,
    // nor is there a stage or a response.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_NE(r.out.find("     Sending the Worm home ... it's been away too long ..."),
              std::string::npos);
    TransitHeader h = TransitHeader::Decode(recs[1]);
    EXPECT_EQ(h.Origin, (NodeAddress{1, 100, 1}));
    EXPECT_EQ(h.Destination, (NodeAddress{1, 100, 2}));
    EXPECT_TRUE(h.Redirect.IsNone());
    EXPECT_EQ(h.Text1, "Vnetin Worm Return");
    EXPECT_EQ(h.Text2, "Vnetin Worm Return");
    EXPECT_EQ(h.Checksum, CSumHeader(recs[1]));
    // The worm turns back with nothing but its type changed, from 32 to 33, so its launch date and
    // its bytes reach the sender intact.
    std::string returned = worm;
    EncodeInt16(&returned, 0, 33);
    EXPECT_EQ(recs[2], returned);
    EXPECT_EQ(recs[3], returned);
  }
}

TEST(VnetinGroups, ProcessedGroupsAreSkippedWithTheirPayload) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  TransitHeader done = GroupTo({1, 100, 1});
  done.Processed = 1;
  TransitHeader open = GroupTo({1, 100, 1});
  open.RecordType = kGroupHeaderRecordAlt;  // the search stops at it too
  // The headers are records 2, 5, 7 and 10. The search that starts at 2 has to step over the
  // processed one at 5 and stop at 7. The last processed group has no open header behind it, so
  // there the search runs to the end of the packet.
  const std::string packet = FileHeader() + HeaderRecord(done) + MissiveTo("Ann") + Line("old") +
                             HeaderRecord(done) + MissiveTo("Ann") + HeaderRecord(open) +
                             MissiveTo("Ann") + Line("new") + HeaderRecord(done) +
                             MissiveTo("Ann");
  WriteFileBytes(net.A("inbound/vn003001.01a"), packet);
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::vector<Message> m = net.Messages();
  // Three of the four missives belong to processed groups; only the one with the text "new" may
  // arrive.
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].lines, std::vector<std::string>{"new"});
  EXPECT_TRUE(HasRun(SplitLines(r.out),
                     {"   (    2)    Processing inbound : Header",
                      "    Header 2  already processed. Searching for next valid Header ...",
                      "   (    7)    Processing inbound : Header",
                      "   (    8)    Processing inbound : Incoming Missive"}))
      << r.out;
}

TEST(VnetinGroups, UnknownTypesAreBypassedAndGarbageNeverStopsTheRun) {
  Network net;
  net.AddUser("a", {"--name", "Ann Local", "--handle", "Ann"});
  // Records of every kind with pseudo-random bytes, some groups addressed
  // here, and a last record cut short after a group addressed here.
  std::string packet = FileHeader();
  // A fixed seed gives the same packet in each run, so a failure can be repeated. The arithmetic
  // is unsigned and wraps without harm.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>(seed >> 16);
  };
  // Known types stand beside unknown ones and a negative one. Eleven entries match the modulus
  // below, where the cast to unsigned keeps the index from going negative.
  const int16_t types[] = {1, 9, 10, 999, 0, 13, 77, -5, 7, 42, 32};
  for (int i = 0; i < 300; ++i) {
    std::string rec(84, ' ');
    for (char& ch : rec) ch = next();
    EncodeInt16(&rec, 0, types[static_cast<unsigned char>(next()) % 11]);
    // Record 0 and each seventh after it, 43 in all, become group headers with this realm as
    // destination and no redirect, so the garbage behind them is handled here and not just passed
    // on. These fields are set last, over the random bytes.
    if (i % 7 == 0) {
      EncodeInt16(&rec, 0, 1);
      EncodeInt16(&rec, 73, 0);
      EncodeAddress(&rec, 12, {1, 100, 1});
      EncodeAddress(&rec, 18, {0, 0, 0});
    }
    packet += rec;
  }
  // A missive cut short: the record count rounds it up to a whole record.
  packet += HeaderRecord(GroupTo({1, 100, 1}));
  // The length is given because the type's second byte is a NUL, which would end the string early.
  // Type and filler make 60 bytes of the 84, enough to cover the recipient in bytes 6 to 25.
  packet += std::string("\x09\x00", 2) + std::string(58, 'x');
  WriteFileBytes(net.A("inbound/vn003001.01a"), packet);
  RunResult r = net.RunA();
  EXPECT_EQ(r.exit_code, 0) << r.out;
  EXPECT_NE(r.out.find("Processing inbound : Error : Invalid record type  13  - bypassed."),
            std::string::npos)
      << r.out;
  // Texts from the packet reach the screen without control characters.
  EXPECT_EQ(r.out.find_first_of(std::string("\x1b\x07\x08\x0c\x7f", 5)), std::string::npos);
  // The short record was handled as a missive: its recipient of twenty x is unknown here and is
  // named in the refusal.
  EXPECT_NE(r.out.find("Incoming missive for " + std::string(20, 'x') + " not delivered"),
            std::string::npos);
  // The closing line shows that the run walked the packet to its end, and the empty directory that
  // the packet was finished and not kept for another try.
  EXPECT_NE(r.out.find("VNetIn : Processing ended normally."), std::string::npos);
  EXPECT_TRUE(InboundNames(net).empty());
}

}  // namespace
}  // namespace vardolin::testing
