#include "vrealm/json_output.h"

#include "platform/cp437.h"

namespace vardolin::vrealm {

Json JsonText(std::string_view cp437) { return Cp437ToUtf8(cp437); }

void PrintJson(Console& out, const Json& j) {
  // The console takes code page 437 and shows it as UTF-8.
  out.PrintLine(Utf8ToCp437(j.dump(2)));
}

}  // namespace vardolin::vrealm
