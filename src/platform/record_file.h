#ifndef VARDOLIN_PLATFORM_RECORD_FILE_H_
#define VARDOLIN_PLATFORM_RECORD_FILE_H_

// A file of fixed-length records numbered from 1, with its one record
// buffer. Read fills the buffer, Write stores it; bytes that no field of the
// caller's record covers stay whatever the buffer last held.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace vardolin {

class RecordFile {
 public:
  RecordFile(FileSystem& fs, const std::string& path, size_t record_length,
             OpenMode mode = OpenMode::kReadWrite);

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
  // Writes the buffer as record n (n >= 1); writing beyond the end extends
  // the file.
  void Write(int64_t n);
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
  void CheckRecordNumber(int64_t n) const;

  std::unique_ptr<File> file_;
  size_t record_length_;
  std::string buffer_;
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
