#include "platform/app/App.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <unistd.h>

#include "platform/ads/AdSystem.h"
#include "platform/ads/LocalAdService.h"
#include "platform/app/Control.h"
#include "platform/app/Engine.h"
#include "platform/app/MainLoop.h"
#include "platform/app/Recording.h"
#include "platform/app/Version.h"
#include "platform/cloud/CloudClient.h"
#include "platform/core/BlockPool.h"
#include "platform/core/Log.h"
#include "platform/core/Module.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/data/Assets.h"
#include "platform/data/Content.h"
#include "platform/notify/NotificationService.h"
#include "platform/store/FolderLock.h"
#include "platform/store/MemoryStore.h"
#include "platform/store/Store.h"
#include "platform/time/WallClock.h"

namespace platform {

namespace {
// Game time moves on by this much a step, however long the step really takes.
constexpr float kHeadlessFrame = 1.0f / 60.0f;

// In control mode standard output carries the answers only: whatever else is written there
// (autoplay level lines, a library's chatter) goes to standard error instead.
FILE* takeStdoutForAnswers() {
  // Text still in the buffers has to leave before the descriptor is redirected, or it would come
  // out on standard error.
  std::fflush(stdout);
  std::cout.flush();
  // Keeps the original output open under a new descriptor before dup2 points the standard one
  // elsewhere.
  const int answers = dup(STDOUT_FILENO);
  if (answers < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return stdout;
  FILE* out = fdopen(answers, "w");
  return out ? out : stdout;
}

int64_t sinceEpochNs(WallClock::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The inverse of nanoseconds. The cast drops whatever is finer than the clock's tick, so a time
// taken from the same clock converts back exactly.
WallClock::TimePoint wallTime(int64_t ns) {
  return WallClock::TimePoint(std::chrono::duration_cast<WallClock::Clock::duration>(std::chrono::nanoseconds(ns)));
}

int controlLoop(World& world, Store& store, const AppHooks& hooks, FILE* answers, Recorder* recorder) {
  Control control(world, store, kHeadlessFrame);
  control.beforeFrame = hooks.beforeFrame;
  if (recorder) control.onStateLine = [recorder](const std::string& line) { recorder->control(line); };
  std::string line;
  bool quit = false;
  // Both quit tests come before getline, so after a quit the loop does not wait for another line.
  while (!quit && !world.quitRequested() && std::getline(std::cin, line)) {
    const std::string reply = control.handle(line, quit) + "\n";
    std::fwrite(reply.data(), 1, reply.size(), answers);
    // Output to a pipe is normally held in a buffer, and a controlling program that waits for the
    // answer before it sends its next line would wait forever.
    std::fflush(answers);
  }
  return 0;
}

class RecordedInput final : public InputSource {
 public:
  // Hands over a copy of whatever replayLoop last put in next, which therefore has to be set
  // before the step.
  void poll(InputFrame& frame) override { frame = next; }
  InputFrame next;
};

// Plays a recording's frames with their input and wall clock, and its --control lines between
// them; prints the final hash and whether it is the recorded one.
int replayLoop(World& world, Store& store, const Recording& recording) {
  RecordedInput input;
  world.input().setSource(&input);
  Control control(world, store, kHeadlessFrame);
  bool quit = false;
  int64_t frames = 0;
  for (const auto& entry : recording.entries) {
    if (world.quitRequested()) break;
    if (const auto* line = std::get_if<std::string>(&entry)) {
      // Repeats the line for its effect on the world; the reply is dropped, and the line does not
      // count as a frame.
      control.handle(*line, quit);
      continue;
    }
    const auto& frame = std::get<Recording::Frame>(entry);
    input.next = frame.input;
    // The clock is set before the step, so that game code in the step reads the recorded time.
    WallClock::hold(wallTime(frame.clockNs));
    world.step(frame.dt);
    ++frames;
  }
  // input is a local variable, so the world must let go of it before this function returns.
  world.input().setSource(nullptr);
  const uint64_t hash = Control::hashWorld(world);
  // Hash and frame count must both match. A recording without an end has nothing to compare with,
  // so it is reported as such and still returns 0.
  const bool same = recording.endHash == hash && recording.endFrames == frames;
  const char* verdict = !recording.ended ? "the recording has no end (the run was cut off)"
                        : same           ? "the same as recorded"
                                         : "NOT the recorded";
  std::printf("replay: %lld frames, hash %016llx: %s\n", static_cast<long long>(frames),
              static_cast<unsigned long long>(hash), verdict);
  std::fflush(stdout);
  if (!recording.ended || same) return 0;
  // Sixteen hex digits of a 64-bit hash and the terminating zero.
  char recorded[17];
  std::snprintf(recorded, sizeof recorded, "%016llx", static_cast<unsigned long long>(recording.endHash));
  Log::error("replay: the run recorded " + std::to_string(recording.endFrames) + " frames ending in hash " + recorded +
             "; the replay differs");
  return 1;
}

// The options a replay runs with: those of the recorded run that shape the game, headless.
AppOptions replayOptions(const AppOptions& recorded, const std::string& file) {
  // Starts from default options, so the recorded run's screenshot, control, record and frame
  // settings do not carry over.
  AppOptions o;
  o.headless = true;
  o.seed = recorded.seed;
  o.scene = recorded.scene;
  o.contentDir = recorded.contentDir;
  o.ads = recorded.ads;
  // A replay reaches no server; the embedded back end answers in its place.
  o.cloud = "embedded";
  o.replay = file;
  return o;
}

// --bug-report DIR: the log as it is written and the version now; the recording as the run goes
// (through --record); the store copy at the end.
struct BugReport {
  std::filesystem::path dir;
  FILE* log = nullptr;

  std::string begin(AppOptions& options) {
    dir = options.bugReport;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return "cannot create \"" + dir.string() + "\": " + ec.message();
    log = std::fopen((dir / "log.txt").c_str(), "wb");
    FILE* version = std::fopen((dir / "version.txt").c_str(), "wb");
    if (!log || !version) {
      for (FILE* f : {log, version})
        if (f) std::fclose(f);
      log = nullptr;
      return "cannot write in \"" + dir.string() + "\"";
    }
    std::string args;
    for (const auto& a : options.args) args += " " + a;
    std::fprintf(version, "crowdrun %s\ncommand line:%s\n", versionLine().c_str(), args.c_str());
    std::fclose(version);
    Log::teeTo(log);
    options.record = (dir / "recording.jsonl").string();
    return "";
  }

  // While the store is still open: the backup holds the commits its -wal file has too.
  void end(Store& store) {
    const auto copy = dir / "progress.db";
    std::error_code ec;
    // Clears away the copy an earlier report may have left in the same directory.
    std::filesystem::remove(copy, ec);
    if (auto err = store.backupTo(copy); !err.empty()) {
      Log::error("bug-report: no copy of the store: " + err);
    } else {
      Log::info("bug-report: wrote " + dir.string() + " (recording.jsonl, progress.db, log.txt, version.txt)");
    }
    // Log must drop the file before it is closed, or the next message would go to a closed stream.
    Log::teeTo(nullptr);
    std::fclose(log);
  }
};

int headlessLoop(World& world, const AppOptions& options, const AppHooks& hooks) {
  // Without a game that says when it is done, a headless run stops after ten seconds.
  const int64_t frames = options.frames >= 0 ? options.frames : (hooks.finished ? -1 : 600);
  for (int64_t i = 0; frames < 0 || i < frames; ++i) {
    if (world.quitRequested() || (hooks.finished && hooks.finished())) break;
    if (hooks.beforeFrame) hooks.beforeFrame(world);
    world.step(kHeadlessFrame);
  }
  return world.quitStatus();
}
// What a run owns, on the heap: in the browser its frames go on after runApp has returned.
struct AppRun {
  AppOptions options;
  const AppHooks& hooks;
  std::optional<Recording> replay;
  std::optional<BugReport> bugReport;
  std::optional<Recorder> recorder;
  // Declared first of the run's files so that it is let go only after the store has closed.
  FolderLock folderLock;
  std::unique_ptr<Store> store;
  std::optional<Content> content;
  std::optional<LocalAdService> ads;
  CloudSettings cloudSettings;
  std::unique_ptr<CloudClient> cloud;
  std::unique_ptr<NotificationService> notifications;
  std::optional<World> world;

  AppRun(AppOptions options, const AppHooks& hooks) : options(std::move(options)), hooks(hooks) {}
  int run();
};

int AppRun::run() {
  // Before anything can use Bullet or SQLite.
  const LibraryAllocators pooled = installLibraryAllocators();
  // The console shows warnings and errors; --log-level (or, for harnesses, CROWDRUN_LOG_LEVEL)
  // shows more of the log.
  const char* envLevel = std::getenv("CROWDRUN_LOG_LEVEL");
  if (auto level = logLevelNamed(!options.logLevel.empty() ? options.logLevel : envLevel ? envLevel : "warning")) {
    Log::setStderrLevel(*level);
  } else {
    Log::warning(std::string("CROWDRUN_LOG_LEVEL: no level \"") + envLevel + "\" (debug, info, warning or error)");
  }
  if (kPoolLibraryAllocations && !(pooled.bullet && pooled.sqlite))
    Log::info("app: Bullet or SQLite was used before the program's start and allocates from the heap");
  if (!options.replay.empty()) {
    replay.emplace();
    std::string error;
    if (error = loadRecording(options.replay, *replay); error.empty()) {
      const auto recorded = parseOptions(replay->args, error, hooks.gameOptions);
      if (recorded) options = replayOptions(*recorded, options.replay);
      if (!recorded) error = "its command line does not parse here: " + error;
    }
    if (!error.empty()) {
      std::fprintf(stderr, "crowdrun: --replay: %s\n", error.c_str());
      return 2;
    }
  }
  if (!options.bugReport.empty()) {
    if (auto err = bugReport.emplace().begin(options); !err.empty()) {
      std::fprintf(stderr, "crowdrun: --bug-report: %s\n", err.c_str());
      return 2;
    }
  }
  if (!options.record.empty()) {
    if (auto err = recorder.emplace().open(options.record); !err.empty()) {
      std::fprintf(stderr, "crowdrun: --record: %s\n", err.c_str());
      return 2;
    }
  }
  FILE* answers = options.control ? takeStdoutForAnswers() : stdout;
  if (!options.screenshot.empty() && !hooks.windowLoop) {
    std::fprintf(stderr, "%s: --screenshot needs the renderer, which this build lacks\n", hooks.program.name.c_str());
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
    Log::warning("no display (DISPLAY and WAYLAND_DISPLAY are not set): running headless, as --headless does");
    options.headless = true;
  }

  Random::seed(options.seed);
  if (replay) {
    // A replay starts from the recorded store and leaves the player's own alone.
    store = std::make_unique<MemoryStore>();
    for (const auto& [key, value] : replay->store) store->set(key, value);
  } else if (hooks.storeInMemory) {
    store = std::make_unique<MemoryStore>();
  } else {
    const std::filesystem::path dataDir =
        options.dataDir.empty() ? defaultDataDir() : std::filesystem::path(options.dataDir);
    auto taken = FolderLock::take(dataDir);
    if (!taken) {
      std::fprintf(stderr, "crowdrun: %s\n", taken.error().c_str());
      return 1;
    }
    folderLock = std::move(taken).value();
    store = openStore(dataDir);
    if (hooks.playOnStoreCopy) {
      auto copy = std::make_unique<MemoryStore>();
      for (const auto& key : store->keys())
        if (const auto value = store->find(key)) copy->set(key, *value);
      store = std::move(copy);
      Log::info("store: playing on a copy of the saved progress; nothing of this run is saved");
    }
  }

  if (!options.contentDir.empty()) {
    if (std::error_code ec; !std::filesystem::is_directory(options.contentDir, ec)) {
      std::fprintf(stderr, "%s: --content \"%s\" is not a folder\n", hooks.program.name.c_str(),
                   options.contentDir.c_str());
      return 2;
    }
    Assets::setContentOverride(options.contentDir);
  }
  Content& content = this->content.emplace(Content::defaultRoot());
  Content::setCurrent(&content);
  if (auto err = content.loadLayers(); !err.empty()) {
    Log::error(err);
    return 1;
  }

  auto adConfig = loadAdConfig(content.root() / "ads.json");
  if (!adConfig) {
    Log::error(adConfig.error());
    return 1;
  }
  // Without a player, full-screen ads end by themselves.
  adConfig->autoClose = replay ? !replay->windowed : !windowed;
  options.ads.applyTo(*adConfig);
  LocalAdService& ads = this->ads.emplace(*adConfig);
  cloudSettings.remoteConfigFile = content.root() / "remote_config.json";
  if (auto err = loadCloudSettings(content.root() / "cloud.json", cloudSettings); !err.empty()) {
    Log::error("cloud: " + err + "; the default settings serve");
  }
  if (options.cloud == "embedded") {
    cloudSettings.url.clear();
  } else if (!options.cloud.empty()) {
    cloudSettings.url = options.cloud;
  }
  cloud = makeCloudClient(*store, cloudSettings);
  Log::info("cloud: " + cloud->describe());
  notifications = std::make_unique<NotificationService>(*store);
  Log::info(std::string("notify: delivery through the ") + notifications->deliveryName());

  int code = 0;
  {
    World& world = this->world.emplace();
    Services& services = Services::of(world);
    services.setStore(store.get());
    services.setAds(&ads);
    services.setCloud(cloud.get());
    services.setNotifications(notifications.get());
    // A screenshot run plays no sound.
    installEngineSystems(world, EngineOptions{!windowed, windowed && options.screenshot.empty()});
    world.addSystem<AdSystem>(world, ads);
    content.attachTo(world);
    if (hooks.setup) hooks.setup(world, options);
    if (recorder) {
      // From here on the run reads the wall clock once a frame, as its replay will.
      const int64_t start = sinceEpochNs(WallClock::unheld());
      WallClock::hold(wallTime(start));
      recorder->begin(options.args, windowed, start, *store);
      world.input().onFrame = [this](const InputFrame& input, float dt) {
        const int64_t now = sinceEpochNs(WallClock::unheld());
        WallClock::hold(wallTime(now));
        recorder->frame(input, dt, now);
      };
    }
    if (replay) WallClock::hold(wallTime(replay->clockNs));
    const std::string scene = options.scene.empty() ? hooks.firstScene : options.scene;
    if (auto err = world.loadSceneNow(scene); !err.empty()) {
      // loadSceneNow has logged the one error line.
      code = 1;
    } else if (replay) {
      code = replayLoop(world, *store, *replay);
    } else if (options.control) {
      code = controlLoop(world, *store, hooks, answers, recorder ? &*recorder : nullptr);
    } else if (windowed) {
      code = hooks.windowLoop(world, options, hooks);
      // The browser's frames go on: the run is kept as it is, to the end of the page.
      if (mainLoopContinues()) return code;
    } else {
      code = headlessLoop(world, options, hooks);
    }
    if (recorder) {
      world.input().onFrame = nullptr;
      const uint64_t hash = Control::hashWorld(world);
      recorder->end(hash);
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
      Log::info("record: " + std::to_string(recorder->frames()) + " frames, hash " + hex + ", in " + options.record);
    }
    if (recorder || replay) WallClock::release();
    this->world.reset();
  }
  if (bugReport) bugReport->end(*store);
  // The services stop before the store closes: what they have not sent stays in it.
  notifications.reset();
  cloud.reset();
  Content::setCurrent(nullptr);
  listLoadedObjectsIfAsked();
  return code;
}
}  // namespace

int runApp(AppOptions options, const AppHooks& hooks) {
  auto run = std::make_unique<AppRun>(std::move(options), hooks);
  const int code = run->run();
  if (mainLoopContinues()) keepForMainLoop(std::move(run));
  return code;
}

}  // namespace platform
