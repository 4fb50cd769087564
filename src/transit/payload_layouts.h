#ifndef VARDOLIN_TRANSIT_PAYLOAD_LAYOUTS_H_
#define VARDOLIN_TRANSIT_PAYLOAD_LAYOUTS_H_

// The field layout of every transit payload record type (2 to 45), as data:
// the realm kit shows payloads field by field and writes them from
// name=value pairs through this table. Offsets count from 0 in the 84-byte
// record; the record type at offset 0 is not listed. Only listed bytes are
// defined; readers of a type ignore the rest.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vardolin {

inline constexpr size_t kPayloadRecordSize = 84;

enum class FieldKind {
  kInt16,  // little-endian, width 2
  kInt32,  // little-endian, width 4
  kText,   // space-padded
  kChar,   // one byte, width 1
  kRaw,    // bytes copied unchanged, shown in hex
};

// What a writer puts into the int32 at bytes 2 to 5.
enum class CheckKind {
  kUndefined,             // nothing is defined there; no reader uses it
  kInFields,              // other fields of the type occupy those bytes
  kFree,                  // any int32; no reader uses it
  kZero,                  // 0
  kHeaderChecksum,        // checksum of the group header written before it
  kChecksumIntermediate,  // intermediate value T of that header's checksum
  kOwn,                   // a value of the type's own (listed as a field)
};

struct PayloadField {
  const char* name;  // CamelCase, unique within its type
  size_t offset;
  size_t width;
  FieldKind kind;
  const char* meaning;
};

struct PayloadLayout {
  int16_t type;
  CheckKind check;
  std::span<const PayloadField> fields;  // in offset order
};

// Every layout, in type order 2 to 45 (13 is unused and has no fields).
std::span<const PayloadLayout> AllPayloadLayouts();

// nullptr for a type outside 2 to 45 (file and group headers included).
const PayloadLayout* FindPayloadLayout(int16_t type);

// The field of that name, letter case ignored; nullptr when there is none.
const PayloadField* FindField(std::span<const PayloadField> fields,
                              std::string_view name);
inline const PayloadField* FindPayloadField(const PayloadLayout& layout,
                                            std::string_view name) {
  return FindField(layout.fields, name);
}

// The field's value for display: numbers as plain digits, text without
// trailing spaces, a char as itself, raw bytes as upper-case hex. A short
// record reads as the coding readers do.
std::string FormatField(const PayloadField& field, std::string_view rec);

// Stores `value` in the field's bytes and nowhere else (a record shorter
// than the field is first grown with zero bytes). Numbers are decimal with
// an optional sign and must fit the field; text is padded or cut to the
// width; a char takes exactly one character (empty means a blank); raw
// bytes take exactly 2 x width hex digits. On a bad value returns false,
// leaves `rec` unchanged and, when `error` is given, describes the fault.
bool SetField(const PayloadField& field, std::string* rec,
              std::string_view value, std::string* error);

}  // namespace vardolin

#endif  // VARDOLIN_TRANSIT_PAYLOAD_LAYOUTS_H_
