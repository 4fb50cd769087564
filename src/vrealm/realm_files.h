#ifndef VARDOLIN_VREALM_REALM_FILES_H_
#define VARDOLIN_VREALM_REALM_FILES_H_

// A realm directory as the kit's inspecting commands see it: its
// configuration, where its files are, and its node index in memory.

#include <string>
#include <vector>

#include "data/config_record.h"
#include "data/index_record.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace vardolin::vrealm {

struct RealmFiles {
  std::string dir;  // with a trailing "/"
  ConfigRecord config;
  NodeAddress address;

  // A configured prefix (DataPath, ...) followed by a name, inside the realm
  // unless the prefix is absolute.
  std::string Path(const std::string& prefix, const std::string& name) const;
  // A path as the realm's programs take it: inside the realm unless it is
  // absolute.
  std::string Within(const std::string& path) const;
};

// Throws UsageError when DIR holds no vcfg.dat.
RealmFiles OpenRealm(FileSystem& fs, const std::string& dir);

// The last component of a path ("/" or "\\" separated).
std::string FileNameOf(const std::string& path);

// Every record of the node index (DataPath + vidx.dat), in record order.
std::vector<IndexRecord> ReadIndex(FileSystem& fs, const RealmFiles& realm);

// The lines of a text, without their line ends (CR LF or LF).
std::vector<std::string> TextLines(const std::string& text);

// A plain text table: columns padded to their widest cell.
void PrintTable(Console& out, const std::vector<std::string>& head,
                const std::vector<std::vector<std::string>>& rows);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_REALM_FILES_H_
