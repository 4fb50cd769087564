// The payload layout table and the generic field reader and writer.

#include "transit/payload_layouts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "data/coding.h"

namespace vardolin {
namespace {

// The width that a kind forces on a field, or 0 when the kind leaves the width to the layout. Text
// and raw fields take the 0 path, and the caller skips its width check for them.
size_t WidthOf(FieldKind kind) {
  switch (kind) {
    case FieldKind::kInt16: return 2;
    case FieldKind::kInt32: return 4;
    case FieldKind::kChar: return 1;
    default: return 0;
  }
}

TEST(PayloadLayoutsTest, EveryLayoutIsConsistent) {
  // Counts up by one per layout, so a missing, repeated or misplaced type fails at the first entry
  // that is out of step.
  int16_t expected_type = 2;
  for (const PayloadLayout& layout : AllPayloadLayouts()) {
    SCOPED_TRACE("type " + std::to_string(layout.type));
    EXPECT_EQ(layout.type, expected_type++);
    // Compares addresses, not contents: the lookup has to return the table's own element. A
    // returned pointer therefore stays usable for as long as the table does.
    EXPECT_EQ(FindPayloadLayout(layout.type), &layout);

    std::set<std::string> names;
    size_t end_of_previous = 2;  // the record type is never a field
    bool check_field = false;
    bool other_field_in_check_bytes = false;
    for (const PayloadField& field : layout.fields) {
      SCOPED_TRACE(field.name);
      std::string name = field.name;
      // Fatal, because name[0] is examined next. The unsigned char casts below are needed because
      // the ctype functions are undefined for negative char values.
      ASSERT_FALSE(name.empty());
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(name[0])));
      for (char c : name)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
      // Field lookup ignores letter case, so two names that differ only in case would leave one of
      // them unreachable by name. Upper-casing before the insert catches that.
      EXPECT_TRUE(names.insert(ToUpper(name)).second) << "duplicate name";
      EXPECT_NE(std::string(field.meaning), "");

      // One comparison covers both order and overlap. A field at 14 of width 20 ends at 34, so the
      // next may start at 34 or later; a gap between them is allowed.
      EXPECT_GE(field.offset, end_of_previous) << "overlap or out of order";
      EXPECT_GE(field.width, 1u);
      EXPECT_LE(field.offset + field.width, kPayloadRecordSize);
      if (WidthOf(field.kind) != 0) {
        EXPECT_EQ(field.width, WidthOf(field.kind));
      }
      end_of_previous = field.offset + field.width;

      // Only an int32 at exactly offset 2 counts as the check field. Since fields start at 2 or
      // later, another one starting below 6 must occupy some of bytes 2 to 5, as the int16
      // Strength of type 43 does.
      if (field.offset == 2 && field.width == 4 &&
          field.kind == FieldKind::kInt32) {
        check_field = true;
      } else if (field.offset < 6) {
        other_field_in_check_bytes = true;
      }
    }
    // The check kind must agree with what the fields say of bytes 2 to 5.
    switch (layout.check) {
      case CheckKind::kInFields:
        EXPECT_TRUE(other_field_in_check_bytes);
        break;
      case CheckKind::kUndefined:
        EXPECT_FALSE(check_field || other_field_in_check_bytes);
        break;
      // The remaining kinds all describe an int32 at offset 2, so that field must be listed even
      // when no reader uses it. A type without fields, such as 13, can therefore only be
      // kUndefined.
      default:
        EXPECT_TRUE(check_field);
        break;
    }
  }
  // The increment after type 45 leaves 46. Without this check a table cut short at its end, or an
  // empty one, would pass the loop.
  EXPECT_EQ(expected_type, 46);
}

TEST(PayloadLayoutsTest, HeadersAndUnknownTypesHaveNoLayout) {
  for (int16_t type : {-1, 0, 1, 46, 999})
    EXPECT_EQ(FindPayloadLayout(type), nullptr) << type;
  // Type 13 is inside the range, so it has a layout with no fields. Callers must tell that apart
  // from nullptr, which means the type is outside 2 to 45.
  ASSERT_NE(FindPayloadLayout(13), nullptr);
  EXPECT_TRUE(FindPayloadLayout(13)->fields.empty());
  EXPECT_TRUE(FindPayloadLayout(18)->fields.empty());
}

TEST(PayloadLayoutsTest, StatedOffsetsOfKeyFields) {
  struct Case {
    int16_t type;
    const char* name;
    size_t offset;
    size_t width;
    FieldKind kind;
  };
  // The same name may sit at different offsets in different types: InvasionNumber is at 38, 30 and
  // 6 here. Line of type 36 runs from 2 for 82 bytes and so ends exactly at 84.
  const Case cases[] = {
      {12, "InvasionNumber", 38, 4, FieldKind::kInt32},
      {12, "TargetHandle", 14, 20, FieldKind::kText},
      {14, "InvasionNumber", 30, 4, FieldKind::kInt32},
      {14, "Version", 40, 4, FieldKind::kText},
      {45, "InvasionNumber", 6, 4, FieldKind::kInt32},
      {6, "AttackMorale", 52, 2, FieldKind::kInt16},
      {43, "Strength", 2, 2, FieldKind::kInt16},
      {36, "Line", 2, 82, FieldKind::kText},
      {32, "WormId", 14, 4, FieldKind::kRaw},
      {41, "ConnectNode", 80, 2, FieldKind::kInt16},
      {31, "NodeNetId", 80, 2, FieldKind::kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.name);
    const PayloadLayout* layout = FindPayloadLayout(c.type);
    ASSERT_NE(layout, nullptr);
    const PayloadField* field = FindPayloadField(*layout, c.name);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->offset, c.offset);
    EXPECT_EQ(field->width, c.width);
    EXPECT_EQ(field->kind, c.kind);
  }
  EXPECT_EQ(FindPayloadLayout(43)->check, CheckKind::kInFields);
  EXPECT_EQ(FindPayloadLayout(41)->check, CheckKind::kHeaderChecksum);
  EXPECT_EQ(FindPayloadLayout(12)->check, CheckKind::kZero);
  EXPECT_EQ(FindPayloadField(*FindPayloadLayout(12), "invasionnumber"),
            FindPayloadField(*FindPayloadLayout(12), "InvasionNumber"));
  // Gold is a field of type 14, so this also shows that a lookup stays within the given layout.
  EXPECT_EQ(FindPayloadField(*FindPayloadLayout(12), "Gold"), nullptr);
}

// An 84-byte record whose every byte differs from its neighbours, so that a
// write outside the field shows.
std::string Patterned() {
  std::string rec(kPayloadRecordSize, '\0');
  // Gives the values 0x80 to 0xD3, all distinct and all outside ASCII, so a stray digit, blank or
  // zero byte cannot match what was there before.
  for (size_t i = 0; i < rec.size(); ++i)
    rec[i] = static_cast<char>(0x80 + i);
  return rec;
}

// Folds an unknown type and an unknown name into one nullptr, so a test needs a single assertion
// before it dereferences the result.
const PayloadField* FieldOf(int16_t type, const char* name) {
  const PayloadLayout* layout = FindPayloadLayout(type);
  return layout == nullptr ? nullptr : FindPayloadField(*layout, name);
}

TEST(PayloadLayoutsTest, SetThenFormatTouchesOnlyTheField) {
  struct Case {
    int16_t type;
    const char* name;
    const char* value;
    const char* shown;
  };
  // Numbers may carry a plus sign or surrounding blanks, neither of which is shown again. Text
  // keeps its leading blanks but loses trailing ones, and thirteen letters are cut to the ten that
  // AgentPassword holds. A char field shows its blank instead of trimming it.
  const Case cases[] = {
      {5, "Room", "-32768", "-32768"},
      {5, "MonsterLevel", "32767", "32767"},
      {12, "InvasionNumber", "+200000", "200000"},
      {14, "Gold", "-2147483648", "-2147483648"},
      {14, "Soldiers", " 2147483647 ", "2147483647"},
      {6, "AgentPassword", "secret", "secret"},
      {6, "AgentPassword", "longerthanten", "longerthan"},
      {3, "Handle", "  Lead  ", "  Lead"},
      {37, "Acknowledge", "y", "y"},
      {21, "Gender", "", " "},
      {32, "WormId", "0a1BfF00", "0A1BFF00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.name + "=" + c.value);
    ASSERT_NE(FieldOf(c.type, c.name), nullptr);
    const PayloadField& field = *FieldOf(c.type, c.name);
    const std::string before = Patterned();
    std::string rec = before;
    std::string error;
    ASSERT_TRUE(SetField(field, &rec, c.value, &error)) << error;
    EXPECT_EQ(FormatField(field, rec), c.shown);
    // Fatal, because the loop below indexes both strings with the same i.
    ASSERT_EQ(rec.size(), before.size());
    for (size_t i = 0; i < rec.size(); ++i) {
      // The field's bytes are a half-open range: for InvasionNumber of type 12 bytes 38 to 41 may
      // change, while 37 and 42 must not.
      if (i < field.offset || i >= field.offset + field.width) {
        EXPECT_EQ(rec[i], before[i]) << "byte " << i;
      }
    }
  }

  // The stored bytes are the record encoding, not just a round trip.
  const PayloadField* invasion = FieldOf(12, "InvasionNumber");
  const PayloadField* handle = FieldOf(4, "Handle");
  ASSERT_TRUE(invasion != nullptr && handle != nullptr);
  std::string rec = Patterned();
  ASSERT_TRUE(SetField(*invasion, &rec, "-2", nullptr));
  // Reads through the shared decoder, since a byte order mistake made alike by SetField and
  // FormatField would cancel out in a round trip.
  EXPECT_EQ(DecodeInt32(rec, 38), -2);
  ASSERT_TRUE(SetField(*handle, &rec, "Bo", nullptr));
  // Checks the 18 padding blanks directly, because FormatField trims them and would hide wrong
  // padding.
  EXPECT_EQ(DecodeRawText(rec, 16, 20), "Bo" + std::string(18, ' '));
}

TEST(PayloadLayoutsTest, BadValuesAreRefusedAndChangeNothing) {
  struct Case {
    int16_t type;
    const char* name;
    const char* value;
    const char* message;
  };
  // Covers one step past each int16 limit, and a number too long even for 64 bits, which must
  // still be reported as out of range and not as malformed. Raw input is refused for its length
  // (0A1B has 4 digits, not 8) or for a wrong digit at the right length.
  const Case cases[] = {
      {5, "Room", "32768", "Room: \"32768\" is out of range -32768 to 32767"},
      {5, "Room", "-32769", "out of range"},
      {14, "Gold", "2147483648", "out of range -2147483648 to 2147483647"},
      {14, "Gold", "99999999999999999999999", "out of range"},
      {14, "Gold", "12x", "Gold: \"12x\" is not a whole number"},
      {14, "Gold", "", "not a whole number"},
      {14, "Gold", "+-5", "not a whole number"},
      {14, "Gold", "1.5", "not a whole number"},
      {37, "Acknowledge", "YN", "Acknowledge: \"YN\" is not a single character"},
      {32, "WormId", "0A1B", "is not 8 hex digits"},
      {32, "WormId", "0A1BFFGG", "is not hex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.name + "=" + c.value);
    ASSERT_NE(FieldOf(c.type, c.name), nullptr);
    const PayloadField& field = *FieldOf(c.type, c.name);
    const std::string before = Patterned();
    std::string rec = before;
    std::string error;
    EXPECT_FALSE(SetField(field, &rec, c.value, &error));
    // A substring match: some rows pin the field name and quoted value too, others only the
    // reason.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(rec, before);
    // The message is optional, so a refusal must also work without a string to write it to.
    EXPECT_FALSE(SetField(field, &rec, c.value, nullptr));
  }
}

TEST(PayloadLayoutsTest, ShortRecordsReadAsZeroAndGrowOnWrite) {
  const PayloadField* invasion = FieldOf(45, "InvasionNumber");
  const PayloadField* handle = FieldOf(4, "Handle");
  ASSERT_TRUE(invasion != nullptr && handle != nullptr);
  const PayloadField& number = *invasion;
  EXPECT_EQ(FormatField(number, ""), "0");
  // The record holds one byte and the handle starts at 16, so the field lies wholly past the end
  // and shows as empty text.
  EXPECT_EQ(FormatField(*handle, "\x04"), "");

  std::string rec;
  ASSERT_TRUE(SetField(number, &rec, "77", nullptr));
  // Growth stops at the end of the field, 6 + 4 = 10, and does not fill up to the full 84 bytes.
  EXPECT_EQ(rec.size(), 10u);
  // The gap before the field, record type included, is zero: SetField does not fill in the type,
  // so that is left to the caller.
  EXPECT_EQ(rec.substr(0, 6), std::string(6, '\0'));
  EXPECT_EQ(FormatField(number, rec), "77");
}

}  // namespace
}  // namespace vardolin
