/*
 * Lists the members of an archive held in memory and, for ZIP and RAR, unpacks one wanted member
 * into memory as well. ReadArchiveContents picks the reader: ARJ headers are walked by hand, the
 * other two types go through libarchive. Either reader reports damage by a non-empty error and an
 * emptied member list, so callers look at the error first. Crc32 lets them compare bytes with the
 * CRC stored for an ARJ member.
 */
#include "transit/archive_contents.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <memory>

#include "data/coding.h"

namespace vardolin {
namespace {

// A stored name as it is compared: without a leading "./" and without the
// "/" that ends a directory's name.
std::string_view Comparable(std::string_view name) {
  while (name.size() >= 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
  while (!name.empty() && name.back() == '/') name.remove_suffix(1);
  return name;
}

// An empty wanted name matches nothing, which gives a caller a mere listing. Only the stored side
// is stripped: "./vn1.01a" matches "VN1.01A".
bool NameIs(std::string_view stored, std::string_view wanted) {
  return !wanted.empty() &&
         EqualsIgnoreCase(std::string(Comparable(stored)), std::string(wanted));
}

// ARJ headers (the format's own description): every header starts with
// 0x60 0xEA and a 2-byte basic header size (0 ends the archive), then the
// basic header, its 4-byte CRC and extended headers (2-byte size, 0 ends
// them, each followed by a 4-byte CRC). The first header describes the
// archive; each further one a member, followed by its compressed data.
constexpr size_t kArjMaxHeader = 2600;
constexpr size_t kArjFixedPart = 30;  // of a member's basic header
constexpr uint8_t kArjGarbled = 0x01;
constexpr uint8_t kArjVolume = 0x04;
constexpr uint8_t kArjExtFile = 0x08;
constexpr uint8_t kArjBinary = 0;
constexpr uint8_t kArjText = 1;

// Little-endian value of up to 4 bytes: 0x60 0xEA gives 0xEA60. There is no bounds check, so
// callers first make sure the bytes are there.
uint32_t Le(std::string_view b, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}

// `at` never passes the end of the bytes: each advance follows a test of the form size - at <
// need, which therefore cannot wrap.
ArchiveContents ReadArj(std::string_view bytes) {
  ArchiveContents out;
  size_t at = 0;
  auto damaged = [&](const std::string& what) {
    out.error = "damaged ARJ archive: " + what;
    out.entries.clear();
    return out;
  };
  for (bool main = true;; main = false) {
    if (bytes.size() - at < 4) return damaged("cut short");
    if (static_cast<unsigned char>(bytes[at]) != 0x60 ||
        static_cast<unsigned char>(bytes[at + 1]) != 0xEA)
      return damaged("no header mark");
    const size_t size = Le(bytes, at + 2, 2);
    at += 4;
    // A size of 0 ends the list; it is an error only in first place, where the archive's own
    // header must stand.
    if (size == 0) return main ? damaged("no archive header") : out;
    if (size > kArjMaxHeader) return damaged("header too long");
    if (bytes.size() - at < size + 4) return damaged("cut short");
    const std::string_view h = bytes.substr(at, size);
    at += size + 4;  // the basic header's CRC
    bool extended = false;
    for (;;) {
      if (bytes.size() - at < 2) return damaged("cut short");
      const size_t ext = Le(bytes, at, 2);
      at += 2;
      if (ext == 0) break;
      extended = true;
      if (bytes.size() - at < ext + 4) return damaged("cut short");
      at += ext + 4;
    }
    if (main) continue;
    // The first byte tells where the name starts. Being at least 30 and inside the header, it also
    // puts the fixed fields read below, up to byte 23, within bounds.
    const size_t first = static_cast<unsigned char>(h[0]);
    if (first < kArjFixedPart || first >= h.size())
      return damaged("bad member header");
    const size_t end = h.find('\0', first);
    if (end == std::string_view::npos) return damaged("bad member name");
    const uint8_t flags = static_cast<uint8_t>(h[4]);
    const uint8_t type = static_cast<uint8_t>(h[6]);
    const uint32_t packed = Le(h, 12, 4);
    ArchiveEntry e;
    e.name = std::string(h.substr(first, end - first));
    e.size = Le(h, 16, 4);
    e.crc = Le(h, 20, 4);
    // Extended headers carry what a plain file never needs (links and
    // special files among them): a member with one is not taken.
    e.regular = (type == kArjBinary || type == kArjText) && !extended &&
                (flags & (kArjGarbled | kArjVolume | kArjExtFile)) == 0;
    out.entries.push_back(std::move(e));
    // The data is not read here but must be there in full: a member with 500 packed bytes and only
    // 400 left is cut short.
    if (bytes.size() - at < packed) return damaged("cut short");
    at += packed;
  }
}

ArchiveContents ReadWithLibarchive(std::string_view bytes,
                                   std::string_view extract, int64_t limit) {
  ArchiveContents out;
  std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(),
                                                archive_read_free);
  if (!a) {
    out.error = "out of memory";
    return out;
  }
  archive_read_support_format_zip(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  auto failed = [&](const char* what) {
    const char* why = archive_error_string(a.get());
    out.error = std::string(what) + (why ? std::string(": ") + why : "");
    out.entries.clear();
    out.extracted = false;
    out.data.clear();
    return out;
  };
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return failed("unreadable archive");
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // A warning from libarchive counts as damage too, not just an error.
    if (r != ARCHIVE_OK) return failed("damaged archive");
    ArchiveEntry e;
    const char* name = archive_entry_pathname(entry);
    e.name = name ? name : "";
    // A hard link can carry the type of a regular file, so links are asked for separately.
    e.regular = archive_entry_filetype(entry) == AE_IFREG &&
                archive_entry_hardlink(entry) == nullptr &&
                archive_entry_symlink(entry) == nullptr;
    if (archive_entry_size_is_set(entry)) e.size = archive_entry_size(entry);
    // Only the first regular match is unpacked; later ones are still listed, so the caller can
    // count duplicates.
    const bool take = e.regular && !out.extracted && NameIs(e.name, extract);
    out.entries.push_back(e);
    if (!take) {
      if (archive_read_data_skip(a.get()) != ARCHIVE_OK)
        return failed("damaged archive");
      continue;
    }
    if (e.size > limit) {
      out.too_large = true;
      return out;
    }
    char buf[16384];
    for (;;) {
      const la_ssize_t n = archive_read_data(a.get(), buf, sizeof buf);
      if (n < 0) return failed("damaged member");
      if (n == 0) break;
      // Counts the bytes really unpacked, so the limit holds even when the stated size is absent
      // or too small.
      if (static_cast<int64_t>(out.data.size()) + n > limit) {
        out.too_large = true;
        out.data.clear();
        return out;
      }
      out.data.append(buf, static_cast<size_t>(n));
    }
    // Tells an empty member, which adds no data, from one that was not read.
    out.extracted = true;
  }
  return out;
}

}  // namespace

// The usual reflected CRC-32, one table step per byte; the table is built on the first call. Empty
// input gives 0 and "123456789" gives 0xCBF43926.
uint32_t Crc32(std::string_view data) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// `extract` and `limit` have no effect for ARJ, whose reader unpacks nothing; callers must judge
// its sizes from the entries.
ArchiveContents ReadArchiveContents(std::string_view bytes, ArchiveType type,
                                    std::string_view extract, int64_t limit) {
  switch (type) {
    case ArchiveType::kArj: return ReadArj(bytes);
    case ArchiveType::kZip:
    case ArchiveType::kRar: return ReadWithLibarchive(bytes, extract, limit);
    case ArchiveType::kNone: break;
  }
  ArchiveContents out;
  out.error = "not an archive";
  return out;
}

}  // namespace vardolin
