#ifndef VARDOLIN_VNETIN_VNETIN_H_
#define VARDOLIN_VNETIN_VNETIN_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vardolin::vnetin {

// One whole run of the inbound manager in the current directory (the game
// directory). Returns the exit status (platform/exit_status.h): 0 for a
// normal end, 1 after a fatal error (reported in Verr.log with its code; a
// failure that is no FatalError, such as running out of memory, is
// reported with code 51, kErrInternal), 2 for an argument it refuses, 3
// for the version and validity stops, a directory without vcfg.dat or one
// another run holds.
int Run(const std::vector<std::string>& args, Platform& platform);

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_VNETIN_H_
