#ifndef VARDOLIN_VNETIN_VNETIN_H_
#define VARDOLIN_VNETIN_VNETIN_H_

#include "platform/platform.h"

namespace vardolin::vnetin {

// One whole run of the inbound manager in the current directory (the game
// directory). Returns the exit status: 0 for every normal end and every
// stop of the run, 1 after a fatal error (reported in Verr.log with its
// code; a failure that is no FatalError, such as running out of memory, is
// reported with code 51, kErrInternal).
int Run(Platform& platform);

}  // namespace vardolin::vnetin

#endif  // VARDOLIN_VNETIN_VNETIN_H_
