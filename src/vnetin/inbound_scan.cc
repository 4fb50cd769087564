// The inbound directory: finding this network's packets, unpacking and
// checking them, walking every valid packet record by record, deleting
// the handled packets and the normal end.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/configured_places.h"
#include "data/number_text.h"
#include "transit/archive.h"
#include "transit/packet_name.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// A pass takes at most this many packets; a run takes passes until every
// packet present at its start has been checked.
constexpr size_t kMaxPacketsPerPass = 10;

void ReportInvalid(VnetinRun& run, const std::string& full, const PacketCheck& check) {
  Console& c = run.console;
  if (!check.is_transit) {
    c.SetColor(kWhite);
    c.Print("   " + full);
    c.SetColor(kLightRed);
    c.PrintLine(" Bypassed - is not a Vardolin Transit.");
    Log(run, "   " + full + " bypassed - it is not a Vardolin Transit file.");
  }
  if (!check.net_id_matches) {
    const std::string line = "   " + full + " is a Transit for Net Id " + check.net_id + ".";
    c.SetColor(kWhite);
    c.PrintLine(line);
    c.SetColor(kLightRed);
    c.PrintLine("   File bypassed.");
    Log(run, line);
  }
  c.SetColor(kGrey);
}

// A packet that cannot be taken is left as it came, reported, and taken
// again by the next run (when an archiver has been installed, say).
void ReportNotTaken(VnetinRun& run, const std::string& line) {
  run.console.SetColor(kLightRed);
  run.console.PrintLine(line);
  run.console.SetColor(kGrey);
  Log(run, line);
}

// Where an ARJ member is extracted: a directory of the program's own.
std::string ArchiveWorkDir(VnetinRun& run) {
  return Trim(run.config.WorkPath) + "vnetin.arc";
}

UnpackResult Unpack(VnetinRun& run, const std::string& full) {
  return UnpackPacket(run.fs, run.processes, full, run.NetId, NetIdMatch::kIgnoreCase,
                      ArchiveWorkDir(run));
}

// Checks the packet, or shows what a look-ahead found when it checked it.
bool CheckPacket(VnetinRun& run, const std::string& full,
                 std::optional<UnpackResult>* known) {
  Console& c = run.console;
  c.PrintLine("   Checking for compression scheme ...");
  const UnpackResult u = known->has_value() ? **known : Unpack(run, full);
  known->reset();
  if (u.type == ArchiveType::kNone) {
    if (u.status == UnpackStatus::kTooLarge) {
      ReportNotTaken(run, "   " + full + " is " + u.message + " - bypassed.");
      return false;
    }
    c.PrintLine("   Not Compressed. Proceeding.");
  } else {
    if (u.status != UnpackStatus::kUnpacked && u.status != UnpackStatus::kNotPacket) {
      ReportNotTaken(run, "   " + full + " could not be unpacked (" + u.message + ") - bypassed.");
      return false;
    }
    c.PrintLine("   Decompression complete.");
    if (!u.check.exists) {
      ReportNotTaken(run, "   " + full +
                              " could not be unpacked (the archive held no packet of that "
                              "name) - bypassed.");
      return false;
    }
  }
  if (!u.check.valid()) ReportInvalid(run, full, u.check);
  return u.valid();
}

// An archive an earlier version left under its work name when it was
// killed while unpacking gets its packet name back, so the scan takes it.
void RecoverWorkNames(VnetinRun& run) {
  const std::string mask = InboundPacketMask(run.NetId);
  for (const RenamedArchive& r :
       RecoverWorkNamedArchives(run.fs, run.InboundPath, [&](const std::string& name) {
         return WildcardMatch(mask, name);
       })) {
    const std::string line = "   " + run.InboundPath + r.from + " renamed back to " + r.to + ".";
    run.console.PrintLine(line);
    Log(run, line);
  }
}

// Every packet name in the inbound directory when the run starts, oldest
// first (modification time, then name), so that no sender's packets wait
// behind another's. A packet that arrives later waits for the next run.
std::vector<std::string> PacketsAtStart(VnetinRun& run) {
  run.CurrentModule = "ScanInbound";
  struct Entry {
    int64_t time;
    std::string name;
  };
  std::vector<Entry> entries;
  for (std::string& name : run.fs.Find(run.InboundPath, InboundPacketMask(run.NetId)))
    entries.push_back({run.fs.ModifiedTime(run.InboundPath + name), std::move(name)});
  std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
    return x.time != y.time ? x.time < y.time : x.name < y.name;
  });
  std::vector<std::string> names;
  for (Entry& e : entries) names.push_back(std::move(e.name));
  return names;
}

// The valid packets of one pass: names checked from `*next` on until the
// pass has its places. Only valid packets take a place: invalid ones stay
// where they are, and ten of them must not shut out every packet behind
// them. Names after the last place are not touched by this pass.
std::vector<std::string> ValidPackets(VnetinRun& run, const std::vector<std::string>& names,
                                      std::vector<std::optional<UnpackResult>>* known,
                                      size_t* next) {
  run.CurrentModule = "ScanInbound";
  std::vector<std::string> valid;
  while (*next < names.size() && valid.size() < kMaxPacketsPerPass) {
    const size_t i = (*next)++;
    const std::string full = run.InboundPath + names[i];
    if (CheckPacket(run, full, &(*known)[i])) valid.push_back(full);
  }
  return valid;
}

// Whether a valid packet is left from `next` on, checked without a line:
// after a full pass, files that cannot be taken start no pass of their
// own, and a run that finds ten packets looks as a run of one pass. The
// results are kept for the pass that shows them.
bool ValidPacketLeft(VnetinRun& run, const std::vector<std::string>& names,
                     std::vector<std::optional<UnpackResult>>* known, size_t next) {
  run.CurrentModule = "ScanInbound";
  for (size_t i = next; i < names.size(); ++i) {
    (*known)[i] = Unpack(run, run.InboundPath + names[i]);
    if ((*known)[i]->valid()) return true;
  }
  return false;
}

// The start of a record's line: "   (", the record number right-aligned in
// five places, ")    Processing inbound : ", made in `buffer` without an
// allocation per record. `*digits` is the number's share of it.
using RecordLineBuffer = std::array<char, 64>;
constexpr std::string_view kRecordLineOpen = "   (";
constexpr std::string_view kRecordLineClose = ")    Processing inbound : ";
std::string_view RecordLineStart(int64_t n, RecordLineBuffer* buffer, size_t* digits) {
  char* const begin = buffer->data();
  char* const number = begin + kRecordLineOpen.size() + 5;
  // Twenty places hold every int64, and the close follows within the buffer.
  const auto [end, error] = std::to_chars(number, number + 20, n);
  (void)error;
  const auto length = static_cast<size_t>(end - number);
  const size_t pad = length < 5 ? 5 - length : 0;
  char* const start = number - pad - kRecordLineOpen.size();
  std::memcpy(start, kRecordLineOpen.data(), kRecordLineOpen.size());
  std::fill(number - pad, number, ' ');
  std::memcpy(end, kRecordLineClose.data(), kRecordLineClose.size());
  *digits = pad + length;
  return {start, static_cast<size_t>(end - start) + kRecordLineClose.size()};
}

// The start of record R's line, in the colours of its pieces where they
// show, else in one piece.
void ShowRecordLineStart(VnetinRun& run, RecordLineBuffer* buffer) {
  size_t digits = 0;
  const std::string_view line = RecordLineStart(run.R, buffer, &digits);
  if (!run.screen.ShowsColors()) {
    run.screen.Print(line);
    return;
  }
  const size_t open = kRecordLineOpen.size();
  run.screen.Print({{kWhite, line.substr(0, open)},
                    {kGrey, line.substr(open, digits)},
                    {kWhite, line.substr(open + digits, 2)},
                    {kGrey, line.substr(open + digits + 2)}});
}

// Whether the packet has been walked to its end (and may be deleted).
// The last packet of a pass is committed with the pass's deletions.
bool WalkPacket(VnetinRun& run, const std::string& full, bool last_of_pass) {
  run.CurrentModule = "ProcessInbound";
  Console& c = run.console;
  c.SetColor(kYellow);
  c.Print("Processing Inbound File : ");
  c.SetColor(kWhite);
  c.PrintLine(full);
  c.SetColor(kGrey);
  Log(run, "   Processing Inbound File : " + full);

  run.packet = std::make_unique<RecordFile>(run.fs, full, kTransitRecordSize);
  run.packet_path = full;
  run.PacketCount = run.packet->Count();
  c.Print("   There are");
  c.SetColor(kYellow);
  c.Print(NumberAsPrinted(run.PacketCount));
  c.SetColor(kGrey);
  c.PrintLine("records to process.");

  run.HeaderSeen = false;
  run.applying_group = false;
  run.packet_kept = false;
  run.GroupHeaderRec = 0;
  run.group_marked = false;
  RecordLineBuffer line;
  for (run.R = 2; run.R <= run.PacketCount; ++run.R) {
    ShowRecordLineStart(run, &line);
    run.packet->Read(run.R);
    Dispatch(run);
  }
  // The group being applied is complete at the end of its packet: marked
  // now, a run stopped while a later packet is read does not apply it
  // again.
  if (run.HeaderSeen && !run.packet_kept) MarkGroupProcessed(run);
  // A packet's groups stand once it is walked, whatever a later packet
  // does.
  if (!last_of_pass) run.fs.Commit();
  run.packet.reset();
  run.applying_group = false;
  return !run.packet_kept;
}

void NormalEnd(VnetinRun& run) {
  run.console.SetColor(kWhite);
  run.console.PrintLine("VNetIn : Processing ended normally.");
  run.console.SetColor(kGrey);
  Log(run, ";");
  Log(run, "\xFE\xFE\xFE VNETIN ended normally - " + NowDateText(run) + " at " +
               NowTimeText(run) + ".");
  Log(run, ";");
}

}  // namespace

void ProcessInbound(VnetinRun& run) {
  Status(run, "Inbound Processing");
  run.CurrentModule = "ScanInbound";
  const std::string scanning = "Scanning Inbounds for net id '" + Trim(run.NetId) + "'.";
  run.console.PrintLine(scanning);
  Log(run, scanning);

  RecoverWorkNames(run);
  const std::vector<std::string> names = PacketsAtStart(run);
  std::vector<std::optional<UnpackResult>> known(names.size());
  size_t next = 0;
  for (bool first = true;; first = false) {
    if (!first) {
      if (!ValidPacketLeft(run, names, &known, next)) break;
      run.console.PrintLine(scanning);
      Log(run, scanning);
    }
    const std::vector<std::string> valid = ValidPackets(run, names, &known, &next);
    // The packets are unpacked and checked: that stands, whatever the
    // groups do.
    run.fs.Commit();
    const std::string found = "   " + Digits(static_cast<int64_t>(valid.size())) +
                              " file(s) found in inbound directory.";
    run.console.PrintLine(found);
    Log(run, found);
    // "0 file(s)" from a directory that is not there must not read as a
    // quiet day.
    const std::string inbound_dir = PrefixDirectory(run.InboundPath);
    if (first && !inbound_dir.empty() && !run.fs.DirectoryExists(inbound_dir))
      Log(run, "   Warning : The inbound directory " + inbound_dir + " does not exist.");
    // Only the first pass can find none: a later one starts for a valid
    // packet.
    if (valid.empty()) {
      Log(run, "No inbounds to process this run.");
      run.console.PrintLine("   No Inbounds to process. Terminating.");
      break;
    }
    std::vector<std::string> walked;
    for (size_t i = 0; i < valid.size(); ++i)
      if (WalkPacket(run, valid[i], i + 1 == valid.size())) walked.push_back(valid[i]);

    // A pass's packets are deleted before the next pass starts: a run
    // stopped later finds only packets whose applied groups are marked.
    run.CurrentModule = "DeleteInbound";
    for (const std::string& full : walked) {
      run.fs.Remove(full);
      Log(run, "Inbound " + full + " deleted.");
    }
    // With no packet left to look at, the end of the run commits this
    // batch with its closing lines: one force of the journal fewer.
    if (next < names.size()) run.fs.Commit();
  }
  NormalEnd(run);
}

}  // namespace vardolin::vnetin
