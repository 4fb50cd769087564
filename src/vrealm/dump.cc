// vrealm dump: any record file of a realm, a transit file or a stored
// netmail message, as a readable table or as JSON.

#include <cstdio>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/config_record.h"
#include "platform/file_system.h"
#include "transit/netmail.h"
#include "transit/packet_recognition.h"
#include "transit/payload_layouts.h"
#include "transit/record_types.h"
#include "transit/transit_header.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/json_output.h"
#include "vrealm/realm_files.h"
#include "vrealm/record_layouts.h"

namespace vardolin::vrealm {

// Turns each named file into one Dump value, then prints that value as a table or as JSON; the two
// printers work from the Dump alone. RunDump first checks every name, then reads each file and
// picks a decoder by the FileKind its name gives. The decoder cuts the bytes into Records of named
// Fields, or into lines for a display file. The printers compare the kind text with fixed strings
// and treat a record_size of 0 as "no fixed records", so decoders and printers must agree on both.
const char kDumpUsage[] =
    "Usage: vrealm dump [--json] FILE...\n"
    "Shows record files (vcfg.dat, vusr.dat, vidx.dat, valias.dat,\n"
    "vmsghead.dat, vmsgtext.dat, vgame.dat, vagent.dat, vmit.dat, the recon\n"
    "files vrec*.dat), transit files (Vtransit.dat, VN*.* packets and the\n"
    "groups vnetin set aside in Vsetaside.dat: groups with their decoded\n"
    "headers and payloads) and stored netmail messages (*.msg), field by\n"
    "field, and display files (*.vdi: the news and the scoreboards) line by\n"
    "line with their colour codes.\n"
    "The kind of file is taken from its name; a file that is not of its\n"
    "kind (a log named like a packet, a directory) is refused.\n\n"
    "  --json   one JSON object per file instead of tables\n";

namespace {

struct Field {
  std::string name;
  std::string value;
  // When true, value must be text that std::stoll accepts, because DumpJson converts it back to a
  // number. The table prints such a value without quotes.
  bool number = false;
};

struct Record {
  int64_t number = 0;
  std::string kind;  // "file header", "group header", payload name ...
  int64_t group = 0;  // transit: group the record belongs to, 0 = none
  size_t bytes = 0;   // bytes present, less than the record size when cut
  std::vector<Field> fields;
};

struct Dump {
  std::string file;
  // Also steers the output: the text is printed only for "netmail message", and the JSON has
  // "lines" only for "display file". Changing either string in a decoder means changing the
  // printers too.
  std::string kind;
  // Stays 0 for netmail messages and display files. The printers then leave out the record size
  // and do not mark any record as cut short.
  size_t record_size = 0;
  int64_t length = 0;
  std::vector<Record> records;
  std::string text;  // netmail message text
  std::vector<std::string> lines;  // display file
};

bool IsNumberKind(FieldKind k) {
  return k == FieldKind::kInt16 || k == FieldKind::kInt32;
}

// The last slice of a file may be shorter than its layout; FormatField is handed just the bytes
// that are there.
std::vector<Field> FieldsOf(std::span<const PayloadField> fields,
                            std::string_view rec) {
  std::vector<Field> out;
  for (const PayloadField& f : fields)
    out.push_back({f.name, FormatField(f, rec), IsNumberKind(f.kind)});
  return out;
}

std::string Hex(std::string_view bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    // Unsigned, so that a byte from 0x80 up cannot give a negative index into kDigits. 0x9F yields
    // 9 and 15, hence "9F".
    auto b = static_cast<uint8_t>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Control characters of a message text made visible.
std::string Visible(std::string_view text) {
  std::string out;
  for (char c : text) {
    auto b = static_cast<uint8_t>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (b < 32) {
      // Caret notation: '@' is 64, so byte 1 becomes "^A" and byte 27 becomes "^[". Bytes from 32
      // up pass through unchanged.
      out += '^';
      out += static_cast<char>('@' + b);
    } else {
      out += c;
    }
  }
  return out;
}

// The slices are views into data, which must outlive them. 250 bytes in slices of 100 give 100,
// 100 and 50; empty data gives none. The size must be above 0, or the loop would not advance.
std::vector<std::string_view> Slices(std::string_view data, size_t size) {
  std::vector<std::string_view> out;
  for (size_t off = 0; off < data.size(); off += size)
    out.push_back(data.substr(off, size));
  return out;
}

// For files in which one layout fits every record. The record kind stays empty, so the printers
// show only the number.
void DumpRecords(const RecordLayout& layout, std::string_view data, Dump* d) {
  d->kind = layout.name;
  d->record_size = layout.record_size;
  int64_t n = 0;
  for (std::string_view rec : Slices(data, layout.record_size)) {
    Record r;
    r.number = ++n;
    r.bytes = rec.size();
    r.fields = FieldsOf(layout.fields, rec);
    d->records.push_back(std::move(r));
  }
}

void DumpGame(std::string_view data, Dump* d) {
  d->kind = "game data";
  d->record_size = 100;
  int64_t n = 0;
  for (std::string_view rec : Slices(data, 100)) {
    // The layout depends on the record's position, not on its bytes. n is raised before the call,
    // so the first record asks for layout 1, the same number that is shown.
    const RecordLayout& layout = GameLayoutForRecord(++n);
    Record r;
    r.number = n;
    r.kind = layout.name;
    r.bytes = rec.size();
    r.fields = FieldsOf(layout.fields, rec);
    d->records.push_back(std::move(r));
  }
}

// The first record is taken as the file header; after it, each record of type 1 or 999 opens a
// group, and the payloads that follow carry that group's number. Records 2 to 5 of types 1, 20,
// 999, 20 fall into groups 1, 1, 2, 2. A payload ahead of any group header keeps group 0, which
// the printers leave out.
void DumpTransit(std::string_view data, Dump* d) {
  d->kind = "transit";
  d->record_size = 84;
  int64_t n = 0, group = 0;
  for (std::string_view rec : Slices(data, 84)) {
    Record r;
    r.number = ++n;
    r.bytes = rec.size();
    int16_t type = DecodeInt16(rec, 0);
    if (n == 1) {
      // Another type is reported in the kind text, but the record is still decoded as a header so
      // its fields can be seen.
      r.kind = type == 0 ? "file header" : "file header missing (type " +
                                               std::to_string(type) + ")";
      r.fields = FieldsOf(TransitHeaderLayout().fields, rec);
    } else if (type == 1 || type == 999) {
      r.kind = "group header";
      r.group = ++group;
      r.fields = FieldsOf(TransitHeaderLayout().fields, rec);
    } else {
      r.group = group;
      const PayloadLayout* layout = FindPayloadLayout(type);
      std::string name(RecordTypeName(type));
      r.kind = "type " + std::to_string(type) + (name.empty() ? "" : " " + name);
      // Added ahead of the layout's fields, so the type is listed even when no layout is found and
      // the rest is shown as hex.
      r.fields.push_back({"RecordType", std::to_string(type), true});
      if (layout != nullptr) {
        auto more = FieldsOf(layout->fields, rec);
        r.fields.insert(r.fields.end(), more.begin(), more.end());
      } else {
        r.fields.push_back({"Bytes", Hex(rec.substr(2)), false});
      }
    }
    d->records.push_back(std::move(r));
  }
}

// The whole file is one record. The text is kept apart from the fields because the table prints it
// after them, with its control characters made visible.
void DumpNetmail(std::string_view data, Dump* d) {
  NetmailMessage m = NetmailMessage::Decode(data);
  d->kind = "netmail message";
  Record r;
  r.number = 1;
  r.bytes = data.size();
  auto num = [](int64_t v) { return std::to_string(v); };
  r.fields = {
      {"FromName", m.FromName, false},       {"ToName", m.ToName, false},
      {"Subject", m.Subject, false},         {"DateTime", m.DateTime, false},
      {"TimesRead", num(m.TimesRead), true}, {"DestNode", num(m.DestNode), true},
      {"OrigNode", num(m.OrigNode), true},   {"Cost", num(m.Cost), true},
      {"OrigNet", num(m.OrigNet), true},     {"DestNet", num(m.DestNet), true},
      {"DateWritten", num(m.DateWritten), true},
      {"DateArrived", num(m.DateArrived), true},
      {"ReplyTo", num(m.ReplyTo), true},
  };
  char attr[16];
  // Hex lets the single attribute bits be read off: 272 shows as "0x0110". It is therefore stored
  // as text, not as a number.
  std::snprintf(attr, sizeof attr, "0x%04X", m.Attribute);
  r.fields.push_back({"Attribute", attr, false});
  r.fields.push_back({"NextReply", num(m.NextReply), true});
  d->records.push_back(std::move(r));
  d->text = m.Text;
}

// A display file's lines as written, without their CR LF; a last line
// without one counts. A control character (the clear-screen code) shows
// as its code in braces, "{15}".
void DumpDisplay(std::string_view data, Dump* d) {
  d->kind = "display file";
  size_t at = 0;
  while (at < data.size()) {
    size_t end = data.find('\n', at);
    if (end == std::string_view::npos) end = data.size();
    std::string_view line = data.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string shown;
    for (char c : line) {
      if (static_cast<uint8_t>(c) < 32)
        shown += "{" + std::to_string(static_cast<uint8_t>(c)) + "}";
      else
        shown += c;
    }
    d->lines.push_back(shown);
    // Steps over the LF. For "a\r\nb" the first line ends at 2 and the next starts at 3; the last
    // one sets at to 5, past the size of 4, and the loop ends. A file ending in LF gets no extra
    // empty line.
    at = end + 1;
  }
}

void PrintTable(const Dump& d, Console& out) {
  std::string head = d.file + ": " + d.kind + ", " + std::to_string(d.length) + " bytes";
  if (d.record_size > 0) {
    head += ", " + std::to_string(d.records.size()) + " record" +
            (d.records.size() == 1 ? "" : "s") + " of " +
            std::to_string(d.record_size) + " bytes";
  }
  out.PrintLine(head);
  for (const Record& r : d.records) {
    std::string line = "Record " + std::to_string(r.number);
    if (!r.kind.empty()) line += ": " + r.kind;
    if (r.group > 0) line += " (group " + std::to_string(r.group) + ")";
    if (d.record_size > 0 && r.bytes < d.record_size)
      line += " [cut short: " + std::to_string(r.bytes) + " bytes]";
    out.PrintLine(line);
    // The column is as wide as the longest name of this record, plus two spaces. With names of 4
    // and 10 characters the padding is 8 and 2.
    size_t width = 0;
    for (const Field& f : r.fields) width = std::max(width, f.name.size());
    for (const Field& f : r.fields) {
      out.PrintLine("  " + f.name + std::string(width - f.name.size() + 2, ' ') +
                    (f.number ? f.value : "\"" + f.value + "\""));
    }
  }
  if (d.kind == "netmail message") out.PrintLine("Text: " + Visible(d.text));
  for (size_t i = 0; i < d.lines.size(); ++i)
    out.PrintLine("Line " + std::to_string(i + 1) + ": " + d.lines[i]);
}

Json DumpJson(const Dump& d) {
  Json j;
  j["file"] = JsonText(d.file);
  j["kind"] = d.kind;
  j["length"] = d.length;
  if (d.record_size > 0) j["record_size"] = d.record_size;
  // Set before the loop, so that an empty file still has a "records" list.
  j["records"] = Json::array();
  for (const Record& r : d.records) {
    Json rec;
    rec["record"] = r.number;
    if (!r.kind.empty()) rec["kind"] = JsonText(r.kind);
    if (r.group > 0) rec["group"] = r.group;
    if (d.record_size > 0 && r.bytes < d.record_size) rec["bytes"] = r.bytes;
    Json fields = Json::object();
    // Fields are keyed by name, so the names within one record must differ or the later value
    // replaces the earlier.
    for (const Field& f : r.fields) {
      if (f.number)
        fields[f.name] = std::stoll(f.value);
      else
        fields[f.name] = JsonText(f.value);
    }
    rec["fields"] = std::move(fields);
    j["records"].push_back(std::move(rec));
  }
  if (d.kind == "netmail message") j["text"] = JsonText(d.text);
  if (d.kind == "display file") {
    j["lines"] = Json::array();
    for (const std::string& line : d.lines) j["lines"].push_back(JsonText(line));
  }
  return j;
}

// Why `file` cannot be shown as the kind its name gives, or "".
std::string NotOfItsKind(FileSystem& fs, const std::string& file) {
  FileKind kind = KindOfFile(file);
  if (kind == FileKind::kUnknown) return "not a file kind the kit knows: " + file;
  std::string data = ReadWholeFile(fs, file);
  std::string first = data.substr(0, kTransitRecordSize);
  // Padded with zero bytes to a full record, so a short file can be checked like any other. An
  // empty transit file skips the check and is shown with no records.
  first.resize(kTransitRecordSize, '\0');
  if (kind == FileKind::kTransit && !data.empty() &&
      !CheckPacketHeader(first, "", NetIdMatch::kExact).is_transit)
    return file + " is not a transit file: its first record has no \"" +
           std::string(kTransitTitle) + "\" title";
  if (kind == FileKind::kNetmail && data.size() < NetmailMessage::kHeaderSize)
    return file + " is not a netmail message: " + std::to_string(data.size()) +
           " bytes, shorter than a message header";
  return "";
}

// A hint naming the data files of the realm at or above `path`.
std::string WhereFilesAre(FileSystem& fs, const std::string& path) {
  std::string dir = path;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  // Tries the path itself and at most two parents. For "realm/data/vusr.dat" these are that file,
  // "realm/data" and "realm". It ends early when a relative path has no slash left or when the
  // root is reached.
  for (int up = 0; up < 3 && !dir.empty(); ++up) {
    if (fs.IsDirectory(dir) && fs.Exists(dir + "/" + ConfigRecord::kFileName)) {
      RealmFiles realm = OpenRealm(fs, dir);
      return "the realm in " + realm.dir + " keeps vcfg.dat and vusr.dat there and its" +
             " other data files (vidx.dat, vmsghead.dat, Vtransit.dat, ...) in " +
             realm.Path(realm.config.DataPath, "");
    }
    size_t slash = dir.find_last_of('/');
    if (slash == std::string::npos) break;
    dir.resize(slash);
  }
  return "a realm keeps vcfg.dat and vusr.dat in its directory and its other data files"
         " (vidx.dat, vmsghead.dat, Vtransit.dat, ...) under its DataPath";
}

}  // namespace

void RunDump(const std::vector<std::string>& argv, Platform& platform) {
  OptionSpec spec;
  spec.flags = {"json"};
  Args args(argv, spec);
  if (args.positional().empty()) throw UsageError("name at least one FILE");
  FileSystem& fs = *platform.fs;
  // Check every name first, so that no half of the output precedes an error.
  for (const std::string& file : args.positional()) {
    // Tested before existence, so that a directory gets its own message and the hint about where
    // the data files are.
    if (fs.IsDirectory(file))
      throw UsageError(file + " is a directory, not a file; " + WhereFilesAre(fs, file));
    if (!fs.Exists(file)) throw UsageError("no such file: " + file);
    std::string problem = NotOfItsKind(fs, file);
    if (!problem.empty()) throw UsageError(problem + "; " + WhereFilesAre(fs, file));
  }
  bool json = args.Flag("json");
  for (const std::string& file : args.positional()) {
    std::string data = ReadWholeFile(fs, file);
    Dump d;
    d.file = file;
    d.length = static_cast<int64_t>(data.size());
    FileKind kind = KindOfFile(file);
    // Kinds with a single record layout are handled here; the others need a branch of their own.
    // The last else takes whatever remains as netmail, so a new kind without a layout must be
    // added above it. Unknown kinds were already refused in the first pass.
    if (const RecordLayout* layout = LayoutOf(kind)) {
      DumpRecords(*layout, data, &d);
    } else if (kind == FileKind::kGame) {
      DumpGame(data, &d);
    } else if (kind == FileKind::kTransit) {
      DumpTransit(data, &d);
    } else if (kind == FileKind::kDisplay) {
      DumpDisplay(data, &d);
    } else {
      DumpNetmail(data, &d);
    }
    if (json)
      PrintJson(*platform.console, DumpJson(d));
    else
      PrintTable(d, *platform.console);
  }
}

}  // namespace vardolin::vrealm
