// Network diagnostics: time polls answered and recorded in the node
// counters, worms passed on, returned and reported, and routing requests
// answered with the routing report that the requester files.

#include <limits>
#include <vector>

#include "data/coding.h"
#include "data/node_index.h"
#include "data/number_text.h"
#include "platform/checked.h"
#include "transit/admin_payloads.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// Answers the diagnostic records of other nodes and files the answers that come back to this one.
// Time polls update the counters of the origin's index record, while worm and routing replies end
// up as lines in two text reports under DataPath. The handlers share the run's record buffers: a
// read replaces what a buffer held, and an append sends what the transit buffer holds. Handlers
// that take several records move run.R along, leaving it on the last record they used. A reply
// group must be opened before the records that belong to it are appended.
constexpr const char* kWormReportName = "VWORM.RPT";
constexpr const char* kRouteReportName = "VROUTE.RPT";
constexpr size_t kWormTextOffset = 18;
constexpr size_t kWormTextWidth = 66;
// WormResponse cuts this many characters off the text and compares them with the tag constants
// that the stage writers put in front, so the length has to match those tags.
constexpr size_t kWormTagLength = 7;
// The line starts right after the two-byte record type.
constexpr size_t kRouteLineOffset = 2;
constexpr size_t kRouteLineWidth = 82;
constexpr size_t kAddressColumnWidth = 13;
constexpr size_t kNameColumnsWidth = 53;
// Code page 437 line characters of the reports.
constexpr char kSingleLine = '\xC4';
constexpr char kDoubleLine = '\xCD';
constexpr char kTripleLine = '\xF0';

// Returns a decoded copy, so the result stays valid when a later read replaces the index buffer.
IndexRecord ReadIndex(VnetinRun& run, int64_t n) {
  run.idx->Read(n);
  return IndexRecord::Decode(run.idx->buffer());
}

// Looks ahead without moving run.R, but the packet buffer changes: on true it already holds the
// next record, and the caller only has to advance R. On false it may hold a record of another
// type, so anything needed from the current one must be taken out beforehand.
bool IsNextRecordOfType(VnetinRun& run, int16_t type) {
  if (run.R + 1 > run.PacketCount) return false;
  run.packet->Read(run.R + 1);
  return RecordTypeOf(run.packet->buffer()) == type;
}

// Days a group took to arrive, from its header's date; false for a date
// after today (a clock error) or one no transit time could come from.
bool TransitDays(const VnetinRun& run, int32_t* days) {
  // Subtracted in 64 bits so that an extreme date cannot overflow. Today 1200 and a header date of
  // 1195 give 5; a group dated today gives 0 and counts. On false `days` is left untouched.
  const int64_t d = static_cast<int64_t>(run.Today) - run.GroupHeader.Date;
  if (d < 0 || d > std::numeric_limits<int32_t>::max()) return false;
  *days = static_cast<int32_t>(d);
  return true;
}

// Total and count move together, since an average is only right if each poll adds to both.
void AddToCounters(int32_t* total, int32_t* count, int32_t days) {
  *total = CheckedAdd(*total, days);
  *count = CheckedAdd(*count, int32_t{1});
}

// A stage record as this realm writes it: its own index record, now.
WormPayload Stage(VnetinRun& run, int16_t type, const std::string& worm_id,
                  const std::string& text) {
  WormPayload w;
  w.RecordType = type;
  // This can be 0 when the index has no record for the configured address; WormArrived allows for
  // that before it reads the index.
  w.WriterRecord = FindNode(*run.idx, ConfiguredAddress(run));
  w.Date = run.Today;
  w.Time = NowClockValue(run);
  w.WormId = worm_id;
  w.Text = text;
  return w;
}

// The payload check is set after encoding, because it is written into the encoded buffer. Stages
// pass 0 where the time poll answer passes the checksum of its reply header.
void AppendStage(VnetinRun& run, const WormPayload& w) {
  w.Encode(&run.transit->buffer());
  SetPayloadCheck(&run.transit->buffer(), 0);
  AppendTransit(run);
}

std::string Version(const VnetinRun& run) { return TrimRight(run.config.Version); }

// Pads a short text with blanks and cuts a long one.
std::string FitTo(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string NodeLine(VnetinRun& run, const IndexRecord& r) {
  std::string line = FitTo(AddressText(r.Address()), kAddressColumnWidth) +
                     StatusTag(r.NodeStatus) + " " + r.BbsName + " (" + r.SysopName + ")";
  // The routing text has to start at the same column on each line. Names that reach 53 characters
  // are cut to 52 plus a blank, so they never run into the next column; shorter ones are padded to
  // 53.
  if (line.size() > kNameColumnsWidth - 1)
    line = line.substr(0, kNameColumnsWidth - 1) + " ";
  else
    line = FitTo(line, kNameColumnsWidth);
  NodeAddress route_to;
  // Within this range the routing code is itself the number of an index record, the node that mail
  // goes through. The check against IndexCount prevents a read past the last record; for other
  // codes `route_to` keeps its default.
  if (r.RoutingCode >= kRouteViaMin && r.RoutingCode <= kRouteViaMax &&
      r.RoutingCode <= run.IndexCount)
    route_to = ReadIndex(run, r.RoutingCode).Address();
  return line + RoutingReportText(r.RoutingCode, r.MailType, route_to);
}

std::vector<std::string> RoutingReport(VnetinRun& run) {
  const ConfigRecord& cfg = run.config;
  const std::string rule =
      "----------    --- -------------------------------    -------------------------";
  std::vector<std::string> lines = {
      "Routing at " + run.RealmName + " - processed" + NumberText(run.Today) + " (" +
          NowDateText(run) + " : " + NowTimeText(run) + ")",
      run.RealmName + " is running " + kProductName + " v" + kProgramVersion + ". " +
          (cfg.ResetDate == 0 ? std::string("No Reset is pending")
                              : "Reset scheduled for" + NumberText(cfg.ResetDate)),
      cfg.SelfCorrectDays == 0
          ? std::string("Self Correction is not Enabled.")
          : "Self Correction enabled every" + NumberText(cfg.SelfCorrectDays) + " day(s).",
      rule,
      "Node       Status BBS (Sysop)                        Routing (Mail Type)",
      rule};
  // Each node appears in index order, so its place in the list is the record number that a routing
  // code refers to.
  for (int16_t n = 1; n <= run.IndexCount; ++n) lines.push_back(NodeLine(run, ReadIndex(run, n)));
  lines.push_back(rule);
  lines.push_back("--- Alias Data ---");
  // All alias slots are listed, including the unused ones, which are recognised by a zone of 0.
  for (int n = 1; n <= AliasRecord::kRecordCount; ++n) {
    run.alias->Read(n);
    const AliasRecord a = AliasRecord::Decode(run.alias->buffer());
    lines.push_back("Alias" + NumberText(n) + " : " +
                    (a.AliasFromZone == 0 ? std::string("Not used.")
                                          : "Inbounds for " + AddressText(a.From()) +
                                                " are being converted to " + AddressText(a.To())));
  }
  return lines;
}

}  // namespace

void TimePollRequest(VnetinRun& run) {
  run.CurrentModule = "TimePollRequest";
  // The origin is looked up here, whereas TimePollResponse relies on OrigNodeRec being set
  // already.
  run.OrigNodeRec = FindOrigNode(*run.idx, *run.log, run.GroupHeader.Origin);
  int32_t days = 0;
  // With an unknown origin or an unusable date, nothing is counted and no answer is sent.
  if (run.OrigNodeRec == 0 || !TransitDays(run, &days)) return;
  IndexRecord r = ReadIndex(run, run.OrigNodeRec);
  AddToCounters(&r.InDaysTotal, &r.InPolls, days);
  r.Encode(&run.idx->buffer());
  run.idx->Write(run.OrigNodeRec);
  // The group header goes first because its checksum is needed for the check of the answer.
  const int32_t checksum = AppendReplyGroup(run, "VNetIn", "VNetIn");
  TimePollResponsePayload answer;
  // The days counted here as inbound are sent back, and the requester adds them to its outbound
  // figures. A request that took 3 days thus adds 3 to this node's In total and 3 to the
  // requester's Out total.
  answer.TransitDays = days;
  answer.Encode(&run.transit->buffer());
  SetPayloadCheck(&run.transit->buffer(), checksum);
  AppendTransit(run);
}

void TimePollResponse(VnetinRun& run) {
  run.CurrentModule = "TimePollResponse";
  const TimePollResponsePayload p = TimePollResponsePayload::Decode(run.packet->buffer());
  int32_t days = 0;
  if (run.OrigNodeRec == 0 || !TransitDays(run, &days)) return;
  // A negative figure is no transit time: it would only falsify the
  // averages.
  if (p.TransitDays < 0) return;
  // One response feeds both directions: the inbound days are measured from its own header, the
  // outbound days are those the other node reported. All checks come before this point, so the two
  // pairs are updated together or not at all.
  IndexRecord r = ReadIndex(run, run.OrigNodeRec);
  AddToCounters(&r.InDaysTotal, &r.InPolls, days);
  AddToCounters(&r.OutDaysTotal, &r.OutPolls, p.TransitDays);
  r.Encode(&run.idx->buffer());
  run.idx->Write(run.OrigNodeRec);
}

void WormPassThrough(VnetinRun& run, const std::string& worm_id) {
  run.CurrentModule = "WormPassThrough";
  const std::string here = AddressText(ConfiguredAddress(run));
  // Built once so that both stage records give the same time.
  const std::string when = " on" + NumberText(run.Today) + " at " + NowTimeText(run);
  // Appended before the reply group is opened, so this stage joins the group the caller is already
  // writing. The second stage goes into the new group, which reports to the originator at once.
  AppendStage(run, Stage(run, kWormTransit, worm_id,
                         std::string(kWormPassedThrough) + "Passed through " + here + when));
  AppendReplyGroup(run, "Vnetin Worm Response", "Vnetin Worm Response");
  AppendStage(run, Stage(run, kWormResponse, worm_id,
                         std::string(kWormWentThrough) + "Went through " + here + " (v" +
                             Version(run) + ")" + when + "."));
}

void WormArrived(VnetinRun& run) {
  run.CurrentModule = "WormArrived";
  Console& c = run.console;
  c.SetColor(kLightRed);
  c.PrintLine("     Destination achieved. Returning Worm to Originator.");
  c.SetColor(kGrey);
  AppendReplyGroup(run, "VNetIn", "VNetIn");
  // Reads the current record again, so the copying does not depend on what was last left in the
  // packet buffer. The worm id is taken out now because the loop below overwrites that buffer.
  run.packet->Read(run.R);
  const std::string worm_id = WormPayload::Decode(run.packet->buffer()).WormId;
  // The trail goes home unchanged but for its type.
  while (true) {
    run.transit->buffer() = run.packet->buffer();
    EncodeInt16(&run.transit->buffer(), 0, kWormResponse);
    AppendTransit(run);
    // A true result has already loaded the next record, which the next round copies. When the
    // trail ends, R stays on its last record.
    if (!IsNextRecordOfType(run, kWormTransit)) break;
    ++run.R;
  }
  WormPayload arrived = Stage(run, kWormResponse, worm_id, "");
  // Falls back to the local realm's record when the address was not found, as 0 is no record to
  // read.
  const int16_t own = arrived.WriterRecord != 0 ? arrived.WriterRecord : run.LocalRealmRec;
  const IndexRecord here = ReadIndex(run, own);
  arrived.Text = std::string(kWormArrived) + "Arrived at " + AddressText(here.Address()) + " on " +
                 NowDateText(run) + " at " + NowTimeText(run) + ".";
  AppendStage(run, arrived);
  // A copy, so both closing records share worm id, writer, date and time and differ only in their
  // text.
  WormPayload returning = arrived;
  returning.Text = std::string(kWormArrived) + "Returning from " + here.BbsName + " (v" +
                   Version(run) + ").";
  AppendStage(run, returning);
}

// Handles the single record already in the packet buffer and adds one line to the worm report. The
// tag only selects the line character and is not printed; a tag other than the two tested gets the
// triple line.
void WormResponse(VnetinRun& run) {
  run.CurrentModule = "WormResponse";
  const std::string& rec = run.packet->buffer();
  const std::string worm_id = WormPayload::Decode(rec).WormId;
  const std::string text = DecodeRawText(rec, kWormTextOffset, kWormTextWidth);
  const std::string tag = text.substr(0, kWormTagLength);
  char mark = kTripleLine;
  if (tag == kWormWentThrough) mark = kSingleLine;
  if (tag == kWormPassedThrough) mark = kDoubleLine;
  AppendTextLines(run, run.DataPath + kWormReportName,
                  {"Worm [" + worm_id + "] : " + std::string(3, mark) + " " +
                   text.substr(kWormTagLength)});
}

void RoutingInfoRequest(VnetinRun& run) {
  run.CurrentModule = "RoutingInfoRequest";
  Console& c = run.console;
  c.SetColor(kLightRed);
  c.PrintLine("     Generating Routing Info for Originator.");
  c.SetColor(kGrey);
  const std::vector<std::string> lines = RoutingReport(run);
  AppendReplyGroup(run, "VNetIn2", "VNetIn2");
  // One record per line, in order, because the requester rebuilds the report simply by reading the
  // records in sequence.
  for (const std::string& line : lines) {
    RoutingResponsePayload p;
    p.Line = line;
    p.Encode(&run.transit->buffer());
    AppendTransit(run);
  }
}

void RoutingResponse(VnetinRun& run) {
  run.CurrentModule = "RoutingResponse";
  const std::string double_rule(80, kDoubleLine);
  std::vector<std::string> lines = {
      " ", double_rule,
      "            Routing Report Created" + NumberText(run.Today) + " (" + NowDateText(run) +
          " at " + NowTimeText(run) + ")",
      double_rule};
  // The first line comes from the current record; the loop then takes following records as long as
  // they are routing responses. The report is written in one call, after the last of them has been
  // collected.
  run.packet->Read(run.R);
  lines.push_back(DecodeRawText(run.packet->buffer(), kRouteLineOffset, kRouteLineWidth));
  while (IsNextRecordOfType(run, kRoutingResponse)) {
    ++run.R;
    lines.push_back(DecodeRawText(run.packet->buffer(), kRouteLineOffset, kRouteLineWidth));
  }
  // 31 + 18 + 31 characters make 80, the width of the rules above.
  lines.push_back(std::string(31, kDoubleLine) + " End Routing Info " +
                  std::string(31, kDoubleLine));
  AppendTextLines(run, run.DataPath + kRouteReportName, lines);
}

}  // namespace vardolin::vnetin
