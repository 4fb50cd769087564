// Recon: a request answered with every player of this realm by score, and
// an answer stored in the recon file of the realm that sent it.

#include <string>
#include <vector>

#include "data/coding.h"
#include "data/index_record.h"
#include "data/julian.h"
#include "transit/record_types.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

// A stored record takes bytes 0-19 and 20-39 for the two names, 40-41 for the level, 42-45 for the
// score and 46-47 for a zero word; bytes 48-49 stay NUL.
constexpr size_t kReconFileRecordSize = 50;
constexpr const char* kNoPlayers = "No Players";

struct ReconEntry {
  std::string user_name;
  std::string handle;
  int16_t level = 0;
  int32_t score = 0;
};

// The record is built in the transit file's shared buffer. Filling it with spaces first clears
// whatever the last record left there, so the bytes after the score, from 48 on, go out blank.
void AppendReconResponse(VnetinRun& run, const ReconEntry& e) {
  std::string& rec = run.transit->buffer();
  rec.assign(kTransitRecordSize, ' ');
  EncodeInt16(&rec, 0, kReconResponse);
  EncodeText(&rec, 2, 20, e.user_name);
  EncodeText(&rec, 22, 20, e.handle);
  EncodeInt16(&rec, 42, e.level);
  EncodeInt32(&rec, 44, e.score);
  AppendTransit(run);
}

IndexRecord ReadOrigin(VnetinRun& run) {
  run.idx->Read(run.OrigNodeRec);
  return IndexRecord::Decode(run.idx->buffer());
}

// Encode works over the bytes in the index buffer, so ReadOrigin must be the last read of the
// index before this call.
void WriteOrigin(VnetinRun& run, const IndexRecord& r) {
  r.Encode(&run.idx->buffer());
  run.idx->Write(run.OrigNodeRec);
}

// No separator is added, so RecordPath has to end in its own: a path "recs/" and node record 7
// give "recs/vrec7.dat".
std::string ReconFilePath(VnetinRun& run) {
  return Trim(run.config.RecordPath) + "vrec" + std::to_string(run.OrigNodeRec) + ".dat";
}

}  // namespace

void ReconRequest(VnetinRun& run) {
  run.CurrentModule = "ReconRequest";
  if (run.OrigNodeRec == 0) return;
  Log(run, "   Processing inbound recon request...");
  const std::string from = AddressText(run.GroupHeader.Origin) + " - " + run.GroupHeader.Text1 +
                           " on " + ConvertJulian(run.GroupHeader.Date) + ".";
  run.console.PrintLine("              Recon Request from : " + from);
  Log(run, "Recon Request from : " + from);

  IndexRecord origin = ReadOrigin(run);
  // Each origin gets one answer a day. The date sits in its index record, so the limit holds
  // across packets and runs.
  if (origin.LastReconReplyDate == run.Today) {
    const std::string line =
        "              Recon response already sent today - request bypassed.";
    run.console.PrintLine(line);
    Log(run, line);
    return;
  }
  // The date is stored before the answer is built, so a second request from the same realm later
  // in this run already finds it.
  origin.LastReconReplyDate = run.Today;
  WriteOrigin(run, origin);

  // The answer goes to the asking realm itself: the request's redirect
  // address would only send it round again.
  TransitHeader header = ReplyHeader(run);
  header.SenderGender = run.User.Gender;
  AppendGroupHeader(run, header);
  run.CurrentModule = "ReconRequest";

  // A realm without players still answers with one record, its text in the handle field, so the
  // asker has something to store.
  if (run.UserCount == 0) {
    AppendReconResponse(run, {"", kNoPlayers, 0, 0});
    return;
  }
  std::vector<ReconEntry> players;
  for (int16_t n = 1; n <= run.UserCount; ++n) {
    run.users->Read(n);
    const UserRecord u = UserRecord::Decode(run.users->buffer());
    players.push_back({TrimRight(u.UserName), TrimRight(u.Handle), u.Level, PlayerScore(u)});
  }
  // Bubble passes: a later player moves up only past a strictly lower
  // score, so equal scores keep file order.
  for (bool swapped = true; swapped;) {
    // A pass without a swap ends the sorting. Scores 10, 30, 30 become 30, 30, 10 in the first
    // pass, and the second pass finds nothing to move.
    swapped = false;
    for (size_t i = 0; i + 1 < players.size(); ++i) {
      if (players[i + 1].score > players[i].score) {
        std::swap(players[i], players[i + 1]);
        swapped = true;
      }
    }
  }
  for (const ReconEntry& e : players) AppendReconResponse(run, e);
}

void ReconResponse(VnetinRun& run) {
  run.CurrentModule = "ReconResponse";
  if (run.OrigNodeRec == 0) {
    run.console.PrintLine("Error : Recon node does not exist on the Index file! Bypassing.");
    return;
  }
  const IndexRecord origin = ReadOrigin(run);
  const std::string path = ReconFilePath(run);
  // Records are written by number from 1, so a shorter answer laid over an old file would keep its
  // tail: 5 new records over 12 would leave 6 to 12 standing.
  if (run.fs.Exists(path)) run.fs.Remove(path);
  RecordFile recon(run.fs, path, kReconFileRecordSize);
  const std::string name = TrimRight(origin.BbsName);
  run.console.PrintLine("              Incoming recon from " + name);
  run.news->AppendLine("^L^G The Notice Board shows a new recon from ^W" + Trim(origin.BbsName) +
                       "^G!");

  int64_t written = 0;
  // run.R moves only onto records that were accepted, so a group header or a record of another
  // type stays ahead of it for the caller.
  for (int64_t n = run.R; n <= run.PacketCount; ++n) {
    run.packet->Read(n);
    const std::string& rec = run.packet->buffer();
    const int16_t type = DecodeInt16(rec, 0);
    if (IsInboundGroupHeaderType(type)) break;
    if (type != kReconResponse) {
      // Left for the dispatch, as a record inside a missive is.
      run.console.PrintLine("Error in inbound transit : Return Recon invalid.");
      return;
    }
    run.R = n;
    std::string& out = recon.buffer();
    // The packet record starts with a two-byte type that is not stored, so each field lands two
    // bytes lower: the level goes from 42 to 40, the score from 44 to 42.
    out.assign(kReconFileRecordSize, '\0');
    out.replace(0, 20, rec.substr(2, 20));
    out.replace(20, 20, rec.substr(22, 20));
    EncodeInt16(&out, 40, DecodeInt16(rec, 42));
    EncodeInt32(&out, 42, DecodeInt32(rec, 44));
    EncodeInt16(&out, 46, 0);
    recon.Write(++written);
  }
  // The index record is read again so that the buffer WriteOrigin encodes into holds this very
  // record.
  IndexRecord updated = ReadOrigin(run);
  updated.LastReconInDate = run.Today;
  WriteOrigin(run, updated);
}

}  // namespace vardolin::vnetin
