#ifndef VARDOLIN_VREALM_JSON_OUTPUT_H_
#define VARDOLIN_VREALM_JSON_OUTPUT_H_

// JSON output of the kit's commands. Record texts are code page 437; JSON
// is UTF-8, so texts are converted on the way in.

#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/console.h"

namespace vardolin::vrealm {

using Json = nlohmann::ordered_json;

// A code page 437 text as a JSON string.
Json JsonText(std::string_view cp437);
// Prints `j` indented, one document.
void PrintJson(Console& out, const Json& j);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_JSON_OUTPUT_H_
