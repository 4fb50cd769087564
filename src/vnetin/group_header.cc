// Group header records: processed flags, alias translation, the
// destination test, and groups for other realms copied on.

#include <limits>
#include <string>

#include "data/coding.h"
#include "data/node_index.h"
#include "data/number_text.h"
#include "transit/record_types.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr size_t kProcessedOffset = 73;
constexpr size_t kOriginOffset = 6;
constexpr size_t kDestinationOffset = 12;
constexpr size_t kRedirectOffset = 18;
constexpr size_t kHeaderKindOffset = 24;
constexpr int32_t kWormAwayDays = 10;
// Records an int16 record count can number.
constexpr int64_t kMaxTransitRecords = std::numeric_limits<int16_t>::max();

bool IsProcessed(std::string_view rec) { return DecodeInt16(rec, kProcessedOffset) == 1; }

// The header at R was handled before: skips its group and every further
// processed group, stopping in front of the first unprocessed header.
void SkipProcessedGroups(VnetinRun& run) {
  run.console.SetColor(kGrey);
  run.console.PrintLine("    Header" + NumberAsPrinted(run.R) +
                        " already processed. Searching for next valid Header ...");
  run.GroupHeaderRec = run.R;
  run.group_marked = true;
  run.applying_group = false;
  for (int64_t n = run.R + 1; n <= run.PacketCount; ++n) {
    if (!PacketRecordIsGroupHeader(run, n)) continue;
    if (IsProcessed(run.packet->Peek(n))) {
      run.GroupHeaderRec = n;
      continue;
    }
    run.R = n - 1;
    return;
  }
  run.R = run.PacketCount;
}

void TranslateAliases(VnetinRun& run) {
  std::string& rec = run.packet->buffer();
  const int16_t kind = DecodeInt16(rec, kHeaderKindOffset);
  NodeAddress origin = DecodeAddress(rec, kOriginOffset);
  NodeAddress destination = DecodeAddress(rec, kDestinationOffset);
  NodeAddress redirect = DecodeAddress(rec, kRedirectOffset);
  bool changed = false;
  for (const AliasRecord& alias : run.AliasTable) {
    bool used = false;
    auto map = [&](NodeAddress* a) {
      if (*a == alias.From()) {
        *a = alias.To();
        used = true;
      }
    };
    if (kind == kKindAliasEligible) {
      map(&origin);
      map(&destination);
    }
    map(&redirect);
    if (!used) continue;
    changed = true;
    Log(run, "      Alias used for inbound transit : " + std::string("      ") +
                 AddressAsNumbers(alias.From()) + " --> " + AddressAsNumbers(alias.To()));
  }
  if (!changed) return;
  EncodeAddress(&rec, kOriginOffset, origin);
  EncodeAddress(&rec, kDestinationOffset, destination);
  EncodeAddress(&rec, kRedirectOffset, redirect);
  run.packet->Write(run.R);
  run.packet->Read(run.R);
}

// Texts decode without their trailing blanks; leading ones are rare.
void TrimLeading(std::string* text) {
  if (!text->empty() && text->front() == ' ') *text = TrimLeft(*text);
}

void DecodeGroupHeader(VnetinRun& run) {
  TransitHeader::DecodeInto(run.packet->buffer(), &run.GroupHeader);
  TrimLeading(&run.GroupHeader.Text1);
  TrimLeading(&run.GroupHeader.Text2);
}

bool IsForThisRealm(const VnetinRun& run) {
  const TransitHeader& h = run.GroupHeader;
  return h.Redirect.IsNone() ? h.Destination == run.Local : h.Redirect == run.Local;
}

void StartLocalGroup(VnetinRun& run) {
  const TransitHeader& h = run.GroupHeader;
  if (h.Text1.compare(0, 15, "VMNT Redirected") == 0)
    FindUserByHandle(run, h.Text2);
  else
    FindUser(run);
  if (run.UserRec != 0 && run.User.IsAgent()) {
    run.User.LastLogon = run.Today;
    SaveGameUser(run);
  }
  run.CurrentModule = "FindOrigNode";
  run.OrigNodeRec = FindOrigNode(*run.idx, *run.log, h.Origin);
  run.OrigRealmName.clear();
  if (run.OrigNodeRec != 0)
    run.OrigRealmName = IndexRecord::DecodeBbsName(run.idx->buffer());
  run.applying_group = true;
}

// The local transit file counts its records in 16 bits: a group is copied
// whole or not at all. One that could never fit is refused and marked, so
// that it stops no later run; one that does not fit until VNETOUT has
// emptied the file keeps its packet for the next run.
bool GroupFits(VnetinRun& run, int64_t* group_end) {
  int64_t last = run.R;
  while (last + 1 <= run.PacketCount && !PacketRecordIsGroupHeader(run, last + 1)) ++last;
  *group_end = last;
  const int64_t records = last - run.R + 1;
  if (records <= kMaxTransitRecords - run.TransitCount) return true;
  std::string line;
  if (records > kMaxTransitRecords - 1) {
    line = "   Group at record " + Digits(run.R) + " of " + run.packet_path + " holds " +
           Digits(records) + " records, more than a transit file can take - refused.";
    MarkGroupProcessed(run);
    run.R = last;
  } else {
    line = "   Group at record " + Digits(run.R) + " of " + run.packet_path + " holds " +
           Digits(records) + " records, more than the local transit file has room for - " +
           "the packet is kept for the next run.";
    run.packet_kept = true;
    run.R = run.PacketCount;
  }
  run.console.SetColor(kLightRed);
  run.console.PrintLine(line);
  run.console.SetColor(kGrey);
  Log(run, line);
  return false;
}

// Copies the group at R unchanged into the local transit file; a worm that
// has been away too long is turned round and sent home instead.
void PassOn(VnetinRun& run) {
  run.CurrentModule = "ReRoute";
  Console& c = run.console;
  c.SetColor(kLightRed);
  c.PrintLine("                                 Re-routing.");
  c.SetColor(kGrey);
  run.applying_group = false;

  int64_t last = 0;  // the group's last record
  if (!GroupFits(run, &last)) return;

  bool send_home = false;
  bool worm = false;
  std::string worm_id;
  if (run.R + 1 <= run.PacketCount) {
    const std::string_view next = run.packet->Peek(run.R + 1);
    if (DecodeInt16(next, 0) == kWormTransit) {
      c.PrintLine("     A Worm is crawling through your system ...");
      worm = true;
      worm_id = next.substr(14, 4);
      // Day numbers from another realm: compared wide, so garbage cannot
      // overflow.
      const int64_t launched = DecodeInt32(next, 8);
      if (launched + kWormAwayDays < run.Today) {
        send_home = true;
        c.SetColor(kYellow);
        c.PrintLine("     Sending the Worm home ... it's been away too long ...");
        c.SetColor(kGrey);
      }
    }
  }

  // The buffer holds the header (record R): the look-ups above peeked.
  if (send_home) {
    TransitHeader h = TransitHeader::Decode(run.packet->buffer());
    h.Destination = h.Origin;
    h.Origin = run.Local;
    h.Redirect = NodeAddress{};
    h.Text1 = h.Text2 = "Vnetin Worm Return";
    h.NetId = run.NetId;
    h.Checksum = CSumHeader(h);
    h.Encode(&run.packet->buffer());
    run.packet->Write(run.R);
  }
  // The group goes to the transit file in one write, gathered in room kept
  // for the run.
  std::string& records = run.group_records;
  records = run.packet->buffer();
  // Under the header type the writers use: the local transit file's
  // readers take no other for a group header, and one at the file's start
  // would stop every VNETOUT run there.
  if (DecodeInt16(records, 0) == kGroupHeaderRecordAlt) {
    EncodeInt16(&records, 0, kGroupHeaderRecord);
    EncodeInt32(&records, 2, CSumHeader(TransitHeader::Decode(records)));
  }
  // Without a redirect address, kinds 1, 2 and 4 have VNETOUT launch an
  // invasion from a local agent's barracks or copy the group to every
  // realm in this realm's name: only groups written here may ask that.
  const int16_t kind = DecodeInt16(records, kHeaderKindOffset);
  if (DecodeInt16(records, kRedirectOffset) == 0 &&
      (kind == kKindScheduledInvasion || kind == kKindDeclaration || kind == kKindAgentKill))
    EncodeInt16(&records, kHeaderKindOffset, kKindOrdinary);
  if (last > run.R) {
    const size_t at = records.size();
    for (int64_t n = run.R + 1; n <= last; ++n) records += run.packet->Peek(n);
    // The buffer is left holding the group's last record, as reading the
    // records would leave it.
    run.packet->buffer().assign(records, records.size() - run.packet->record_length());
    if (send_home)
      for (size_t p = at; p < records.size(); p += run.packet->record_length())
        EncodeInt16(&records, p, kWormResponse);
    run.R = last;
  }
  AppendTransitRecords(run, records);
  MarkGroupProcessed(run);
  // A worm turned round is no longer passing through: a stage added to it
  // would read at home as a worm arriving, and be sent out again.
  if (worm && !send_home) WormPassThrough(run, worm_id);
}

}  // namespace

void MarkGroupProcessed(VnetinRun& run) {
  // Marked already (a group passed on is marked as it is copied, one
  // skipped was found marked): the record on file is what the write would
  // store.
  if (!run.group_marked) {
    run.packet->WriteFieldBytes(run.GroupHeaderRec, kProcessedOffset, HandledMark());
    run.group_marked = true;
  }
  // The group and its mark are written: the batch may take effect here.
  run.fs.Checkpoint();
}

void HandleGroupHeader(VnetinRun& run) {
  run.CurrentModule = "ProcessHeader";
  if (!run.HeaderSeen)
    run.HeaderSeen = true;
  else
    MarkGroupProcessed(run);

  // The buffer holds the header the walk read: the mark above left it.
  if (IsProcessed(run.packet->buffer())) {
    SkipProcessedGroups(run);
    return;
  }
  // The group a failed run stopped in is tried again on its own: what
  // came before it stands whatever it does.
  if (IsFailedGroup(run)) run.fs.Commit();
  TranslateAliases(run);
  run.GroupHeaderRec = run.R;
  run.group_marked = false;
  DecodeGroupHeader(run);
  if (IsForThisRealm(run))
    StartLocalGroup(run);
  else
    PassOn(run);
}

}  // namespace vardolin::vnetin
