// The scoreboards: this realm's players by score ("Vscorel.vdi", and the
// same order in this realm's recon file), then every player of the network
// from all recon files held here ("Vscorer.vdi"), damaged recon files
// salvaged on the way. The scores are ordered in memory; the order (highest
// first, ties in the order read) and the spinner are those of the sort on
// disk.

#include <algorithm>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/julian.h"
#include "data/display.h"
#include "data/user_record.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

// Bytes 0-19 hold a user name, 20-39 the handle, 40-41 the level, 42-45 the score and 46-47 a
// zero; the last two stay blank. ReconRecord writes this layout, and CheckedRecon and RealmBoard
// read it by the same offsets, so all three must change together.
constexpr size_t kReconRecordSize = 50;
// Stands in the handle field of a marker record. CheckedRecon compares exactly 10 bytes, the
// length of this text.
constexpr char kNoPlayers[] = "No Players";
// Sizes the title table and is also the highest level CheckedRecon accepts in a recon record.
constexpr int kMaxLevel = 46;
// Scores at or below this are never placed.
constexpr int32_t kLowestScore = -999999999;
constexpr char kSortLine[] = "   Sorting Scores (disk)  ";
constexpr char kSpinner[] = "|/-\\";

const char* const kTitles[kMaxLevel] = {
    "Leper",         "Pauper",      "Outcast",    "Degenerate", "Sloth",
    "Slave",         "Peasant",     "Serf",       "Citizen",    "Squire",
    "Guardsman",     "Soldier",     "Veteran",    "Swashbuckler", "Warrior",
    "Swordsman",     "Knight",      "Hero",       "Paladin",    "Nobleman",
    "Myrmidon",      "Duke",        "Earl",       "Baronet",    "Baron",
    "Lord",          "Champion",    "Regent",     "Viceroy",    "Prince",
    "King",          "Apprentice",  "Prestidigitator", "Theurgist", "Evoker",
    "Conjurer",      "Thaumaturgist", "Enchanter", "Magician",  "Warlock",
    "Sorcerer",      "Necromancer", "Wizard",     "Arch-Mage",  "Diety",
    "God",
};

// The rules of the boards, in code page 437.
constexpr char kRule[] =
    "\xC4\xC4\xC4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xC4\xC4\xC4 "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4 "
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";
constexpr char kRealmRule[] =
    " \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

// One line of a board. The handle keeps its stored width, so BoardText can print it as a column
// without padding.
struct Entry {
  std::string handle;  // 20 characters as stored
  int64_t realm = 0;   // node index record number
  int32_t score = 0;
  int16_t level = 0;
};

// Levels count from 1: level 1 is "Leper", level 46 "God". Any other level gives an empty title,
// which BoardText pads to blanks.
std::string Title(int16_t level) {
  if (level < 1 || level > kMaxLevel) return "";
  return kTitles[level - 1];
}

// The score in "#,###,###,###": commas between thousands, right-justified
// in 13 characters; a longer number is shown whole after a "%".
std::string ScoreText(int32_t score) {
  // Widened before the sign is changed, because the lowest int32_t has no positive counterpart in
  // 32 bits.
  const std::string digits = std::to_string(score < 0 ? -int64_t{score} : int64_t{score});
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one at
    // i = 1 (6 left) and i = 4 (3 left), giving "1,234,567" after 4 blanks.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  if (score < 0) grouped = "-" + grouped;
  // Only negative numbers of ten digits are this long. Sorted drops scores that low, so the lines
  // of the boards keep their 13 columns.
  if (grouped.size() > 13) return "%" + grouped;
  return std::string(13 - grouped.size(), ' ') + grouped;
}

std::string ReconRecord(std::string_view user_name, std::string_view handle, int16_t level,
                        int32_t score) {
  std::string rec(kReconRecordSize, ' ');
  EncodeText(&rec, 0, 20, user_name);
  // Padded first and cut afterwards, so exactly 20 bytes replace 20 and the fields behind keep
  // their offsets, however short or long the handle is.
  rec.replace(20, 20, std::string(handle).append(20, ' ').substr(0, 20));
  EncodeInt16(&rec, 40, level);
  EncodeInt32(&rec, 42, score);
  EncodeInt16(&rec, 46, 0);
  return rec;
}

// Highest score first, ties in the order given; the spinner turns once for
// every entry placed.
std::vector<Entry> Sorted(VmntRun& run, std::vector<Entry> entries) {
  ShowPart(run, kSortLine);
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [](const Entry& e) { return e.score <= kLowestScore; }),
                entries.end());
  // The sort must be stable: equal scores stay in user number order on the local board and in file
  // order on the realm board.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.score > b.score; });
  for (size_t i = 0; i < entries.size(); ++i) {
    // Back to the column just after the heading, so that each spinner character overwrites the one
    // before.
    run.console().MoveToColumn(static_cast<int>(sizeof(kSortLine) - 1));
    run.console().Print(std::string(1, kSpinner[i % 4]));
  }
  return entries;
}

// What BoardText needs besides the entries. An own_record of 0 means that this realm was not found
// in the index.
struct Board {
  bool realm;
  int64_t own_record;
  std::vector<std::string> realm_names;  // by index record number - 1, raw
};

std::string BoardText(VmntRun& run, const Board& b, const std::vector<Entry>& entries) {
  const DateTime now = run.Now();
  const std::string kind = b.realm ? "Realm" : "Local";
  std::string t;
  t += std::string("^") + kClearScreenCode + "^H^WVardolin " + kind +
       " Player Rankings as at ^C" + ConvertJulian(run.Today) + "^W :^C " + TimeText(now) +
       "\r\n";
  t += "\r\n";
  t += std::string("^B       Name            Title        Score") +
       (b.realm ? "         Realm" : "") + "\r\n";
  t += std::string("^W") + kRule + (b.realm ? kRealmRule : " ") + "\r\n";
  for (const Entry& e : entries) {
    // Cut and padded to exactly 10 characters, so "Prestidigitator" prints as "Prestidigi" and the
    // scores stay in line.
    std::string title = Title(e.level).substr(0, 10);
    title.resize(10, ' ');
    t += "^H^Y" + e.handle + "^L^C^k ";
    // A caret starts a two-character display code, as in the headings here. Two blanks for each
    // caret in the handle make up for the width the code does not fill on screen.
    t += std::string(2 * std::count(e.handle.begin(), e.handle.end(), '^'), ' ');
    t += title + " " + ScoreText(e.score);
    if (b.realm) {
      // On the realm board the number comes from a recon file's name and may lie outside the
      // index; 30 blanks then stand in for the name.
      const std::string name = e.realm >= 1 && e.realm <= static_cast<int64_t>(b.realm_names.size())
                                   ? b.realm_names[e.realm - 1]
                                   : std::string(30, ' ');
      t += std::string(" ") + (e.realm == b.own_record ? "^H^G" : "^L^G") + name;
    }
    t += "\r\n";
  }
  t += std::string("^H^W") + kRule + (b.realm ? std::string(kRealmRule) + "\r\n" : " ");
  return t;
}

// The records of the recon file `path` after its check: damaged records
// dropped, or the file made a "No Players" file when nothing is left.
std::string CheckedRecon(VmntRun& run, const std::string& path) {
  FileSystem& fs = run.fs();
  std::string bytes = ReadWholeFile(fs, path);
  // Bytes short of a whole record are not counted: a file of 120 bytes has 2 records, and 100
  // bytes are returned.
  const size_t count = bytes.size() / kReconRecordSize;
  const auto level_of = [&](size_t i) { return DecodeInt16(bytes, i * kReconRecordSize + 40); };
  size_t bad = 0;
  std::string kept;
  for (size_t i = 0; i < count; ++i) {
    const int16_t level = level_of(i);
    const bool marker = bytes.compare(i * kReconRecordSize + 20, 10, kNoPlayers) == 0;
    // A lone record is never counted as bad, whatever its level, and neither is a marker record.
    if ((level < 1 || level > kMaxLevel) && count > 1 && !marker) ++bad;
    if (level >= 1 && level <= kMaxLevel) kept += bytes.substr(i * kReconRecordSize, kReconRecordSize);
  }
  // Without damage the file is not rewritten. An empty file also ends here and gives no entries.
  if (bad == 0) return bytes.substr(0, count * kReconRecordSize);
  Show(run, "   ERROR! " + path + " is corrupt! Salvaging file ...");
  // With levels 0, 50 and 7 and no marker, bad is 2 of 3 and only the third record is kept. Had
  // all three been bad, a single marker record would take their place.
  if (bad == count) kept = ReconRecord("", kNoPlayers, 0, 0);
  WriteWholeFile(fs, path, kept);
  Show(run, "   Salvaged OK.");
  return kept;
}

void RealmBoard(VmntRun& run, Board board) {
  // The board is a copy, so the caller's keeps its local layout.
  board.realm = true;
  Heading(run, "Generating the Realm Scoreboards ... ");
  FileSystem& fs = run.fs();
  const std::string record_path = Prefix(run.config.RecordPath);
  const std::vector<std::string> recons = fs.Find(record_path, "vrec*.dat");
  if (recons.empty()) return;
  Show(run, "   Verifying Recon Files ...");
  std::vector<Entry> entries;
  for (const std::string& name : recons) {
    const std::string records = CheckedRecon(run, record_path + name);
    // The records carry no realm number; the file name is the one source for it.
    const int64_t realm = ReconFileNumber(name);
    // A marker record becomes an entry too: with its score of 0 it is placed like a player, with a
    // blank title.
    for (size_t at = 0; at + kReconRecordSize <= records.size(); at += kReconRecordSize)
      entries.push_back({records.substr(at + 20, 20), realm, DecodeInt32(records, at + 42),
                         DecodeInt16(records, at + 40)});
  }
  const bool debug = run.options.debug;
  if (debug) Show(run, "Sorting ...");
  entries = Sorted(run, std::move(entries));
  if (debug) Show(run, "Sorted.");
  const std::string path = run.DataPath + "Vscorer.vdi";
  if (debug) Show(run, "Writing Realm Score file '" + path + ".");
  if (debug) Show(run, "Generating ...");
  WriteWholeFile(fs, path, BoardText(run, board, entries));
  if (debug) Show(run, "Generated.");
}

// The boards, unless this realm is not found active in the index.
void Boards(VmntRun& run) {
  // The configuration comes first: OpenDataFiles builds its paths from DataPath, and the search
  // below compares with the local address.
  ReadConfig(run);
  OpenDataFiles(run);
  if (run.IndexCount == 0) return;
  Board board{false, 0, {}};
  for (int64_t n = 1; n <= run.IndexCount; ++n) {
    run.index->Read(n);
    const IndexRecord r = IndexRecord::Decode(run.index->buffer());
    // Added for every index record, active or not, so that record n stays at position n - 1.
    board.realm_names.push_back(DecodeRawText(run.index->buffer(), 36, 30));
    // The first record with this address wins; later duplicates are ignored.
    if (board.own_record == 0 && r.Address() == run.LocalAddress()) board.own_record = n;
  }
  IndexRecord own;
  if (board.own_record != 0) {
    // The index has one record buffer, and the loop left the last record in it.
    run.index->Read(board.own_record);
    own = IndexRecord::Decode(run.index->buffer());
  }
  if (board.own_record == 0 || own.NodeStatus > 49) {
    Show(run, "     ERROR!!! This realm is not on your Index File or is not in");
    Show(run, "     Active status. Bypassing Scoreboard generation.");
    Wait(run, 2);
    return;
  }

  std::vector<Entry> entries;
  for (int64_t n = 1; n <= run.UserCount; ++n) {
    const UserRecord u = GetUserRec(run, n);
    if (u.UserStatus == '0') continue;
    // The handle is taken raw from the buffer GetUserRec has just filled, so no other user record
    // may be read in between.
    entries.push_back({DecodeRawText(run.users->buffer(), 20, 20), board.own_record,
                       PlayerScore(u), u.Level});
  }
  entries = Sorted(run, std::move(entries));
  FileSystem& fs = run.fs();
  WriteWholeFile(fs, run.DataPath + "Vscorel.vdi", BoardText(run, board, entries));
  std::string recon;
  // Written from the sorted entries, so the file has the board's order. "Local User" goes out in
  // place of the player's own user name. With no entries the file is written empty.
  for (const Entry& e : entries) recon += ReconRecord("Local User", e.handle, e.level, e.score);
  WriteWholeFile(fs, Prefix(run.config.RecordPath) + ReconFileName(board.own_record), recon);
  own.LastReconInDate = run.Today;
  run.index->Read(board.own_record);
  own.Encode(&run.index->buffer());
  run.index->Write(board.own_record);
  Show(run, " OK.");

  // The realm board comes last because it reads the recon files from disk, among them the one just
  // written. A zone of 0 gets the local board only.
  if (run.config.LocalZone != 0) RealmBoard(run, board);
}

}  // namespace

void BuildScoreboards(VmntRun& run) {
  run.CurrentModule = "Sub-Scoreboards";
  if (run.options.score_only) {
    Show(run, "");
    Show(run, "Maintenance run - Scoreboard Generation only ...");
  }
  Heading(run, "Generating the Local Scoreboards ... ");
  CloseAll(run);
  Boards(run);
  // Boards returns early in several places with its files open; closing here covers every one of
  // them.
  CloseAll(run);
  Show(run, " OK.");
  Pause(run);
  CloseAll(run);
}

}  // namespace vardolin::vmnt
