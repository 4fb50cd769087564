#ifndef VARDOLIN_DATA_CONFIGURED_PLACES_H_
#define VARDOLIN_DATA_CONFIGURED_PLACES_H_

// The directories that vcfg.dat's path prefixes name. A mistyped one is
// otherwise silent: an inbound that finds no file, an outbound the mailer
// never reads.

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vardolin {

struct ConfiguredPlace {
  const char* field;   // "InboundPath"
  std::string prefix;  // the trimmed value, put in front of file names
};

// The directory a prefix puts its files in: up to its last separator, ""
// (the game directory) when it has none.
std::string PrefixDirectory(const std::string& prefix);

// One line for each place whose directory does not exist, naming it, its
// field and where it was looked for.
std::vector<std::string> MissingPlaces(FileSystem& fs,
                                       const std::vector<ConfiguredPlace>& places);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_CONFIGURED_PLACES_H_
