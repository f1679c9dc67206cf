#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/core/Log.h"
#include "shop/PetController.h"
#include "support/Harness.h"

namespace game {
namespace {

using platform::GameObject;
using platform::Vec3;
using platform::testing::Harness;

struct PetScene {
  Harness h;
  PetController* pets = nullptr;

  explicit PetScene(int storedPet = 0) {
    // Stored before the scene loads, so that the controller finds it when it spawns the pet.
    h.store.setInt("IndexPet", storedPet);
    h.loadFile(Harness::fixture("shop/pets.json"));
    pets = h.component<PetController>("Pets");
  }
  GameObject* pet() const { return pets->currentPet.get(); }
};

TEST(PetController, SpawnsTheStoredPetOnItsFirstWaypointAndDrawsTheNextAtOnce) {
  PetScene s(2);
  s.h.step();
  ASSERT_NE(s.pet(), nullptr);
  EXPECT_EQ(s.pet()->name(), "PetBunny(Clone)");
  EXPECT_EQ(s.pet()->parent(), nullptr);
  EXPECT_EQ(s.pet()->rotation(), platform::Quat(1, 0, 0, 0));
  // It stands on the waypoint it was spawned on, and already heads for another one.
  const Vec3 spawn = s.pet()->position();
  EXPECT_NE(s.pets->endPointPet->position(), spawn);
  // Of the four waypoints, one went to the spawn and one to the first target.
  EXPECT_EQ(s.pets->tempPointMovePets.size(), 2u);
  const float d = glm::distance(s.pets->endPointPet->position(), spawn);
  EXPECT_FLOAT_EQ(s.pets->speedPet, d >= 3.0f ? 8.0f : 4.0f);
}

TEST(PetController, EachCycleVisitsEveryWaypointOnce) {
  PetScene s;
  // At most one draw a frame; a refill of the emptied list comes first in its frame.
  s.h.step();
  GameObject* spawn = nullptr;  // the waypoint the pet still stands on
  for (GameObject* w : s.pets->listPointMovePets)
    if (w->position() == s.pet()->position()) spawn = w;
  ASSERT_NE(spawn, nullptr);
  std::vector<GameObject*> draws = {spawn, s.pets->endPointPet};
  while (draws.size() < 12 && s.h.world.time().frameCount < 20000) {
    const size_t before = s.pets->tempPointMovePets.size();
    s.h.step();
    const size_t after = s.pets->tempPointMovePets.size();
    // A draw shortens the list by one. From an empty list the refill to four comes first and
    // leaves three, so 4 stands in for the old size.
    if (after + 1 == (before == 0 ? 4u : before)) draws.push_back(s.pets->endPointPet);
  }
  ASSERT_EQ(draws.size(), 12u);
  for (size_t cycle = 0; cycle < 3; ++cycle) {
    // Only draws within one group of four must differ; the same waypoint may end one cycle and
    // begin the next.
    const std::set<GameObject*> seen(draws.begin() + long(cycle * 4), draws.begin() + long(cycle * 4 + 4));
    EXPECT_EQ(seen.size(), 4u) << "cycle " << cycle;
  }
}

TEST(PetController, WithOneWaypointThePetStaysOnIt) {
  PetScene s;
  GameObject* single = s.h.world.find("Points/W3");
  // Replaced before the first frame, so the spawn draws from this list as well.
  s.pets->listPointMovePets = {single};
  s.h.step(120);
  EXPECT_EQ(s.pets->endPointPet, single);
  EXPECT_EQ(s.pet()->position(), single->position());
}

TEST(PetController, WaypointsThatDifferOnlyInDepthAreReachedTogether) {
  PetScene s;
  GameObject* near = s.h.world.createObject("Near");
  GameObject* far = s.h.world.createObject("Far");
  far->setPosition({0, 0, 6});
  s.pets->listPointMovePets = {near, far};
  s.h.step();
  // Each frame the pet, still at x = 0 and y = 0, counts as arrived and draws again.
  for (int i = 0; i < 10; ++i) {
    GameObject* before = s.pets->endPointPet;
    const size_t left = s.pets->tempPointMovePets.size();
    s.h.step();
    // A refill can draw the same waypoint again, so a changed list size counts as a draw too.
    EXPECT_TRUE(s.pets->endPointPet != before || s.pets->tempPointMovePets.size() != left) << "frame " << i;
  }
}

TEST(PetController, SpeedStepsUpAtTwoAndThreeUnits) {
  const std::vector<std::pair<float, float>> cases = {
      {1.9f, 1.5f}, {2.0f, 4.0f}, {2.9f, 4.0f}, {3.0f, 8.0f}, {7.0f, 8.0f}};
  for (const auto& [distance, speed] : cases) {
    PetScene s;
    s.h.step();
    GameObject* target = s.h.world.createObject("Target");
    // The offset is along y alone, so the distance is the table's value. The limits are inclusive:
    // 2.0 already gives 4 and 3.0 gives 8.
    target->setPosition(s.pet()->position() + Vec3(0, distance, 0));
    s.pets->endPointPet = target;
    s.pets->speedPet = 0.0f;  // holds the pet still for this frame's move
    s.h.step();
    EXPECT_FLOAT_EQ(s.pets->speedPet, speed) << "distance " << distance;
  }
}

TEST(PetController, TheFirstMoveUsesTheSlowSpeed) {
  PetScene s;
  EXPECT_FLOAT_EQ(s.pets->speedPet, 1.5f);
}

// As in the shop: the line names the key and the value, and the first pet follows.
TEST(PetController, AStoredPetOutsideTheListIsSaidAndTheFirstPetFollows) {
  PetScene s(7);
  s.h.step(3);
  EXPECT_NE(s.pet(), nullptr);
  EXPECT_TRUE(platform::Log::contains("\"IndexPet\" is 7"));
}

}  // namespace
}  // namespace game
