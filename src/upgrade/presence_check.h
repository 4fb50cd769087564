#ifndef VARDOLIN_UPGRADE_PRESENCE_CHECK_H_
#define VARDOLIN_UPGRADE_PRESENCE_CHECK_H_

#include "platform/console.h"
#include "platform/file_system.h"

namespace vardolin::upgrade {

// The configuration and the user file must both lie in the current
// directory, the game directory. Shows the progress lines and, for a file
// that is missing, its error block; true when both are there.
bool CheckFilesPresent(FileSystem& fs, Console& console);

}  // namespace vardolin::upgrade

#endif  // VARDOLIN_UPGRADE_PRESENCE_CHECK_H_
