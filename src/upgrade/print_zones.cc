/*
 * Tracks the cursor column itself while printing, so that wrapping needs no query to the console.
 */
#include "upgrade/print_zones.h"

namespace vardolin::upgrade {

void PrintZones::Item(std::string_view cp437) {
  const int length = static_cast<int>(cp437.size());
  if (column_ > 1 && column_ - 1 + length > kRowWidth) EndRow();
  console_.Print(cp437);
  column_ += length;
  // Column 14 gives (13 / 14 + 1) * 14 + 1 = 15 and column 15 gives 29; from the last zone, 71
  // gives 85, past the row.
  const int next = ((column_ - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  if (next > kRowWidth) {
    EndRow();
  } else {
    console_.MoveToColumn(next);
    column_ = next;
  }
}

void PrintZones::EndRow() {
  console_.NewLine();
  column_ = 1;
}

}  // namespace vardolin::upgrade
