/*
 * Hands the arguments after the program name to Run and returns its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "vrealm/vrealm.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vardolin::RealPlatform platform;
  return vardolin::vrealm::Run(args, platform.get(), std::cerr);
}
