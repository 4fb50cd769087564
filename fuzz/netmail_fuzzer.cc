// A crafted stored netmail message (a packet's attach): read, its INTL
// addresses taken, written and read again to the same fields.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "transit/netmail.h"

// The target asks for stable fields, not stable bytes: the input itself is never compared with
// what is written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vardolin;
  using namespace vardolin::fuzzing;
  // The length is passed along, so zero bytes stay in the view and an empty input is decoded too.
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const NetmailMessage m = NetmailMessage::Decode(file);
  std::string dest, orig;
  const bool intl = m.IntlAddresses(&dest, &orig);
  const std::string written = m.Encode();
  Require(written.size() >= NetmailMessage::kHeaderSize, "a written message has its whole header");
  const NetmailMessage back = NetmailMessage::Decode(written);
  // Both sides are decoded messages, so input bytes that Encode writes differently still pass as
  // long as they decode alike.
  Require(back.FromName == m.FromName && back.ToName == m.ToName && back.Subject == m.Subject &&
              back.DateTime == m.DateTime && back.Attribute == m.Attribute &&
              back.DestNode == m.DestNode && back.OrigNode == m.OrigNode &&
              back.DestNet == m.DestNet && back.OrigNet == m.OrigNet && back.Text == m.Text,
          "a message written and read again has the same fields");
  std::string dest2, orig2;
  // The call stands first so that dest2 and orig2 are filled before they are compared. They are
  // compared even when both calls return false.
  Require(back.IntlAddresses(&dest2, &orig2) == intl && dest2 == dest && orig2 == orig,
          "the INTL addresses survive writing");
  return 0;
}
