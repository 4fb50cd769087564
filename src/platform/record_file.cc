#include "platform/record_file.h"

#include <algorithm>
#include <cstring>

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

namespace {

// What a read takes: up to 16 records in about a page, at least the one
// asked for.
constexpr int64_t kReadAheadRecords = 16;
constexpr int64_t kReadAheadBytes = 4096;

}  // namespace

std::optional<uint64_t> RecordFile::Current() {
  return Ahead(ahead_first_, 0) ? ahead_version_ : std::nullopt;
}

bool RecordFile::Ahead(int64_t n, int64_t count) {
  if (!ahead_version_ || n < ahead_first_ ||
      n + count > ahead_first_ + static_cast<int64_t>(ahead_.size() / record_length_))
    return false;
  if (file_->Version() == ahead_version_) return true;
  ahead_version_.reset();
  return false;
}

void RecordFile::WrittenAhead(int64_t n, std::string_view data,
                              std::optional<uint64_t> before) {
  // A write that left the version as it was changed nothing the copy can
  // follow (a file removed while open takes no writes).
  const std::optional<uint64_t> after = before ? file_->Version() : std::nullopt;
  if (!after || after == before) {
    ahead_version_.reset();
    return;
  }
  // The part of the write that falls in the copy.
  const int64_t rl = static_cast<int64_t>(record_length_);
  const int64_t from = std::max(n, ahead_first_);
  const int64_t to = std::min(n + static_cast<int64_t>(data.size()) / rl,
                              ahead_first_ + static_cast<int64_t>(ahead_.size()) / rl);
  if (from < to)
    std::memcpy(ahead_.data() + (from - ahead_first_) * rl, data.data() + (from - n) * rl,
                static_cast<size_t>((to - from) * rl));
  ahead_version_ = after;
}

void RecordFile::Read(int64_t n) {
  CheckRecordNumber(n);
  if (Ahead(n, 1)) {
    buffer_.assign(ahead_, static_cast<size_t>(n - ahead_first_) * record_length_,
                   record_length_);
    return;
  }
  const std::optional<uint64_t> version = file_->Version();
  if (!version) {
    buffer_.assign(record_length_, '\0');
    file_->ReadAt((n - 1) * static_cast<int64_t>(record_length_), buffer_.data(),
                  record_length_);
    return;
  }
  const int64_t rl = static_cast<int64_t>(record_length_);
  const int64_t records = std::max<int64_t>(
      1, std::min({kReadAheadRecords, kReadAheadBytes / rl, Count() - n + 1}));
  ahead_.assign(static_cast<size_t>(records) * record_length_, '\0');
  file_->ReadAt((n - 1) * static_cast<int64_t>(record_length_), ahead_.data(), ahead_.size());
  ahead_first_ = n;
  ahead_version_ = version;
  buffer_.assign(ahead_, 0, record_length_);
}

std::string RecordFile::ReadRecords(int64_t n, int64_t count) {
  if (count <= 0) return {};
  CheckRecordNumber(n);
  CheckRecordNumber(n + count - 1);
  std::string records;
  if (Ahead(n, count)) {
    records.assign(ahead_, static_cast<size_t>(n - ahead_first_) * record_length_,
                   static_cast<size_t>(count) * record_length_);
  } else {
    records.assign(static_cast<size_t>(count) * record_length_, '\0');
    file_->ReadAt((n - 1) * static_cast<int64_t>(record_length_), records.data(),
                  records.size());
  }
  buffer_.assign(records, records.size() - record_length_, record_length_);
  return records;
}

void RecordFile::Write(int64_t n) {
  CheckRecordNumber(n);
  buffer_.resize(record_length_, '\0');
  const std::optional<uint64_t> before = Current();
  ahead_version_.reset();  // a failed write leaves no copy
  file_->WriteAt((n - 1) * static_cast<int64_t>(record_length_), buffer_);
  WrittenAhead(n, buffer_, before);
}

void RecordFile::WriteRecords(int64_t n, std::string_view records) {
  if (records.empty()) return;
  if (records.size() % record_length_ != 0)
    throw FatalError(kErrInternal, "a part record written to " + path());
  const int64_t last = n + static_cast<int64_t>(records.size() / record_length_) - 1;
  CheckRecordNumber(n);
  CheckRecordNumber(last);
  const std::optional<uint64_t> before = Current();
  ahead_version_.reset();
  file_->WriteAt((n - 1) * static_cast<int64_t>(record_length_), records);
  WrittenAhead(n, records, before);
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
