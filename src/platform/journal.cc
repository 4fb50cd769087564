#include "platform/journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <random>
#include <utility>

#include <sys/random.h>

#include "platform/error.h"

namespace vardolin {
namespace {

// Journal layout: the magic line, then records, each
//   u32 body length, u8 kind, body, u32 CRC-32 of batch number, kind, body,
// integers little-endian, strings as u32 length and bytes. The batches of
// a run follow one another in the file: each starts with a record of its
// number (checked as batch 0), and its entries are checked with that
// number. A commit writes nothing: the batches since the last durable
// mark (checked as batch 0, naming the last batch it covers) are played
// back together, newest entry first, and a batch undone during the run is
// named by an undone mark. Playback stops at the first record that is cut
// short or fails its check: it was being written when the run stopped, so
// the change it guards was not begun. The file is only ever appended to
// (or emptied and forced, when it grows big), so no write can tear what a
// batch before wrote.
constexpr char kMagic[] = "VJOURNAL4\n";
constexpr size_t kMagicSize = sizeof kMagic - 1;
// Past this, a commit empties the journal (and forces that) rather than
// let the next batch follow.
constexpr int64_t kJournalLimit = int64_t{16} << 20;

enum Kind : char {
  kFileEntry = 'F',     // path, prior length (-1: the file did not exist)
  kBytesEntry = 'B',    // earlier journals: path, offset, old bytes
  kOldBytesEntry = 'O', // path, then runs to the end: varint gap after the
                        // run before (the first: its offset), varint
                        // length, old bytes; rising, disjoint
  kRemoveEntry = 'R',   // path, backup name
  kRenameEntry = 'N',   // from, to, backup of the replaced `to` ("" none)
  kCommitEntry = 'C',   // earlier journals: the batch took effect
  kBatchEntry = 'H',    // a batch starts: its number
  kDurableEntry = 'D',  // the batches up to the one numbered are on the disk
  kUndoneEntry = 'U',   // the batch numbered was undone by the run itself
};

constexpr int64_t kNoFloor = std::numeric_limits<int64_t>::max();
// Unchanged bytes rewritten rather than a write more: about a page.
constexpr int64_t kJoinGap = 4096;
// What one write of joined changes spans at most, so that their buffer is
// a small one kept for the run; also what is compared at a time.
constexpr size_t kSpanLimit = size_t{256} << 10;
// A long run of appends is held in pieces of this, none ever moved to
// grow.
constexpr size_t kPieceSize = size_t{64} << 10;
// A change this big is written by itself: joining it to others would
// copy more than a write costs.
constexpr size_t kWriteAlone = size_t{32} << 10;
// Equal bytes between two changed ones that stay in one run of old bytes:
// fewer runs for about the cost of their headers.
constexpr size_t kRunGap = 16;
// An old-bytes entry is closed past this, so that no record grows without
// bound.
constexpr size_t kOldBytesEntryLimit = size_t{1} << 20;

// Content versions of this process's files: never used twice.
uint64_t NextVersion() {
  static uint64_t last = 0;
  return ++last;
}

// Eight bytes a step (slicing by eight): the journal holds the old bytes
// of every record a batch rewrites.
uint32_t Crc32(std::string_view data, uint32_t crc = 0xFFFFFFFFu) {
  static const auto tables = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
      for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  size_t n = data.size();
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t lo = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
    crc = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
          tables[4][lo >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^
          tables[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = tables[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::string BatchBytes(uint64_t batch) {
  std::string out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((batch >> (8 * i)) & 0xFF));
  return out;
}

// The check of an entry: over the batch number, so that no entry of
// another batch passes for one of this.
uint32_t EntryCheck(uint64_t batch, std::string_view checked) {
  return Crc32(checked, Crc32(BatchBytes(batch))) ^ 0xFFFFFFFFu;
}

// A number no earlier batch of this journal had: drawn, not counted, so
// that a batch whose header a power cut lost does not lend its entries to
// the next one.
uint64_t NewBatchNumber() {
  for (;;) {
    uint64_t n = 0;
    // Straight from the kernel: a random device object costs more to make
    // than a batch is worth.
    if (getrandom(&n, sizeof n, 0) != static_cast<ssize_t>(sizeof n)) {
      if (errno == EINTR) continue;
      std::random_device device;
      n = (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    if (n != 0) return n;  // 0 checks the records that start a batch
  }
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutI64(std::string* out, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}
void PutString(std::string* out, std::string_view s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out->append(s);
}

void PutEntry(std::string* out, uint64_t batch, Kind kind, const std::string& body) {
  PutU32(out, static_cast<uint32_t>(body.size()));
  const size_t at = out->size();
  out->push_back(kind);
  out->append(body);
  PutU32(out, EntryCheck(batch, std::string_view(*out).substr(at)));
}

void SetU32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutVarint(std::string* out, uint64_t v) {
  for (; v >= 0x80; v >>= 7) out->push_back(static_cast<char>((v & 0x7F) | 0x80));
  out->push_back(static_cast<char>(v));
}

// The old bytes of one file where a flush changes them: the path once, then
// the runs, given rising and disjoint.
class ChangesEntry {
 public:
  ChangesEntry(std::string* out, uint64_t batch, std::string_view path)
      : out_(out), batch_(batch), path_(path) {}

  void Add(int64_t at, std::string_view old) {
    if (old.empty()) return;
    if (start_ == kClosed) {
      start_ = out_->size();
      PutU32(out_, 0);
      out_->push_back(kOldBytesEntry);
      PutString(out_, path_);
      end_ = 0;
    }
    PutVarint(out_, static_cast<uint64_t>(at - end_));
    PutVarint(out_, old.size());
    out_->append(old);
    end_ = at + static_cast<int64_t>(old.size());
    if (out_->size() - start_ > kOldBytesEntryLimit) Finish();
  }

  // Closes the open record, if any.
  void Finish() {
    if (start_ == kClosed) return;
    SetU32(out_, start_, static_cast<uint32_t>(out_->size() - start_ - 5));
    PutU32(out_, EntryCheck(batch_, std::string_view(*out_).substr(start_ + 4)));
    start_ = kClosed;
  }

 private:
  static constexpr size_t kClosed = std::string::npos;
  std::string* out_;
  uint64_t batch_;
  std::string_view path_;
  size_t start_ = kClosed;  // of the open record
  int64_t end_ = 0;         // of its last run
};

// The index of the first byte where `a` and `b` differ, `n` if none.
size_t FirstDifference(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little)
        return i + static_cast<size_t>(std::countr_zero(x ^ y)) / 8;
      break;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Calls `run(from, to)` for every stretch of `n` bytes where `old` and
// `now` differ, stretches less than kRunGap apart joined, in order.
template <typename Run>
void ForEachDifference(const char* old, const char* now, size_t n, Run run) {
  size_t i = FirstDifference(old, now, n);
  while (i < n) {
    size_t end = i + 1;
    for (;;) {
      while (end < n && old[end] != now[end]) ++end;
      const size_t next = end + FirstDifference(old + end, now + end, n - end);
      if (next >= n || next - end >= kRunGap) {
        run(i, end);
        i = next;
        break;
      }
      end = next + 1;
    }
  }
}

// Reads fields of one entry body; any read past the end makes it bad.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool ok() const { return ok_; }
  bool done() const { return at_ == data_.size(); }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
    at_ += 4;
    return v;
  }
  int64_t I64() {
    if (!Need(8)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
      v |= static_cast<uint64_t>(static_cast<unsigned char>(data_[at_ + i])) << (8 * i);
    at_ += 8;
    return static_cast<int64_t>(v);
  }
  std::string String() {
    uint32_t n = U32();
    if (!Need(n)) return {};
    std::string s(data_.substr(at_, n));
    at_ += n;
    return s;
  }
  uint64_t Varint() {
    uint64_t v = 0;
    for (int shift = 0; Need(1); shift += 7) {
      const auto byte = static_cast<unsigned char>(data_[at_++]);
      // Ten bytes hold 64 bits: more, or bits past them, make it bad.
      if (shift == 63 && byte > 1) break;
      v |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return v;
    }
    ok_ = false;
    return 0;
  }
  std::string_view Bytes(size_t n) {
    if (!Need(n)) return {};
    std::string_view s = data_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  bool Need(size_t n) {
    if (!ok_ || data_.size() - at_ < n) ok_ = false;
    return ok_;
  }
  std::string_view data_;
  size_t at_ = 0;
  bool ok_ = true;
};

struct Entry {
  Kind kind;
  uint64_t batch = 0;  // the number of its batch
  std::string a, b, c;  // paths
  int64_t number = 0;   // length
  // Old bytes at their offsets, in the journal's bytes.
  std::vector<std::pair<int64_t, std::string_view>> runs;
};

// The runs of an old-bytes entry's body after its path; false if malformed.
bool ReadRuns(Reader& body, std::vector<std::pair<int64_t, std::string_view>>* runs) {
  int64_t end = 0;
  while (!body.done()) {
    const uint64_t gap = body.Varint();
    const uint64_t length = body.Varint();
    const std::string_view old = body.Bytes(static_cast<size_t>(length));
    if (!body.ok() || gap > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - end) ||
        old.size() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - end) - gap)
      return false;
    const int64_t at = end + static_cast<int64_t>(gap);
    runs->emplace_back(at, old);
    end = at + static_cast<int64_t>(old.size());
  }
  return true;
}

// What a journal asks of its playback: the entries of the batches since
// the last durable mark, in the order written (their old bytes point into
// the journal's bytes), and the backups of the batches before it, which
// may be left over.
struct ParsedJournal {
  std::vector<Entry> undo;
  std::vector<std::string> stale_backups;
};

// Journals of the programs before are read as well, as a crash may have
// left one: batches that followed one another, each taking effect before
// the next began and once marked done ("VJOURNAL3"), and before that one
// batch whose entries were checked without a number ("VJOURNAL1").
ParsedJournal ParseJournal(std::string&& data) = delete;  // the entries would point into it
ParsedJournal ParseJournal(std::string_view data) {
  constexpr std::string_view kSingleBatchMagic = "VJOURNAL1\n";
  constexpr std::string_view kOneByOneMagic = "VJOURNAL3\n";
  ParsedJournal parsed;
  const bool single = data.substr(0, kSingleBatchMagic.size()) == kSingleBatchMagic;
  const bool one_by_one = data.substr(0, kOneByOneMagic.size()) == kOneByOneMagic;
  if (!single && !one_by_one &&
      data.substr(0, kMagicSize) != std::string_view(kMagic, kMagicSize))
    return parsed;
  struct Batch {
    uint64_t number;
    std::vector<Entry> entries;
  };
  std::vector<Batch> batches;
  if (single) batches.push_back({0, {}});
  // The batches up to `end` have taken effect: only their backups remain.
  auto settle = [&](size_t end) {
    for (size_t i = 0; i < end; ++i)
      for (Entry& e : batches[i].entries) {
        if (e.kind == kRemoveEntry && !e.b.empty()) parsed.stale_backups.push_back(e.b);
        if (e.kind == kRenameEntry && !e.c.empty()) parsed.stale_backups.push_back(e.c);
      }
    batches.erase(batches.begin(), batches.begin() + static_cast<std::ptrdiff_t>(end));
  };
  auto find = [&](uint64_t number) {
    for (size_t i = 0; i < batches.size(); ++i)
      if (batches[i].number == number) return i;
    return batches.size();
  };
  Reader r(data.substr(kMagicSize));
  while (!r.done()) {
    const uint32_t length = r.U32();
    std::string_view checked = r.Bytes(size_t{length} + 1);
    const uint32_t crc = r.U32();
    if (!r.ok()) break;
    if (single) {
      if ((Crc32(checked) ^ 0xFFFFFFFFu) != crc) break;
    } else if ((checked[0] == kBatchEntry || checked[0] == kDurableEntry ||
                checked[0] == kUndoneEntry) &&
               EntryCheck(0, checked) == crc) {
      Reader number(checked.substr(1));
      const auto n = static_cast<uint64_t>(number.I64());
      if (!number.ok() || !number.done()) break;
      if (checked[0] == kBatchEntry) {
        // One by one, a batch began only once the one before took effect.
        if (one_by_one) settle(batches.size());
        batches.push_back({n, {}});
        continue;
      }
      const size_t at = find(n);
      if (at == batches.size()) break;  // cannot be: its batch came first
      if (checked[0] == kDurableEntry)
        settle(at + 1);
      else
        batches.erase(batches.begin() + static_cast<std::ptrdiff_t>(at));
      continue;
    } else if (batches.empty() || EntryCheck(batches.back().number, checked) != crc) {
      break;
    }
    Reader body(checked.substr(1));
    Entry e;
    e.kind = static_cast<Kind>(checked[0]);
    e.batch = batches.back().number;
    bool known = true;
    switch (e.kind) {
      case kFileEntry:
        e.a = body.String();
        e.number = body.I64();
        break;
      case kBytesEntry: {
        e.a = body.String();
        const int64_t at = body.I64();
        e.runs.emplace_back(at, body.Bytes(body.U32()));
        break;
      }
      case kOldBytesEntry:
        e.a = body.String();
        if (!ReadRuns(body, &e.runs)) known = false;
        break;
      case kRemoveEntry:
        e.a = body.String();
        e.b = body.String();
        break;
      case kRenameEntry:
        e.a = body.String();
        e.b = body.String();
        e.c = body.String();
        break;
      case kCommitEntry:
        break;
      default:
        known = false;  // cannot be: the check matched; stop all the same
        break;
    }
    if (!known || !body.ok() || !body.done()) break;
    if (e.kind == kCommitEntry) {
      settle(batches.size());
      if (single) batches.push_back({0, {}});
      continue;
    }
    batches.back().entries.push_back(std::move(e));
  }
  for (Batch& b : batches)
    for (Entry& e : b.entries) parsed.undo.push_back(std::move(e));
  return parsed;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Undoes `entries` (in the order written), newest first: every file gets
// its old bytes and length back, files made are removed, removed and
// renamed files come back. Every file it writes is forced; the
// directories whose entries it changed are added to `dirs`.
void PlayBack(FileSystem& fs, const std::vector<Entry>& entries, std::set<std::string>* dirs) {
  // Files kept open while their bytes come back; closed before any
  // rename, which changes what a path names.
  std::map<std::string, std::unique_ptr<File>> open;
  auto file = [&](const std::string& path) -> File* {
    auto it = open.find(path);
    if (it != open.end()) return it->second.get();
    if (!fs.Exists(path)) return nullptr;
    return (open[path] = fs.Open(path, OpenMode::kReadWrite)).get();
  };
  auto close_all = [&] {
    for (auto& [path, f] : open) f->Sync();
    open.clear();
  };
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Entry& e = *it;
    switch (e.kind) {
      case kBytesEntry:
      case kOldBytesEntry:
        if (File* f = file(e.a))
          for (const auto& [at, old] : e.runs) f->WriteAt(at, old);
        break;
      case kFileEntry:
        if (e.number < 0) {
          close_all();
          if (fs.Exists(e.a)) fs.Remove(e.a);
          dirs->insert(DirectoryOf(e.a));
        } else if (File* f = file(e.a)) {
          if (f->Size() != e.number) f->Truncate(e.number);
        }
        break;
      case kRemoveEntry:
        close_all();
        if (fs.Exists(e.b)) fs.Rename(e.b, e.a);
        dirs->insert(DirectoryOf(e.a));
        break;
      case kRenameEntry:
        close_all();
        // Whatever stands under the old name now came after the rename
        // (another program's output): the file goes back over it. With
        // a backup, its presence tells that the undo is still to do.
        if (e.c.empty()) {
          if (fs.Exists(e.b)) fs.Rename(e.b, e.a);
        } else if (fs.Exists(e.c)) {
          if (fs.Exists(e.b)) fs.Rename(e.b, e.a);
          fs.Rename(e.c, e.b);
        }
        dirs->insert(DirectoryOf(e.a));
        dirs->insert(DirectoryOf(e.b));
        break;
      default:
        break;
    }
  }
  close_all();
}

}  // namespace

bool RecoverJournal(FileSystem& fs, const std::string& journal_path) {
  const int64_t length = fs.Length(journal_path);
  if (length < 0) return false;
  if (length == 0) {
    // A run stopped between batches: nothing to undo.
    fs.Remove(journal_path);
    return false;
  }
  const std::string journal = ReadWholeFile(fs, journal_path);
  const ParsedJournal parsed = ParseJournal(journal);
  std::set<std::string> dirs;
  for (const std::string& backup : parsed.stale_backups) {
    if (fs.Exists(backup)) fs.Remove(backup);
    // Gone, perhaps only in the cache of a run that was killed: forced
    // before the journal that names it is emptied.
    dirs.insert(DirectoryOf(backup));
  }
  PlayBack(fs, parsed.undo, &dirs);
  fs.SyncAll({}, {dirs.begin(), dirs.end()});
  // Only once all of that is on the disk may the journal stop saying what
  // to undo; emptied on the disk, its name may go without a sync.
  {
    auto journal = fs.Open(journal_path, OpenMode::kReadWrite);
    journal->Truncate(0);
    journal->Sync();
  }
  fs.Remove(journal_path);
  return true;
}

namespace {

// The map nodes of one file's held changes, in blocks: a record written
// costs no trip to the allocator, and dropping the changes (a flush, a
// removal) frees a few blocks rather than every node.
class ChangePool {
 public:
  ChangePool() = default;
  ChangePool(const ChangePool&) = delete;
  ChangePool& operator=(const ChangePool&) = delete;

  void* Get(size_t size) {
    if (size != slot_) {
      if (slot_ != 0) return ::operator new(size);  // cannot be: one node type
      slot_ = size;
    }
    if (free_ != nullptr) {
      Free* f = free_;
      free_ = f->next;
      return f;
    }
    if (left_ == 0) {
      // A few nodes first (most files hold a few changes), then twice as
      // many a block up to 1024.
      const size_t slots = kFirstSlots << std::min(blocks_.size(), kDoublings);
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(slots * slot_));
      next_ = blocks_.back().get();
      left_ = slots;
    }
    --left_;
    return std::exchange(next_, next_ + slot_);
  }
  void Put(void* p, size_t size) {
    if (size != slot_) return ::operator delete(p);
    free_ = new (p) Free{free_};
  }
  // Once no node is held: back to no blocks at all.
  void Reset() {
    blocks_.clear();
    free_ = nullptr;
    next_ = nullptr;
    left_ = 0;
  }

 private:
  static constexpr size_t kFirstSlots = 4;
  static constexpr size_t kDoublings = 8;
  struct Free {
    Free* next;
  };
  size_t slot_ = 0;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  Free* free_ = nullptr;
  std::byte* next_ = nullptr;
  size_t left_ = 0;
};

template <typename T>
struct PoolAllocator {
  using value_type = T;
  explicit PoolAllocator(ChangePool* pool) : pool(pool) {}
  template <typename U>
  PoolAllocator(const PoolAllocator<U>& other) : pool(other.pool) {}  // NOLINT: rebinding
  T* allocate(size_t n) {
    return static_cast<T*>(n == 1 ? pool->Get(sizeof(T)) : ::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n == 1)
      pool->Put(p, sizeof(T));
    else
      ::operator delete(p);
  }
  template <typename U>
  bool operator==(const PoolAllocator<U>& other) const {
    return pool == other.pool;
  }
  ChangePool* pool;
};

using HeldChanges = std::map<int64_t, std::string, std::less<int64_t>,
                             PoolAllocator<std::pair<const int64_t, std::string>>>;

int64_t EndOf(const HeldChanges::value_type& change) {
  return change.first + static_cast<int64_t>(change.second.size());
}

// Merges every change that overlaps or touches [offset, end) of `data`,
// from `first` on, into one; its string grows at the end, so appends stay
// cheap. Out of line: rare, and the writes that do not need it stay small.
[[gnu::noinline]] void MergeChanges(HeldChanges& pending, HeldChanges::iterator first,
                                    int64_t offset, std::string_view data) {
  const int64_t end = offset + static_cast<int64_t>(data.size());
  const int64_t start = std::min(first->first, offset);
  std::string merged;
  if (first->first == start) merged = std::move(first->second);
  int64_t last_end = end;
  auto it = first;
  std::vector<std::pair<int64_t, std::string>> others;
  for (; it != pending.end() && it->first <= end; ++it) {
    last_end = std::max(last_end, EndOf(*it));
    if (it != first || first->first != start) others.emplace_back(it->first, std::move(it->second));
  }
  pending.erase(first, it);
  merged.resize(static_cast<size_t>(last_end - start));
  for (auto& [at, bytes] : others)
    std::memcpy(merged.data() + (at - start), bytes.data(), bytes.size());
  std::memcpy(merged.data() + (offset - start), data.data(), data.size());
  pending.emplace(start, std::move(merged));
}

}  // namespace

// One file as this batch sees it. The bytes on the disk hold below
// min(disk_size, floor); above that only `pending` holds bytes (the rest
// reads as zero bytes) up to `size`.
struct JournaledFileSystem::Node {
  std::string key;
  std::string path;  // as on disk (or as it will be created)
  bool exists = true;
  bool on_disk = false;
  std::unique_ptr<File> base;
  bool base_writable = false;
  int64_t size = 0;
  int64_t disk_size = 0;
  int64_t floor = kNoFloor;
  ChangePool pool;  // before `pending`, which it outlives
  HeldChanges pending{HeldChanges::allocator_type(&pool)};  // disjoint, by offset
  // Journaled in this batch, with its prior length.
  bool in_batch = false;
  int64_t prior_size = -1;
  int handles = 0;
  bool orphan = false;  // removed or replaced while open: writes go nowhere
  uint64_t version = NextVersion();
  // The file on the disk under `path` is not this one (never with
  // on_disk): it goes to a backup when the node is written out. Without
  // `exists`, a removal that waits for the flush.
  bool replaces = false;
  std::string work;    // where a replacing node is written, then renamed
  std::string backup;  // where the file it replaces goes

  void DropChanges() {
    pending.clear();
    pool.Reset();
    floor = kNoFloor;
  }

  bool dirty() const {
    return !pending.empty() || floor != kNoFloor || (exists && !on_disk) ||
           (on_disk && size != disk_size) || replaces;
  }
};

class JournaledFile : public File {
 public:
  JournaledFile(JournaledFileSystem& fs, std::shared_ptr<JournaledFileSystem::Node> node,
                OpenMode mode)
      : fs_(fs), node_(std::move(node)), mode_(mode) {
    ++node_->handles;
  }
  ~JournaledFile() override { fs_.Release(*node_); }

  int64_t Size() override { return node_->size; }
  size_t ReadAt(int64_t offset, char* buf, size_t n) override {
    if (mode_ == OpenMode::kAppend) ThrowErrno(EBADF, "read " + node_->path);
    return fs_.Read(*node_, offset, buf, n);
  }
  void WriteAt(int64_t offset, std::string_view data) override {
    if (mode_ == OpenMode::kReadOnly) ThrowErrno(EBADF, "write " + node_->path);
    fs_.Write(*node_, mode_ == OpenMode::kAppend ? node_->size : offset, data);
  }
  void Truncate(int64_t size) override {
    if (mode_ == OpenMode::kReadOnly) ThrowErrno(EBADF, "truncate " + node_->path);
    fs_.Truncate(*node_, size);
  }
  // The commit forces the batch to the disk.
  void Sync() override {}
  const std::string& path() const override { return node_->path; }
  std::optional<uint64_t> Version() override {
    // Made whole before it is set: returned from a narrow flag written
    // into memory, the answer would wait on that store at every call.
    std::optional<uint64_t> version;
    version.emplace(node_->version);
    return version;
  }

 private:
  JournaledFileSystem& fs_;
  std::shared_ptr<JournaledFileSystem::Node> node_;
  OpenMode mode_;
};

JournaledFileSystem::JournaledFileSystem(FileSystem& base, std::string journal_path,
                                         int64_t batch_bytes)
    : base_(base),
      journal_path_(std::move(journal_path)),
      batch_bytes_(batch_bytes),
      batch_(NewBatchNumber()) {}

JournaledFileSystem::~JournaledFileSystem() = default;

bool JournaledFileSystem::Recover() { return RecoverJournal(base_, journal_path_); }

std::string JournaledFileSystem::Key(const std::string& resolved) const {
  return FoldName(resolved);
}

std::shared_ptr<JournaledFileSystem::Node> JournaledFileSystem::FindNode(const std::string& key) {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : it->second;
}

std::unique_ptr<File> JournaledFileSystem::Open(const std::string& path, OpenMode mode) {
  const PathProbe probe = base_.Probe(path);
  const std::string& resolved = probe.path;
  const std::string key = Key(resolved);
  std::shared_ptr<Node> node = FindNode(key);
  if (node == nullptr) {
    if (probe.file) {
      node = std::make_shared<Node>();
      node->on_disk = true;
      node->base_writable = mode != OpenMode::kReadOnly;
      node->base = base_.Open(resolved, node->base_writable ? OpenMode::kReadWrite
                                                            : OpenMode::kReadOnly);
      node->path = node->base->path();
      node->size = node->disk_size = node->base->Size();
    } else {
      // What the file system would say of a file that cannot be opened or
      // created (missing, a directory, no such directory).
      if (mode == OpenMode::kReadOnly || !probe.in_directory) return base_.Open(resolved, mode);
      node = std::make_shared<Node>();
      node->path = resolved;
    }
    node->key = key;
    nodes_[key] = node;
  } else if (!node->exists) {
    // Removed in this batch: made afresh (over the old file, when its
    // removal still waits).
    if (mode == OpenMode::kReadOnly) ThrowErrno(ENOENT, "open " + resolved);
    node->exists = true;
    node->version = NextVersion();
  }
  return std::make_unique<JournaledFile>(*this, node, mode);
}

void JournaledFileSystem::Release(Node& node) {
  if (--node.handles > 0 || node.dirty() || node.in_batch) return;
  auto it = nodes_.find(node.key);
  if (it != nodes_.end() && it->second.get() == &node) nodes_.erase(it);
}

bool JournaledFileSystem::Exists(const std::string& path) {
  const PathProbe probe = base_.Probe(path);
  if (auto node = FindNode(Key(probe.path))) return node->exists;
  return probe.file;
}

int64_t JournaledFileSystem::Length(const std::string& path) {
  const std::string resolved = base_.Resolve(path);
  if (auto node = FindNode(Key(resolved))) return node->exists ? node->size : -1;
  return base_.Length(resolved);
}

int64_t JournaledFileSystem::ModifiedTime(const std::string& path) {
  const std::string resolved = base_.Resolve(path);
  if (auto node = FindNode(Key(resolved))) {
    if (!node->exists) return -1;
    if (!node->on_disk) return 0;  // made in this batch, not yet on the disk
  }
  return base_.ModifiedTime(resolved);
}

bool JournaledFileSystem::DirectoryExists(const std::string& path) {
  return base_.DirectoryExists(path);
}

size_t JournaledFileSystem::Read(Node& node, int64_t offset, char* buf, size_t n) {
  if (offset < 0 || offset >= node.size || n == 0) return 0;
  const int64_t end = std::min(node.size, offset + static_cast<int64_t>(n));
  const size_t count = static_cast<size_t>(end - offset);
  auto& pending = node.pending;
  // The first change that may overlap the range. A file walked while the
  // walk marks what it has read: the changes lie behind the reads, found
  // without a search.
  auto from = pending.end();
  if (!pending.empty() && EndOf(*std::prev(pending.end())) > offset &&
      pending.begin()->first < end) {
    from = pending.upper_bound(offset);
    if (from != pending.begin()) --from;
  }
  // A record read back as it was written: the disk is not read.
  int64_t held = offset;
  for (auto it = from; it != pending.end() && it->first <= held && held < end; ++it)
    held = std::max(held, EndOf(*it));
  if (held < end) {
    const int64_t valid = node.on_disk ? std::min(node.disk_size, node.floor) : 0;
    size_t from_disk = 0;
    if (offset < valid) {
      const size_t want = static_cast<size_t>(std::min(end, valid) - offset);
      from_disk = node.base->ReadAt(offset, buf, want);
    }
    if (from_disk < count) std::memset(buf + from_disk, 0, count - from_disk);
  }
  for (auto it = from; it != pending.end() && it->first < end; ++it) {
    const int64_t s = std::max(it->first, offset);
    const int64_t e = std::min(EndOf(*it), end);
    if (s < e)
      std::memcpy(buf + (s - offset), it->second.data() + (s - it->first),
                  static_cast<size_t>(e - s));
  }
  return count;
}

void JournaledFileSystem::Write(Node& node, int64_t offset, std::string_view data) {
  if (node.orphan || data.empty()) return;
  if (offset < 0) ThrowErrno(EINVAL, "write " + node.path);
  const int64_t end = offset + static_cast<int64_t>(data.size());
  auto& pending = node.pending;
  // The first change that overlaps or touches [offset, end), else the one
  // after it. A file walked or appended to writes past its last change:
  // found without a search.
  auto first = pending.end();
  bool last = false;  // `first` is the last change
  if (!pending.empty()) {
    const auto back = std::prev(pending.end());
    if (back->first <= offset) {
      if (EndOf(*back) >= offset) {
        first = back;
        last = true;
      }
    } else {
      first = pending.upper_bound(offset);
      if (first != pending.begin() && EndOf(*std::prev(first)) >= offset) --first;
    }
  }
  if (first != pending.end() && first->first <= offset &&
      (last || std::next(first) == pending.end() || std::next(first)->first > end)) {
    // Inside one extent or running on past its end, up to no other: in
    // place (a record rewritten, one appended).
    std::string& bytes = first->second;
    const auto at = static_cast<size_t>(offset - first->first);
    if (at == bytes.size() && bytes.size() >= kPieceSize) {
      std::string piece;
      piece.reserve(std::max(kPieceSize, data.size()));
      piece.append(data);
      pending.emplace_hint(std::next(first), offset, std::move(piece));
    } else {
      const size_t over = std::min(data.size(), bytes.size() - at);
      if (over > 0) std::memcpy(bytes.data() + at, data.data(), over);
      if (over < data.size()) bytes.append(data.data() + over, data.size() - over);
    }
  } else if (first == pending.end() || first->first > end) {
    pending.emplace_hint(first, offset, data);
  } else {
    MergeChanges(pending, first, offset, data);
  }
  if (end > node.size) node.size = end;
  node.version = NextVersion();
  pending_bytes_ += static_cast<int64_t>(data.size());
}

void JournaledFileSystem::Truncate(Node& node, int64_t size) {
  if (node.orphan) return;
  if (size < 0) ThrowErrno(EINVAL, "truncate " + node.path);
  if (size < node.size) {
    auto it = node.pending.lower_bound(size);
    node.pending.erase(it, node.pending.end());
    if (!node.pending.empty()) {
      auto last = std::prev(node.pending.end());
      const int64_t last_end = last->first + static_cast<int64_t>(last->second.size());
      if (last_end > size) last->second.resize(static_cast<size_t>(size - last->first));
    }
    node.floor = std::min(node.floor, size);
  }
  node.size = size;
  node.version = NextVersion();
  pending_bytes_ += 1;
}

void JournaledFileSystem::JournalNode(Node& node, std::string* entries) {
  if (node.replaces) {
    // Made in this batch over a file of the disk, or that file removed:
    // the old file goes to a backup, the new one is written under a work
    // name and renamed into its place.
    node.backup = BackupName(node.path);
    std::string body;
    if (!node.exists) {
      PutString(&body, node.path);
      PutString(&body, node.backup);
      PutEntry(entries, batch_, kRemoveEntry, body);
      return;
    }
    node.work = BackupName(node.path);
    PutString(&body, node.work);
    PutI64(&body, -1);
    PutEntry(entries, batch_, kFileEntry, body);
    body.clear();
    PutString(&body, node.work);
    PutString(&body, node.path);
    PutString(&body, node.backup);
    PutEntry(entries, batch_, kRenameEntry, body);
    // Undone by the rename back: later changes need no old bytes.
    node.in_batch = true;
    node.prior_size = -1;
    return;
  }
  if (!node.in_batch) {
    node.in_batch = true;
    node.prior_size = node.on_disk ? node.disk_size : -1;
    std::string body;
    PutString(&body, node.path);
    PutI64(&body, node.prior_size);
    PutEntry(entries, batch_, kFileEntry, body);
  }
  if (node.prior_size <= 0) return;
  // The old bytes of what is about to change: where a held change differs
  // from the bytes on the disk, and all that a cut takes off. A byte
  // written with its own value needs none: a torn write leaves it as it
  // was. Each flush saves what the disk holds before it (bytes an earlier
  // flush of the batch changed, too): played back newest first, every
  // entry brings back the bytes before its flush. Past the prior length
  // nothing is saved: the file goes back to that length.
  const int64_t cut = std::min({node.floor, node.disk_size, node.prior_size});
  ChangesEntry entry(entries, batch_, node.path);
  char* old = Scratch();
  for (const auto& [at, bytes] : node.pending) {
    if (at >= cut) break;
    const int64_t end = std::min(at + static_cast<int64_t>(bytes.size()), cut);
    for (int64_t s = at; s < end;) {
      const auto n = static_cast<size_t>(std::min(end - s, static_cast<int64_t>(kSpanLimit)));
      const size_t got = node.base->ReadAt(s, old, n);
      ForEachDifference(old, bytes.data() + (s - at), got, [&](size_t from, size_t to) {
        entry.Add(s + static_cast<int64_t>(from), std::string_view(old + from, to - from));
      });
      if (got < n) break;
      s += static_cast<int64_t>(n);
    }
  }
  const int64_t cut_end = std::min(node.disk_size, node.prior_size);
  for (int64_t s = node.floor; s < cut_end;) {
    const auto n = static_cast<size_t>(std::min(cut_end - s, static_cast<int64_t>(kSpanLimit)));
    const size_t got = node.base->ReadAt(s, old, n);
    entry.Add(s, std::string_view(old, got));
    if (got < n) break;
    s += static_cast<int64_t>(n);
  }
  entry.Finish();
}

char* JournaledFileSystem::Scratch() {
  if (scratch_ == nullptr) scratch_.reset(new char[kSpanLimit]);
  return scratch_.get();
}

void JournaledFileSystem::ApplyNode(Node& node) {
  const bool replacing = node.replaces;
  if (replacing && !node.exists) {
    base_.Rename(node.path, node.backup);
    backups_.push_back(node.backup);
    dirs_to_sync_.insert(DirectoryOf(node.path));
    node.replaces = false;
    return;
  }
  if (!node.on_disk) {
    node.base = base_.Open(replacing ? node.work : node.path, OpenMode::kReadWrite);
    node.base_writable = true;
    node.on_disk = true;
    node.disk_size = node.base->Size();
    dirs_to_sync_.insert(DirectoryOf(node.path));
  } else if (!node.base_writable) {
    node.base = base_.Open(node.path, OpenMode::kReadWrite);
    node.base_writable = true;
  }
  if (node.floor < node.disk_size) {
    node.base->Truncate(node.floor);
    node.disk_size = node.floor;
  }
  // Changes close together (a mark in every group's header) go in one
  // write, with the bytes between them as the file holds them.
  auto alone = [](const auto& extent) { return extent.second.size() >= kWriteAlone; };
  for (auto it = node.pending.begin(); it != node.pending.end();) {
    const int64_t start = it->first;
    int64_t end = EndOf(*it);
    auto next = std::next(it);
    while (!alone(*it) && next != node.pending.end() && !alone(*next) &&
           next->first - end <= kJoinGap && next->first <= node.disk_size &&
           EndOf(*next) - start <= static_cast<int64_t>(kSpanLimit)) {
      end = EndOf(*next);
      ++next;
    }
    if (std::next(it) == next) {
      node.base->WriteAt(start, it->second);
    } else {
      char* span = Scratch();
      int64_t at = start;
      for (auto k = it; k != next; ++k) {
        if (k->first > at)  // a gap, within the file
          node.base->ReadAt(at, span + (at - start), static_cast<size_t>(k->first - at));
        std::memcpy(span + (k->first - start), k->second.data(), k->second.size());
        at = EndOf(*k);
      }
      node.base->WriteAt(start, std::string_view(span, static_cast<size_t>(end - start)));
    }
    node.disk_size = std::max(node.disk_size, end);
    it = next;
  }
  if (node.disk_size != node.size) {
    node.base->Truncate(node.size);
    node.disk_size = node.size;
  }
  node.DropChanges();
  if (replacing) {
    base_.Rename(node.path, node.backup);
    backups_.push_back(node.backup);
    base_.Rename(node.work, node.path);
    node.replaces = false;
  }
}

void JournaledFileSystem::FlushNodes(const std::vector<std::shared_ptr<Node>>& nodes) {
  std::string entries;
  std::vector<std::shared_ptr<Node>> dirty;
  for (const auto& node : nodes) {
    if (node->orphan || (!node->exists && !node->replaces) || !node->dirty()) continue;
    JournalNode(*node, &entries);
    dirty.push_back(node);
  }
  if (!entries.empty()) AppendToJournal(entries);
  for (const auto& node : dirty) {
    const bool removal = !node->exists;
    ApplyNode(*node);
    if (removal) {
      // Gone from the disk: the node has done its part.
      auto it = nodes_.find(node->key);
      if (it != nodes_.end() && it->second == node) nodes_.erase(it);
    } else {
      written_[node->key] = node;
    }
  }
}

void JournaledFileSystem::AppendToJournal(const std::string& entries) {
  const bool first_of_run = journal_ == nullptr;
  if (first_of_run) {
    journal_ = base_.Open(journal_path_, OpenMode::kReadWrite);
    // A journal not played back (its playback failed) must not be lost.
    if (journal_->Size() != 0) {
      journal_.reset();
      throw FatalError(kErrFileExists, "journal " + journal_path_ + " is not played back");
    }
    journal_end_ = 0;
  }
  std::string data;
  if (journal_end_ == 0) data.assign(kMagic, kMagicSize);
  if (!batch_started_) {
    std::string number;
    PutI64(&number, static_cast<int64_t>(batch_));
    PutEntry(&data, 0, kBatchEntry, number);
    batch_started_ = true;
  }
  data += entries;
  const bool failed_before = force_failed_;
  force_failed_ = true;
  journal_->WriteAt(journal_end_, data);
  journal_end_ += static_cast<int64_t>(data.size());
  unforced_ = true;
  // The journal's name is forced once a run: it may have been made by a
  // run killed before its name reached the disk.
  if (first_of_run)
    base_.SyncAll({journal_.get()}, {DirectoryOf(journal_->path())});
  else
    journal_->Sync();
  unforced_ = false;
  force_failed_ = failed_before;
}

void JournaledFileSystem::ForceJournal() {
  if (!unforced_) return;
  const bool failed_before = force_failed_;
  force_failed_ = true;
  journal_->Sync();
  force_failed_ = failed_before;
  unforced_ = false;
}

std::string JournaledFileSystem::BackupName(const std::string& resolved) {
  return DirectoryOf(resolved) + ".vj" + std::to_string(++backup_serial_) + "-" +
         BaseName(resolved);
}

void JournaledFileSystem::Forget(const std::shared_ptr<Node>& node) {
  pending_bytes_ += 1;
  node->DropChanges();
  node->orphan = true;
  node->exists = false;
  auto it = nodes_.find(node->key);
  if (it != nodes_.end() && it->second == node) nodes_.erase(it);
  written_.erase(node->key);
}

void JournaledFileSystem::RemoveLater(const std::string& key, const std::string& path) {
  auto node = std::make_shared<Node>();
  node->key = key;
  node->path = path;
  node->exists = false;
  node->replaces = true;
  nodes_[key] = node;
  pending_bytes_ += 1;
}

void JournaledFileSystem::Remove(const std::string& path) {
  const std::string resolved = base_.Resolve(path);
  const std::string key = Key(resolved);
  std::shared_ptr<Node> node = FindNode(key);
  if (node != nullptr && !node->exists) ThrowErrno(ENOENT, "delete " + resolved);
  const bool on_disk = node != nullptr ? node->on_disk || node->replaces : base_.Exists(resolved);
  if (!on_disk && node == nullptr) {
    base_.Remove(resolved);  // its error
    return;
  }
  const std::string disk_path = node != nullptr ? node->path : resolved;
  if (node != nullptr) Forget(node);
  // Done with the batch's other changes: a file made in this batch and
  // never written out costs nothing.
  if (on_disk) RemoveLater(key, disk_path);
}

void JournaledFileSystem::Rename(const std::string& from, const std::string& to) {
  const std::string rf = base_.Resolve(from);
  const std::string rt = base_.Resolve(to);
  const std::string kf = Key(rf), kt = Key(rt);
  std::shared_ptr<Node> nf = FindNode(kf);
  if (nf != nullptr && !nf->exists) ThrowErrno(ENOENT, "rename " + rf + " to " + rt);
  if (nf != nullptr && !nf->on_disk) {
    // Made in this batch: it is written out under its new name (over the
    // file there) with the batch's other changes.
    if (kf == kt) return;
    const std::string dir = DirectoryOf(rt);
    if (!dir.empty() && !base_.IsDirectory(dir)) ThrowErrno(ENOENT, "rename " + rf + " to " + rt);
    std::shared_ptr<Node> nt = FindNode(kt);
    const bool over_disk_file = nt != nullptr ? nt->on_disk || nt->replaces : base_.Exists(rt);
    if (nt != nullptr) Forget(nt);
    nodes_.erase(kf);
    if (nf->replaces) RemoveLater(kf, nf->path);  // the old file under `from` goes all the same
    nf->key = kt;
    nf->path = rt;
    nf->replaces = over_disk_file;
    nodes_[kt] = nf;
    pending_bytes_ += 1;
    return;
  }
  if (nf != nullptr) FlushNodes({nf});
  if (!base_.Exists(rf)) {
    base_.Rename(rf, rt);  // its error
    return;
  }
  if (kf == kt) return;  // one file under two spellings
  if (std::shared_ptr<Node> nt = FindNode(kt)) Forget(nt);
  const std::string backup = base_.Exists(rt) ? BackupName(rt) : std::string();
  std::string body, entry;
  PutString(&body, rf);
  PutString(&body, rt);
  PutString(&body, backup);
  PutEntry(&entry, batch_, kRenameEntry, body);
  AppendToJournal(entry);
  if (!backup.empty()) {
    base_.Rename(rt, backup);
    backups_.push_back(backup);
  }
  base_.Rename(rf, rt);
  dirs_to_sync_.insert(DirectoryOf(rf));
  dirs_to_sync_.insert(DirectoryOf(rt));
  if (nf != nullptr) {
    // The open handles follow the file; its new name starts afresh in the
    // journal.
    nodes_.erase(kf);
    if (written_.erase(kf) > 0) written_[kt] = nf;
    nf->key = kt;
    nf->path = rt;
    nf->in_batch = false;
    nodes_[kt] = nf;
  }
}

std::vector<std::string> JournaledFileSystem::Find(const std::string& dir,
                                                   const std::string& mask) {
  std::vector<std::string> names = base_.Find(dir, mask);
  std::string want = dir.empty() ? std::string() : base_.Resolve(dir);
  if (!want.empty() && want.back() != '/') want += '/';
  want = FoldName(want);
  bool added = false;
  for (const auto& [key, node] : nodes_) {
    if (node->on_disk || FoldName(DirectoryOf(node->path)) != want) continue;
    const std::string name = BaseName(node->path);
    if (!node->exists) {
      // Removed in this batch, still on the disk until the flush.
      if (!node->replaces) continue;
      const std::string folded = FoldName(name);
      names.erase(std::remove_if(names.begin(), names.end(),
                                 [&](const std::string& n) { return FoldName(n) == folded; }),
                  names.end());
      continue;
    }
    if (!WildcardMatch(mask, name)) continue;
    names.push_back(name);
    added = true;
  }
  if (added) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
  }
  return names;
}

void JournaledFileSystem::MakeDirectory(const std::string& path) { base_.MakeDirectory(path); }
std::string JournaledFileSystem::Resolve(const std::string& path) { return base_.Resolve(path); }
bool JournaledFileSystem::IsDirectory(const std::string& path) { return base_.IsDirectory(path); }
void JournaledFileSystem::SyncDirectory(const std::string& path) { base_.SyncDirectory(path); }

void JournaledFileSystem::WriteOut() {
  std::vector<std::shared_ptr<Node>> all;
  for (const auto& [key, node] : nodes_) all.push_back(node);
  FlushNodes(all);
}

void JournaledFileSystem::Flush() {
  WriteOut();
  // Another program takes the files next: what was committed is on the
  // disk for good first, as what the program makes of it is not journaled.
  MakeDurable();
  ForceJournal();
  // Another program may change the files next: forget what is not open.
  for (auto it = nodes_.begin(); it != nodes_.end();)
    it = it->second->handles == 0 ? nodes_.erase(it) : std::next(it);
}

void JournaledFileSystem::Checkpoint() {
  if (pending_bytes_ >= batch_bytes_) Commit();
}

void JournaledFileSystem::Commit() {
  WriteOut();
  if (batch_started_) {
    // Taken effect for the run: a later rollback stops here. On the disk
    // at the next durable point; until then a kill or a power cut undoes
    // it with the batches after it.
    for (auto& [key, node] : written_) committed_.written.push_back(std::move(node));
    committed_.dirs.insert(dirs_to_sync_.begin(), dirs_to_sync_.end());
    committed_.backups.insert(committed_.backups.end(), backups_.begin(), backups_.end());
    committed_.last_batch = batch_;
    committed_.pending = true;
    if (journal_end_ > kJournalLimit) {
      MakeDurable();
      // Emptied on the disk before anything is written over it.
      journal_->Truncate(0);
      journal_->Sync();
      journal_end_ = 0;
      unforced_ = false;
    }
  }
  EndBatch();
}

void JournaledFileSystem::MakeDurable() {
  if (!committed_.pending) return;
  const bool failed_before = force_failed_;
  std::vector<File*> files;
  for (const auto& node : committed_.written)
    if (node->base != nullptr) files.push_back(node->base.get());
  // A file written in several batches is forced once.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  // A failed force is never retried: the kernel may have dropped the pages
  // it could not write, so a force that then succeeds proves nothing. The
  // failure goes up, and the rollback writes every changed range back from
  // the before-images (forced before any change) and forces those: what
  // the failed force kept or lost does not matter.
  force_failed_ = true;
  base_.SyncAll(files, {committed_.dirs.begin(), committed_.dirs.end()});
  AppendMark(kDurableEntry, committed_.last_batch, true);
  force_failed_ = failed_before;
  // Leftovers a power cut may keep are removed by the next start, which
  // finds them in the journal.
  for (const std::string& b : committed_.backups)
    if (base_.Exists(b)) base_.Remove(b);
  committed_ = Committed{};
}

void JournaledFileSystem::AppendMark(char kind, uint64_t batch, bool force) {
  std::string number, record;
  PutI64(&number, static_cast<int64_t>(batch));
  PutEntry(&record, 0, static_cast<Kind>(kind), number);
  const bool failed_before = force_failed_;
  force_failed_ = true;
  journal_->WriteAt(journal_end_, record);
  journal_end_ += static_cast<int64_t>(record.size());
  unforced_ = true;
  if (force) ForceJournal();
  force_failed_ = failed_before;
}

void JournaledFileSystem::Close() {
  Commit();
  if (journal_ == nullptr) return;
  MakeDurable();
  // Forced first: a journal that comes back must say its batches are done.
  ForceJournal();
  const std::string path = journal_->path();
  journal_.reset();
  base_.Remove(path);
}

void JournaledFileSystem::Rollback() {
  for (const auto& [key, node] : nodes_) node->DropChanges();
  std::exception_ptr failed;
  if (force_failed_ || journal_ == nullptr) {
    // What a failed force kept is not known: every batch since the last
    // durable mark is undone, as the next start would. Should the
    // playback fail, the next batch finds the journal not empty and
    // refuses to go on.
    journal_.reset();
    journal_end_ = 0;
    unforced_ = false;
    committed_ = Committed{};
    force_failed_ = false;
    try {
      RecoverJournal(base_, journal_path_);
    } catch (...) {
      failed = std::current_exception();
    }
  } else if (batch_started_) {
    // Only the batch under way: what was committed stands.
    try {
      const std::string journal = ReadWholeFile(base_, journal_path_);
      const ParsedJournal parsed = ParseJournal(journal);
      std::vector<Entry> undo;
      for (const Entry& e : parsed.undo)
        if (e.batch == batch_) undo.push_back(e);
      std::set<std::string> dirs;
      PlayBack(base_, undo, &dirs);
      base_.SyncAll({}, {dirs.begin(), dirs.end()});
      // The batches committed before it go to the disk now, while their
      // files are open as they wrote them.
      AppendMark(kUndoneEntry, batch_, !committed_.pending);
      MakeDurable();
    } catch (...) {
      failed = std::current_exception();
      journal_.reset();
      journal_end_ = 0;
      unforced_ = false;
      committed_ = Committed{};
    }
  }
  // The files are as the last commit left them: every node starts again
  // from the disk. So too after a failed playback, which may have put
  // some of them back: a later write must not go by the sizes before it.
  for (const auto& [key, node] : nodes_) {
    node->version = NextVersion();
    node->base.reset();
    node->replaces = false;
    node->on_disk = base_.Exists(node->path);
    node->exists = node->on_disk;
    node->size = node->disk_size = 0;
    if (node->on_disk) {
      node->base = base_.Open(node->path, node->base_writable ? OpenMode::kReadWrite
                                                              : OpenMode::kReadOnly);
      node->size = node->disk_size = node->base->Size();
    }
  }
  EndBatch();
  if (failed) std::rethrow_exception(failed);
}

void JournaledFileSystem::EndBatch() {
  written_.clear();
  dirs_to_sync_.clear();
  backups_.clear();
  pending_bytes_ = 0;
  batch_ = NewBatchNumber();
  batch_started_ = false;
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    Node& node = *it->second;
    node.in_batch = false;
    it = node.handles == 0 && !node.dirty() ? nodes_.erase(it) : std::next(it);
  }
}

void UndoAndReport(JournaledFileSystem& journal, const std::function<void(bool undone)>& report) {
  bool undone = false;
  try {
    journal.Rollback();
    undone = true;
  } catch (const std::exception&) {
    // The next run plays the journal back.
  }
  report(undone);
  try {
    journal.Close();
  } catch (const std::exception&) {
  }
}

}  // namespace vardolin
