#pragma once
#include <vector>

#include "level/BonusUtils.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/Values.h"

namespace platform {
class Collider;
}

namespace game {

class SquadFormation;
class Runner;

// The squad's sensor at its centre: gates grow the crowd, the finish line ends a level without a
// boss, the stop at the finish reveals the gift area, obstacles kill the assigned runner.
class SquadDetection : public platform::Component {
 public:
  SquadDetection();
  void onStart() override;
  void onUpdate() override;

  SquadFormation* squadFormation = nullptr;
  Runner* runner = nullptr;
  platform::LayerMask doorLayer;
  platform::LayerMask finishLayer;
  platform::LayerMask obstacleLayer;
  platform::GameObject* Parent_Runner = nullptr;
  bool isContainerBoss = false;
  platform::Ref<platform::GameObject> GiftBonusRoot;
  platform::GameObject* ObjectWinControl = nullptr;
  bool bonusRunner = false;
  // The last gate taken and how many so far, for the feedback that shows them.
  Bonus lastBonus{BonusUtils::BonusType::Add, 0};
  int gatesTaken = 0;

 private:
  void DetectDoors();
  void DetectFinishLine();
  void DetectionObstacles();
  void BonusRunnerFinish();
  void SetLevelComplete();
  // Colliders of the mask within radius of the sensor, into hits_.
  size_t Query(const platform::LayerMask& mask, float radius);

  std::vector<platform::Collider*> hits_;
};

}  // namespace game
