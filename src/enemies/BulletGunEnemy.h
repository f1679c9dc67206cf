#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

// A homing bullet: re-aims at its target (plus a fixed offset) every frame, lives one second and
// kills the first runner it touches.
class BulletGunEnemy : public platform::Component {
 public:
  static constexpr float kLifetime = 1.0f;

  void onStart() override;
  void onUpdate() override;
  void onTriggerStay(const platform::Collision& collision) override;

  platform::Ref<platform::GameObject> target;
  float speedBullet = 10.0f;
  float xOffset = 0.0f;
  float yOffset = 0.0f;
};

}  // namespace game
