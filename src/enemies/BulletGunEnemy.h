#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace game {

// Turns the object so that its forward axis points at `point`, world up kept up. A point at the
// object's own position leaves it as it is.
void faceTowards(platform::GameObject& object, const platform::Vec3& point);

// A gun enemy's bullet: re-aims at its runner (plus a fixed offset) every frame, lives one
// second and kills the first runner it touches. The firing enemy sets every field. A pooled
// bullet hides instead of going when its flight ends.
class BulletGunEnemy : public platform::Component {
 public:
  static constexpr float kLifetime = 1.0f;

  platform::Ref<platform::GameObject> target;
  float speedBullet = 10.0f;
  float xOffset = 0.0f;
  float yOffset = 0.0f;

  void onStart() override;
  void onEnable() override;
  void onUpdate() override;
  void onTriggerStay(const platform::Collision& collision) override;

 private:
  bool flown_ = false;  // a pooled bullet shown again starts its second of life at once
};

}  // namespace game
