/*
 * Builds the header and fatal-error lines of the logs and reads the day back out of a header line.
 * Writers and reader depend on each other: both header forms put kLogDateMarker after program and
 * version, then one space and the date, which is where RunHeaderDay looks. A change of spacing in
 * a writer would make the reader misread the date.
 */
#include "data/log_header.h"

#include "data/number_text.h"

#include "data/julian.h"

namespace vardolin {
namespace {

std::string HeaderLine(std::string_view program, std::string_view version,
                       std::string_view date, std::string_view time) {
  std::string line = "\xFE\xFE\xFE ";
  line += program;
  line += " v";
  line += version;
  line += " \xFE\xFE\xFE LogDate ";
  line += date;
  line += " at ";
  line += time;
  line += ".";
  return line;
}

}  // namespace

std::vector<std::string> RunHeaderLines(std::string_view program,
                                        std::string_view version,
                                        std::string_view date,
                                        std::string_view time,
                                        std::string_view params) {
  std::string line = HeaderLine(program, version, date, time) + " (Parms - ";
  if (params.empty()) {
    line += "None)";
  } else {
    line += params;
    line += ")";
  }
  return {";", line};
}

std::vector<std::string> RunHeaderLinesNoParams(std::string_view program,
                                                std::string_view version,
                                                std::string_view date,
                                                std::string_view time) {
  return {";", HeaderLine(program, version, date, time), ";"};
}

std::string FatalReportHeaderLine(std::string_view program,
                                  std::string_view version,
                                  std::string_view date,
                                  std::string_view time) {
  // Assembled apart from HeaderLine because ERROR stands between version and marker, the time
  // follows a colon and no full stop ends the line. Marker, space and date keep the same order, so
  // RunHeaderDay can read this line too.
  std::string line = "\xFE\xFE\xFE ";
  line += program;
  line += " v";
  line += version;
  line += " ERROR \xFE\xFE\xFE LogDate ";
  line += date;
  line += " : ";
  line += time;
  return line;
}

std::optional<int32_t> RunHeaderDay(std::string_view line) {
  // Starting at index 1 passes over a marker at the start of the line; on an empty line find just
  // returns npos.
  size_t at = line.find(kLogDateMarker, 1);
  if (at == std::string_view::npos) return std::nullopt;
  size_t date = at + kLogDateMarker.size() + 1;
  // substr throws when its start lies beyond the end. A start equal to the size passes, so a line
  // that ends with the marker and one space gives day 0 rather than nothing.
  if (date > line.size()) return std::nullopt;
  return GetJulian(line.substr(date, 10));
}

std::vector<std::string> FatalReportLines(std::string_view program,
                                          std::string_view name,
                                          std::string_view version,
                                          std::string_view date,
                                          std::string_view time, int code,
                                          std::string_view module) {
  return {FatalReportHeaderLine(program, version, date, time),
          "       Fatal error" + NumberText(code) + " has occured in module " +
              std::string(module) + ".",
          "       PLEASE INFORM THE AUTHOR.",
          "       " + std::string(name) + " did NOT complete successfully."};
}

std::vector<std::string> NetManagerFatalReport(std::string_view program,
                                               std::string_view name,
                                               std::string_view version,
                                               std::string_view date,
                                               std::string_view time, int code,
                                               std::string_view module) {
  std::vector<std::string> lines = {";"};
  // The returned vector lives until the loop ends, so its strings can be moved out instead of
  // copied.
  for (std::string& l :
       FatalReportLines(program, name, version, date, time, code, module))
    lines.push_back(std::move(l));
  lines.push_back(";");
  return lines;
}

}  // namespace vardolin
