#include "platform/app/App.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

#include "platform/ads/AdSystem.h"
#include "platform/ads/LocalAdService.h"
#include "platform/app/Control.h"
#include "platform/app/Engine.h"
#include "platform/cloud/CloudClient.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/data/Assets.h"
#include "platform/data/Content.h"
#include "platform/notify/NotificationService.h"
#include "platform/store/Store.h"

namespace platform {

namespace {
constexpr float kHeadlessFrame = 1.0f / 60.0f;

// In control mode standard output carries the answers only: whatever else is written there
// (autoplay level lines, a library's chatter) goes to standard error instead.
FILE* takeStdoutForAnswers() {
  std::fflush(stdout);
  std::cout.flush();
  const int answers = dup(STDOUT_FILENO);
  if (answers < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return stdout;
  FILE* out = fdopen(answers, "w");
  return out ? out : stdout;
}

int controlLoop(World& world, Store& store, const AppHooks& hooks, FILE* answers) {
  Control control(world, store, kHeadlessFrame);
  control.beforeFrame = hooks.beforeFrame;
  std::string line;
  bool quit = false;
  while (!quit && !world.quitRequested() && std::getline(std::cin, line)) {
    const std::string reply = control.handle(line, quit) + "\n";
    std::fwrite(reply.data(), 1, reply.size(), answers);
    std::fflush(answers);
  }
  return 0;
}

int headlessLoop(World& world, const AppOptions& options, const AppHooks& hooks) {
  // Without a game that says when it is done, a headless run stops after ten seconds.
  const int64_t frames = options.frames >= 0 ? options.frames : (hooks.finished ? -1 : 600);
  for (int64_t i = 0; frames < 0 || i < frames; ++i) {
    if (world.quitRequested() || (hooks.finished && hooks.finished())) break;
    if (hooks.beforeFrame) hooks.beforeFrame(world);
    world.step(kHeadlessFrame);
  }
  return 0;
}
}  // namespace

int runApp(AppOptions options, const AppHooks& hooks) {
  FILE* answers = options.control ? takeStdoutForAnswers() : stdout;
  if (!options.screenshot.empty() && !hooks.windowLoop) {
    std::fprintf(stderr, "crowdrun: --screenshot needs the renderer, which this build lacks; %s\n",
                 hooks.usage.c_str());
    return 2;
  }
#ifdef __EMSCRIPTEN__
  const bool hasDisplay = true;  // the page's canvas
#else
  const bool hasDisplay = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
#endif
  // Screenshots render offscreen, so they need no display.
  const bool windowed =
      !options.headless && !options.control && hooks.windowLoop && (hasDisplay || !options.screenshot.empty());
  if (!options.headless && !windowed && !options.control) {
    Log::info("app: no display, running headless");
    options.headless = true;
  }

  Random::seed(options.seed);
  auto store = openStore(options.dataDir.empty() ? defaultDataDir() : std::filesystem::path(options.dataDir));
  Services::setStore(store.get());

  if (!options.contentDir.empty()) Assets::setContentOverride(options.contentDir);
  Content content(Content::defaultRoot());
  Content::setCurrent(&content);
  if (auto err = content.loadLayers(); !err.empty()) {
    Log::error(err);
    return 1;
  }

  std::string adError;
  auto adConfig = loadAdConfig(content.root() / "ads.json", adError);
  if (!adConfig) {
    Log::error(adError);
    return 1;
  }
  // Without a player, full-screen ads end by themselves.
  adConfig->autoClose = !windowed;
  options.ads.applyTo(*adConfig);
  LocalAdService ads(*adConfig);
  Services::setAds(&ads);
  CloudSettings cloudSettings;
  cloudSettings.remoteConfigFile = content.root() / "remote_config.json";
  if (auto err = loadCloudSettings(content.root() / "cloud.json", cloudSettings); !err.empty()) {
    Log::error("cloud: " + err + "; the default settings serve");
  }
  if (options.cloud == "embedded") {
    cloudSettings.url.clear();
  } else if (!options.cloud.empty()) {
    cloudSettings.url = options.cloud;
  }
  auto cloud = makeCloudClient(*store, cloudSettings);
  Services::setCloud(cloud.get());
  Log::info("cloud: " + cloud->describe());
  auto notifications = std::make_unique<NotificationService>(*store);
  Services::setNotifications(notifications.get());
  Log::info(std::string("notify: delivery through the ") + notifications->deliveryName());

  int code = 0;
  {
    World world;
    // A screenshot run plays no sound.
    installEngineSystems(world, EngineOptions{!windowed, windowed && options.screenshot.empty()});
    world.addSystem<AdSystem>(world, ads);
    content.attachTo(world);
    if (hooks.setup) hooks.setup(world, options);
    const std::string scene = options.scene.empty() ? hooks.firstScene : options.scene;
    if (auto err = world.loadSceneNow(scene); !err.empty()) {
      // loadSceneNow has logged the one error line.
      code = 1;
    } else if (options.control) {
      code = controlLoop(world, *store, hooks, answers);
    } else if (windowed) {
      code = hooks.windowLoop(world, options, hooks);
    } else {
      code = headlessLoop(world, options, hooks);
    }
  }
  // The services stop before the store closes: what they have not sent stays in it.
  Services::setNotifications(nullptr);
  notifications.reset();
  Services::setCloud(nullptr);
  cloud.reset();
  Content::setCurrent(nullptr);
  Services::setAds(nullptr);
  Services::setStore(nullptr);
  return code;
}

}  // namespace platform
