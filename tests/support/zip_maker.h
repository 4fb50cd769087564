#ifndef VARDOLIN_TESTS_SUPPORT_ZIP_MAKER_H_
#define VARDOLIN_TESTS_SUPPORT_ZIP_MAKER_H_

// ZIP archives built in memory, member by member, as a hostile peer could
// craft them: links, directories, names twice, any bytes.

#include <string>
#include <vector>

namespace vardolin::testing {

struct ZipMember {
  enum Kind { kFile, kSymlink, kDirectory };
  std::string name;
  std::string data;  // a link's target for kSymlink
  Kind kind = kFile;
};

// Members stored uncompressed unless `deflate`, so a test can change a
// member's bytes in place (a CRC that no longer matches).
std::string ZipOf(const std::vector<ZipMember>& members, bool deflate = false);

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_SUPPORT_ZIP_MAKER_H_
