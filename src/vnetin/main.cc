#include "platform/platform.h"
#include "vnetin/vnetin.h"

// The program takes no arguments.
int main() {
  vardolin::RealPlatform platform;
  return vardolin::vnetin::Run(platform.get());
}
