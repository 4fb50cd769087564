#include "platform/record_file.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace vardolin {
namespace {

// A first window: big enough that a walk through a file reads it a few
// dozen records at a time, small enough that a fresh window after a jump or
// another handle's write costs about what one record read through the file
// layer does.
constexpr size_t kWindowBytes = 4096;
// Each window that carries a walk on from where the last one ended (or a
// little past it) is twice the size of that one, up to this: a long walk
// costs a read per 64 KB, while a window dropped by a change elsewhere is
// read again small.
constexpr size_t kMaxWindowBytes = 64 * 1024;

}  // namespace

RecordFile::RecordFile(FileSystem& fs, const std::string& path,
                       size_t record_length, OpenMode mode)
    : file_(fs.Open(path, mode)),
      record_length_(record_length),
      append_(mode == OpenMode::kAppend),
      buffer_(record_length, '\0') {}

int64_t RecordFile::Count() {
  int64_t len = file_->Size();
  int64_t rl = static_cast<int64_t>(record_length_);
  // Halves go to the even count, as the stored-integer conversion rounds.
  int64_t q = len / rl, r = len % rl;
  if (2 * r > rl || (2 * r == rl && q % 2 == 1)) ++q;
  return q;
}

void RecordFile::BadRecordNumber(int64_t n) const {
  throw FatalError(kErrBadRecordNumber, "bad record number " + std::to_string(n) + " in " + path());
}

bool RecordFile::WindowRecord(int64_t n, std::string_view* held) {
  CheckRecordNumber(n);
  const int64_t offset = (n - 1) * static_cast<int64_t>(record_length_);
  const std::optional<uint64_t> version = append_ ? std::nullopt : file_->Version();
  if (!version.has_value()) return false;
  const int64_t window_end = window_start_ + static_cast<int64_t>(window_.size());
  if (window_version_ != version || offset < window_start_ ||
      (offset + static_cast<int64_t>(record_length_) > window_end && !window_to_end_))
    LoadWindow(offset, 1, *version);
  const auto at = static_cast<size_t>(offset - window_start_);
  *held = at < window_.size() ? window_.substr(at, record_length_) : std::string_view();
  return true;
}

void RecordFile::Read(int64_t n) {
  const std::string_view record = Peek(n);
  buffer_.assign(record.data(), record.size());
}

std::string_view RecordFile::Peek(int64_t n) {
  std::string_view held;
  if (!WindowRecord(n, &held)) {
    peeked_.assign(record_length_, '\0');
    file_->ReadAt((n - 1) * static_cast<int64_t>(record_length_), peeked_.data(), record_length_);
    return peeked_;
  }
  if (held.size() == record_length_) return held;
  // Bytes beyond the end of the file read as zero bytes.
  peeked_.assign(held);
  peeked_.resize(record_length_, '\0');
  return peeked_;
}

bool RecordFile::LoadWindow(int64_t offset, int64_t count, uint64_t version) {
  const auto length = static_cast<int64_t>(record_length_);
  const int64_t window_end = window_start_ + static_cast<int64_t>(window_.size());
  // Onward: the window still true, the reads reaching past its end, or
  // skipping ahead less than its length.
  const bool onward = window_version_ == version && offset >= window_start_ &&
                      offset <= window_end + static_cast<int64_t>(window_.size());
  const size_t bytes = onward ? std::min(kMaxWindowBytes, 2 * window_bytes_) : kWindowBytes;
  const auto records = static_cast<int64_t>(std::max<size_t>(1, bytes / record_length_));
  // A quarter of a first window lies before the record: a walk that looks
  // back a few records (to the header of its group) stays inside it.
  const auto behind = static_cast<int64_t>(std::max<size_t>(1, kWindowBytes / record_length_)) / 4;
  const int64_t first = std::max<int64_t>(0, offset / length - behind);
  if (offset / length + count - first > records) return false;
  window_version_.reset();
  window_bytes_ = bytes;
  window_start_ = first * length;
  const auto want = static_cast<size_t>(records * length);
  // Grown only: a window is read over the last one, not zero-filled first.
  if (window_space_.size() < want) window_space_.resize(want);
  const size_t got = file_->ReadAt(window_start_, window_space_.data(), want);
  window_to_end_ = got < want;
  window_ = std::string_view(window_space_.data(), got);
  window_version_ = version;
  return true;
}

void RecordFile::Written(std::optional<uint64_t> before, int64_t offset,
                         std::string_view data) {
  if (!window_version_.has_value()) return;
  const std::optional<uint64_t> after = file_->Version();
  // A write that changed nothing (to a file removed while open) leaves the
  // window as true as it was.
  if (before == window_version_ && after == before) return;
  const int64_t end = offset + static_cast<int64_t>(data.size());
  const int64_t window_end = window_start_ + static_cast<int64_t>(window_.size());
  if (before != window_version_ || !after.has_value() || offset < window_start_ ||
      end > window_end) {
    window_version_.reset();
    return;
  }
  std::memcpy(window_space_.data() + (offset - window_start_), data.data(), data.size());
  window_version_ = after;
}

std::string RecordFile::ReadRecords(int64_t n, int64_t count) {
  std::string records;
  ReadRecordsInto(n, count, &records);
  return records;
}

void RecordFile::ReadRecordsInto(int64_t n, int64_t count, std::string* records) {
  if (count <= 0) return records->clear();
  CheckRecordNumber(n);
  CheckRecordNumber(n + count - 1);
  const int64_t offset = (n - 1) * static_cast<int64_t>(record_length_);
  const size_t size = static_cast<size_t>(count) * record_length_;
  // Filled by the read and the zero bytes past its end: room reused from
  // an earlier call is not cleared first.
  records->resize(size);
  const int64_t end = offset + static_cast<int64_t>(size);
  const std::optional<uint64_t> version = append_ ? std::nullopt : file_->Version();
  const auto in_window = [&] {
    const int64_t window_end = window_start_ + static_cast<int64_t>(window_.size());
    return window_version_ == version && offset >= window_start_ &&
           (end <= window_end || window_to_end_);
  };
  size_t got = 0;
  // Runs a window can hold are read into one; longer ones straight.
  if (version.has_value() && (in_window() || LoadWindow(offset, count, *version))) {
    const auto at = static_cast<size_t>(offset - window_start_);
    if (at < window_.size()) {
      got = std::min(size, window_.size() - at);
      std::memcpy(records->data(), window_.data() + at, got);
    }
  } else {
    got = file_->ReadAt(offset, records->data(), size);
  }
  // Bytes beyond the end of the file read as zero bytes.
  std::memset(records->data() + got, 0, size - got);
  buffer_.assign(*records, size - record_length_, record_length_);
}

void RecordFile::WriteAt(int64_t at, std::string_view data) {
  const std::optional<uint64_t> before = file_->Version();
  file_->WriteAt(at, data);
  Written(before, at, data);
}

void RecordFile::Write(int64_t n) {
  CheckRecordNumber(n);
  buffer_.resize(record_length_, '\0');
  WriteAt((n - 1) * static_cast<int64_t>(record_length_), buffer_);
}

void RecordFile::CheckField(size_t offset, size_t length) const {
  if (offset > record_length_ || length > record_length_ - offset)
    throw FatalError(kErrInternal, "a field beyond its record written to " + path());
}

void RecordFile::WriteField(int64_t n, size_t offset, size_t length) {
  CheckRecordNumber(n);
  CheckField(offset, length);
  buffer_.resize(record_length_, '\0');
  WriteFieldFrom(n, offset, std::string_view(buffer_).substr(offset, length), buffer_);
}

void RecordFile::WriteFieldBytes(int64_t n, size_t offset, std::string_view bytes) {
  CheckRecordNumber(n);
  CheckField(offset, bytes.size());
  WriteFieldFrom(n, offset, bytes, {});
}

void RecordFile::WriteFieldFrom(int64_t n, size_t offset, std::string_view field,
                                std::string_view whole) {
  const int64_t start = (n - 1) * static_cast<int64_t>(record_length_);
  if (n * static_cast<int64_t>(record_length_) <= file_->Size())
    return WriteAt(start + static_cast<int64_t>(offset), field);
  if (!whole.empty()) return WriteAt(start, whole);
  std::string record(Peek(n));
  record.replace(offset, field.size(), field);
  WriteAt(start, record);
}

void RecordFile::WriteRecords(int64_t n, std::string_view records) {
  if (records.empty()) return;
  if (records.size() % record_length_ != 0)
    throw FatalError(kErrInternal, "a part record written to " + path());
  const int64_t last = n + static_cast<int64_t>(records.size() / record_length_) - 1;
  CheckRecordNumber(n);
  CheckRecordNumber(last);
  WriteAt((n - 1) * static_cast<int64_t>(record_length_), records);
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
