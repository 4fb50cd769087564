#ifndef VARDOLIN_PLATFORM_FILE_SWITCH_H_
#define VARDOLIN_PLATFORM_FILE_SWITCH_H_

// Several files replaced (or removed) together: after a crash at any moment
// (kill -9, a failed write) they hold all their old bytes or, once the next
// program has started, all their new ones, never a mix.
//
// Each new file is written whole under its work name (the path + ".sw~")
// and forced to the disk. Then the switch list, naming every change, is
// written under a temporary name, forced to the disk and renamed to
// kSwitchListName in the current directory: that rename decides the switch.
// The work files are renamed over their files, the files to go are removed,
// and the list is removed. A crash before the list exists leaves every file
// as it was (a work file left behind is emptied when next used); a crash
// after it is finished by CompleteFileSwitch, which every program calls
// before it reads anything. Each change of the list can be done again
// without harm, so a crash during the completion is completed again.

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vardolin {

inline constexpr char kSwitchListName[] = "vswitch.lst";

struct FileChange {
  std::string path;
  // The new bytes; nothing: the file is removed (when it exists).
  std::optional<std::string> bytes;
};

// Carries out `changes` as one switch. Paths must be distinct.
void SwitchFiles(FileSystem& fs, const std::vector<FileChange>& changes,
                 const std::string& list_path = kSwitchListName);

// Finishes a switch that a crash interrupted after it was decided; does
// nothing when there is none. Returns whether there was one.
bool CompleteFileSwitch(FileSystem& fs, const std::string& list_path = kSwitchListName);

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_FILE_SWITCH_H_
