#ifndef VARDOLIN_PLATFORM_RECORD_FILE_H_
#define VARDOLIN_PLATFORM_RECORD_FILE_H_

// A file of fixed-length records numbered from 1, with its one record
// buffer. Read fills the buffer, Write stores it; bytes that no field of the
// caller's record covers stay whatever the buffer last held.
//
// Reads are served from a window of whole records, read in one go (a few
// kilobytes, growing while the reads walk on past its end) and kept while
// the file's content version (File::Version) is the one it was read at:
// this handle's own writes keep it up to date, any other change of the file
// makes the next read take a fresh window. A file without versions is read
// record by record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace vardolin {

class RecordFile {
 public:
  RecordFile(FileSystem& fs, const std::string& path, size_t record_length,
             OpenMode mode = OpenMode::kReadWrite);
  // The window is a view of the handle's own storage.
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Records in the file: length / record length, rounded to the nearest
  // whole number (an exact half to the even one).
  int64_t Count();

  // Reads record n (n >= 1) into the buffer. Bytes beyond the end of the
  // file read as zero bytes.
  void Read(int64_t n);
  // Reads `count` records from record n on in one read and returns them
  // back to back; the buffer ends holding the last of them, as reading
  // them one by one leaves it (unchanged when count is 0).
  std::string ReadRecords(int64_t n, int64_t count);
  // The same into `records`, whose room is reused: a walk through a big
  // file in pieces touches no more fresh memory than one piece.
  void ReadRecordsInto(int64_t n, int64_t count, std::string* records);
  // Record n as Read would leave it in the buffer, without touching the
  // buffer: good until the next call on this handle.
  std::string_view Peek(int64_t n);
  // Writes the buffer as record n (n >= 1); writing beyond the end extends
  // the file.
  void Write(int64_t n);
  // Writes bytes [offset, offset + length) of the buffer as those bytes of
  // record n: one field changed in place, the rest of the record left as
  // the file holds it. A record not wholly in the file is written whole,
  // as Write does.
  void WriteField(int64_t n, size_t offset, size_t length);
  // As WriteField, with `bytes` as the field and the buffer left alone;
  // a record not wholly in the file is written whole, as Peek shows it
  // with the field in.
  void WriteFieldBytes(int64_t n, size_t offset, std::string_view bytes);
  // Writes the buffer as record Count() + 1 and returns that number.
  int64_t Append();
  // Writes `records`, whole records back to back, as records n, n + 1, ...
  // in one write; the buffer ends holding the last of them, as writing
  // them one by one through it leaves it.
  void WriteRecords(int64_t n, std::string_view records);

  std::string& buffer() { return buffer_; }
  const std::string& buffer() const { return buffer_; }
  size_t record_length() const { return record_length_; }
  File& file() { return *file_; }
  const std::string& path() const { return file_->path(); }

 private:
  // Also bounds the byte offset well inside int64. Checked at every read:
  // inline, its error out of the way.
  void CheckRecordNumber(int64_t n) const {
    if (n < 1 || n > (int64_t{1} << 40)) BadRecordNumber(n);
  }
  [[noreturn]] void BadRecordNumber(int64_t n) const;
  void CheckField(size_t offset, size_t length) const;
  // Record n's bytes that the file holds (short or empty past its end),
  // from the window, loaded if need be; false for a file without
  // versions.
  bool WindowRecord(int64_t n, std::string_view* held);
  // Reads the window that holds the `count` records from the one at byte
  // `offset` on; false, and the window left alone, when they do not fit in
  // one.
  bool LoadWindow(int64_t offset, int64_t count, uint64_t version);
  // Writes `field` at `offset` of record n in place; a record not wholly
  // in the file is written whole: `whole` (the buffer), or when that is
  // empty the record as Peek shows it with the field in.
  void WriteFieldFrom(int64_t n, size_t offset, std::string_view field, std::string_view whole);
  // Writes `data` at byte `at`, keeping the window true.
  void WriteAt(int64_t at, std::string_view data);
  // After `data` was written at `offset` through this handle, the file's
  // version having been `before`.
  void Written(std::optional<uint64_t> before, int64_t offset, std::string_view data);

  std::unique_ptr<File> file_;
  size_t record_length_;
  // Appending writes land at the end, wherever the caller asks.
  bool append_;
  std::string buffer_;
  // What Peek shows of a record the window does not hold whole.
  std::string peeked_;
  // Bytes from window_start_ on as the file held them at window_version_
  // (none: no window); short where the file ended. They lie at the start
  // of window_space_.
  std::string_view window_;
  std::string window_space_;
  int64_t window_start_ = 0;
  bool window_to_end_ = false;
  std::optional<uint64_t> window_version_;
  // What the last window was sized to read.
  size_t window_bytes_ = 0;
};

// A text file written by appending whole lines, each ended by CR LF.
class TextFile {
 public:
  TextFile(FileSystem& fs, const std::string& path);
  void AppendLine(std::string_view line);
  const std::string& path() const { return file_->path(); }

 private:
  std::unique_ptr<File> file_;
};

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_RECORD_FILE_H_
