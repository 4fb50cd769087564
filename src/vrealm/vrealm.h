#ifndef VARDOLIN_VREALM_VREALM_H_
#define VARDOLIN_VREALM_VREALM_H_

#include <ostream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vardolin::vrealm {

// Runs one command of the realm kit. Output goes to the console, errors to
// `err`. Returns 0 on success, 1 when the command failed, 2 for bad usage.
int Run(const std::vector<std::string>& args, Platform& platform,
        std::ostream& err);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_VREALM_H_
