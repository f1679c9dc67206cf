#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "autoplay/Autoplay.h"
#include "platform/app/App.h"
#include "platform/app/Options.h"
#include "platform/app/SdlApp.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::AppHooks hooks;
  hooks.windowLoop = platform::runWindowed;
  game::Autoplay autoplay;
  // --x3 belongs to the bot, not to the engine's command line.
  const auto x3 = std::find(args.begin(), args.end(), "--x3");
  if (x3 != args.end()) {
    args.erase(x3);
    autoplay.pressX3 = true;
  }
  const bool autoplaying = std::find(args.begin(), args.end(), "--autoplay") != args.end();
  if (autoplay.pressX3 && !autoplaying) {
    std::fprintf(stderr, "crowdrun: --x3 needs --autoplay; %s [--x3]\n", platform::kUsage);
    return 2;
  }
  if (autoplaying) game::attachAutoplay(hooks, autoplay, std::cout);
  return platform::runApp(args, hooks);
}
