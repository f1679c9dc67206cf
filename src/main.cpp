#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "autoplay/Autoplay.h"
#include "platform/app/App.h"
#include "platform/app/SdlApp.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::AppHooks hooks;
  hooks.windowLoop = platform::runWindowed;
  game::Autoplay autoplay;
  if (std::find(args.begin(), args.end(), "--autoplay") != args.end()) game::attachAutoplay(hooks, autoplay, std::cout);
  return platform::runApp(args, hooks);
}
