/*
 * Switches the game scene between its screens and keeps the game state, coin balance, level saves
 * and ad pacing in step with them. A request delegate in Statics leads to the matching Set method,
 * which records the state, shows its screen group and then invokes the event that tells the other
 * parts. A won level also opens a store batch, which endLevelCompleteSave closes when called by
 * the level-complete screen, a timer or the destruction of this component. Statics outlives scene
 * loads, so whatever a UIManager registers or opens there must be undone in onDestroyed.
 */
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
#include "run/Coins.h"
#include "run/ConstanceGame.h"
#include "run/InvariantDate.h"
#include "run/PlayerPrefsManager.h"
#include "run/Utils.h"
#include "services/GoogleAdsController.h"

namespace Corvane {

using game::AudioManager;
using game::ConstanceGame;

namespace {

using game::GoogleAdsController;

// Delay between the end of a run, won or lost, and AdsControl, which leaves the result screen
// visible before an ad can cover it.
constexpr float kAdsPacingDelay = 2.0f;
// The level-complete screen pays its coins a frame or two after the event; this bounds how long
// the level's saves wait for it when a scene has no such screen.
constexpr float kLevelCompleteSaveLimit = 1.0f;
constexpr double kAdsSpacingSeconds = 5.0;

void hideBannerAd(platform::World& world) {
  if (GoogleAdsController* ads = GoogleAdsController::statics(world).instance) ads->HideBanner();
}

// An interstitial attempt: the banner comes up, then the interstitial if one is loaded.
void showFullAds(platform::World& world) {
  GoogleAdsController* ads = GoogleAdsController::statics(world).instance;
  if (!ads) return;
  ads->ShowBanner();
  ads->ShowInterstitial();
}

// Whole seconds print without a fraction ("4", "-3600"), as the log has always shown them.
void logSecondsSinceAds(double seconds) {
  char buf[32];
  // to_chars writes no terminating zero, so the length goes to the log through %.*s. The shortest
  // form of a double needs at most 24 characters, which fits the buffer.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, seconds);
  if (ec == std::errc()) {
    platform::Log::infof("Second show ads: %.*s", int(end - buf), buf);
  } else {
    platform::Log::infof("Second show ads: %f", seconds);
  }
}

// Takes the sound as a member pointer so that the test for an absent AudioManager sits in one
// place.
void playSound(platform::World& world, void (AudioManager::*play)()) {
  if (AudioManager* audio = AudioManager::statics(world).instance) (audio->*play)();
}

}  // namespace

// The first UIManager alive becomes the instance, and a later one leaves it in place. COINS is
// loaded before UpdateCoins because the labels are built from Statics, not from the store.
void UIManager::onCreated() {
  Statics& s = statics(world());
  if (!s.instance) s.instance = this;
  s.COINS = PlayerPrefsManager::GetCoins(world());
  UpdateCoins();
}

void UIManager::onStart() {
  // Filled before SetMenu, because show can only hide groups that are in this list.
  canvases = {MENU, GAME, LEVELCOMPLETE, GAMEOVER, SETTINGS};
  ConfigureDelegates();
  SetMenu();
}

void UIManager::onUpdate() {
  // Takes the same path as a real win with three stars, so it does nothing once the run has ended.
  if (world().input().getKeyDown(platform::Key::C)) SetLevelComplete(3);
}

void UIManager::onDestroyed() {
  // The open flag lives in Statics and would outlast this component; left set, it would make the
  // next beginLevelCompleteSave return without opening a batch.
  endLevelCompleteSave(world());
  Statics& s = statics(world());
  // Mirrors ConfigureDelegates entry for entry. The lists outlive the scene, so a handler left
  // behind would be called on a destroyed object.
  s.setMenuDelegate.remove(this, &UIManager::SetMenu);
  s.setGameDelegate.remove(this, &UIManager::SetGame);
  s.setLevelCompleteDelegate.remove(this, &UIManager::SetLevelComplete);
  s.setGameoverDelegate.remove(this, &UIManager::SetGameover);
  s.setSettingsDelegate.remove(this, &UIManager::SetSettings);
  s.updateProgressBarDelegate.remove(this, &UIManager::UpdateProgressBar);
  // Only the registered instance clears the pointer, so destroying a second UIManager does not
  // unhook the first.
  if (s.instance == this) s.instance = nullptr;
}

void UIManager::ConfigureDelegates() {
  Statics& s = statics(world());
  s.setMenuDelegate.add(this, &UIManager::SetMenu);
  s.setGameDelegate.add(this, &UIManager::SetGame);
  s.setLevelCompleteDelegate.add(this, &UIManager::SetLevelComplete);
  s.setGameoverDelegate.add(this, &UIManager::SetGameover);
  s.setSettingsDelegate.add(this, &UIManager::SetSettings);
  s.updateProgressBarDelegate.add(this, &UIManager::UpdateProgressBar);
}

void UIManager::show(platform::ScreenGroup* group) { Utils::HideAllCGs(canvases, group); }

// State and screen change before the event goes out, so a listener that queries the state already
// sees the new one. The other Set methods with an event keep this order.
void UIManager::SetMenu() {
  Statics& s = statics(world());
  s.gameState = GameState::MENU;
  show(MENU);
  s.onMenuSet.invoke();
}

void UIManager::SetGame() {
  ConstanceGame& run = ConstanceGame::of(world());
  // Lets the run end again: SetLevelComplete and SetGameover both return early while this flag is
  // set.
  run.IS_END_GAME = false;
  run.resetRunFlags();
  Statics& s = statics(world());
  s.gameState = GameState::GAME;
  show(GAME);
  s.onGameSet.invoke();
  // Comes after the event, so zero overwrites any progress a listener has set. The caption below
  // adds one to the stored level: 0 completed levels reads "Level 1".
  UpdateProgressBar(0.0f);
  // Widened: the caption of the highest stored level must not wrap negative.
  if (levelText) levelText->text = "Level " + std::to_string(int64_t(PlayerPrefsManager::GetLevel(world())) + 1);
  playSound(world(), &AudioManager::playStartGameSound);
}

void UIManager::SetLevelComplete(int starsCount) {
  ConstanceGame& run = ConstanceGame::of(world());
  // The flag is shared with SetGameover, so the first ending of a run wins and a second request
  // neither pays nor schedules an ad again.
  if (run.IS_END_GAME) return;
  run.IS_END_GAME = true;
  run.resetRunFlags();
  Statics& s = statics(world());
  s.gameState = GameState::LEVELCOMPLETE;
  show(LEVELCOMPLETE);
  // Must precede the event, so that saves made by its listeners fall inside the batch.
  beginLevelCompleteSave();
  s.onLevelCompleteSet.invoke(starsCount);
  // Both timers start in this call; with 1.0 for the save limit and 2.0 here, the batch is due to
  // close before AdsControl writes its own keys.
  invoke([this] { AdsControl(); }, kAdsPacingDelay);
}

// The advanced "LEVEL" and the level's coins reach the disk in one commit, so a kill between the
// two writes cannot advance the level without paying it.
void UIManager::beginLevelCompleteSave() {
  Statics& s = statics(world());
  // Keeps beginBatch and endBatch paired one to one.
  if (s.levelCompleteSaveOpen) return;
  s.levelCompleteSaveOpen = true;
  platform::Services::of(world()).store().beginBatch();
  // Fallback for a scene where nobody calls endLevelCompleteSave. If the batch is already closed,
  // the cleared flag turns this call into a no-op.
  invoke([this] { endLevelCompleteSave(world()); }, kLevelCompleteSaveLimit);
}

void UIManager::endLevelCompleteSave(platform::World& world) {
  Statics& s = statics(world);
  if (!s.levelCompleteSaveOpen) return;
  // Cleared before the store test, so the flag does not stay set when the store has already gone
  // during shutdown.
  s.levelCompleteSaveOpen = false;
  platform::Services& services = platform::Services::of(world);
  if (!services.hasStore()) return;
  services.store().endBatch();
  // The main file then holds every finished level: a log lost or damaged later costs none of them.
  services.store().checkpoint();
}

// Same guard and ad delay as a win, but no batch is opened, because a lost run advances no level
// here.
void UIManager::SetGameover() {
  ConstanceGame& run = ConstanceGame::of(world());
  if (run.IS_END_GAME) return;
  run.IS_END_GAME = true;
  run.resetRunFlags();
  Statics& s = statics(world());
  s.gameState = GameState::GAMEOVER;
  show(GAMEOVER);
  s.onGameoverSet.invoke();
  playSound(world(), &AudioManager::playGameOverSound);
  invoke([this] { AdsControl(); }, kAdsPacingDelay);
}

void UIManager::SetSettings() {
  Statics& s = statics(world());
  s.gameState = GameState::SETTINGS;
  show(SETTINGS);
  s.onSettingsSet.invoke();
}

// The shop is not one of the five groups, so passing null hides them all. Unlike the other screens
// it invokes no event.
void UIManager::SetShop() {
  statics(world()).gameState = GameState::SHOP;
  show(nullptr);
}

// Goes through SetMenu rather than just showing the group, so onMenuSet listeners run as well.
void UIManager::CloseShop() { SetMenu(); }
void UIManager::CloseSettings() { SetMenu(); }

// The banner raised by showFullAds is taken down before the load, and the end flag is cleared so
// that the next run can finish.
void UIManager::leaveScene(const char* scene) {
  hideBannerAd(world());
  ConstanceGame::of(world()).IS_END_GAME = false;
  world().loadScene(scene);
}

void UIManager::ShopBtn() { leaveScene("Shop"); }
// Next and Retry load the same scene; which level is played follows from the stored "LEVEL", not
// from the button.
void UIManager::NextLevelButtonCallback() { leaveScene("Loading"); }
void UIManager::RetryButtonCallback() { leaveScene("Loading"); }

void UIManager::UpdateProgressBar(float value) {
  if (progressBar) progressBar->setValue(value);
}

// Static, so coins can be paid or, with a negative amount, spent while no UIManager exists: the
// balance and the store still change, only the labels are skipped.
void UIManager::AddCoins(platform::World& world, int amount) {
  Statics& s = statics(world);
  // Added in 64 bits so the sum cannot wrap first: 2147483647 + 1 reaches saturatedCoins as
  // 2147483648.
  s.COINS = saturatedCoins(int64_t(s.COINS) + amount);
  if (s.instance) s.instance->UpdateCoins();
  PlayerPrefsManager::SaveCoins(world, s.COINS);
}

void UIManager::UpdateCoins() {
  // The amount is formatted once into the menu label and copied from there, so the other labels
  // depend on this one being set.
  if (!menuCoinsText) return;
  menuCoinsText->text = Utils::FormatAmountString(statics(world()).COINS);
  if (gameCoinsText) gameCoinsText->text = menuCoinsText->text;
  if (levelCompleteCoinsText) levelCompleteCoinsText->text = menuCoinsText->text;
  // The item shop shows the balance it spends too.
  if (shopCoinsText) shopCoinsText->text = menuCoinsText->text;
}

// At most one interstitial per kAdsSpacingSeconds of wall-clock time, remembered across
// launches. A stored time that does not parse stops the pacing silently.
void UIManager::AdsControl() {
  using namespace game;
  platform::Store& store = platform::Services::of(world()).store();
  // Zero means no attempt was ever made on this install: the ad goes out without a spacing test,
  // and the time stored here is the base for the later ones.
  if (store.getInt(prefs::kCountShowAdsWin, 0) == 0) {
    platform::Log::info("Show Full ads");
    showFullAds(world());
    store.setInt(prefs::kCountShowAdsWin, 1);
    store.setString(prefs::kDateCheckAdsWin, invariantDateText(localNow()).view());
    return;
  }
  const std::string stored = store.getString(prefs::kDateCheckAdsWin, "");
  if (stored.empty()) return;
  const auto last = parseInvariantDate(stored);
  // Fractions of a second are dropped by a trip through the stored form.
  const InvariantDateText nowText = invariantDateText(localNow());
  const auto now = parseInvariantDate(nowText.view());
  if (!last || !now) return;
  const double elapsed = secondsBetween(*last, *now);
  // With 12:00:00 stored, 12:00:04.9 is cut to 4 seconds and shows nothing, while 12:00:05 gives 5
  // and passes. A clock set back an hour gives about -3600, which holds ads until it has caught
  // up.
  if (elapsed >= kAdsSpacingSeconds) {
    platform::Log::info("Show Full ads win");
    showFullAds(world());
    // Moves only when an attempt is made, so calls in between do not lengthen the wait. An attempt
    // counts even if no interstitial was loaded.
    store.setString(prefs::kDateCheckAdsWin, nowText.view());
  }
  logSecondsSinceAds(elapsed);
}

// The bool exists only to run the registration during static initialisation. A new GameState value
// needs its name added here.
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
  // Only the screen groups are mandatory. The labels and the progress bar may stay null, so code
  // using them has to test first.
  t.check([](const UIManager& m) -> std::string {
    return m.MENU && m.GAME && m.LEVELCOMPLETE && m.GAMEOVER && m.SETTINGS ? "" : "all five screen groups must be set";
  });
}

PLATFORM_RUN_FIELD(UIManager, UIManager::Statics, gameState);
PLATFORM_RUN_FIELD(UIManager, UIManager::Statics, COINS);
PLATFORM_RUN_FIELD(UIManager, UIManager::Statics, instance);

}  // namespace Corvane
