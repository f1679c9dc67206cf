#include <string>
#include <vector>

#include "platform/app/App.h"
#include "platform/app/SdlApp.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::AppHooks hooks;
  hooks.windowLoop = platform::runWindowed;
  return platform::runApp(args, hooks);
}
