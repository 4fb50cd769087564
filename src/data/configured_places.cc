/*
 * Finds configured path prefixes whose directory is absent and returns a report line for each, in
 * the order given.
 */
#include "data/configured_places.h"

#include "platform/platform.h"

namespace vardolin {

std::string PrefixDirectory(const std::string& prefix) {
  // Either separator counts, and the last one is kept: "in/ab" gives "in/".
  const size_t sep = prefix.find_last_of("/\\");
  return sep == std::string::npos ? "" : prefix.substr(0, sep + 1);
}

std::vector<std::string> MissingPlaces(FileSystem& fs,
                                       const std::vector<ConfiguredPlace>& places) {
  std::vector<std::string> lines;
  for (const ConfiguredPlace& p : places) {
    const std::string dir = PrefixDirectory(p.prefix);
    // A prefix without a separator means the game directory and is not looked up.
    if (dir.empty() || fs.DirectoryExists(dir)) continue;
    lines.push_back("the directory \"" + dir + "\" of " + p.field +
                    " in vcfg.dat does not exist (looked for " + AbsolutePath(dir) + ")");
  }
  return lines;
}

}  // namespace vardolin
