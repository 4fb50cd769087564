// What the steps share: screen and log lines, the pauses, the files opened
// at start-up and the configuration record.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/coding.h"
#include "data/message_base.h"
#include "transit/transit_file.h"
#include "transit/transit_header.h"
#include "vmnt/steps.h"

namespace vardolin::vmnt {
namespace {

// The most old bytes a rewrite in place has the journal copy: a bigger
// file is written under a work name and renamed over the old one.
constexpr int64_t kRewriteInPlaceLimit = 256 * 1024;
constexpr char kWorkSuffix[] = ".sw~";

bool Unchanged(FileSystem& fs, const Replacement& r) {
  const int64_t length = fs.Length(r.path);
  if (!r.bytes) return length < 0 && !fs.Exists(r.path);
  if (length != static_cast<int64_t>(r.bytes->size())) return false;
  return r.current != nullptr ? *r.current == *r.bytes : ReadWholeFile(fs, r.path) == *r.bytes;
}

}  // namespace

void Show(VmntRun& run, const std::string& line, int color) {
  ShowPart(run, line, color);
  run.console().NewLine();
}

void ShowPart(VmntRun& run, const std::string& text, int color) {
  Console& c = run.console();
  if (color != kGrey) c.SetColor(color);
  c.Print(text);
  if (color != kGrey) c.SetColor(kGrey);
}

void Log(VmntRun& run, const std::string& line) {
  if (!run.log) run.log = std::make_unique<TextFile>(run.fs(), kLogName);
  run.log->AppendLine(line);
}

void ShowAndLog(VmntRun& run, const std::string& line) {
  Show(run, line);
  Log(run, line);
}

void Heading(VmntRun& run, const std::string& text, bool part) {
  Show(run, "");
  if (part) {
    ShowPart(run, text, kGreen);
  } else {
    Show(run, text, kGreen);
  }
}

void Pause(VmntRun& run) {
  if (run.DelaySeconds <= 0) return;
  Show(run, "");
  Show(run, "Pausing ...", kCyan);
  run.platform.keyboard->Pause(run.DelaySeconds);
}

void Wait(VmntRun& run, int seconds) {
  run.console().Flush();
  run.platform.keyboard->Pause(seconds);
}

void CloseAll(VmntRun& run) {
  run.users.reset();
  run.msg_headers.reset();
  run.msg_texts.reset();
  run.transit.reset();
  run.index.reset();
  run.log.reset();
}

void ReadConfig(VmntRun& run) {
  RecordFile f(run.fs(), ConfigRecord::kFileName, ConfigRecord::kRecordSize);
  f.Read(1);
  run.config = ConfigRecord::Decode(f.buffer());
  run.DataPath = run.config.DataPrefix();
}

void WriteConfig(VmntRun& run) {
  RecordFile f(run.fs(), ConfigRecord::kFileName, ConfigRecord::kRecordSize);
  // This program writes the filler as spaces.
  run.config.CfgFiller.clear();
  run.config.Encode(&f.buffer());
  f.Write(1);
}

void OpenDataFiles(VmntRun& run) {
  FileSystem& fs = run.fs();
  run.users = std::make_unique<RecordFile>(fs, UserRecord::kFileName,
                                           UserRecord::kRecordSize);
  run.UserCount = run.users->Count();
  run.msg_headers = std::make_unique<RecordFile>(
      fs, run.DataPath + MessageHeader::kFileName, MessageHeader::kRecordSize);
  run.MsgHeadCount = run.msg_headers->Count();
  run.msg_texts = std::make_unique<RecordFile>(
      fs, run.DataPath + MessageText::kFileName, MessageText::kRecordSize);
  run.MsgTextCount = run.msg_texts->Count();
  run.transit = std::make_unique<RecordFile>(fs, run.DataPath + "Vtransit.dat",
                                             kTransitRecordSize);
  const DateTime now = run.Now();
  EnsureFileHeader(*run.transit,
                   LocalFileHeader(run.LocalAddress(), run.config.NetId,
                                   run.Today, ClockValue(now)));
  run.TransitCount = run.transit->Count();
  run.index = std::make_unique<RecordFile>(
      fs, run.DataPath + IndexRecord::kFileName, IndexRecord::kRecordSize);
  run.IndexCount = run.index->Count();
}

void AppendTransitRecord(VmntRun& run, const std::string& rec) {
  run.transit->buffer() = rec;
  run.TransitCount = run.transit->Count() + 1;
  run.transit->Write(run.TransitCount);
}

int32_t AppendGroupHeader(VmntRun& run, const NodeAddress& to, std::string_view text1,
                          std::string_view text2, char gender) {
  TransitHeader h;
  h.RecordType = kGroupHeaderRecord;
  h.Origin = run.LocalAddress();
  h.Destination = to;
  h.HeaderKind = kKindOrdinary;
  h.Text1 = std::string(text1);
  h.Text2 = std::string(text2);
  h.SenderGender = gender;
  h.Date = run.Today;
  h.Time = ClockValue(run.Now());
  h.Processed = 0;
  h.NetId = run.config.NetId;
  const std::string module = run.CurrentModule;
  run.CurrentModule = "CSumRecord-Func";
  h.Checksum = CSumHeader(h);
  run.CurrentModule = module;
  // The unused bytes are blanks, not what the buffer held last.
  std::string rec(kTransitRecordSize, ' ');
  h.Encode(&rec);
  AppendTransitRecord(run, rec);
  return h.Checksum;
}

void ReplaceFiles(VmntRun& run, std::vector<Replacement> files) {
  FileSystem& fs = run.fs();
  // The run's journal makes every change take effect with the run, all or
  // nothing, and forces them together at its end. A small file is
  // rewritten in place (the journal keeps its old bytes); a big one is
  // written under its work name and renamed over its file, so that its old
  // bytes are not copied.
  for (const Replacement& r : files) {
    if (Unchanged(fs, r)) continue;
    if (!r.bytes) {
      fs.Remove(r.path);
    } else if (fs.Length(r.path) <= kRewriteInPlaceLimit) {
      WriteWholeFile(fs, r.path, *r.bytes);
    } else {
      WriteWholeFile(fs, r.path + kWorkSuffix, *r.bytes);
      fs.Rename(r.path + kWorkSuffix, r.path);
    }
  }
}

FileBytes ReadFileWhole(VmntRun& run, const std::string& path) {
  FileSystem& fs = run.fs();
  FileBytes out;
  if (!fs.Exists(path)) return out;
  auto f = fs.Open(path, OpenMode::kReadOnly);
  const auto size = static_cast<size_t>(f->Size());
  out.data = std::make_unique_for_overwrite<char[]>(size);
  out.size = f->ReadAt(0, out.data.get(), size);
  return out;
}

int64_t ForEachSlice(VmntRun& run, const std::string& path, size_t record_size,
                     const std::function<void(std::string_view records)>& each) {
  FileSystem& fs = run.fs();
  const int64_t length = fs.Length(path);
  if (length < 0) return length;
  const size_t records = static_cast<size_t>(length) / record_size;
  // Each slice through a handle of its own: the file layer reads the first
  // read of a handle straight into the caller's buffer, a second one would
  // have it keep the whole file in memory. The buffer stays in the cache.
  constexpr size_t kSliceRecords = 4096;
  const auto slice = std::make_unique_for_overwrite<char[]>(kSliceRecords * record_size);
  for (size_t done = 0; done < records;) {
    const size_t want = std::min(kSliceRecords, records - done) * record_size;
    const size_t got = fs.Open(path, OpenMode::kReadOnly)
                           ->ReadAt(static_cast<int64_t>(done * record_size), slice.get(), want);
    const size_t whole = got / record_size;
    each(std::string_view(slice.get(), whole * record_size));
    done += whole;
    if (got < want) return static_cast<int64_t>(done * record_size + got % record_size);
  }
  return length;
}

Int32Field ReadInt32Field(VmntRun& run, const std::string& path, size_t record_size,
                          size_t offset) {
  Int32Field out;
  out.values.reserve(static_cast<size_t>(std::max<int64_t>(run.fs().Length(path), 0)) /
                     record_size);
  const int64_t size = ForEachSlice(run, path, record_size, [&](std::string_view records) {
    for (size_t at = 0; at < records.size(); at += record_size)
      out.values.push_back(DecodeInt32(records, at + offset));
  });
  out.file_size = size < 0 ? 0 : static_cast<size_t>(size);
  return out;
}

UserRecord GetUserRec(VmntRun& run, int64_t n) {
  const std::string module = run.CurrentModule;
  run.CurrentModule = "Sub-GetUserRec";
  run.users->Read(n);
  UserRecord u = UserRecord::Decode(run.users->buffer());
  run.CurrentModule = module;
  return u;
}

void SaveUser(VmntRun& run, int64_t n, const UserRecord& u) {
  u.Encode(&run.users->buffer());
  run.users->Write(n);
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    out.push_back(text.substr(at, stop - at));
    at = end + 1;
  }
  return out;
}

std::string Prefix(const std::string& field) { return Trim(field); }

}  // namespace vardolin::vmnt
