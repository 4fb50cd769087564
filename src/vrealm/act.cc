// vrealm act: appends to a realm's local transit file a group as the game
// (or the coordinator) writes it: the group header, then one payload
// record of the given type. --count writes many such groups in one write,
// so that a benchmark can make a transit file of any size quickly.

#include <cstdio>
#include <set>
#include <string>

#include "data/coding.h"
#include "data/config_record.h"
#include "data/julian.h"
#include "data/node_index.h"
#include "data/user_record.h"
#include "platform/cp437.h"
#include "platform/record_file.h"
#include "transit/payload_layouts.h"
#include "transit/record_types.h"
#include "transit/transit_header.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"

namespace vardolin::vrealm {

// Builds transit groups from command line arguments and appends them to a realm's Vtransit.dat.
// RunAct checks the arguments, makes one group per destination in memory, prints its warnings and
// then writes the requested number of groups in a single write. Payload fields are set by name
// through the layout tables, which also supply the lists that --types and --fields print. Bad
// input throws UsageError before the transit file is opened, so a refused command leaves that file
// as it was.
const char kActUsage[] =
    "Usage: vrealm act DIR TYPE --to Z:N/N [options] [FIELD=VALUE...]\n"
    "       vrealm act --types\n"
    "Appends to the local transit file of the realm in DIR a group addressed\n"
    "to Z:N/N: a group header, then a payload record of transit record TYPE\n"
    "with the given fields (\"vrealm act DIR TYPE --fields\" lists them).\n"
    "TYPE is a record type the game or the coordinator writes.\n\n"
    "  --to Z:N/N          destination realm (required); repeat it to send\n"
    "                      the --count groups to the realms in turn\n"
    "  --count N           write N such groups (default 1)\n"
    "  --player NAME       the player the group is written for (text 1)\n"
    "  --handle TEXT       second name of the header (text 2)\n"
    "  --gender M|F        the player's gender (blank when not given)\n"
    "  --redirect Z:N/N    redirect address: the realm of the player's agent\n"
    "  --kind K            header kind: 0 ordinary, 1 scheduled invasion,\n"
    "                      2 declaration, 4 agent kill, 5 alias-eligible\n"
    "  --line TEXT         type 9 (missive): a text line; repeatable\n"
    "  --fields            list the fields of TYPE and write nothing\n"
    "  --types             list every TYPE the kit writes, with its fields\n"
    "A destination that is not in the realm's node index, or a --player who\n"
    "is not one of its users, is written all the same with a warning (a test\n"
    "may want exactly that).\n"
    "The header's date and time are the clock's (VARDOLIN_NOW fixes them).\n"
    "A worm (type 32) starts from this realm's index record, dated now, with an\n"
    "id from the time of day and the text \"Worm001Sent from Z:N/N\", unless\n"
    "WriterRec, Date, Time, WormId (8 hex digits) or Text are given.\n";

namespace {

// Types that the game, the coordinator or tools outside the network
// programs write; the rest only the network programs themselves write.
const std::set<int16_t> kWritableTypes = {2,  4,  5,  6,  7,  8,  9,  11, 15, 16,
                                          17, 18, 19, 20, 21, 24, 25, 26, 27, 28,
                                          29, 30, 31, 32, 34, 35, 37, 38, 39, 42, 44,
                                          // the daily requests of the maintenance run
                                          22, 40};

// A missive is one record of the first type followed by one record of the second for each --line.
constexpr int16_t kMissive = 9;
constexpr int16_t kMissiveLine = 10;

// Gives one line per field. A text field X of width 20 at offset 4 with no meaning set comes out
// as "  X (text 20, offset 4)"; the width is shown for text fields alone.
std::string FieldList(const PayloadLayout& layout) {
  // Indexed by the value of FieldKind, so the names must keep the order of that enum, and a new
  // kind needs a name here.
  static const char* kKinds[] = {"int16", "int32", "text", "char", "hex"};
  std::string out;
  for (const PayloadField& f : layout.fields) {
    out += "  " + std::string(f.name) + " (" + kKinds[static_cast<int>(f.kind)];
    if (f.kind == FieldKind::kText) out += " " + std::to_string(f.width);
    out += ", offset " + std::to_string(f.offset) + ")";
    if (f.meaning != nullptr && *f.meaning != '\0') out += ": " + std::string(f.meaning);
    out += "\n";
  }
  return out.empty() ? "  (no fields)\n" : out;
}

// Changes the record in place and turns both failures into UsageError: an unknown name is answered
// with the fields the type has, a bad value with the text SetField gives.
void SetByName(const PayloadLayout& layout, std::string* rec, const std::string& name,
               const std::string& value) {
  const PayloadField* field = FindPayloadField(layout, name);
  if (field == nullptr)
    throw UsageError("record type " + std::to_string(layout.type) + " has no field " +
                     name + "; its fields:\n" + FieldList(layout));
  std::string error;
  if (!SetField(*field, rec, value, &error)) throw UsageError(error);
}

// Lists the types in ascending order, as the set keeps them, so 22 and 40 appear in their numeric
// places. A type added to kWritableTypes needs a payload layout too, because the pointer found is
// dereferenced directly.
std::string TypeList() {
  std::string out;
  for (int16_t type : kWritableTypes)
    out += "Record type " + std::to_string(type) + " " + std::string(RecordTypeName(type)) +
           ":\n" + FieldList(*FindPayloadLayout(type));
  return out;
}

// Walks the raw bytes of the user file record by record. The loop condition leaves out an
// incomplete record at the end: two and a half records of data give two comparisons. Case and
// surrounding blanks do not count.
bool IsUser(const std::string& vusr, const std::string& name) {
  for (size_t off = 0; off + UserRecord::kRecordSize <= vusr.size(); off += UserRecord::kRecordSize)
    if (EqualsIgnoreCase(Trim(UserRecord::Decode(std::string_view(vusr).substr(off, UserRecord::kRecordSize)).UserName),
                         Trim(name)))
      return true;
  return false;
}

}  // namespace

void RunAct(const std::vector<std::string>& argv, Platform& platform) {
  OptionSpec spec;
  spec.with_value = {"to", "player", "handle", "gender", "redirect", "kind", "line", "count"};
  spec.flags = {"fields", "types"};
  spec.repeatable = {"line", "to"};
  Args args(argv, spec);
  const auto& pos = args.positional();
  // Answered before the positional arguments are checked, since the list needs neither DIR nor
  // TYPE.
  if (args.Flag("types")) {
    platform.console->Print(TypeList());
    return;
  }
  if (pos.size() < 2) throw UsageError("name the realm DIR and the record TYPE");
  // The range is checked before the value is used, so the cast to int16_t loses nothing.
  int16_t type = static_cast<int16_t>(ParseNumber(pos[1], 2, 45, "TYPE"));
  const PayloadLayout* layout = FindPayloadLayout(type);
  if (layout == nullptr || !kWritableTypes.count(type))
    throw UsageError("record type " + std::to_string(type) +
                     " is written by the network programs themselves, not by the game");
  // Comes before --to is required and before the realm is looked at, so DIR must be given here but
  // need not exist.
  if (args.Flag("fields")) {
    platform.console->Print("Record type " + std::to_string(type) + " " +
                            std::string(RecordTypeName(type)) + ":\n" + FieldList(*layout));
    return;
  }
  if (!args.Has("to")) throw UsageError("--to names the destination realm");
  if (args.Has("line") && type != kMissive)
    throw UsageError("--line is for record type 9 (missive) only");
  const int64_t count = ParseNumber(args.Get("count", "1"), 1, 10000000, "--count");
  std::vector<NodeAddress> destinations;
  for (const std::string& to : args.All("to")) destinations.push_back(ParseAddress(to));

  FileSystem& fs = *platform.fs;
  const std::string root = pos[0] + "/";
  // Stops a mistyped DIR before a transit file could be opened there; the configuration also
  // supplies the origin address, the NetId and the data path.
  if (!fs.Exists(root + "vcfg.dat")) throw UsageError("no realm in " + pos[0] + " (no vcfg.dat)");
  ConfigRecord cfg = ConfigRecord::Decode(ReadWholeFile(fs, root + "vcfg.dat"));

  // One header serves every destination: the loop below changes just Destination and Checksum.
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = {cfg.LocalZone, cfg.LocalNet, cfg.LocalNode};
  if (args.Has("redirect")) h.Redirect = ParseAddress(args.Get("redirect"));
  h.HeaderKind = static_cast<int16_t>(ParseNumber(args.Get("kind", "0"), 0, 5, "--kind"));
  h.Text1 = Utf8ToCp437(args.Get("player"));
  h.Text2 = Utf8ToCp437(args.Get("handle"));
  // Measured after the conversion to CP437, where a character is one byte. An é takes two bytes in
  // UTF-8 but counts as one here.
  if (h.Text1.size() > 20 || h.Text2.size() > 20)
    throw UsageError("--player and --handle have at most 20 characters");
  std::string gender = ToUpper(args.Get("gender", " "));
  // An empty value is refused as well, so gender[0] below is M, F or the default blank.
  if (gender != "M" && gender != "F" && gender != " ") throw UsageError("--gender is M or F");
  h.SenderGender = gender[0];
  // Read once, so the header, a missive's date and time and a worm's id agree with each other in
  // every group.
  DateTime now = platform.clock->Now();
  h.Date = DayNumber(now);
  h.Time = ClockValue(now);
  h.NetId = cfg.NetId;

  // The group to each destination, made before anything is written.
  std::vector<std::string> groups;
  for (const NodeAddress& destination : destinations) {
    h.Destination = destination;
    // The header still holds the previous destination's checksum, so it is cleared first. The
    // record is encoded with 0, summed, and encoded again with the result.
    h.Checksum = 0;
    // Payload first into a scratch copy, so that a bad field writes nothing.
    std::string header_bytes(kTransitRecordSize, ' ');
    h.Encode(&header_bytes);
    h.Checksum = CSumHeader(header_bytes);
    h.Encode(&header_bytes);
    // Bytes no field defines hold the header's, as the game's one record
    // buffer leaves them; defined fields not given are 0 or blank.
    std::string payload = header_bytes;
    // Replaces the group header's type, which the copy brought along, in the first two bytes.
    EncodeInt16(&payload, 0, type);
    for (const PayloadField& f : layout->fields) {
      bool number = f.kind == FieldKind::kInt16 || f.kind == FieldKind::kInt32;
      // A raw field is given as hex, two digits to a byte, so one of width 4 is cleared with
      // "00000000".
      SetField(f, &payload, number ? "0" : f.kind == FieldKind::kRaw ? std::string(2 * f.width, '0') : "",
               nullptr);
    }
    // Bytes 2 to 5 repeat the checksum of the header just made, which differs by destination, so
    // this has to follow the checksum step above.
    if (layout->check == CheckKind::kHeaderChecksum) EncodeInt32(&payload, 2, h.Checksum);
    if (type == kMissive) {
      // A missive as the game posts it: dated now, live, from a player.
      SetByName(*layout, &payload, "Date", std::to_string(h.Date));
      SetByName(*layout, &payload, "Time", std::to_string(h.Time));
      SetByName(*layout, &payload, "MsgStatus", "1");
      SetByName(*layout, &payload, "Word43", "1");
    }
    if (type == kWormTransit) {
      // A worm as a trace is launched: from this realm's index record, now,
      // with an id of its own.
      RecordFile index(fs, root + Trim(cfg.DataPath) + IndexRecord::kFileName,
                       IndexRecord::kRecordSize);
      // FindNode gives 0 when the address is not in the index, so a realm absent from its own
      // index writes 0 here.
      SetByName(*layout, &payload, "WriterRec", std::to_string(FindNode(index, h.Origin)));
      SetByName(*layout, &payload, "Date", std::to_string(h.Date));
      SetByName(*layout, &payload, "Time", std::to_string(h.Time));
      char id[8];
      // The id is the second of the day in four hex digits: 13:45:30 is 49530, or "C17A". The mask
      // keeps it to four digits, so it starts again from "0000" at 18:12:16. All groups of one
      // command get the same id.
      std::snprintf(id, sizeof id, "%04X",
                    static_cast<unsigned>((now.hour * 3600 + now.minute * 60 + now.second) & 0xFFFF));
      payload.replace(14, 4, id, 4);
      SetByName(*layout, &payload, "Text", "Worm001Sent from " + AddressText(h.Origin));
    }
    // Runs after the defaults, so a given field replaces them, and a field given twice keeps its
    // last value. The split is at the first '=', so "Text=a=b" sets Text to "a=b".
    for (size_t i = 2; i < pos.size(); ++i) {
      size_t eq = pos[i].find('=');
      if (eq == std::string::npos) throw UsageError("a field is FIELD=VALUE, not " + pos[i]);
      SetByName(*layout, &payload, pos[i].substr(0, eq), Utf8ToCp437(pos[i].substr(eq + 1)));
    }
    std::string records = header_bytes + payload;
    if (type == kMissive) {
      const PayloadLayout* line_layout = FindPayloadLayout(kMissiveLine);
      // Each line record starts from the finished payload, so bytes its own layout does not define
      // keep the missive's. Two --line options make a group of four records: header, missive and
      // two lines.
      std::string rec = payload;
      for (const std::string& text : args.All("line")) {
        EncodeInt16(&rec, 0, kMissiveLine);
        SetByName(*line_layout, &rec, "Line", Utf8ToCp437(text));
        records += rec;
      }
    }
    groups.push_back(records);
  }

  // Opened read only, because the check below just looks addresses up. A destination not found
  // brings a warning and its group is still written.
  RecordFile index(fs, root + Trim(cfg.DataPath) + IndexRecord::kFileName,
                   IndexRecord::kRecordSize, OpenMode::kReadOnly);
  for (const NodeAddress& destination : destinations)
    if (FindNode(index, destination) == 0)
      platform.console->PrintLine("Warning: " + AddressText(destination) +
                                  " is not in the node index of " + pos[0] +
                                  ": vnetout will not route the group");
  // The user file is read when a player was named. The comparison uses the CP437 form, while the
  // warning shows the name as it was typed.
  if (!h.Text1.empty() && !IsUser(ReadWholeFile(fs, root + UserRecord::kFileName), h.Text1))
    platform.console->PrintLine("Warning: " + args.Get("player") + " is not a user of " +
                                pos[0]);

  std::string path = root + Trim(cfg.DataPath) + "Vtransit.dat";
  RecordFile transit(fs, path, kTransitRecordSize);
  // Record 1 of a transit file is its file header, so an empty file gets one first and its first
  // group then starts at record 2.
  if (transit.Count() == 0) {
    LocalFileHeader(h.Origin, cfg.NetId, h.Date, h.Time).Encode(&transit.buffer());
    transit.Write(1);
  }
  const int64_t first = transit.Count() + 1;
  std::string all;
  // The count is a total shared out in turn, not a number per realm: five groups for realms A and
  // B go A, B, A, B, A. With the default of 1, the first --to alone receives a group.
  for (int64_t i = 0; i < count; ++i) all += groups[static_cast<size_t>(i) % groups.size()];
  // Record n starts at byte (n - 1) times the record size. The groups consist of whole records, so
  // this one write keeps the file aligned.
  transit.file().WriteAt((first - 1) * static_cast<int64_t>(kTransitRecordSize), all);
  const std::string what = "type " + std::to_string(type) + " " + std::string(RecordTypeName(type));
  if (count == 1) {
    platform.console->PrintLine("Group at record " + std::to_string(first) + " of " + path +
                                ": " + what + " to " + AddressText(destinations[0]));
  } else {
    platform.console->PrintLine(std::to_string(count) + " groups from record " +
                                std::to_string(first) + " of " + path + ": " + what + " to " +
                                std::to_string(destinations.size()) + " realm(s) in turn");
  }
}

}  // namespace vardolin::vrealm
