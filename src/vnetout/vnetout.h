#ifndef VARDOLIN_VNETOUT_VNETOUT_H_
#define VARDOLIN_VNETOUT_VNETOUT_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vardolin::vnetout {

// One run of the outbound manager in the current directory (the game
// directory). Returns the exit status (platform/exit_status.h): 0 for a
// normal end, 1 after a fatal error (reported in Verr.log), 2 for an
// argument it refuses, 3 for a designed stop, a directory without
// vcfg.dat or one another run holds.
int Run(const std::vector<std::string>& args, Platform& platform);

}  // namespace vardolin::vnetout

#endif  // VARDOLIN_VNETOUT_VNETOUT_H_
