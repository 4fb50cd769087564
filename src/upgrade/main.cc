/*
 * Drops the program name and passes the remaining arguments to Run for the exit status.
 */
#include <string>
#include <vector>

#include "platform/platform.h"
#include "upgrade/upgrade.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vardolin::RealPlatform platform;
  return vardolin::upgrade::Run(args, platform.get());
}
