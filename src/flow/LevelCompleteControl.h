#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace platform {
class Text;
}

namespace game {

// Pays the level reward (200 + 5 per counted runner) when the win object first shows, flies a
// coin from every runner for MaxTimerFly seconds, and triples the reward after a watched video.
class LevelCompleteControl : public platform::Component {
 public:
  void onStart() override;
  void onUpdate() override;
  void onDestroyed() override;

  static constexpr const char* kNoVideo = "No video right now";
  void PressX3Coin_VideoAds();
  void NoVideo();
  void RewardX3Coin_VideoAds();

  static constexpr int kBaseReward = 200;
  static constexpr int kCoinsPerRunner = 5;

  platform::GameObject* tranformCoinWin = nullptr;
  platform::GameObject* ParentRunner = nullptr;
  std::vector<platform::GameObject*> listRunner;
  platform::Text* Coins_Txt = nullptr;
  platform::Text* BonusCoin_Txt = nullptr;
  platform::Text* TotalCoin_Txt = nullptr;
  platform::GameObject* X3Coin_Btn = nullptr;
  // Beside the design's fields: shown once the reward is tripled, so "+200 / +395" above a
  // total of 1785 reads as the lines times three.
  platform::GameObject* tripledMark = nullptr;
  int totalCoin = 0;
  bool isFly = false;
  float timerFly = 0.0f;
  float MaxTimerFly = 2.0f;

  // The design's class-level fields: one set per world, outliving scene loads.
  struct Statics {
    LevelCompleteControl* instance = nullptr;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

 private:
  void StartCoinFlight();
  void EndCoinFlight();
};

}  // namespace game
