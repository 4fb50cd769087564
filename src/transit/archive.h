#ifndef VARDOLIN_TRANSIT_ARCHIVE_H_
#define VARDOLIN_TRANSIT_ARCHIVE_H_

// Compressed packets. A compressed packet keeps the packet's name and is
// told apart by its first bytes; it holds one file, the packet under its
// own name. Archives come from other realms and are read as hostile:
//
//   ZIP, RAR  read in-process: exactly one regular member of the packet's
//             name (ignoring letter case), into memory, size-bounded, every
//             error seen (a bad CRC, a cut archive).
//   ARJ       the headers are read here with the same checks; the member
//             is extracted by "arj e -y -+ -i WORK/unpack.arj WORK/ NAME"
//             into a work directory of its own, and only its bytes are
//             taken.
//
// Nothing is ever extracted into the packet's directory: a valid packet
// is written under a temporary name ("~" + name, which no packet mask
// matches) and renamed over the archive, so at any moment the directory
// holds either the archive as it arrived or the whole packet.
//
// Compression runs "zip -j -q", "arj a -y -+ -i -e -2d" or "rar a -y -idq
// -cfg- -ep --" into "~" + name, checks what the program made and renames
// it over the packet. All paths reach the programs directory-qualified
// ("./x" at least), so none reads as an option; a name a program could
// read as an option, a wildcard or a list file is refused.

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

// The largest packet taken, plain or unpacked, and the largest archive
// read: 8 MiB, about 100,000 records, far beyond any real packet. A larger
// one is refused and left as it came.
inline constexpr int64_t kMaxPacketBytes = int64_t{8} << 20;

enum class UnpackStatus {
  kPlain,       // not an archive; nothing changed
  kUnpacked,    // a valid packet: it stands in the archive's place now
  kNotPacket,   // no member of the packet's name, or that member is not a
                // valid packet of this net
  kNoArchiver,  // no program for this archive type is installed
  kRefused,     // the name cannot be given to an archiver; the member is
                // not a regular file, or more than one has the name
  kFailed,      // the archive is damaged, or the archiver failed
  kTooLarge,    // more than kMaxPacketBytes (packet, member or archive)
};

struct UnpackResult {
  UnpackStatus status = UnpackStatus::kPlain;
  ArchiveType type = ArchiveType::kNone;
  // Packet recognition of the file (kPlain) or of the member (kUnpacked,
  // kNotPacket: exists is false when the archive holds no such member).
  PacketCheck check;
  std::vector<std::string> command;  // the archiver run, if one was
  std::string message;               // why, for every status but the first
                                     // two and kNotPacket

  // Whether the file at the packet's path is now a valid plain packet.
  bool valid() const {
    return (status == UnpackStatus::kPlain ||
            status == UnpackStatus::kUnpacked) &&
           check.valid();
  }
};

// Detects compression of the packet at `path` and unpacks it when it is
// a valid packet of this net. A name with a mailer's duplicate suffix
// ("VN001002.01A.1") holds the packet under the name without it. In every
// status but kUnpacked the file is exactly as it was found. `work_dir` is
// the directory the ARJ member is extracted into (created when missing;
// every file in it is removed before and after).
UnpackResult UnpackPacket(FileSystem& fs, ProcessRunner& runner,
                          const std::string& path, std::string_view net_id,
                          NetIdMatch match, const std::string& work_dir,
                          const BeforeRun& before_run = {});

struct CompressResult {
  bool ok = false;
  std::vector<std::string> command;
  std::string message;  // why not, when !ok
};

// Compresses the outbound packet at `path`: the archiver makes the archive
// in `work_dir` (created when missing; every file in it is removed before
// and after, so what a killed archiver left there goes too), and once it
// is seen to hold the packet whole the archive takes the packet's place
// by a rename. When the archiver fails (no program, a non-zero exit
// status, no archive or a wrong one) the packet is left as it was.
CompressResult CompressPacket(FileSystem& fs, ProcessRunner& runner,
                              const std::string& path, ArchiveType type,
                              const std::string& work_dir,
                              const BeforeRun& before_run = {});

// An earlier run killed while it unpacked left the archive under its work
// name: NAME.zip, NAME.arj or NAME.rar holding one regular member NAME.xxx.
// Each such archive in `dir` whose member `is_packet_name` accepts and
// whose name is free gets that name back. Returns the pairs renamed.
struct RenamedArchive {
  std::string from;
  std::string to;
};
std::vector<RenamedArchive> RecoverWorkNamedArchives(
    FileSystem& fs, const std::string& dir,
    const std::function<bool(const std::string&)>& is_packet_name);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_ARCHIVE_H_
