// A run pinned to one hash: the same fixture, seed and input script must end in exactly this
// state on every compiler and library version, not only twice in a row on one build. A change
// that moves the game on purpose updates the literal and says why in its commit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/app/Control.h"
#include "platform/core/Random.h"
#include "run/UIManager.h"
#include "squad/SquadFormation.h"
#include "support/Harness.h"

namespace {

constexpr uint64_t kPinnedHash = 0xbc76c29b28f07303;

std::string hex(uint64_t v) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

TEST(Determinism, PinnedRunEndsInTheRecordedState) {
  platform::testing::Harness h(20261223);
  h.loadFile(platform::testing::Harness::fixture("determinism/Pinned.json"));
  Corvane::UIManager::statics(h.world).gameState = Corvane::UIManager::GameState::GAME;
  h.step(1);
  auto* formation = h.component<game::SquadFormation>("Squad/Runners Parent");
  ASSERT_NE(formation, nullptr);
  formation->AddRunners(24, true);

  // Steer left and right across the road while running into the enemies and the gun.
  platform::Control control(h.world, h.store);
  bool quit = false;
  const char* script[] = {
      "step 20", "touch down 360 400", "step 2",  "touch move 200 400", "step 30",  "touch move 560 400",
      "step 45", "touch move 360 400", "step 20", "touch up 360 400",   "step 120", "touch down 300 400",
      "step 1",  "touch move 520 400", "step 60", "touch up 520 400",   "step 180"};
  for (const char* line : script) control.handle(line, quit);

  const uint64_t hash = platform::Control::hashWorld(h.world);
  EXPECT_EQ(hex(hash), hex(kPinnedHash)) << "runners left: " << formation->runnerCount();
}

}  // namespace
