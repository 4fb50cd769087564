#ifndef VARDOLIN_VNETOUT_VNETOUT_H_
#define VARDOLIN_VNETOUT_VNETOUT_H_

#include <string>
#include <vector>

#include "platform/platform.h"

namespace vardolin::vnetout {

// One run of the outbound manager in the current directory (the game
// directory). Returns 0 when the run ends normally or at one of its
// designed stops, 1 after a fatal error (reported in Verr.log).
int Run(const std::vector<std::string>& args, Platform& platform);

}  // namespace vardolin::vnetout

#endif  // VARDOLIN_VNETOUT_VNETOUT_H_
