#ifndef VARDOLIN_UPGRADE_PRINT_ZONES_H_
#define VARDOLIN_UPGRADE_PRINT_ZONES_H_

#include <string_view>

#include "platform/console.h"

namespace vardolin::upgrade {

// Prints items in 14-column zones of an 80-column row, as BASIC's comma in
// PRINT does: each item is followed by a move to the start of the next zone
// (columns 1, 15, 29, 43, 57, 71); an item that reaches a zone start pushes
// to the zone after, and a row without a further zone ends. An item that
// would not fit in the rest of the row goes to the next row first; items
// are at most one row long (handles are 20 characters).
class PrintZones {
 public:
  static constexpr int kZoneWidth = 14;
  static constexpr int kRowWidth = 80;

  // The console's cursor must stand at column 1.
  explicit PrintZones(Console& console) : console_(console) {}

  void Item(std::string_view cp437);

 private:
  void EndRow();

  Console& console_;
  int column_ = 1;  // where the next character goes
};

}  // namespace vardolin::upgrade

#endif  // VARDOLIN_UPGRADE_PRINT_ZONES_H_
