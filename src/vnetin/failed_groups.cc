// A group whose handling ends in a fatal error: its batch is rolled back
// and the group noted in vnetin.try. When the next run fails in the same
// group again, the group is set aside: its records are appended to
// Vsetaside.dat for the sysop, it is marked processed, and a log line
// names it, so that one bad group stops no later run. A failure of the
// disk (full, an I/O error, no permission) is no fault of the group: it
// is retried however often it recurs.

#include <cstdio>
#include <exception>
#include <string>

#include "data/coding.h"
#include "data/number_text.h"
#include "platform/cp437.h"
#include "platform/error.h"
#include "platform/record_file.h"
#include "transit/transit_file.h"
#include "vnetin/steps.h"

namespace vardolin::vnetin {
namespace {

constexpr size_t kProcessedOffset = 73;

bool IsFailureOfTheDisk(int code) {
  switch (code) {
    case kErrFileNotFound:
    case kErrDeviceIo:
    case kErrDiskFull:
    case kErrPermissionDenied:
    case kErrPathAccess:
    case kErrPathNotFound:
      return true;
    default:
      return false;
  }
}

// FNV-1a over the group's records, the processed mark left out: the same
// group of the same packet, not another one that came under its name.
uint64_t Fingerprint(RecordFile& packet, int64_t header) {
  const int64_t last = GroupLastRecord(packet, header, GroupHeaderRule::kInbound);
  uint64_t h = 14695981039346656037ull;
  for (int64_t n = header; n <= last; ++n) {
    packet.Read(n);
    std::string rec = packet.buffer();
    if (n == header) rec[kProcessedOffset] = rec[kProcessedOffset + 1] = '\0';
    for (unsigned char c : rec) h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// "RECORD FINGERPRINT PATH" of the group that failed last.
std::string FailureLine(RecordFile& packet, const std::string& path, int64_t header) {
  return Digits(header) + " " + Hex(Fingerprint(packet, header)) + " " + path;
}

void SetAside(FileSystem& fs, RecordFile& packet, const std::string& path, int64_t header,
              int code) {
  const int64_t last = GroupLastRecord(packet, header, GroupHeaderRule::kInbound);
  RecordFile aside(fs, kSetAsideFileName, kTransitRecordSize);
  if (aside.Count() == 0) {
    packet.Read(1);
    aside.buffer() = packet.buffer();
    aside.Write(1);
  }
  for (int64_t n = header; n <= last; ++n) {
    packet.Read(n);
    aside.buffer() = packet.buffer();
    aside.Append();
  }
  packet.Read(header);
  EncodeInt16(&packet.buffer(), kProcessedOffset, 1);
  packet.Write(header);
  const std::string line = "   Group at record " + Digits(header) + " of " + path +
                           " failed twice (error " + Digits(code) + ") - set aside in " +
                           kSetAsideFileName + ".";
  TextFile(fs, "VNet.Log").AppendLine(MaskControlBytes(line));
}

}  // namespace

void NoteFailedGroup(VnetinRun& run, const FailedGroup& group, int code) {
  if (group.header <= 0) return;
  try {
    FileSystem& fs = run.fs;
    RecordFile packet(fs, group.packet, kTransitRecordSize, OpenMode::kReadWrite);
    if (group.header > packet.Count()) return;
    const std::string line = FailureLine(packet, group.packet, group.header);
    if (!IsFailureOfTheDisk(code) && ReadWholeFile(fs, kFailedGroupFileName) == line + "\r\n") {
      SetAside(fs, packet, group.packet, group.header, code);
      run.console.PrintLine("   Group at record " + Digits(group.header) + " of " +
                            group.packet + " failed again - set aside in " +
                            kSetAsideFileName + ".");
      fs.Remove(kFailedGroupFileName);
      return;
    }
    WriteWholeFile(fs, kFailedGroupFileName, line + "\r\n");
    TextFile(fs, "VNet.Log")
        .AppendLine(MaskControlBytes("   Group at record " + Digits(group.header) + " of " +
                                     group.packet + " failed (error " + Digits(code) +
                                     ") - the next run tries it once more."));
  } catch (const std::exception&) {
    // Not noted: the next run tries the group again as if for the first
    // time.
  }
}

bool IsFailedGroup(VnetinRun& run) {
  const std::string& noted = run.failed_group;
  // The record number and the packet first: the fingerprint only for a
  // group that may be the one.
  const std::string record = Digits(run.R) + " ";
  if (noted.compare(0, record.size(), record) != 0 ||
      noted.find(" " + run.packet_path + "\r\n") == std::string::npos)
    return false;
  const bool same = noted == FailureLine(*run.packet, run.packet_path, run.R) + "\r\n";
  run.packet->Read(run.R);
  return same;
}

void LoadFailedGroup(VnetinRun& run) { run.failed_group = ReadWholeFile(run.fs, kFailedGroupFileName); }

void ForgetFailedGroup(VnetinRun& run) {
  if (run.failed_group.empty()) return;
  if (run.fs.Exists(kFailedGroupFileName)) run.fs.Remove(kFailedGroupFileName);
  run.failed_group.clear();
}

}  // namespace vardolin::vnetin
