#ifndef VARDOLIN_UPGRADE_UPGRADE_H_
#define VARDOLIN_UPGRADE_UPGRADE_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vardolin::upgrade {

// Converts the 2.20 installation in the current directory to 2.21 after the
// sysop's Y. Returns 0 whenever the run ends as designed (refusals and an N
// included) and 1 after an unexpected failure, which is shown.
int Run(Platform& platform);

// The program's command line: "--help" or "-h" shows the help, "--version"
// the version, both without touching a file; any other argument is
// refused (exit status 2), as the program takes none.
int Run(const std::vector<std::string>& args, Platform& platform);

}  // namespace vardolin::upgrade

#endif  // VARDOLIN_UPGRADE_UPGRADE_H_
