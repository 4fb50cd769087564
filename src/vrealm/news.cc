// vrealm news: the realm's news and scoreboard display files as one HTML
// page, coloured as the game shows them. The page needs nothing else to be
// viewed.

#include <cctype>

#include "data/coding.h"
#include "platform/file_system.h"
#include "vrealm/args.h"
#include "vrealm/commands.h"
#include "vrealm/html_text.h"
#include "vrealm/realm_files.h"

namespace vardolin::vrealm {

const char kNewsUsage[] =
    "Usage: vrealm news DIR -o FILE.html\n"
    "Writes the display files of the realm DIR (today's and yesterday's news,\n"
    "the local and the realm scoreboard, from its DataPath) as one HTML page\n"
    "with their colour codes shown as the game shows them.\n\n"
    "  -o, --output FILE   the page to write\n";

namespace {

struct DisplayFile {
  const char* name;
  const char* title;
};

// The sections appear on the page in this order, whether or not their files exist.
const DisplayFile kFiles[] = {
    {"Vnewst.vdi", "Today's news"},
    {"Vnewsy.vdi", "Yesterday's news"},
    {"Vscorel.vdi", "Local scoreboard"},
    {"Vscorer.vdi", "Realm scoreboard"},
};

// A null text means that the file is absent, an empty one that it exists without content, and the
// page words the two differently. The title and file name go in unescaped because they come from
// the fixed table above.
std::string Section(const DisplayFile& f, const std::string* text) {
  std::string s = "<h2>" + std::string(f.title) + " <small>(" + f.name + ")</small></h2>\n";
  if (text == nullptr) return s + "<p class=\"none\">not written yet</p>\n";
  if (text->empty()) return s + "<p class=\"none\">empty</p>\n";
  s += "<pre>";
  // Lines are converted one at a time and the newline is put back, since the pre element relies on
  // it for the line breaks.
  for (const std::string& line : TextLines(*text)) s += DisplayLineToHtml(line) + "\n";
  return s + "</pre>\n";
}

}  // namespace

// The page is put together in memory and written at the very end, so an error while reading a
// display file leaves the output file untouched.
void RunNews(const std::vector<std::string>& argv, Platform& platform) {
  const OutputArgs args = ParseOutputArgs(argv, "the page's file (.html)");
  const std::string& output = args.output;
  FileSystem& fs = *platform.fs;
  RealmFiles realm = OpenRealm(fs, args.dir);
  std::string title = "News of " + Trim(realm.config.RealmName);
  std::string page =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
      "</title>\n<style>body{font-family:sans-serif;margin:1em}"
      "pre{background:#000;color:#aaa;padding:.6em;font:15px/1.25 monospace;"
      "display:inline-block;min-width:80ch}.none{color:#777}</style>\n</head><body>\n<h1>" +
      HtmlEscape(title) + "</h1>\n";
  // Counts the files found, empty ones included: with one file missing and one of the other three
  // empty, the closing message says 3.
  int shown = 0;
  for (const DisplayFile& f : kFiles) {
    std::string path = realm.Path(realm.config.DataPath, f.name);
    if (!fs.Exists(path)) {
      // A missing file is no error: its section stays on the page with a note, and the loop goes
      // on to the next.
      page += Section(f, nullptr);
      continue;
    }
    std::string text = ReadWholeFile(fs, path);
    page += Section(f, &text);
    ++shown;
  }
  page += "</body></html>\n";
  WriteWholeFile(fs, output, page);
  platform.console->PrintLine("News page of " + std::to_string(shown) +
                              " display files written to " + output);
}

}  // namespace vardolin::vrealm
