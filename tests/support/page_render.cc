/*
 * Starts the browser three times in one scratch directory: for the document, for a picture of the
 * page and for a picture of an empty page. The two picture sizes let a caller tell a drawn page
 * from a blank one.
 */
#include "tests/support/page_render.h"

#include <vector>

#include "tests/support/test_support.h"

namespace vardolin::testing {
namespace {

// The time limit ends a hung browser after 120 seconds with a nonzero status, which makes the
// render count as failed. Home and profile lie in `work`, so the user's own are not used.
RunResult Chromium(const std::string& work, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--headless", "--no-sandbox", "--disable-gpu",
                                  "--hide-scrollbars", "--window-size=1200,900",
                                  "--user-data-dir=" + work + "/chromium-profile"};
  all.insert(all.end(), args.begin(), args.end());
  return RunPath("/usr/bin/timeout", [&] {
    std::vector<std::string> t = {"120", "/usr/bin/chromium"};
    t.insert(t.end(), all.begin(), all.end());
    return t;
  }(), work, "", {{"HOME", work}});
}

}  // namespace

RenderedPage RenderInChromium(const std::string& page, const std::string& work) {
  RenderedPage out;
  WriteFileBytes(work + "/blank.html", "<!DOCTYPE html><html><body></body></html>\n");
  RunResult dom = Chromium(work, {"--dump-dom", "file://" + page});
  RunResult shot = Chromium(work, {"--screenshot=" + work + "/page.png", "file://" + page});
  RunResult blank =
      Chromium(work, {"--screenshot=" + work + "/blank.png", "file://" + work + "/blank.html"});
  out.log = dom.out + shot.out + blank.out;
  out.rendered = dom.exit_code == 0 && shot.exit_code == 0 && blank.exit_code == 0 &&
                 FileExists(work + "/page.png") && FileExists(work + "/blank.png");
  out.dom = dom.out;
  // A picture that was not written reads as empty, so its size is 0.
  out.screenshot_bytes = static_cast<int64_t>(ReadFileBytes(work + "/page.png").size());
  out.blank_bytes = static_cast<int64_t>(ReadFileBytes(work + "/blank.png").size());
  return out;
}

}  // namespace vardolin::testing
