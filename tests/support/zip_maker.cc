/*
 * Builds a ZIP archive in memory with libarchive and returns its bytes. ZipOf first sizes one
 * buffer, then writes the members in the order given: a header for each, and data after it for a
 * regular file that has some. A link's target is set on its entry, not written as data. A failure
 * to open the archive or write a member throws std::runtime_error.
 */
#include "tests/support/zip_maker.h"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

namespace vardolin::testing {

std::string ZipOf(const std::vector<ZipMember>& members, bool deflate) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, deflate ? "zip:compression=deflate"
                                       : "zip:compression=store");
  // The memory writer cannot grow its buffer, so room is made beforehand: one member of 100 bytes
  // gets 512 + 65536 + 100 + 512 = 66660 bytes.
  std::string out(members.size() * 512 + 65536, '\0');
  for (const ZipMember& m : members) out.resize(out.size() + m.data.size() + 512);
  size_t used = 0;
  if (archive_write_open_memory(a, out.data(), out.size(), &used) != ARCHIVE_OK)
    throw std::runtime_error("zip: open");
  for (const ZipMember& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_mtime(e, 857000000, 0);
    switch (m.kind) {
      case ZipMember::kFile:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        break;
      case ZipMember::kSymlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_perm(e, 0777);
        archive_entry_set_symlink(e, m.data.c_str());
        break;
      case ZipMember::kDirectory:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        break;
    }
    if (archive_write_header(a, e) != ARCHIVE_OK)
      throw std::runtime_error(std::string("zip: ") + archive_error_string(a));
    if (m.kind == ZipMember::kFile && !m.data.empty() &&
        archive_write_data(a, m.data.data(), m.data.size()) < 0)
      throw std::runtime_error("zip: data");
    archive_entry_free(e);
  }
  // Closing writes the central directory, so `used` is final only after it.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

}  // namespace vardolin::testing
