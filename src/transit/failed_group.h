#ifndef VARDOLIN_TRANSIT_FAILED_GROUP_H_
#define VARDOLIN_TRANSIT_FAILED_GROUP_H_

// A group whose handling ends in a fatal error: the net manager's batch
// is rolled back and the group noted (record, fingerprint, file) in the
// program's note file. When the next run fails in the same group again,
// the group is set aside: its records are appended to Vsetaside.dat for
// the sysop, it is marked processed, and a log line names it, so that one
// bad group stops no later run. A failure of the disk (full, an I/O
// error, no permission) is no fault of the group: it is retried however
// often it recurs.

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/record_file.h"
#include "transit/transit_file.h"

namespace vardolin {

// In the game directory: a transit file, for `vrealm dump`.
inline constexpr const char* kSetAsideFileName = "Vsetaside.dat";

// Where a run stopped.
struct FailedGroup {
  std::string path;    // the transit file the group is in
  int64_t header = 0;  // its header's record; 0: the failure was in no group
};

// The group notes of one program: its note file, the log the lines go
// to, and what its walk takes for a group header.
struct FailedGroupPlaces {
  std::string note;
  std::string log;
  GroupHeaderRule rule;
};

// Whether a failure code blames the disk rather than the group.
bool IsFailureOfTheDisk(int code);

// After the rollback of a fatal error with `code` in `group`: notes it,
// or sets it aside when the note names the same group and the disk is not
// to blame (shown on `console` too). A failure here leaves the group to be
// tried as if for the first time.
void NoteFailedGroup(FileSystem& fs, const FailedGroupPlaces& places, const FailedGroup& group,
                     int code, Console& console);

// Whether the group whose header is record `header` of `file` (at `path`)
// is the one `note` (the note file's bytes) names. The file's buffer ends
// holding record `header` again.
bool IsNotedGroup(const std::string& note, RecordFile& file, const std::string& path,
                  int64_t header, GroupHeaderRule rule);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_FAILED_GROUP_H_
