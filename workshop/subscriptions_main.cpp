// VantrelSubscriptions: subscribes to items of the local Workshop (see
// subscriptions.h).
#include <iostream>
#include <string>
#include <vector>

#include "workshop/subscriptions.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return RunSubscriptions(args, std::cout, std::cerr);
}
