#include "transit/archive.h"

#include "data/coding.h"

namespace vardolin {
namespace {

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
  if (r[0] != '/' && r != "." && r.rfind("./", 0) != 0) r = "./" + r;
  return r;
}

std::vector<std::string> NameForms(const std::string& name) {
  std::vector<std::string> forms = {name};
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const std::string& f : {ToUpper(name), lower})
    if (f != forms[0] && (forms.size() < 2 || f != forms[1]))
      forms.push_back(f);
  return forms;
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

std::vector<std::string> SevenZipExtract(const std::string& archive,
                                         const std::string& dir,
                                         const std::string& name) {
  return {"7z", "e", "-y", "-bd", "-bso0", "-bsp0", "-ssc-", "-o" + dir,
          "--", archive, name};
}

// The extraction command of the first installed program; empty when none
// is.
std::vector<std::string> ExtractCommand(ProcessRunner& runner,
                                        ArchiveType type,
                                        const std::string& archive,
                                        const std::string& dir,
                                        const std::string& name) {
  std::vector<std::string> argv;
  if (type == ArchiveType::kZip && runner.Available("unzip")) {
    argv = {"unzip", "-o", "-j", "-qq", "-C", archive, name, "-d", dir};
  } else if (type == ArchiveType::kArj && runner.Available("arj")) {
    argv = {"arj", "e", "-y", "-+", "-i", archive, dir + "/"};
    for (const std::string& f : NameForms(name)) argv.push_back(f);
  } else if (type == ArchiveType::kRar &&
             (runner.Available("rar") || runner.Available("unrar"))) {
    argv = {runner.Available("rar") ? "rar" : "unrar", "e", "-y", "-idq",
            "-cfg-", "--", archive};
    for (const std::string& f : NameForms(name)) argv.push_back(f);
    argv.push_back(dir + "/");
  } else if (runner.Available("7z")) {
    argv = SevenZipExtract(archive, dir, name);
  }
  return argv;
}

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
  for (size_t i = last + 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return name;
  return name.substr(0, last);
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
                          NetIdMatch match, const BeforeRun& before_run) {
  UnpackResult result;
  result.type = DetectArchiveFile(fs, path);
  auto left_as_found = [&](UnpackStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    result.check = CheckPacketFile(fs, path, net_id, match);
    return result;
  };
  if (result.type == ArchiveType::kNone)
    return left_as_found(UnpackStatus::kPlain, "");

  const SplitPath p = Split(path);
  const std::string label = TypeLabel(result.type);
  // The archive holds the packet under its own name; a mailer may have
  // stored the archive as NAME.1 because NAME was taken.
  const std::string member = MemberName(p.name);
  if (!IsSafeName(p.name) || member.size() <= 4)
    return left_as_found(UnpackStatus::kRefused,
                         "the name " + p.name + " cannot be given to an archiver");
  const std::string extracted = p.Join(member);
  if (member != p.name && fs.Exists(extracted))
    return left_as_found(UnpackStatus::kRefused,
                         "the name " + member + " is in use");
  const std::string work_name = member.substr(0, member.size() - 4) + "." +
                                std::string(ArchiveExtension(result.type));
  const std::string work = p.Join(work_name);
  if (EqualsIgnoreCase(work_name, p.name) || fs.Exists(work))
    return left_as_found(UnpackStatus::kRefused,
                         "the work name " + work_name + " is in use");

  const std::string dir = ToolPath(fs, p.dir);
  std::vector<std::string> argv =
      ExtractCommand(runner, result.type, dir + "/" + work_name, dir, member);
  if (argv.empty())
    return left_as_found(UnpackStatus::kNoArchiver,
                         "no program to unpack " + label + " archives");

  fs.Rename(path, work);
  try {
    if (before_run) before_run(argv);
    fs.Flush();
    runner.Run(argv);
    result.command = argv;
    result.check = CheckPacketFile(fs, extracted, net_id, match);
    if (result.check.valid()) {
      if (extracted != path) fs.Rename(extracted, path);
      fs.Remove(work);
      result.status = UnpackStatus::kUnpacked;
      return result;
    }
  } catch (...) {
    if (fs.Exists(extracted)) fs.Remove(extracted);
    fs.Rename(work, path);
    throw;
  }
  if (fs.Exists(extracted)) fs.Remove(extracted);
  fs.Rename(work, path);
  result.status = UnpackStatus::kRestored;
  return result;
}

CompressResult CompressPacket(FileSystem& fs, ProcessRunner& runner,
                              const std::string& path, ArchiveType type,
                              const BeforeRun& before_run) {
  CompressResult result;
  const SplitPath p = Split(path);
  const std::string label = TypeLabel(type);
  if (type == ArchiveType::kNone) {
    result.message = "no archive type";
    return result;
  }
  if (!IsSafeName(p.name) || p.name.size() <= 3) {
    result.message = "the name " + p.name + " cannot be given to an archiver";
    return result;
  }
  const std::string work_name =
      p.name.substr(0, p.name.size() - 3) + std::string(ArchiveExtension(type));
  const std::string work = p.Join(work_name);
  if (EqualsIgnoreCase(work_name, p.name)) {
    result.message = "the packet " + p.name + " already has its archive's name";
    return result;
  }
  const std::vector<std::string> argv =
      CompressCommand(type, ToolPath(fs, p.dir) + "/" + work_name,
                      ToolPath(fs, path));
  if (!runner.Available(argv[0])) {
    result.message = "no program to make " + label + " archives (" + argv[0] +
                     " is not installed)";
    return result;
  }
  // A leftover archive would be added to rather than replaced.
  if (fs.Exists(work)) fs.Remove(work);
  if (before_run) before_run(argv);
  fs.Flush();
  int status = runner.Run(argv);
  result.command = argv;
  if (status != 0 || fs.Length(work) <= 0) {
    if (fs.Exists(work)) fs.Remove(work);
    result.message = argv[0] + " failed (exit status " +
                     std::to_string(status) + "); the packet stays as it is";
    return result;
  }
  fs.Remove(path);
  fs.Rename(work, path);
  result.ok = true;
  return result;
}

}  // namespace vardolin
