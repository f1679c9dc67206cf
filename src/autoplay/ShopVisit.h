#pragma once
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace platform {
class World;
}

namespace game {

// The autoplay's shopping trips, through input only: between levels it buys the cheapest skin
// it can afford in the shop scene (choosing the newest pet on the way), or, when no skin is
// affordable, plays the item shop's roulette once. Purchases are reported with the next level.
class ShopVisit {
 public:
  bool enabled = false;

  // In the game scene's menu: the button to press instead of play ("ShopBtn", "SetShop"), or
  // null. Asks at most once per game scene load.
  const char* errandInMenu(platform::World& world);
  // Runs the item shop once opened; true while it still has work there.
  bool inItemShop(platform::World& world);
  // Every frame of the shop scene.
  void inShopScene(platform::World& world);
  void sceneChanged();
  // Appends what was bought since the last call, as ", bought ..." parts of a level line.
  void moveReportTo(std::string& out);

 private:
  enum class Step { Start, ToPets, ChoosePet, ToSkins, Buy, Leave, Done };

  void tap(platform::World& world, platform::Vec2 at);
  bool pointerBusy(platform::World& world);
  void dragCarousel(platform::World& world, float direction);
  bool carouselResting(platform::World& world, int page) const;
  int newestPetToChoose(platform::World& world) const;
  int cheapestAffordableSkin(platform::World& world) const;

  Step step_ = Step::Start;
  int frames_ = 0;
  bool down_ = false;
  int dragFrame_ = -1;
  float dragDirection_ = 0.0f;
  platform::Vec2 at_{0.0f};
  int pet_ = -1;
  int menuLevelAsked_ = -1;
  int itemRollState_ = 0;  // 0 not started, 1 rolling, 2 showing the win
  std::vector<bool> lockedBefore_;
  std::string report_;
};

}  // namespace game
