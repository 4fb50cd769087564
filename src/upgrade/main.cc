#include "platform/platform.h"
#include "upgrade/upgrade.h"

// Arguments are ignored: the program takes none.
int main() {
  vardolin::RealPlatform platform;
  return vardolin::upgrade::Run(platform.get());
}
