/*
 * Pins the printed names of a sample of record types and checks which types count as invalid; the
 * sampled invalid ones must also have an empty name.
 */
#include "transit/record_types.h"

#include <gtest/gtest.h>

namespace vardolin {
namespace {

TEST(RecordTypesTest, PrintedNames) {
  struct Case {
    int16_t type;
    const char* name;
  };
  const Case cases[] = {
      {1, "Header"},
      {999, "Header"},
      {kReconRequest, "Recon Request"},
      {kIncomingMissive, "Incoming Missive"},
      {kItemReturns, "Item Returns"},
      {kWeaponsArmorPurchase, "Weapons/Armor purchase"},
      {kIndexFileUpdate, "Index file Update"},
      {kGameResetRequest, "GAME RESET REQUEST"},
      {kGameResetCancel, "Game Reset CANCEL"},
      {kCoordinatorMessage, "Message to Coordinator."},
      {kSelfCorrectionRequest, "Self Correction request from downlink."},
      {kCovertOperations, "Covert Operations."},
      {kReturningMitInfo, "Returning MIT Info"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordTypeName(c.type), c.name);
}

TEST(RecordTypesTest, InvalidTypes) {
  // Both gaps inside the range (10 and 13), the values just outside it (0 and 46), the neighbours
  // of 999 and the int16 limits.
  for (int16_t t : {0, 10, 13, 46, -1, 998, 1000, 32767, -32768}) {
    EXPECT_TRUE(IsInvalidInboundType(t)) << t;
    EXPECT_EQ(RecordTypeName(t), "") << t;
  }
  // Sweeps the whole range, so a type wrongly refused or let through shows up.
  for (int16_t t = 1; t <= 45; ++t)
    EXPECT_EQ(IsInvalidInboundType(t), t == 10 || t == 13) << t;
  EXPECT_FALSE(IsInvalidInboundType(999));
}

}  // namespace
}  // namespace vardolin
