#include <string>
#include <vector>

#include "platform/app/App.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::AppHooks hooks;
  return platform::runApp(args, hooks);
}
