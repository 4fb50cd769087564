/*
 * Compares whole header lines byte for byte, then feeds lines made by the same functions, along
 * with handwritten ones, to RunHeaderDay. Joining writer and reader this way catches a header form
 * that can no longer be dated.
 */
#include "data/log_header.h"

#include <gtest/gtest.h>

namespace vardolin {
namespace {

using Lines = std::vector<std::string>;

TEST(LogHeaderTest, RunHeaderForms) {
  EXPECT_EQ(RunHeaderLines("VMNT", "2.21", "03-05-1997", "14:35:00", ""),
            (Lines{";",
                   "\xFE\xFE\xFE VMNT v2.21 \xFE\xFE\xFE LogDate 03-05-1997 at "
                   "14:35:00. (Parms - None)"}));
  EXPECT_EQ(
      RunHeaderLines("VNETOUT", "2.21", "03-05-1997", "14:35:00", "/SB /D"),
      (Lines{";",
             "\xFE\xFE\xFE VNETOUT v2.21 \xFE\xFE\xFE LogDate 03-05-1997 "
             "at 14:35:00. (Parms - /SB /D)"}));
  EXPECT_EQ(RunHeaderLinesNoParams("VNETIN", "2.21", "03-05-1997", "14:35:00"),
            (Lines{";",
                   "\xFE\xFE\xFE VNETIN v2.21 \xFE\xFE\xFE LogDate 03-05-1997 "
                   "at 14:35:00.",
                   ";"}));
  EXPECT_EQ(FatalReportHeaderLine("VMNT", "2.21", "03-05-1997", "14:35:00"),
            "\xFE\xFE\xFE VMNT v2.21 ERROR \xFE\xFE\xFE LogDate 03-05-1997 : "
            "14:35:00");
}

TEST(LogHeaderTest, RunHeaderDay) {
  struct Case {
    // A std::string, not a view: the first case takes an element of a temporary vector that is
    // gone once its initializer is done.
    std::string line;
    std::optional<int32_t> day;
  } cases[] = {
      {RunHeaderLines("VMNT", "2.21", "03-05-1997", "14:35:00", "")[1],
       1997064},
      {FatalReportHeaderLine("VNETIN", "2.21", "12-31-1996", "00:00:00"),
       1996366},
      {"x\xFE\xFE\xFE LogDate 01-01-1997", 1997001},
      // The marker at the very start is not a header, a later one is.
      {"\xFE\xFE\xFE LogDate 01-01-1997", std::nullopt},
      {"\xFE\xFE\xFE LogDate 01-01-1997 \xFE\xFE\xFE LogDate 03-05-1997",
       1997064},
      {"   Maintenance last ran 1997063 - today is 1997064.", std::nullopt},
      {"x\xFE\xFE\xFE LogDate", std::nullopt},  // nothing after the marker
      {"x\xFE\xFE\xFE LogDate 03-0", 60},       // a cut date: no overread
  };
  // The cut date "03-0" reads as month 3, day 0 and year 0, which counts as a leap year, hence 31
  // + 29 = 60.
  for (const Case& c : cases) EXPECT_EQ(RunHeaderDay(c.line), c.day) << c.line;
}

}  // namespace
}  // namespace vardolin
