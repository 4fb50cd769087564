#include "platform/record_file.h"

#include "platform/error.h"

namespace vardolin {

RecordFile::RecordFile(FileSystem& fs, const std::string& path,
                       size_t record_length, OpenMode mode)
    : file_(fs.Open(path, mode)),
      record_length_(record_length),
      buffer_(record_length, '\0') {}

int64_t RecordFile::Count() {
  int64_t len = file_->Size();
  int64_t rl = static_cast<int64_t>(record_length_);
  // Halves go to the even count, as the stored-integer conversion rounds.
  int64_t q = len / rl, r = len % rl;
  if (2 * r > rl || (2 * r == rl && q % 2 == 1)) ++q;
  return q;
}

void RecordFile::CheckRecordNumber(int64_t n) const {
  // Also bounds the byte offset well inside int64.
  if (n < 1 || n > (int64_t{1} << 40))
    throw FatalError(kErrBadRecordNumber,
                     "bad record number " + std::to_string(n) + " in " + path());
}

void RecordFile::Read(int64_t n) {
  CheckRecordNumber(n);
  buffer_.assign(record_length_, '\0');
  file_->ReadAt((n - 1) * static_cast<int64_t>(record_length_), buffer_.data(),
                record_length_);
}

std::string RecordFile::ReadRecords(int64_t n, int64_t count) {
  if (count <= 0) return {};
  CheckRecordNumber(n);
  CheckRecordNumber(n + count - 1);
  std::string records(static_cast<size_t>(count) * record_length_, '\0');
  file_->ReadAt((n - 1) * static_cast<int64_t>(record_length_), records.data(),
                records.size());
  buffer_.assign(records, records.size() - record_length_, record_length_);
  return records;
}

void RecordFile::Write(int64_t n) {
  CheckRecordNumber(n);
  buffer_.resize(record_length_, '\0');
  file_->WriteAt((n - 1) * static_cast<int64_t>(record_length_), buffer_);
}

void RecordFile::WriteRecords(int64_t n, std::string_view records) {
  if (records.empty()) return;
  if (records.size() % record_length_ != 0)
    throw FatalError(kErrInternal, "a part record written to " + path());
  const int64_t last = n + static_cast<int64_t>(records.size() / record_length_) - 1;
  CheckRecordNumber(n);
  CheckRecordNumber(last);
  file_->WriteAt((n - 1) * static_cast<int64_t>(record_length_), records);
  buffer_.assign(records.substr(records.size() - record_length_));
}

int64_t RecordFile::Append() {
  int64_t n = Count() + 1;
  Write(n);
  return n;
}

TextFile::TextFile(FileSystem& fs, const std::string& path)
    : file_(fs.Open(path, OpenMode::kAppend)) {}

void TextFile::AppendLine(std::string_view line) {
  std::string data(line);
  data += "\r\n";
  file_->WriteAt(0, data);
}

}  // namespace vardolin
