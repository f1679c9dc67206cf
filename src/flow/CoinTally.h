#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/math/Math.h"

namespace platform {
class RectTransform;
class Text;
}  // namespace platform

namespace game {

// On the level-complete screen: once coins are paid, a stream of coins flies from the reward to
// the balance and the balance counts up as they land, ending on the stored balance. A second
// payment (the tripled reward) flies again.
class CoinTally : public platform::Component {
 public:
  platform::Text* balanceText = nullptr;
  platform::RectTransform* from = nullptr;  // the reward's coin
  platform::RectTransform* to = nullptr;    // the balance's coin
  int coins = 10;
  float startDelay = 0.6f;  // lets the panel come in first
  float stagger = 0.07f;    // seconds between two coins leaving
  float flySeconds = 0.55f;
  float arcHeight = 140.0f;  // canvas units the path bows up by
  platform::Vec2 coinSize{54.0f, 54.0f};
  std::string coinSprite = "coin";
  platform::Vec4 coinColor{1.0f, 0.82f, 0.1f, 1.0f};

  // The balance the label shows now.
  int shownBalance() const { return shown_; }
  bool isFlying() const { return flight_ >= 0.0f; }

  void onStart() override;
  void onUpdate() override;

 private:
  struct Coin {
    platform::Ref<platform::GameObject> object;
    platform::RectTransform* rect = nullptr;
    bool landed = false;
  };

  void Launch(int target);
  void Fly(float dt);
  void Show(int balance);
  platform::Vec2 LocalOf(const platform::RectTransform* rect) const;

  std::vector<Coin> coins_;
  int shown_ = 0;
  int startValue_ = 0;
  int target_ = 0;
  int landed_ = 0;
  float flight_ = -1.0f;  // seconds since the launch; below 0 while idle
  platform::Vec2 start_{0.0f};
  platform::Vec2 end_{0.0f};
};

}  // namespace game
