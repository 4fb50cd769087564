/*
 * Gives a group that failed a second chance, then moves it out of the way. The first failure
 * writes a one-line note of record number, fingerprint and path; when the same line results from a
 * later failure that is not the disk's, the group is copied to the set-aside file, marked
 * processed in its own file, and the note removed. IsNotedGroup rebuilds that line to tell whether
 * a group is the noted one.
 */
#include "transit/failed_group.h"

#include <cstdio>
#include <exception>

#include "data/coding.h"
#include "data/number_text.h"
#include "platform/cp437.h"
#include "platform/error.h"

namespace vardolin {
namespace {

constexpr size_t kProcessedOffset = 73;

// FNV-1a over the group's records, the processed mark left out: the same
// group of the same file, not another one that came under its name.
uint64_t Fingerprint(RecordFile& file, int64_t header, GroupHeaderRule rule) {
  const int64_t last = GroupLastRecord(file, header, rule);
  uint64_t h = 14695981039346656037ull;
  for (int64_t n = header; n <= last; ++n) {
    file.Read(n);
    std::string rec = file.buffer();
    // Cleared in the copy only, so setting or resetting the mark does not change the fingerprint.
    if (n == header) rec[kProcessedOffset] = rec[kProcessedOffset + 1] = '\0';
    // Unsigned, or bytes above 127 would be sign-extended into the upper bits of the hash.
    for (unsigned char c : rec) h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

// Fixed width: 16 digits and the terminating null, so 255 gives 00000000000000ff.
std::string Hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// "RECORD FINGERPRINT PATH" of the group.
std::string NoteLine(RecordFile& file, const std::string& path, int64_t header,
                     GroupHeaderRule rule) {
  return Digits(header) + " " + Hex(Fingerprint(file, header, rule)) + " " + path + "\r\n";
}

void SetAside(FileSystem& fs, const FailedGroupPlaces& places, RecordFile& file,
              const FailedGroup& group, int code) {
  const int64_t last = GroupLastRecord(file, group.header, places.rule);
  RecordFile aside(fs, kSetAsideFileName, kTransitRecordSize);
  // A new set-aside file first gets record 1 of the source file; later groups are appended behind
  // it.
  if (aside.Count() == 0) {
    file.Read(1);
    aside.buffer() = file.buffer();
    aside.Write(1);
  }
  for (int64_t n = group.header; n <= last; ++n) {
    file.Read(n);
    aside.buffer() = file.buffer();
    aside.Append();
  }
  // The loop left the group's last record in the buffer. The mark comes after the copy, so a stop
  // in between leaves the group unmarked, not lost.
  file.Read(group.header);
  EncodeInt16(&file.buffer(), kProcessedOffset, 1);
  file.Write(group.header);
  const std::string line = "   Group at record " + Digits(group.header) + " of " + group.path +
                           " failed twice (error " + Digits(code) + ") - set aside in " +
                           kSetAsideFileName + ".";
  TextFile(fs, places.log).AppendLine(MaskControlBytes(line));
}

}  // namespace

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

void NoteFailedGroup(FileSystem& fs, const FailedGroupPlaces& places, const FailedGroup& group,
                     int code, Console& console) {
  if (group.header <= 0) return;
  try {
    RecordFile file(fs, group.path, kTransitRecordSize, OpenMode::kReadWrite);
    if (group.header > file.Count()) return;
    const std::string line = NoteLine(file, group.path, group.header, places.rule);
    // A disk failure is noted too: it can count as the first failure, but never sets a group
    // aside.
    if (!IsFailureOfTheDisk(code) && ReadWholeFile(fs, places.note) == line) {
      SetAside(fs, places, file, group, code);
      console.PrintLine("   Group at record " + Digits(group.header) + " of " + group.path +
                        " failed again - set aside in " + kSetAsideFileName + ".");
      // Not reached if SetAside throws, so the note then stays.
      fs.Remove(places.note);
      return;
    }
    WriteWholeFile(fs, places.note, line);
    TextFile(fs, places.log)
        .AppendLine(MaskControlBytes("   Group at record " + Digits(group.header) + " of " +
                                     group.path + " failed (error " + Digits(code) +
                                     ") - the next run tries it once more."));
  } catch (const std::exception&) {
    // Not noted: the next run tries the group again as if for the first
    // time.
  }
}

bool IsNotedGroup(const std::string& note, RecordFile& file, const std::string& path,
                  int64_t header, GroupHeaderRule rule) {
  // Most runs have no note. The record number and the file first: the
  // fingerprint only for a group that may be the one.
  if (note.empty()) return false;
  // The space keeps record 12 from matching a note for record 120.
  const std::string record = Digits(header) + " ";
  if (note.compare(0, record.size(), record) != 0 ||
      note.find(" " + path + "\r\n") == std::string::npos)
    return false;
  const bool same = note == NoteLine(file, path, header, rule);
  // Fingerprinting read on to the group's last record; this puts the header back in the buffer for
  // the caller.
  file.Read(header);
  return same;
}

}  // namespace vardolin
