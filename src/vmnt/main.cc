/*
 * Passes the arguments to Run and exits with its result.
 */
#include <string>
#include <vector>

#include "platform/platform.h"
#include "vmnt/vmnt.h"

int main(int argc, char** argv) {
  // Skips argv[0], the program name.
  std::vector<std::string> args(argv + 1, argv + argc);
  vardolin::RealPlatform p;
  return vardolin::vmnt::Run(args, p.get());
}
