// The message purge and the packing of the user file and message base:
// which messages go, every link after the packing, and a kill at every
// file switch of the packing.

#include <gtest/gtest.h>

#include "data/agent_mit.h"
#include "data/coding.h"
#include "tests/vmnt/realm.h"

namespace vardolin::testing {
namespace {

NewMessage Letter(int16_t to, const std::string& line, int32_t date, int lines = 1) {
  NewMessage m;
  m.ToUser = to;
  m.FromName = "Herald";
  for (int i = 0; i < lines; ++i) m.Lines.push_back(line + (i ? " " + std::to_string(i) : ""));
  m.Date = date;
  return m;
}

void SetHeader(Realm& realm, int h, const std::function<void(std::string&)>& change) {
  std::string all = realm.Bytes("data/vmsghead.dat");
  std::string rec = all.substr((h - 1) * 60, 60);
  change(rec);
  all.replace((h - 1) * 60, 60, rec);
  realm.Write("data/vmsghead.dat", all);
}

TEST(VmntPurge, OldReadAndOrphanedMessagesGo) {
  // 5 January 1997 (1997005); 1996 had 366 days.
  const std::string now = "1997-01-05 08:00:00";
  struct Case {
    const char* line;
    int16_t to;
    int32_t date;
    int16_t read;
    bool stays;
  };
  const std::vector<Case> cases = {
      {"21 days old", 1, 1996350, 0, false},
      {"20 days old", 1, 1996351, 0, true},
      {"read 6 days ago", 1, 1996365, 1, false},
      {"read 5 days ago", 1, 1996366, 1, true},
      {"read today", 1, 1997005, 1, true},
      {"to every player here", 0, 1997005, 0, false},
      {"to every realm", -1, 1997005, 0, false},
      {"to nobody", 3, 1997005, 0, false},
      {"to the second player", 2, 1997004, 0, true},
  };
  Realm realm;
  realm.AddUser("Ann", {"LastLogon=1997004"});
  realm.AddUser("Bob", {"LastLogon=1997004"});
  for (const Case& c : cases) realm.Post(Letter(c.to, c.line, c.date, 2));
  for (size_t i = 0; i < cases.size(); ++i)
    SetHeader(realm, static_cast<int>(i + 1),
              [&](std::string& rec) { EncodeInt16(&rec, 37, cases[i].read); });
  RunResult r = realm.Run({}, now);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> kept;
  for (const Case& c : cases)
    if (c.stays) kept.push_back(c.line);
  std::vector<std::string> got;
  for (const Stored& s : Messages(realm)) {
    got.push_back(s.lines[0]);
    EXPECT_EQ(s.lines.size(), 2u);
  }
  EXPECT_EQ(got, kept);
}

// Seven players, of whom 3 and 5 go, with messages, read pointers, MIT
// records and rooms that name them and the players after them.
struct SmallRealm {
  SmallRealm() {
    for (int i = 1; i <= 7; ++i)
      realm.AddUser("P" + std::to_string(i), i == 3 || i == 5 ? std::vector<std::string>{"UserStatus=0"}
                                                               : std::vector<std::string>{});
    // Twelve letters to player 1; 3 was deleted by the game, 7 and 12 are
    // old, so the pointer at 10 moves back by three.
    for (int i = 1; i <= 12; ++i)
      realm.Post(Letter(1, "letter " + std::to_string(i), i == 7 || i == 12 ? 1997001 : kToday));
    SetHeader(realm, 3, [](std::string& rec) { EncodeInt16(&rec, 41, kMsgDeleted); });
    realm.SetUser(1, [](UserRecord& u) { u.LastReadMsg = 10; });
    realm.SetUser(2, [](UserRecord& u) { u.LastReadMsg = 2; });
    realm.SetUser(4, [](UserRecord& u) { u.LastReadMsg = 99; });  // beyond the base
    realm.Post(Letter(6, "to player 6", kToday, 3));              // header 13
    realm.Post(Letter(5, "to player 5", kToday));                 // 14, goes with him
    realm.Post(Letter(2, "no first line", kToday));               // 15
    SetHeader(realm, 15, [](std::string& rec) { EncodeInt32(&rec, 0, 0); });
    realm.Post(Letter(2, "first line not its own", kToday, 2));  // 16
    SetHeader(realm, 16, [](std::string& rec) { EncodeInt32(&rec, 0, 1); });
    NewMessage from6 = Letter(2, "from player 6", kToday);        // 17
    from6.FromUser = 6;
    realm.Post(from6);

    std::string mit;
    for (const auto& [owner, handle] : std::vector<std::pair<int16_t, std::string>>{
             {4, "Sir P4"}, {6, "Sir P6"}, {7, "Sir P7"}, {5, "Sir P5"}, {1, "Sir P1"}}) {
      std::string rec(80, ' ');
      MitRecord m;
      m.Owner = owner;
      m.OwnerHandle = handle;
      m.Soldiers = 10;
      m.Encode(&rec);
      mit += rec;
    }
    realm.Write("vmit.dat", mit);

    std::string rooms;
    for (const std::vector<int16_t>& r : std::vector<std::vector<int16_t>>{
             {2, 5, 6, 0, 0, 0}, {0, 7, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}, {3, 3, 4, 1, 0, 0}}) {
      std::string rec(60, 'x');
      for (size_t i = 0; i < r.size(); ++i) EncodeInt16(&rec, 2 * i, r[i]);
      rooms += rec;
    }
    rooms += std::string(60 * 16, '\0');
    realm.Write("Vroom.dat", rooms);
  }
  Realm realm;
};

TEST(VmntPacking, EveryLinkFollowsThePackedFiles) {
  SmallRealm s;
  Realm& realm = s.realm;
  RunResult r = realm.Run();
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(HasRun(Realm::SplitCrLf(r.out),
                     {"Verifying User base relationships ... OK.", "",
                      "Packing the Message base ...",
                      "   WARNING! Invalid message text pointer. Header deleted.",
                      "   WARNING! Invalid message header pointer. Missive deleted.", " OK."}))
      << r.out;
  std::vector<std::string> log = realm.Lines("Vmnt.log");
  EXPECT_TRUE(HasRun(log, {"   WARNING! Invalid message text pointer. Header deleted.",
                           "   WARNING! Invalid message header pointer. Missive deleted."}));

  ASSERT_EQ(realm.Bytes("vusr.dat").size(), 5u * 350);
  std::vector<std::string> handles;
  for (int16_t u = 1; u <= 5; ++u) handles.push_back(TrimRight(realm.User(u).Handle));
  EXPECT_EQ(handles, (std::vector<std::string>{"Sir P1", "Sir P2", "Sir P4", "Sir P6", "Sir P7"}));
  EXPECT_EQ(realm.User(1).LastReadMsg, 8);  // 10 less headers 3 and 7
  EXPECT_EQ(realm.User(2).LastReadMsg, 2);
  EXPECT_EQ(realm.User(3).LastReadMsg, 1);

  struct Want {
    std::string first;
    int16_t to, from;
    size_t lines;
  };
  std::vector<Want> want;
  for (int i = 1; i <= 12; ++i)
    if (i != 3 && i != 7 && i != 12) want.push_back({"letter " + std::to_string(i), 1, 0, 1});
  want.push_back({"to player 6", 4, 0, 3});
  want.push_back({"from player 6", 2, 4, 1});
  std::vector<Stored> got = Messages(realm);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].first);
    EXPECT_EQ(got[i].lines[0], want[i].first);
    EXPECT_EQ(got[i].lines.size(), want[i].lines);
    EXPECT_EQ(got[i].head.ToUser, want[i].to);
    EXPECT_EQ(got[i].head.FromUser, want[i].from);
  }

  // The force of the departed player 5 was marked finished, and the MIT
  // packing later in the run removed it.
  const std::string mit = realm.Bytes("vmit.dat");
  ASSERT_EQ(mit.size(), 4u * 80);
  struct Owner {
    int16_t owner, state;
  };
  const std::vector<Owner> owners = {{3, 0}, {4, 0}, {5, 0}, {1, 0}};
  for (size_t i = 0; i < owners.size(); ++i) {
    const MitRecord m = MitRecord::Decode(mit.substr(i * 80, 80));
    EXPECT_EQ(m.Owner, owners[i].owner) << i;
    EXPECT_EQ(m.ReturnedFlag, owners[i].state) << i;
  }

  const std::string rooms = realm.Bytes("Vroom.dat");
  ASSERT_EQ(rooms.size(), 20u * 60);
  const std::vector<std::vector<int16_t>> want_rooms = {
      {1, 0, 4, 0, 0, 0}, {0, 5, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0}, {2, 0, 3, 1, 0, 0}};
  for (size_t i = 0; i < want_rooms.size(); ++i) {
    std::vector<int16_t> room;
    for (size_t f = 0; f < 6; ++f) room.push_back(DecodeInt16(rooms, i * 60 + 2 * f));
    EXPECT_EQ(room, want_rooms[i]) << "room " << i + 1;
    EXPECT_EQ(rooms.substr(i * 60 + 12, 48), std::string(48, 'x'));
  }
  EXPECT_FALSE(realm.Has("vswitch.lst"));
  EXPECT_FALSE(realm.Has("vusr.dat.sw~"));
}

// A packing that keeps every message still drops the bytes short of a
// whole record at the end of either file; with nothing to drop, both
// files keep their bytes.
TEST(VmntPacking, OnlyWholeRecordsStayWhenNothingElseGoes) {
  struct Case {
    const char* name;
    std::string head_tail, text_tail;
  };
  const std::vector<Case> cases = {
      {"whole records", "", ""},
      {"a short last header", "short", ""},
      {"a short last line", "", std::string(50, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Realm realm;
    realm.AddUser("Ann");
    for (int i = 1; i <= 3; ++i) realm.Post(Letter(1, "letter " + std::to_string(i), kToday, 2));
    const std::string heads = realm.Bytes("data/vmsghead.dat");
    const std::string texts = realm.Bytes("data/vmsgtext.dat");
    realm.Write("data/vmsghead.dat", heads + c.head_tail);
    realm.Write("data/vmsgtext.dat", texts + c.text_tail);
    ASSERT_EQ(realm.Run().exit_code, 0);
    EXPECT_EQ(realm.Bytes("data/vmsghead.dat"), heads);
    EXPECT_EQ(realm.Bytes("data/vmsgtext.dat"), texts);
  }
}

// A packing whose first change to a file is a field, every record before
// it kept in place: a recipient renumbered, the owner of lines that move up
// to a new header number.
TEST(VmntPacking, AFileWhoseFirstChangeIsAFieldIsRewritten) {
  struct Case {
    const char* name;
    bool player_leaves;     // player 2, who has no message, goes
    bool dropped_no_lines;  // header 1 has no line and a bad text pointer
    int16_t to;             // recipient of every message kept, after the run
    std::vector<std::string> firsts;
    bool texts_kept;
  };
  const std::vector<Case> cases = {
      {"a recipient renumbered", true, false, 2, {"first letter", "second letter"}, true},
      {"lines under a new header number", false, true, 3, {"second letter"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Realm realm;
    realm.AddUser("Ann");
    realm.AddUser("Bob", c.player_leaves ? std::vector<std::string>{"UserStatus=0"}
                                         : std::vector<std::string>{});
    realm.AddUser("Cid");
    realm.Post(Letter(3, "first letter", kToday));
    realm.Post(Letter(3, "second letter", kToday, 2));
    if (c.dropped_no_lines) {
      // Header 1 loses its line: the lines of header 2 start the file.
      realm.Write("data/vmsgtext.dat", realm.Bytes("data/vmsgtext.dat").substr(90));
      SetHeader(realm, 1, [](std::string& rec) { EncodeInt32(&rec, 0, 0); });
      SetHeader(realm, 2, [](std::string& rec) { EncodeInt32(&rec, 0, 1); });
    }
    const std::string texts = realm.Bytes("data/vmsgtext.dat");
    RunResult r = realm.Run();
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::vector<std::string> firsts;
    for (const Stored& m : Messages(realm)) {
      if (!m.lines.empty()) firsts.push_back(m.lines[0]);
      EXPECT_EQ(m.head.ToUser, c.to);
    }
    EXPECT_EQ(firsts, c.firsts);
    EXPECT_EQ(realm.Bytes("data/vmsgtext.dat") == texts, c.texts_kept);
  }
}

TEST(VmntPacking, AKillAtAnySwitchLeavesAllOldOrAllNew) {
  if (!FileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  const std::vector<std::string> set = {"vusr.dat", "data/vmsghead.dat", "data/vmsgtext.dat",
                                        "vmit.dat", "Vroom.dat"};
  auto state = [&](const Realm& realm) {
    std::vector<std::string> files;
    for (const std::string& f : set) files.push_back(realm.Bytes(f));
    // Finished forces leave the MIT file in a later step of the run.
    std::string open_forces;
    for (size_t at = 0; at + 80 <= files[3].size(); at += 80)
      if (MitRecord::Decode(files[3].substr(at, 80)).ReturnedFlag != kMitClosed)
        open_forces += files[3].substr(at, 80);
    files[3] = open_forces;
    return files;
  };
  std::vector<std::string> old_files, new_files;
  {
    SmallRealm s;
    old_files = state(s.realm);
    ASSERT_EQ(s.realm.Run().exit_code, 0);
    new_files = state(s.realm);
  }
  bool finished = false;
  for (int n = 1; !finished && n < 100; ++n) {
    SCOPED_TRACE(n);
    SmallRealm s;
    RunResult killed = RunVmntKilledAt(s.realm.Path(), "rename,renameat,renameat2", n);
    finished = killed.exit_code == 0;
    // The next program finishes what was decided.
    RunResult next = s.realm.Run({"/S"});
    ASSERT_EQ(next.exit_code, 0) << next.out;
    std::vector<std::string> now = state(s.realm);
    // The user file before the packing already carries the day's update.
    const bool all_new = now == new_files;
    // The live files carry the day's update and the purge marks before
    // the switch: the old set is told by its sizes and untouched MIT and
    // room files.
    const bool all_old = now[0].size() == old_files[0].size() &&
                         now[1].size() == old_files[1].size() &&
                         now[2].size() == old_files[2].size() && now[3] == old_files[3] &&
                         now[4] == old_files[4];
    EXPECT_TRUE(all_new || all_old);
    EXPECT_FALSE(s.realm.Has("vswitch.lst"));
    if (!all_new) {
      // A run on the next day packs the old set as the first would have.
      ASSERT_EQ(s.realm.Run({"/O"}).exit_code, 0);
      EXPECT_EQ(s.realm.Bytes("vusr.dat").size(), 5u * 350);
      EXPECT_EQ(Messages(s.realm).size(), 11u);
    }
  }
  EXPECT_TRUE(finished);
}

// A message base too big to be rewritten in place is written under work
// names and renamed over the old files: a kill at any rename still leaves
// both files old or both new.
TEST(VmntPacking, ABigBaseKilledAtAnyRenameIsAllOldOrAllNew) {
  if (!FileExists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  constexpr int kLetters = 5000;  // 300,000 bytes of headers, 450,000 of lines
  const auto make = [](Realm& realm) {
    realm.AddUser("Ann");
    auto fs = NewPosixFileSystem();
    RecordFile heads(*fs, realm.Path("data/vmsghead.dat"), MessageHeader::kRecordSize);
    RecordFile texts(*fs, realm.Path("data/vmsgtext.dat"), MessageText::kRecordSize);
    MessageBase base(heads, texts);
    // A third are old: the packing moves every later letter.
    for (int i = 1; i <= kLetters; ++i)
      base.Post(Letter(1, "letter " + std::to_string(i), i % 3 ? kToday : 1997001));
  };
  const auto state = [](const Realm& realm) {
    return std::vector<std::string>{realm.Bytes("data/vmsghead.dat"),
                                    realm.Bytes("data/vmsgtext.dat")};
  };
  std::vector<std::string> old_files, new_files;
  {
    Realm realm;
    make(realm);
    old_files = state(realm);
    ASSERT_EQ(realm.Run().exit_code, 0);
    new_files = state(realm);
    ASSERT_EQ(new_files[0].size(), (kLetters - kLetters / 3) * MessageHeader::kRecordSize);
  }
  bool finished = false;
  int kills = 0;
  for (int n = 1; !finished && n < 20; ++n) {
    SCOPED_TRACE(n);
    Realm realm;
    make(realm);
    RunResult killed = RunVmntKilledAt(realm.Path(), "rename,renameat,renameat2", n);
    finished = killed.exit_code == 0;
    if (!finished) ++kills;
    ASSERT_EQ(realm.Run({"/S"}).exit_code, 0);
    const std::vector<std::string> now = state(realm);
    EXPECT_TRUE(now == old_files || now == new_files);
    if (now == old_files) {
      ASSERT_EQ(realm.Run({"/O"}).exit_code, 0);
      EXPECT_EQ(state(realm), new_files);
    }
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(kills, 2) << "the files were not renamed";
}

}  // namespace
}  // namespace vardolin::testing
