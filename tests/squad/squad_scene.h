#pragma once
#include <gtest/gtest.h>

#include "run/ConstanceGame.h"
#include "run/UIManager.h"
#include "squad/Runner.h"
#include "squad/SlideInput.h"
#include "squad/SquadController.h"
#include "squad/SquadFormation.h"
#include "support/Harness.h"

namespace game::testing {

// The real game scene after its first frame: the squad stands in the menu with one runner.
class SquadScene : public ::testing::Test {
 protected:
  void SetUp() override { loadMain(); }
  void loadMain() {
    h.load("Main");
    h.step(1);
    squad = h.find("Squad");
    formation = h.component<SquadFormation>("Squad/Runners Parent");
    controller = h.component<SquadController>("Squad");
    pool = h.find("RunnersParentTemp");
    ui = h.component<Corvane::UIManager>("Canvas");
    ASSERT_TRUE(squad && formation && controller && pool && ui);
  }
  int shown() const { return int(formation->gameObject().childCount()); }
  Runner* runner(size_t i) const { return formation->gameObject().child(i)->getComponent<Runner>(); }
  // Shows bodies up to `bodies`, sets the logical count and lets the new runners start.
  void squadOf(int bodies, int count) {
    formation->AddRunners(bodies - shown(), false);
    ConstanceGame::of(h.world).CURRENT_PLAYER = count;
    h.step(1);
    ASSERT_EQ(shown(), bodies);
  }

  platform::testing::Harness h;
  platform::GameObject* squad = nullptr;
  SquadFormation* formation = nullptr;
  SquadController* controller = nullptr;
  platform::GameObject* pool = nullptr;
  Corvane::UIManager* ui = nullptr;
};

}  // namespace game::testing
