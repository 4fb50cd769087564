#ifndef VARDOLIN_PLATFORM_EXIT_STATUS_H_
#define VARDOLIN_PLATFORM_EXIT_STATUS_H_

// The exit status of every program, for the sysop's batch files and units.

namespace vardolin {

inline constexpr int kExitDone = 0;     // the run did its work, or had none
inline constexpr int kExitFatal = 1;    // fatal error, reported in Verr.log
inline constexpr int kExitUsage = 2;    // a command line the program refuses
inline constexpr int kExitRefused = 3;  // a designed refusal (wrong version,
                                        // invalid index, no vcfg.dat, ...)

// The lines that say so in each program's --help.
inline constexpr char kExitStatusHelp[] =
    "Exit status: 0 the run did its work (also nothing to do), 1 fatal error\n"
    "(reported in Verr.log), 2 usage error, 3 refused (wrong configured version,\n"
    "invalid index or route definitions, empty user file, no vcfg.dat, another\n"
    "run holds the game directory).\n";

}  // namespace vardolin

#endif  // VARDOLIN_PLATFORM_EXIT_STATUS_H_
