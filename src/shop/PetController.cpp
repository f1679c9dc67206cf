/*
 * Spawns the saved pet at a random waypoint and steers it from one waypoint to the next, drawing
 * them from a working copy of the list that shrinks with each draw. An update moves the pet,
 * refills the copy if it has run out, draws again on arrival and sets the speed for the next
 * frame. With a saved index outside the list no pet is spawned and updates do nothing.
 */
#include "shop/PetController.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"
#include "run/PlayerPrefsManager.h"

namespace game {

using platform::Vec3;

// Needs a non-empty tempPointMovePets: onStart copies the full list just before, and onUpdate
// refills it ahead of the arrival test.
void PetController::DrawWaypoint() {
  const int k = platform::Random::range(0, int(tempPointMovePets.size()));
  endPointPet = tempPointMovePets[size_t(k)];
  tempPointMovePets.erase(tempPointMovePets.begin() + k);
}

void PetController::onStart() {
  tempPointMovePets = listPointMovePets;
  const int pet = prefs::GetIndexPet(world());
  // A negative index turns into a huge size_t and fails this test too.
  if (size_t(pet) >= listPets.size()) {
    platform::Log::error("shop: PetController.listPets holds no pet " + std::to_string(pet) +
                         "; no pet follows the squad");
    return;
  }
  DrawWaypoint();
  currentPet = platform::instantiate(listPets[size_t(pet)], endPointPet->position(), platform::Quat(1, 0, 0, 0));
}

void PetController::onUpdate() {
  platform::GameObject* pet = currentPet.get();
  if (!pet) return;
  const Vec3 from = pet->position();
  const Vec3 to = endPointPet->position();
  const Vec3 d = to - from;
  const float step = speedPet * world().time().deltaTime;
  const float length = glm::length(d);
  // Stopping on the target when the step would reach it prevents overshoot and also covers a
  // length of 0, which must not be divided by.
  pet->setPosition(length <= step ? to : from + d / length * step);

  if (tempPointMovePets.empty()) tempPointMovePets = listPointMovePets;
  // The arrival test reads x and y only.
  const Vec3 p = pet->position();
  if (glm::distance(platform::Vec2(p.x, p.y), platform::Vec2(endPointPet->position())) < kArriveDistance)
    DrawWaypoint();

  const float distance = glm::distance(endPointPet->position(), pet->position());
  // At a distance of 3.5 the next step uses speed 8, at 2.5 speed 4, at 1.2 speed 1.5.
  speedPet = distance >= 3.0f ? 8.0f : distance >= 2.0f ? 4.0f : 1.5f;
}

PLATFORM_REGISTER_COMPONENT(PetController) {
  t.field("listPets", &PetController::listPets);
  t.field("listPointMovePets", &PetController::listPointMovePets);
  t.field("tempPointMovePets", &PetController::tempPointMovePets);
  t.field("currentPet", &PetController::currentPet);
  t.field("endPointPet", &PetController::endPointPet);
  t.field("speedPet", &PetController::speedPet);
  // The waypoints are dereferenced above without a test, so an empty list or a null entry is
  // reported here.
  t.check([](const PetController& c) -> std::string {
    if (c.listPointMovePets.empty()) return "listPointMovePets needs at least one waypoint";
    for (const auto* w : c.listPointMovePets)
      if (!w) return "listPointMovePets holds an empty entry";
    return "";
  });
}

}  // namespace game
