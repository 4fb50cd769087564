#ifndef VARDOLIN_TESTS_SUPPORT_PAGE_RENDER_H_
#define VARDOLIN_TESTS_SUPPORT_PAGE_RENDER_H_

// Renders a page the kit wrote in headless Chromium, as a person's browser
// would show it.

#include <cstdint>
#include <string>

namespace vardolin::testing {

struct RenderedPage {
  bool rendered = false;
  std::string dom;              // the document after rendering
  int64_t screenshot_bytes = 0;  // PNG of the page
  int64_t blank_bytes = 0;       // PNG of an empty page of the same size
  std::string log;              // what the browser said, for a failing test
};

// `page` is an absolute path; `work` a scratch directory.
RenderedPage RenderInChromium(const std::string& page, const std::string& work);

}  // namespace vardolin::testing

#endif  // VARDOLIN_TESTS_SUPPORT_PAGE_RENDER_H_
