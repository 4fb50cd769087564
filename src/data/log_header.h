#ifndef VARDOLIN_DATA_LOG_HEADER_H_
#define VARDOLIN_DATA_LOG_HEADER_H_

// The dated header line that starts each run's part of a log. Log stripping
// keeps whole runs by these lines, so their marker and date position are
// fixed; the marker is never the first thing on a line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardolin {

// "■■■ LogDate" in code page 437.
inline constexpr std::string_view kLogDateMarker = "\xFE\xFE\xFE LogDate";

// ";" and "■■■ " + program + " v" + version + " ■■■ LogDate " + date +
// " at " + time + "." + " (Parms - " + ("None)" or params + ")"): the form of
// VMNT and VNETOUT.
std::vector<std::string> RunHeaderLines(std::string_view program,
                                        std::string_view version,
                                        std::string_view date,
                                        std::string_view time,
                                        std::string_view params);

// ";", "■■■ " + program + " v" + version + " ■■■ LogDate " + date + " at " +
// time + "." and ";": the form of VNETIN, which has no parameters.
std::vector<std::string> RunHeaderLinesNoParams(std::string_view program,
                                                std::string_view version,
                                                std::string_view date,
                                                std::string_view time);

// First line of a fatal-error report in Verr.log:
// "■■■ " + program + " v" + version + " ERROR ■■■ LogDate " + date + " : " +
// time.
std::string FatalReportHeaderLine(std::string_view program,
                                  std::string_view version,
                                  std::string_view date, std::string_view time);

// The four lines of a fatal-error report in Verr.log: the header line,
// "       Fatal error" + code as number text + " has occured in module " +
// module + ".", "       PLEASE INFORM THE AUTHOR." and "       " + name +
// " did NOT complete successfully.". `program` is the upper-case name of
// the header ("VMNT"), `name` the one of the text ("VMnt"). The
// maintenance program writes them as they are.
std::vector<std::string> FatalReportLines(std::string_view program,
                                          std::string_view name,
                                          std::string_view version,
                                          std::string_view date,
                                          std::string_view time, int code,
                                          std::string_view module);

// The whole fatal-error report of the net managers in Verr.log: ";", the
// header line, "       Fatal error" + code as number text + " has occured in
// module " + module + ".", "       PLEASE INFORM THE AUTHOR.",
// "       " + name + " did NOT complete successfully." and ";". `program` is
// the upper-case name of the header ("VNETIN"), `name` the one of the text
// ("VNetIn").
std::vector<std::string> NetManagerFatalReport(std::string_view program,
                                               std::string_view name,
                                               std::string_view version,
                                               std::string_view date,
                                               std::string_view time, int code,
                                               std::string_view module);

// The day number of a run header line: the marker found at the second
// character or later, then a space and the date text mm-dd-yyyy. Nothing for
// any other line, including one that starts with the marker.
std::optional<int32_t> RunHeaderDay(std::string_view line);

}  // namespace vardolin

#endif  // VARDOLIN_DATA_LOG_HEADER_H_
