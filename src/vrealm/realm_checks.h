#ifndef VARDOLIN_VREALM_REALM_CHECKS_H_
#define VARDOLIN_VREALM_REALM_CHECKS_H_

// What a realm must satisfy for the net managers to run on it, checked
// before the kit writes a change and over an existing realm. Each problem
// is one line for the sysop naming the field or node at fault.

#include <string>
#include <vector>

#include "data/config_record.h"
#include "data/index_record.h"
#include "platform/file_system.h"
#include "vrealm/realm_files.h"

namespace vardolin::vrealm {

// The configured directory prefixes, by field name.
struct PathField {
  const char* name;
  std::string ConfigRecord::*value;
};
extern const PathField kPathFields[8];

// A prefix is empty (the game directory) or ends with a separator, since
// the programs put it directly in front of file names; with
// `directories_exist` it must also name an existing directory.
std::vector<std::string> PathProblems(FileSystem& fs, const RealmFiles& realm,
                                      bool directories_exist);
// PathProblems and the address, network id, version and log keeping.
std::vector<std::string> ConfigProblems(FileSystem& fs, const RealmFiles& realm,
                                        bool directories_exist);

// This realm on the index and marked as this node, one default outbound
// node, every route and connect address resolvable, no address twice.
std::vector<std::string> IndexProblems(const RealmFiles& realm,
                                       const std::vector<IndexRecord>& index);

// Aliases that replace an address by itself or by one the index lacks.
std::vector<std::string> AliasProblems(const std::vector<AliasRecord>& aliases,
                                       const std::vector<IndexRecord>& index);

// The ten alias records of valias.dat (empty ones when the file is short).
std::vector<AliasRecord> ReadAliases(FileSystem& fs, const RealmFiles& realm);

// Record number (1-based) of the first node with address `a`; 0 for none.
int64_t FindRecord(const std::vector<IndexRecord>& index, const NodeAddress& a);

// Routes `index` from its connect addresses as the net managers do and
// writes it as the realm's vidx.dat through a work file renamed over it.
// Throws UsageError, leaving vidx.dat as it was, when this realm is not on
// the index or no node ends up as the default outbound (the uplink).
void WriteRoutedIndex(FileSystem& fs, const RealmFiles& realm,
                      std::vector<IndexRecord> index);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_REALM_CHECKS_H_
