#ifndef VARDOLIN_VREALM_HTML_TEXT_H_
#define VARDOLIN_VREALM_HTML_TEXT_H_

// Realm texts (code page 437, possibly with display codes) in the kit's
// HTML and SVG pages.

#include <string>
#include <string_view>

namespace vardolin::vrealm {

// UTF-8 with the characters HTML gives a meaning escaped; control
// characters other than tab are left out.
std::string HtmlEscape(std::string_view cp437);

// One display line with its colour codes as styled spans, as the game
// shows it on a black screen: capitals set the text colour, lower case the
// background, "H" high intensity, "L" back to normal. A code that the game
// does not know is dropped with its character, like a "^" at the end.
std::string DisplayLineToHtml(std::string_view cp437);

}  // namespace vardolin::vrealm

#endif  // VARDOLIN_VREALM_HTML_TEXT_H_
