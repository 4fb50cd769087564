#ifndef VARDOLIN_UPGRADE_USER_CONVERSION_H_
#define VARDOLIN_UPGRADE_USER_CONVERSION_H_

#include <cstdint>

#include "platform/console.h"
#include "platform/file_system.h"

namespace vardolin::upgrade {

// Converts every whole record of the user file in the current directory to
// the 2.21 layout in place, showing each handle in print zones: the four new
// fields get their starting values, every other byte is written back as
// read. A partial record at the end is left as it is. Converting an already
// converted record gives the same record, so an interrupted run can simply
// be repeated. The file is forced to the disk before this returns, so the
// configuration is never marked 2.21 ahead of the user records.
void ConvertUserFile(FileSystem& fs, Console& console);

// Whole records in a file of `length` bytes; unlike the rounded record
// count, a partial last record is not counted, so it is never read or
// rewritten.
int64_t WholeUserRecords(int64_t length);

}  // namespace vardolin::upgrade

#endif  // VARDOLIN_UPGRADE_USER_CONVERSION_H_
