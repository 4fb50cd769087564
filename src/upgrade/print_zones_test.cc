#include "upgrade/print_zones.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vardolin::upgrade {
namespace {

struct ZoneCase {
  const char* name;
  std::vector<std::string> items;
  std::vector<std::string> lines;  // as the fake screen holds them
};

// What CTest and gtest show for a case: its name, not its bytes.
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }

class PrintZonesTest : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(PrintZonesTest, PlacesItemsAtZoneStarts) {
  testing::FakeConsole console;
  PrintZones zones(console);
  for (const std::string& item : GetParam().items) zones.Item(item);
  EXPECT_EQ(console.Lines(), GetParam().lines);
}

const std::string k13(13, 'a');
const std::string k14(14, 'b');
const std::string k20(20, 'c');
const std::string k10(10, 'd');
const std::string k11(11, 'e');

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintZonesTest,
    ::testing::Values(
        ZoneCase{"SixZonesThenWrap",
                 {"A", "B", "C", "D", "E", "F", "G"},
                 {"A             B             C             D             "
                  "E             F",
                  "G             "}},
        // 13 characters leave the next zone free; 14 reach its start and
        // push to the zone after.
        ZoneCase{"ThirteenAndFourteen",
                 {k13, "x", k14, "y"},
                 {k13 + " x             " + k14 + "              y" +
                  std::string(13, ' ')}},
        ZoneCase{"TwentyCharacterHandles",
                 {k20, k20, k20, "z"},
                 {k20 + std::string(8, ' ') + k20 + std::string(8, ' ') +
                      k20,
                  "z             "}},
        // The last zone holds ten characters; an eleventh moves the item
        // to the next row.
        ZoneCase{"LastZoneFit",
                 {"1", "2", "3", "4", "5", k10, "6", "7", "8", "9", "0", k11},
                 {"1             2             3             4             "
                  "5             " + k10,
                  "6             7             8             9             "
                  "0             ",
                  k11 + "   "}},
        ZoneCase{"EmptyItemTakesAZone", {"", "x"}, {"              x" + std::string(13, ' ')}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vardolin::upgrade
