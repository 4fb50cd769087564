#ifndef VARDOLIN_VMNT_VMNT_H_
#define VARDOLIN_VMNT_VMNT_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vardolin::vmnt {

// One maintenance run in the current directory (the game directory).
// Returns 0 when the run did its work (or showed its help), 1 after a fatal
// error (reported in Verr.log), 3 when it refused by design (no
// configuration, wrong version, empty user file, already run today, reset
// aborted).
int Run(const std::vector<std::string>& args, Platform& platform);

}  // namespace vardolin::vmnt

#endif  // VARDOLIN_VMNT_VMNT_H_
