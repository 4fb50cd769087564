#ifndef VARDOLIN_TRANSIT_ARCHIVE_CONTENTS_H_
#define VARDOLIN_TRANSIT_ARCHIVE_CONTENTS_H_

// What an archive holds, read from its bytes in memory. ZIP and RAR are
// read in-process (libarchive), members and data; of an ARJ archive only
// the headers are read here, the data is left to the external program.
// Archives come from other realms: every length is checked before it is
// used, and a damaged archive is an error, never a partial result.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transit/archive.h"

namespace vardolin {

struct ArchiveEntry {
  std::string name;      // as stored
  bool regular = false;  // a plain file: no directory, link or device
  int64_t size = -1;     // unpacked size the header gives, -1 unknown
  uint32_t crc = 0;      // CRC-32 of the unpacked data (ARJ headers)
};

// The CRC-32 of ZIP and ARJ (polynomial 0xEDB88320).
uint32_t Crc32(std::string_view data);

struct ArchiveContents {
  std::string error;  // not empty: the archive is damaged or unreadable
  std::vector<ArchiveEntry> entries;
  // The data of the first regular entry named `extract` (ignoring letter
  // case), ZIP and RAR only.
  bool extracted = false;
  std::string data;
  bool too_large = false;  // that entry unpacks to more than `limit` bytes
};

// `extract` empty: headers only.
ArchiveContents ReadArchiveContents(std::string_view bytes, ArchiveType type,
                                    std::string_view extract, int64_t limit);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_ARCHIVE_CONTENTS_H_
