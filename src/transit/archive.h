#ifndef VARDOLIN_TRANSIT_ARCHIVE_H_
#define VARDOLIN_TRANSIT_ARCHIVE_H_

// Compressed packets. A compressed packet keeps the packet's name and is
// told apart by its first bytes; it holds one file, the packet under its
// own name. The archivers are external programs run without a shell:
//
//   ZIP  zip -j -q ARCHIVE PACKET
//        unzip -o -j -qq -C ARCHIVE NAME -d DIR, else
//        7z e -y -bd -bso0 -bsp0 -ssc- -oDIR -- ARCHIVE NAME
//   ARJ  arj a -y -+ -i -e -2d ARCHIVE PACKET
//        arj e -y -+ -i ARCHIVE DIR/ NAME..., else 7z as for ZIP
//   RAR  rar a -y -idq -cfg- -ep -- ARCHIVE PACKET
//        rar (or unrar) e -y -idq -cfg- -- ARCHIVE NAME... DIR/, else 7z
//
// ARCHIVE, PACKET and DIR are always directory-qualified ("./x" at least),
// so no program can read them as options. Only the packet's own name is
// extracted, so an archive cannot put any other file into the directory;
// where the program matches names by letter case (arj, rar), NAME... is
// the name as found, in upper case and in lower case. A packet name that a
// program could read as an option, a wildcard or a list file is refused.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/process.h"
#include "transit/packet_recognition.h"

namespace vardolin {

enum class ArchiveType { kNone, kZip, kArj, kRar };

// From a file's first 3 bytes (missing bytes count as zero bytes): "PK"
// and any byte is ZIP, 0x60 0xEA and any byte is ARJ, "RAR" in any letter
// case is RAR.
ArchiveType DetectArchive(std::string_view first_bytes);
// The same for a file; a missing or empty file is not an archive.
ArchiveType DetectArchiveFile(FileSystem& fs, const std::string& path);
// A node's `Archiver` code: "Z", "A" or "R" in either case; else none.
ArchiveType ArchiveTypeFromCode(char code);
// "zip", "arj", "rar"; empty for none.
std::string_view ArchiveExtension(ArchiveType type);

// Called with the argument vector just before an archiver runs (the
// outbound manager shows the ARJ command line).
using BeforeRun = std::function<void(const std::vector<std::string>& argv)>;

// The argument vector as one line, for the screen and the log.
std::string CommandText(const std::vector<std::string>& argv);

enum class UnpackStatus {
  kPlain,       // not an archive; nothing changed
  kUnpacked,    // extracted, a valid packet; the archive was deleted
  kRestored,    // the extracted file was missing or not a valid packet: it
                // was deleted and the archive has its name back
  kNoArchiver,  // no program for this archive type is installed
  kRefused,     // the name cannot be passed to an archiver safely, or the
                // archive's work name is taken by another file
};

struct UnpackResult {
  UnpackStatus status = UnpackStatus::kPlain;
  ArchiveType type = ArchiveType::kNone;
  // Packet recognition of the file as it is left (kPlain, kNoArchiver,
  // kRefused) or of the extracted file (kUnpacked, kRestored: exists is
  // false when the archiver left no packet).
  PacketCheck check;
  std::vector<std::string> command;  // the archiver run, if one was
  std::string message;               // why, for kNoArchiver and kRefused

  // Whether the file at the packet's path is now a valid plain packet.
  bool valid() const {
    return (status == UnpackStatus::kPlain ||
            status == UnpackStatus::kUnpacked) &&
           check.valid();
  }
};

// Detects compression of the packet at `path` and unpacks it: the archive
// is renamed to the name without its last 4 characters plus ".zip",
// ".arj" or ".rar" and extracted into the packet's directory, where the
// packet reappears under its name (the letter case the archive holds; the
// file system ignores case). A name with a mailer's duplicate suffix
// ("VN001002.01A.1") holds the packet under the name without it: that
// member is extracted (refused while a file of its name is there) and
// renamed to the archive's name. The extracted file is checked by packet
// recognition: valid, the archive is deleted; not, the extracted file is
// deleted and the archive renamed back, so the file is left as found. In
// every status but kUnpacked the file is as it was found. The archiver's
// exit status is not examined; the extracted file decides.
UnpackResult UnpackPacket(FileSystem& fs, ProcessRunner& runner,
                          const std::string& path, std::string_view net_id,
                          NetIdMatch match, const BeforeRun& before_run = {});

struct CompressResult {
  bool ok = false;
  std::vector<std::string> command;
  std::string message;  // why not, when !ok
};

// Compresses the outbound packet at `path`: the archive (packet name
// without its last 3 characters plus "zip", "arj" or "rar") is made, the
// packet deleted and the archive renamed to the packet's name. A leftover
// archive of that name (an interrupted earlier run) is replaced. When the
// archiver fails (no program, a non-zero exit status, no archive) the
// packet is left uncompressed and any partial archive removed.
CompressResult CompressPacket(FileSystem& fs, ProcessRunner& runner,
                              const std::string& path, ArchiveType type,
                              const BeforeRun& before_run = {});

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_ARCHIVE_H_
