#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/app/App.h"
#include "platform/app/Engine.h"
#include "platform/app/Options.h"
#include "platform/core/BlockPool.h"
#include "platform/physics/CollisionWorld.h"
#include "platform/store/SqliteStore.h"
#include "support/Program.h"

namespace platform {
namespace {

enum class UsedBefore { Nothing, Bullet, Sqlite };

// In a fresh process (the choice is made once per process): uses a library or not, then starts
// the program headless for a few frames of the game scene. Prints what was pooled before the
// start, when the first scene loaded, and whether the pool served the run.
void startAfter(UsedBefore used, const std::string& dataDir) {
  const LibraryAllocators before = libraryAllocators();
  const uint64_t poolBefore = BlockPool::shared().stats().heapRequests;
  if (used == UsedBefore::Bullet) {
    CollisionWorld early;
    early.create(ColliderDef{});
  }
  if (used == UsedBefore::Sqlite) SqliteStore::open(dataDir).value();
  std::string error;
  const auto options = parseOptions({"--headless", "--scene", "Main", "--frames", "30", "--data-dir", dataDir}, error);
  if (!options) std::exit(3);
  LibraryAllocators atStart;
  AppHooks hooks;
  hooks.setup = [&atStart](World&, const AppOptions&) { atStart = libraryAllocators(); };
  const int code = runApp(*options, hooks);
  std::fprintf(stderr, "before %d%d poolBefore %d start %d%d poolUsed %d\n", before.bullet, before.sqlite,
               poolBefore > 0, atStart.bullet, atStart.sqlite, BlockPool::shared().stats().heapRequests > 0);
  std::exit(code);
}

TEST(LibraryAllocators, TheProgramsStartPutsBulletAndSqliteOnTheBlockPoolUnlessOneWasUsedBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A library used before the start keeps the heap it began on (its blocks are freed where they
  // came from) and the run plays all the same.
  struct Case {
    UsedBefore used;
    const char* pooled;  // bullet, sqlite once started
  } cases[] = {{UsedBefore::Nothing, "11"}, {UsedBefore::Bullet, "01"}, {UsedBefore::Sqlite, "10"}};
  for (const Case& c : cases) {
    testing::TempDir dir;
    const std::string pooled = kPoolLibraryAllocations ? c.pooled : "00";
    const std::string poolUsed = kPoolLibraryAllocations && pooled != "00" ? "1" : "[01]";
    EXPECT_EXIT(startAfter(c.used, dir.path().string()), ::testing::ExitedWithCode(0),
                "before 00 poolBefore 0 start " + pooled + " poolUsed " + poolUsed + "\n$")
        << "used before the start: " << int(c.used);
  }
}

}  // namespace
}  // namespace platform
