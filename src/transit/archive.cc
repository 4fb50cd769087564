/*
 * Tells compressed packets from plain ones, unpacks received packets and compresses outbound ones,
 * in both cases leaving the result at the packet's own path. An archive is read into memory and
 * its contents are checked there; external programs run only to extract ARJ members and to
 * compress, with a work directory that is emptied before and after. ReplaceFile is the step that
 * puts new bytes at the packet's path, and it comes last, so an earlier failure leaves the packet
 * as it was. A separate pass gives archives left under a work name their packet name back.
 */
#include "transit/archive.h"

#include "data/coding.h"
#include "transit/archive_contents.h"
#include "transit/transit_header.h"

namespace vardolin {
namespace {

// A path cut into directory and name so that sibling names can be built: "in/VN1.01A" splits into
// "in" and "VN1.01A", and Join("~VN1.01A") then gives "in/~VN1.01A". With an empty name it serves
// only to join names onto a directory.
struct SplitPath {
  std::string dir;  // as given, without the final separator (but "/"); may be empty
  std::string name;
  std::string Join(std::string_view n) const {
    if (dir.empty()) return std::string(n);
    return dir + (dir.back() == '/' || dir.back() == '\\' ? "" : "/") +
           std::string(n);
  }
};

SplitPath Split(const std::string& path) {
  size_t sep = path.find_last_of("/\\");
  if (sep == std::string::npos) return {"", path};
  // A file in the root keeps its root.
  return {path.substr(0, sep == 0 ? 1 : sep), path.substr(sep + 1)};
}

// The packet names come from other realms: one an archiver could read as a
// switch, a wildcard, a list or response file, or a path is never passed.
bool IsSafeName(std::string_view name) {
  if (name.empty()) return false;
  auto c0 = static_cast<unsigned char>(name[0]);
  bool alnum = (c0 >= '0' && c0 <= '9') || (c0 >= 'A' && c0 <= 'Z') ||
               (c0 >= 'a' && c0 <= 'z');
  // The first character must be an ASCII letter or digit, which rules out "-x", "@list", "!list"
  // and "..". The explicit ranges keep the answer independent of the locale.
  if (!alnum) return false;
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    if (std::string_view("/\\*?[]").find(ch) != std::string_view::npos)
      return false;
  }
  return true;
}

// A path the archivers cannot take for an option: resolved to its on-disk
// spelling, and relative ones start with "./".
std::string ToolPath(FileSystem& fs, const std::string& path) {
  std::string r = path.empty() ? std::string(".") : fs.Resolve(path);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  if (r.empty()) r = ".";
  // "-x/VN1.01A" becomes "./-x/VN1.01A"; an absolute path or a plain "." cannot begin with a dash
  // and stays as it is.
  if (r[0] != '/' && r != "." && r.rfind("./", 0) != 0) r = "./" + r;
  return r;
}

const char* TypeLabel(ArchiveType type) {
  switch (type) {
    case ArchiveType::kZip: return "ZIP";
    case ArchiveType::kArj: return "ARJ";
    case ArchiveType::kRar: return "RAR";
    case ArchiveType::kNone: break;
  }
  return "no";
}

// Element 0 is the program name, which CompressPacket also uses to look for the program. The
// switches -j, -e and -ep keep directories out of the stored name, so that the member's name can
// equal the packet's in the later check. For kNone the vector is empty, so a caller must rule that
// type out before it reads element 0.
std::vector<std::string> CompressCommand(ArchiveType type,
                                         const std::string& archive,
                                         const std::string& packet) {
  switch (type) {
    case ArchiveType::kZip: return {"zip", "-j", "-q", archive, packet};
    case ArchiveType::kArj:
      return {"arj", "a", "-y", "-+", "-i", "-e", "-2d", archive, packet};
    case ArchiveType::kRar:
      return {"rar", "a", "-y", "-idq", "-cfg-", "-ep", "--", archive, packet};
    case ArchiveType::kNone: break;
  }
  return {};
}

// The name without a mailer's duplicate suffix: "VN001002.01A.1" holds
// "VN001002.01A". A name with one dot is its own member.
std::string MemberName(const std::string& name) {
  const size_t first = name.find('.');
  const size_t last = name.rfind('.');
  if (first == std::string::npos || first == last || last + 1 == name.size())
    return name;
  // Only a tail made of digits alone counts as a suffix: "VN001002.01A.1" loses its ".1", while
  // "VN001002.01A.1x" stays whole.
  for (size_t i = last + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  return name.substr(0, last);
}

// Temporary files of this program beside a packet: no packet mask
// ("vn*." + net id + "*", "VN*.*") takes a name that starts with "~".
std::string TempName(const std::string& name) { return "~" + name; }

std::string Limit() { return std::to_string(kMaxPacketBytes); }

void ClearDirectory(FileSystem& fs, const std::string& dir) {
  const SplitPath d{dir, ""};
  for (const std::string& name : fs.Find(dir, "*.*")) fs.Remove(d.Join(name));
}

// Writes the bytes under the temporary name beside `path` and renames them
// over it: a kill leaves the old file or the new one, never a mix.
void ReplaceFile(FileSystem& fs, const SplitPath& p, const std::string& path,
                 std::string_view bytes) {
  const std::string temp = p.Join(TempName(p.name));
  try {
    {
      auto f = fs.Open(temp, OpenMode::kReadWrite);
      // Drops the bytes of a longer temporary file that an earlier run may have left.
      f->Truncate(0);
      f->WriteAt(0, bytes);
      // The bytes are synced before the rename, so that the packet's name does not come to stand
      // for contents still unwritten.
      f->Sync();
    }
    fs.Rename(temp, path);
  } catch (...) {
    if (fs.Exists(temp)) fs.Remove(temp);
    throw;
  }
}

// The member of an ARJ archive, extracted by the program into a work
// directory of its own; false with `why` when it failed.
bool ExtractArj(FileSystem& fs, ProcessRunner& runner, std::string_view archive,
                const ArchiveEntry& entry, const std::string& work_dir,
                const BeforeRun& before_run, UnpackResult* result,
                std::string* data, std::string* why) {
  fs.MakeDirectory(work_dir);
  ClearDirectory(fs, work_dir);
  const SplitPath w{work_dir, ""};
  // The program works on a copy of the bytes already checked in memory, not on the file at the
  // packet's path.
  const std::string copy = w.Join("unpack.arj");
  try {
    WriteWholeFile(fs, copy, archive);
    const std::string dir = ToolPath(fs, work_dir);
    result->command = {"arj", "e", "-y", "-+", "-i", ToolPath(fs, copy),
                       dir + "/", entry.name};
    if (before_run) before_run(result->command);
    fs.Flush();
    const int status = runner.Run(result->command);
    const std::string out = w.Join(entry.name);
    // The size is compared before the file is read, so no more is loaded than the header
    // announced, which UnpackPacket has already held to the limit.
    const int64_t length = fs.Length(out);
    if (status != 0) {
      *why = "arj failed (exit status " + std::to_string(status) + ")";
    } else if (length != entry.size) {
      *why = "arj did not extract " + entry.name + " whole";
    } else {
      // Only the bytes the archive describes are taken: nothing arj might
      // have put there in their place.
      *data = ReadWholeFile(fs, out);
      if (Crc32(*data) != entry.crc) {
        data->clear();
        *why = "arj extracted " + entry.name + " with a wrong CRC";
      }
    }
  } catch (...) {
    ClearDirectory(fs, work_dir);
    throw;
  }
  ClearDirectory(fs, work_dir);
  // Success is told by an empty reason, so the caller must pass `why` in empty.
  return why->empty();
}

}  // namespace

ArchiveType DetectArchive(std::string_view first_bytes) {
  auto at = [&](size_t i) {
    return i < first_bytes.size() ? static_cast<unsigned char>(first_bytes[i])
                                  : 0;
  };
  if (at(0) == 'P' && at(1) == 'K') return ArchiveType::kZip;
  if (at(0) == 0x60 && at(1) == 0xEA) return ArchiveType::kArj;
  std::string three = ToUpper(std::string(first_bytes.substr(0, 3)));
  if (three == "RAR") return ArchiveType::kRar;
  return ArchiveType::kNone;
}

ArchiveType DetectArchiveFile(FileSystem& fs, const std::string& path) {
  if (!fs.Exists(path)) return ArchiveType::kNone;
  auto file = fs.Open(path, OpenMode::kReadOnly);
  std::string probe(3, '\0');
  file->ReadAt(0, probe.data(), probe.size());
  return DetectArchive(probe);
}

ArchiveType ArchiveTypeFromCode(char code) {
  switch (code) {
    case 'Z': case 'z': return ArchiveType::kZip;
    case 'A': case 'a': return ArchiveType::kArj;
    case 'R': case 'r': return ArchiveType::kRar;
    default: return ArchiveType::kNone;
  }
}

std::string_view ArchiveExtension(ArchiveType type) {
  switch (type) {
    case ArchiveType::kZip: return "zip";
    case ArchiveType::kArj: return "arj";
    case ArchiveType::kRar: return "rar";
    case ArchiveType::kNone: break;
  }
  return {};
}

std::string CommandText(const std::vector<std::string>& argv) {
  std::string out;
  for (const std::string& a : argv) {
    if (!out.empty()) out += ' ';
    out += a;
  }
  return out;
}

UnpackResult UnpackPacket(FileSystem& fs, ProcessRunner& runner,
                          const std::string& path, std::string_view net_id,
                          NetIdMatch match, const std::string& work_dir,
                          const BeforeRun& before_run) {
  UnpackResult result;
  result.type = DetectArchiveFile(fs, path);
  // Ends the unpacking early with a copy of the result, which keeps the type and any command
  // recorded so far.
  auto left = [&](UnpackStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    return result;
  };
  const int64_t length = fs.Length(path);
  if (result.type == ArchiveType::kNone) {
    if (length > kMaxPacketBytes)
      return left(UnpackStatus::kTooLarge, "larger than " + Limit() + " bytes");
    // The status stays kPlain even when this check fails; UnpackResult::valid() tells the two
    // cases apart.
    result.check = CheckPacketFile(fs, path, net_id, match);
    return result;
  }

  const SplitPath p = Split(path);
  // The archive holds the packet under its own name; a mailer may have
  // stored the archive as NAME.1 because NAME was taken.
  const std::string member = MemberName(p.name);
  // Checking the full name covers `member` too, since that is the same name or a leading part of
  // it.
  if (!IsSafeName(p.name))
    return left(UnpackStatus::kRefused,
                "the name " + p.name + " cannot be given to an archiver");
  if (length > kMaxPacketBytes)
    return left(UnpackStatus::kTooLarge,
                "the archive is larger than " + Limit() + " bytes");
  // Read only after the size test above. From here on the checks and the ARJ extraction use this
  // one copy.
  const std::string archive = ReadWholeFile(fs, path);
  ArchiveContents contents =
      ReadArchiveContents(archive, result.type, member, kMaxPacketBytes);
  if (!contents.error.empty())
    return left(UnpackStatus::kFailed, contents.error);
  const ArchiveEntry* entry = nullptr;
  int named = 0;
  // The name also counts with a trailing "/" or a leading "./". A directory of the packet's name
  // is thus found and refused below as not regular, and two spellings of the name count as
  // duplicates.
  for (const ArchiveEntry& e : contents.entries) {
    if (!EqualsIgnoreCase(e.name, member) &&
        !EqualsIgnoreCase(e.name, member + "/") &&
        !EqualsIgnoreCase(e.name, "./" + member))
      continue;
    ++named;
    if (entry == nullptr) entry = &e;
  }
  if (named == 0) return left(UnpackStatus::kNotPacket, "");
  if (named > 1)
    return left(UnpackStatus::kRefused, "it holds " + std::to_string(named) +
                                            " members named " + member);
  if (!entry->regular)
    return left(UnpackStatus::kRefused,
                "its member " + member + " is not a regular file");
  // The reader sets too_large when it stops at the limit; the size covers ARJ, where only the
  // headers have been read. Both are tested before arj runs, so a member announced as oversized is
  // not extracted.
  if (contents.too_large || entry->size > kMaxPacketBytes)
    return left(UnpackStatus::kTooLarge,
                member + " unpacks to more than " + Limit() + " bytes");

  std::string data;
  if (result.type == ArchiveType::kArj) {
    if (!runner.Available("arj"))
      return left(UnpackStatus::kNoArchiver,
                  "no program to unpack ARJ archives (arj is not installed)");
    std::string why;
    if (!ExtractArj(fs, runner, archive, *entry, work_dir, before_run, &result,
                    &data, &why))
      return left(UnpackStatus::kFailed, why);
  } else {
    if (!contents.extracted)
      return left(UnpackStatus::kFailed, "its member " + member + " is unreadable");
    data = std::move(contents.data);
  }
  // Cut or zero-padded to exactly one record, so a member shorter than a header still gives the
  // check a full-size buffer.
  std::string rec = data.substr(0, kTransitRecordSize);
  rec.resize(kTransitRecordSize, '\0');
  result.check = CheckPacketHeader(rec, net_id, match);
  if (!result.check.valid()) return left(UnpackStatus::kNotPacket, "");
  // Written at `path`, suffix and all: what came as "VN001002.01A.1" keeps that name after
  // unpacking.
  ReplaceFile(fs, p, path, data);
  result.status = UnpackStatus::kUnpacked;
  return result;
}

CompressResult CompressPacket(FileSystem& fs, ProcessRunner& runner,
                              const std::string& path, ArchiveType type,
                              const std::string& work_dir,
                              const BeforeRun& before_run) {
  CompressResult result;
  const SplitPath p = Split(path);
  const std::string label = TypeLabel(type);
  if (type == ArchiveType::kNone) {
    result.message = "no archive type";
    return result;
  }
  if (!IsSafeName(p.name)) {
    result.message = "the name " + p.name + " cannot be given to an archiver";
    return result;
  }
  // The archivers write temporary files of their own beside the archive:
  // in a directory of this program's own, where one a kill left is
  // removed with the rest, never among the packets.
  const SplitPath w{work_dir, ""};
  const std::string work = w.Join(p.name);
  const std::vector<std::string> argv =
      CompressCommand(type, ToolPath(fs, work), ToolPath(fs, path));
  fs.MakeDirectory(work_dir);
  // Emptied first because zip, arj and rar add to an archive that already exists: a leftover of
  // the same name could bring old members into the new one.
  ClearDirectory(fs, work_dir);
  if (!runner.Available(argv[0])) {
    result.message = "no program to make " + label + " archives (" + argv[0] +
                     " is not installed)";
    return result;
  }
  std::string fault;
  std::string archive;
  try {
    const std::string packet = ReadWholeFile(fs, path);
    if (before_run) before_run(argv);
    fs.Flush();
    const int status = runner.Run(argv);
    result.command = argv;
    if (status != 0) {
      fault = argv[0] + " failed (exit status " + std::to_string(status) + ")";
    } else {
      // A missing file counts as an empty archive, which has no type and so ends in the "no ...
      // archive was made" fault.
      archive = fs.Exists(work) ? ReadWholeFile(fs, work) : "";
      const ArchiveContents c =
          DetectArchive(archive) == type
              ? ReadArchiveContents(archive, type, p.name, kMaxPacketBytes)
              : ArchiveContents{"no " + label + " archive was made", {}, false, {}, false};
      // There must be exactly one regular member, with the packet's name and size. For ZIP and RAR
      // its unpacked bytes are compared with the packet; the ARJ reader unpacks nothing, so there
      // the stored CRC-32 is compared instead. The count is tested before entries[0] is touched.
      const bool whole =
          c.error.empty() && c.entries.size() == 1 && c.entries[0].regular &&
          EqualsIgnoreCase(c.entries[0].name, p.name) &&
          c.entries[0].size == static_cast<int64_t>(packet.size()) &&
          (type == ArchiveType::kArj ? c.entries[0].crc == Crc32(packet)
                                     : c.extracted && c.data == packet);
      if (!c.error.empty())
        fault = c.error;
      else if (!whole)
        fault = "the archive " + argv[0] + " made does not hold the packet whole";
    }
  } catch (...) {
    ClearDirectory(fs, work_dir);
    throw;
  }
  // The directory can be emptied already: the archive's bytes are in memory, and ReplaceFile
  // writes them from there.
  ClearDirectory(fs, work_dir);
  if (!fault.empty()) {
    result.message = fault + "; the packet stays as it is";
    return result;
  }
  ReplaceFile(fs, p, path, archive);
  result.ok = true;
  return result;
}

std::vector<RenamedArchive> RecoverWorkNamedArchives(
    FileSystem& fs, const std::string& dir,
    const std::function<bool(const std::string&)>& is_packet_name) {
  std::vector<RenamedArchive> renamed;
  const SplitPath d{dir, ""};
  for (const std::string& name : fs.Find(dir, "*.*")) {
    const size_t dot = name.rfind('.');
    // The extension must be a dot and three characters: in "VN001002.zip" the dot is at 8 and 12 -
    // 8 = 4.
    if (dot == std::string::npos || name.size() - dot != 4) continue;
    const std::string ext = name.substr(dot + 1);
    const std::string path = d.Join(name);
    const ArchiveType type = DetectArchiveFile(fs, path);
    if (type == ArchiveType::kNone ||
        !EqualsIgnoreCase(ext, ArchiveExtension(type)) ||
        fs.Length(path) > kMaxPacketBytes)
      continue;
    // The empty name matches no member, so ZIP and RAR members are listed without being unpacked
    // into memory.
    const ArchiveContents c =
        ReadArchiveContents(ReadWholeFile(fs, path), type, "", kMaxPacketBytes);
    if (!c.error.empty() || c.entries.size() != 1 || !c.entries[0].regular)
      continue;
    const std::string& member = c.entries[0].name;
    // "VN001002.zip" holding "VN001002.01A" passes, both stems being "VN001002". The length is
    // tested first because size() - 4 would wrap for a shorter name. An archive whose member name
    // is already taken in the directory is left alone.
    if (member.size() <= 4 || member[member.size() - 4] != '.' ||
        !EqualsIgnoreCase(member.substr(0, member.size() - 4),
                          name.substr(0, dot)) ||
        !IsSafeName(member) || !is_packet_name(member) ||
        fs.Exists(d.Join(member)))
      continue;
    fs.Rename(path, d.Join(member));
    renamed.push_back({name, member});
  }
  return renamed;
}

}  // namespace vardolin
