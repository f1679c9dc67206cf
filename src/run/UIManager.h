#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"
#include "platform/core/World.h"

namespace platform {
class ScreenGroup;
class Slider;
class Text;
}  // namespace platform

namespace Corvane {

// Screen controller of the game scene: owns the game state, shows one of five screen groups
// and links the gameplay parts through static request lists, events and queries.
class UIManager : public platform::Component {
 public:
  enum class GameState { MENU = 0, GAME = 1, LEVELCOMPLETE = 2, GAMEOVER = 3, SETTINGS = 4, SHOP = 5 };
  enum class Orientation { Portrait = 0, Landscape = 1 };

  using SetMenuDelegate = platform::Delegate<>;
  using OnMenuSet = platform::Delegate<>;
  using SetGameDelegate = platform::Delegate<>;
  using OnGameSet = platform::Delegate<>;
  using SetLevelCompleteDelegate = platform::Delegate<int>;  // starsCount
  using OnLevelCompleteSet = platform::Delegate<int>;        // starsCount
  using SetGameoverDelegate = platform::Delegate<>;
  using OnGameoverSet = platform::Delegate<>;
  using SetSettingsDelegate = platform::Delegate<>;
  using OnSettingsSet = platform::Delegate<>;
  using UpdateProgressBarDelegate = platform::Delegate<float>;  // value 0..1
  using OnNextLevelButtonPressed = platform::Delegate<>;
  using OnRetryButtonPressed = platform::Delegate<>;

  Orientation orientation = Orientation::Portrait;

  // The design's class-level state: one per world, outliving scene loads.
  struct Statics {
    GameState gameState = GameState::MENU;
    int COINS = 0;
    UIManager* instance = nullptr;

    SetMenuDelegate setMenuDelegate;
    OnMenuSet onMenuSet;
    SetGameDelegate setGameDelegate;
    OnGameSet onGameSet;
    SetLevelCompleteDelegate setLevelCompleteDelegate;
    OnLevelCompleteSet onLevelCompleteSet;
    SetGameoverDelegate setGameoverDelegate;
    OnGameoverSet onGameoverSet;
    SetSettingsDelegate setSettingsDelegate;
    OnSettingsSet onSettingsSet;
    UpdateProgressBarDelegate updateProgressBarDelegate;
    OnNextLevelButtonPressed onNextLevelButtonPressed;
    OnRetryButtonPressed onRetryButtonPressed;

    // The level's saves are held together from the level-complete event until its coins are paid.
    bool levelCompleteSaveOpen = false;
  };
  static Statics& statics(platform::World& world) { return world.state<Statics>(); }

  // The five screens (scene data).
  platform::ScreenGroup* MENU = nullptr;
  platform::ScreenGroup* GAME = nullptr;
  platform::ScreenGroup* LEVELCOMPLETE = nullptr;
  platform::ScreenGroup* GAMEOVER = nullptr;
  platform::ScreenGroup* SETTINGS = nullptr;
  std::vector<platform::ScreenGroup*> canvases;  // built on the first frame, in that order

  platform::Text* menuCoinsText = nullptr;
  platform::Slider* progressBar = nullptr;
  platform::Text* gameCoinsText = nullptr;
  platform::Text* levelText = nullptr;
  platform::Text* shopCoinsText = nullptr;
  platform::Text* levelCompleteCoinsText = nullptr;

  void SetMenu();
  void SetGame();
  void SetLevelComplete(int starsCount);
  void SetGameover();
  void SetSettings();
  void SetShop();
  void CloseShop();
  void CloseSettings();
  void ShopBtn();
  void NextLevelButtonCallback();
  void RetryButtonCallback();
  void UpdateProgressBar(float value);

  static void AddCoins(platform::World& world, int amount);
  static bool IsGame(platform::World& world) { return statics(world).gameState == GameState::GAME; }
  static bool IsLevelComplete(platform::World& world) { return statics(world).gameState == GameState::LEVELCOMPLETE; }
  static bool IsGameover(platform::World& world) { return statics(world).gameState == GameState::GAMEOVER; }

  // The level-complete screen calls this once it has paid the level's coins: the level's saves,
  // held together since the level-complete event, are committed.
  static void endLevelCompleteSave(platform::World& world);

  void onCreated() override;
  void onStart() override;
  void onUpdate() override;
  void onDestroyed() override;

 private:
  void ConfigureDelegates();
  void UpdateCoins();
  void AdsControl();
  void show(platform::ScreenGroup* group);
  void leaveScene(const char* scene);
  void beginLevelCompleteSave();
};

}  // namespace Corvane
