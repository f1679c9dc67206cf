#include "run/UIManager.h"

#include <charconv>

#include "audio/AudioManager.h"
#include "platform/core/Log.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "run/ConstanceGame.h"
#include "run/InvariantDate.h"
#include "run/PlayerPrefsManager.h"
#include "run/Utils.h"
#include "services/GoogleAdsController.h"

namespace Corvane {

using game::AudioManager;
using game::ConstanceGame;

UIManager::GameState UIManager::gameState = UIManager::GameState::MENU;
int UIManager::COINS = 0;
UIManager* UIManager::instance = nullptr;
bool UIManager::levelCompleteSaveOpen = false;
UIManager::SetMenuDelegate UIManager::setMenuDelegate;
UIManager::OnMenuSet UIManager::onMenuSet;
UIManager::SetGameDelegate UIManager::setGameDelegate;
UIManager::OnGameSet UIManager::onGameSet;
UIManager::SetLevelCompleteDelegate UIManager::setLevelCompleteDelegate;
UIManager::OnLevelCompleteSet UIManager::onLevelCompleteSet;
UIManager::SetGameoverDelegate UIManager::setGameoverDelegate;
UIManager::OnGameoverSet UIManager::onGameoverSet;
UIManager::SetSettingsDelegate UIManager::setSettingsDelegate;
UIManager::OnSettingsSet UIManager::onSettingsSet;
UIManager::UpdateProgressBarDelegate UIManager::updateProgressBarDelegate;
UIManager::OnNextLevelButtonPressed UIManager::onNextLevelButtonPressed;
UIManager::OnRetryButtonPressed UIManager::onRetryButtonPressed;

namespace {

using game::GoogleAdsController;

constexpr float kAdsPacingDelay = 2.0f;
// The level-complete screen pays its coins a frame or two after the event; this bounds how long
// the level's saves wait for it when a scene has no such screen.
constexpr float kLevelCompleteSaveLimit = 1.0f;
constexpr double kAdsSpacingSeconds = 5.0;

void hideBannerAd() {
  if (GoogleAdsController::instance) GoogleAdsController::instance->HideBanner();
}

// An interstitial attempt: the banner comes up, then the interstitial if one is loaded.
void showFullAds() {
  GoogleAdsController* ads = GoogleAdsController::instance;
  if (!ads) return;
  ads->ShowBanner();
  ads->ShowInterstitial();
}

// Whole seconds print without a fraction ("4", "-3600"), as the log has always shown them.
void logSecondsSinceAds(double seconds) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds);
  if (ec == std::errc()) {
    platform::Log::infof("Second show ads: %.*s", int(end - buf), buf);
  } else {
    platform::Log::infof("Second show ads: %f", seconds);
  }
}

void playSound(void (AudioManager::*play)()) {
  if (AudioManager::instance) (AudioManager::instance->*play)();
}

}  // namespace

void UIManager::onCreated() {
  if (!instance) instance = this;
  COINS = PlayerPrefsManager::GetCoins();
  UpdateCoins();
}

void UIManager::onStart() {
  canvases = {MENU, GAME, LEVELCOMPLETE, GAMEOVER, SETTINGS};
  ConfigureDelegates();
  SetMenu();
}

void UIManager::onUpdate() {
  if (world().input().getKeyDown(platform::Key::C)) SetLevelComplete(3);
}

void UIManager::onDestroyed() {
  endLevelCompleteSave();
  setMenuDelegate.remove(this, &UIManager::SetMenu);
  setGameDelegate.remove(this, &UIManager::SetGame);
  setLevelCompleteDelegate.remove(this, &UIManager::SetLevelComplete);
  setGameoverDelegate.remove(this, &UIManager::SetGameover);
  setSettingsDelegate.remove(this, &UIManager::SetSettings);
  updateProgressBarDelegate.remove(this, &UIManager::UpdateProgressBar);
  if (instance == this) instance = nullptr;
}

void UIManager::ConfigureDelegates() {
  setMenuDelegate.add(this, &UIManager::SetMenu);
  setGameDelegate.add(this, &UIManager::SetGame);
  setLevelCompleteDelegate.add(this, &UIManager::SetLevelComplete);
  setGameoverDelegate.add(this, &UIManager::SetGameover);
  setSettingsDelegate.add(this, &UIManager::SetSettings);
  updateProgressBarDelegate.add(this, &UIManager::UpdateProgressBar);
}

void UIManager::show(platform::ScreenGroup* group) { Utils::HideAllCGs(canvases, group); }

void UIManager::SetMenu() {
  gameState = GameState::MENU;
  show(MENU);
  onMenuSet.invoke();
}

void UIManager::SetGame() {
  ConstanceGame::IS_END_GAME = false;
  ConstanceGame::resetRunFlags();
  gameState = GameState::GAME;
  show(GAME);
  onGameSet.invoke();
  UpdateProgressBar(0.0f);
  // Widened: the caption of the highest stored level must not wrap negative.
  if (levelText) levelText->text = "Level " + std::to_string(int64_t(PlayerPrefsManager::GetLevel()) + 1);
  playSound(&AudioManager::playStartGameSound);
}

void UIManager::SetLevelComplete(int starsCount) {
  if (ConstanceGame::IS_END_GAME) return;
  ConstanceGame::IS_END_GAME = true;
  ConstanceGame::resetRunFlags();
  gameState = GameState::LEVELCOMPLETE;
  show(LEVELCOMPLETE);
  beginLevelCompleteSave();
  onLevelCompleteSet.invoke(starsCount);
  invoke([this] { AdsControl(); }, kAdsPacingDelay);
}

// The advanced "LEVEL" and the level's coins reach the disk in one commit, so a kill between the
// two writes cannot advance the level without paying it.
void UIManager::beginLevelCompleteSave() {
  if (levelCompleteSaveOpen) return;
  levelCompleteSaveOpen = true;
  platform::Services::store().beginBatch();
  invoke([] { endLevelCompleteSave(); }, kLevelCompleteSaveLimit);
}

void UIManager::endLevelCompleteSave() {
  if (!levelCompleteSaveOpen) return;
  levelCompleteSaveOpen = false;
  if (!platform::Services::hasStore()) return;
  platform::Services::store().endBatch();
  // The main file then holds every finished level: a log lost or damaged later costs none of them.
  platform::Services::store().checkpoint();
}

void UIManager::SetGameover() {
  if (ConstanceGame::IS_END_GAME) return;
  ConstanceGame::IS_END_GAME = true;
  ConstanceGame::resetRunFlags();
  gameState = GameState::GAMEOVER;
  show(GAMEOVER);
  onGameoverSet.invoke();
  playSound(&AudioManager::playGameOverSound);
  invoke([this] { AdsControl(); }, kAdsPacingDelay);
}

void UIManager::SetSettings() {
  gameState = GameState::SETTINGS;
  show(SETTINGS);
  onSettingsSet.invoke();
}

void UIManager::SetShop() {
  gameState = GameState::SHOP;
  show(nullptr);
}

void UIManager::CloseShop() { SetMenu(); }
void UIManager::CloseSettings() { SetMenu(); }

void UIManager::leaveScene(const char* scene) {
  hideBannerAd();
  ConstanceGame::IS_END_GAME = false;
  world().loadScene(scene);
}

void UIManager::ShopBtn() { leaveScene("Shop"); }
void UIManager::NextLevelButtonCallback() { leaveScene("Loading"); }
void UIManager::RetryButtonCallback() { leaveScene("Loading"); }

void UIManager::UpdateProgressBar(float value) {
  if (progressBar) progressBar->setValue(value);
}

void UIManager::AddCoins(int amount) {
  COINS += amount;
  if (instance) instance->UpdateCoins();
  PlayerPrefsManager::SaveCoins(COINS);
}

void UIManager::UpdateCoins() {
  if (!menuCoinsText) return;
  menuCoinsText->text = Utils::FormatAmountString(COINS);
  if (gameCoinsText) gameCoinsText->text = menuCoinsText->text;
  if (levelCompleteCoinsText) levelCompleteCoinsText->text = menuCoinsText->text;
}

// At most one interstitial per kAdsSpacingSeconds of wall-clock time, remembered across
// launches. A stored time that does not parse stops the pacing silently.
void UIManager::AdsControl() {
  using namespace game;
  platform::Store& store = platform::Services::store();
  if (store.getInt(prefs::kCountShowAdsWin, 0) == 0) {
    platform::Log::info("Show Full ads");
    showFullAds();
    store.setInt(prefs::kCountShowAdsWin, 1);
    store.setString(prefs::kDateCheckAdsWin, invariantDateText(localNow()).view());
    return;
  }
  const std::string_view stored = store.viewString(prefs::kDateCheckAdsWin, "");
  if (stored.empty()) return;
  const auto last = parseInvariantDate(stored);
  // Fractions of a second are dropped by a trip through the stored form.
  const InvariantDateText nowText = invariantDateText(localNow());
  const auto now = parseInvariantDate(nowText.view());
  if (!last || !now) return;
  const double elapsed = secondsBetween(*last, *now);
  if (elapsed >= kAdsSpacingSeconds) {
    platform::Log::info("Show Full ads win");
    showFullAds();
    store.setString(prefs::kDateCheckAdsWin, nowText.view());
  }
  logSecondsSinceAds(elapsed);
}

bool UIManager::IsGame() { return gameState == GameState::GAME; }
bool UIManager::IsLevelComplete() { return gameState == GameState::LEVELCOMPLETE; }
bool UIManager::IsGameover() { return gameState == GameState::GAMEOVER; }

[[maybe_unused]] static const bool kStateNames =
    platform::registerEnum<UIManager::GameState>({{"MENU", UIManager::GameState::MENU},
                                                  {"GAME", UIManager::GameState::GAME},
                                                  {"LEVELCOMPLETE", UIManager::GameState::LEVELCOMPLETE},
                                                  {"GAMEOVER", UIManager::GameState::GAMEOVER},
                                                  {"SETTINGS", UIManager::GameState::SETTINGS},
                                                  {"SHOP", UIManager::GameState::SHOP}});
[[maybe_unused]] static const bool kOrientationNames = platform::registerEnum<UIManager::Orientation>(
    {{"Portrait", UIManager::Orientation::Portrait}, {"Landscape", UIManager::Orientation::Landscape}});

PLATFORM_REGISTER_COMPONENT(UIManager) {
  t.field("orientation", &UIManager::orientation);
  t.field("MENU", &UIManager::MENU);
  t.field("GAME", &UIManager::GAME);
  t.field("LEVELCOMPLETE", &UIManager::LEVELCOMPLETE);
  t.field("GAMEOVER", &UIManager::GAMEOVER);
  t.field("SETTINGS", &UIManager::SETTINGS);
  t.field("menuCoinsText", &UIManager::menuCoinsText);
  t.field("progressBar", &UIManager::progressBar);
  t.field("gameCoinsText", &UIManager::gameCoinsText);
  t.field("levelText", &UIManager::levelText);
  t.field("shopCoinsText", &UIManager::shopCoinsText);
  t.field("levelCompleteCoinsText", &UIManager::levelCompleteCoinsText);
  t.method("SetMenu", &UIManager::SetMenu);
  t.method("SetGame", &UIManager::SetGame);
  t.method("SetLevelComplete", &UIManager::SetLevelComplete);
  t.method("SetGameover", &UIManager::SetGameover);
  t.method("SetSettings", &UIManager::SetSettings);
  t.method("SetShop", &UIManager::SetShop);
  t.method("CloseShop", &UIManager::CloseShop);
  t.method("CloseSettings", &UIManager::CloseSettings);
  t.method("ShopBtn", &UIManager::ShopBtn);
  t.method("NextLevelButtonCallback", &UIManager::NextLevelButtonCallback);
  t.method("RetryButtonCallback", &UIManager::RetryButtonCallback);
  t.method("UpdateProgressBar", &UIManager::UpdateProgressBar);
  t.check([](const UIManager& m) -> std::string {
    return m.MENU && m.GAME && m.LEVELCOMPLETE && m.GAMEOVER && m.SETTINGS ? "" : "all five screen groups must be set";
  });
}

PLATFORM_STATIC_FIELD(UIManager, gameState);
PLATFORM_STATIC_FIELD(UIManager, COINS);
PLATFORM_STATIC_FIELD(UIManager, instance);
PLATFORM_STATIC_RESET([] {
  UIManager::gameState = UIManager::GameState::MENU;
  UIManager::COINS = 0;
  UIManager::instance = nullptr;
  UIManager::levelCompleteSaveOpen = false;
  UIManager::setMenuDelegate.clear();
  UIManager::onMenuSet.clear();
  UIManager::setGameDelegate.clear();
  UIManager::onGameSet.clear();
  UIManager::setLevelCompleteDelegate.clear();
  UIManager::onLevelCompleteSet.clear();
  UIManager::setGameoverDelegate.clear();
  UIManager::onGameoverSet.clear();
  UIManager::setSettingsDelegate.clear();
  UIManager::onSettingsSet.clear();
  UIManager::updateProgressBarDelegate.clear();
  UIManager::onNextLevelButtonPressed.clear();
  UIManager::onRetryButtonPressed.clear();
});

}  // namespace Corvane
