/*
 * Runs the outbound manager on the real platform and returns its exit status.
 */
#include <string>
#include <vector>

#include "platform/platform.h"
#include "vnetout/vnetout.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vardolin::RealPlatform p;
  return vardolin::vnetout::Run(args, p.get());
}
