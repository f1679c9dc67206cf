/*
 * Runs the shopping errands between levels as small state machines that advance a little on each
 * call. errandInMenu names the button method that opens a shop, then inItemShop or inShopScene is
 * called frame by frame to carry the visit out. Presses go through tap and are lifted later by
 * pointerBusy, while the carousel drag handles its own touch. What was won, chosen or bought
 * gathers in report_ until moveReportTo hands it over.
 */
#include "autoplay/ShopVisit.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Services.h"
#include "platform/core/World.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "run/PlayerPrefsManager.h"
#include "run/UIManager.h"
#include "shop/ShopController.h"
#include "shop/ShopManager.h"
#include "shop/SnapScrollRect.h"

namespace game {

namespace {

constexpr int kShopSettleFrames = 10;
constexpr int kDragFrames = 24;  // a slow drag: well over the carousel's flick time
constexpr int kLookFrames = 45;

platform::Store& store(platform::World& world) { return platform::Services::of(world).store(); }

// The centre of the interactable button whose click calls `method` (with `arg` when given).
std::optional<platform::Vec2> buttonAt(platform::World& world, const char* method, int arg = -1) {
  // Returns the first match in search order. A negative arg accepts any argument; otherwise the
  // number is compared as text, so 2 matches a binding whose argument is "2".
  for (auto* button : world.findComponents<platform::Button>()) {
    if (!button->isInteractable()) continue;
    const auto& bindings = button->onClick.bindings;
    const bool bound = std::any_of(bindings.begin(), bindings.end(), [&](const auto& b) {
      return b.methodName == method && (arg < 0 || b.argument == std::to_string(arg));
    });
    auto* rect = button->gameObject().getComponent<platform::RectTransform>();
    if (bound && rect) return rect->worldRect().center();
  }
  return std::nullopt;
}

}  // namespace

// Puts both shop sequences back to their first step. report_ and menuLevelAsked_ are kept, so the
// text survives until it is collected and the menu is not asked twice at one level.
void ShopVisit::sceneChanged() {
  step_ = Step::Start;
  frames_ = 0;
  down_ = false;
  dragFrame_ = -1;
  itemRollState_ = 0;
}

void ShopVisit::moveReportTo(std::string& out) {
  out += report_;
  report_.clear();  // keeps its room for the next visit
}

int ShopVisit::cheapestAffordableSkin(platform::World& world) const {
  const int coins = store(world).getInt("COINS", 0);
  // The prices are read from a default-constructed controller, so they must be set by its
  // defaults.
  const ShopController prices;
  for (int i = 0; i < ShopController::kSkins; ++i) {
    // The first locked skin within the coins wins, which is the cheapest as long as prices do not
    // fall with rising index.
    if (prefs::GetUnlockedPlayer(world, i) == 0 && prices.priceUnlockPlayer[size_t(i)] <= coins) return i;
  }
  return -1;
}

int ShopVisit::newestPetToChoose(platform::World& world) const {
  for (int i = ShopController::kPets - 1; i > 0; --i) {
    // Only the highest unlocked pet counts: with 1 and 3 unlocked and 3 already chosen the answer
    // is -1, not 1. Pet 0 is never proposed.
    if (prefs::GetUnlockedPet(world, i) == 1) return i == prefs::GetIndexPet(world) ? -1 : i;
  }
  return -1;
}

const char* ShopVisit::errandInMenu(platform::World& world) {
  if (!enabled) return nullptr;
  const int level = store(world).getInt("LEVEL", 0);
  if (menuLevelAsked_ == level) return nullptr;
  // Noted before the checks, so a level that offers no errand is not checked again either. A skin
  // goes before an item.
  menuLevelAsked_ = level;
  if (cheapestAffordableSkin(world) >= 0) return "ShopBtn";
  auto* items = world.findComponent<Corvane::ShopManager>(true);
  if (items && !items->AllItemsUnlocked() && Corvane::UIManager::statics(world).COINS >= items->itemPrice)
    return "SetShop";
  return nullptr;
}

// Lifts a press left by tap and returns true, so the caller does nothing else on that frame and
// press and release stay on separate frames.
bool ShopVisit::pointerBusy(platform::World& world) {
  if (!down_) return false;
  world.input().injected().touchUp(at_);
  down_ = false;
  return true;
}

void ShopVisit::tap(platform::World& world, platform::Vec2 at) {
  world.input().injected().touchDown(at);
  at_ = at;
  down_ = true;
}

// Returns true while the visit needs more frames. itemRollState_ goes from 0 (note the locks and
// press unlock) through 1 (wait for the roll) to 2 (pause, then close).
bool ShopVisit::inItemShop(platform::World& world) {
  if (pointerBusy(world)) return true;
  auto* items = world.findComponent<Corvane::ShopManager>();
  if (!items) return false;
  if (itemRollState_ == 0) {
    lockedBefore_.clear();
    const size_t cells = items->buttonsParent ? items->buttonsParent->childCount() : 0;
    // Item 0 is free: the shop unlocks it whenever it loads.
    for (size_t i = 0; i < cells; ++i) lockedBefore_.push_back(i != 0 && !items->IsItemUnlocked(int(i)));
    if (auto at = buttonAt(world, "UnlockItem")) tap(world, *at);
    itemRollState_ = 1;
    return true;
  }
  if (items->unlockingNow()) return true;
  if (itemRollState_ == 1) {
    // The won item is found by comparison: locked before the roll, unlocked now.
    for (size_t i = 0; i < lockedBefore_.size(); ++i) {
      if (lockedBefore_[i] && items->IsItemUnlocked(int(i)))
        report_ += ", won item " + std::to_string(i) + " for " + std::to_string(items->itemPrice);
    }
    itemRollState_ = 2;
    frames_ = 0;
  }
  if (++frames_ < 60) return true;  // lets the win show before leaving
  if (auto at = buttonAt(world, "CloseShop")) tap(world, *at);
  return false;
}

// Advances one drag by one step per call; dragFrame_ is -1 when none is under way. A positive
// direction moves the finger leftward, from 85% to 15% of the view's width. On a view 1000 wide
// starting at 0, that is 850 to 150, with x at 500 on step 12. The release comes one call after
// the last move. down_ stays untouched, so pointerBusy does not cut the drag short.
void ShopVisit::dragCarousel(platform::World& world, float direction) {
  auto* carousel = world.findComponent<SnapScrollRect>();
  const platform::Rect view = carousel->gameObject().getComponent<platform::RectTransform>()->worldRect();
  const float y = view.center().y;
  const float from = direction > 0 ? view.min.x + view.width() * 0.85f : view.min.x + view.width() * 0.15f;
  const float to = direction > 0 ? view.min.x + view.width() * 0.15f : view.min.x + view.width() * 0.85f;
  platform::InjectedInput& input = world.input().injected();
  if (dragFrame_ < 0) {
    input.touchDown({from, y});
    dragFrame_ = 0;
    return;
  }
  ++dragFrame_;
  const float x = from + (to - from) * std::min(1.0f, float(dragFrame_) / float(kDragFrames));
  if (dragFrame_ <= kDragFrames) {
    input.touchMove({x, y});
  } else {
    input.touchUp({to, y});
    dragFrame_ = -1;
  }
}

bool ShopVisit::carouselResting(platform::World& world, int page) const {
  auto* carousel = world.findComponent<SnapScrollRect>();
  return carousel && carousel->index == page && !carousel->lerp;
}

void ShopVisit::inShopScene(platform::World& world) {
  // The count is tested first, so a press made just before frames_ is reset stays down until the
  // tenth frame, when pointerBusy lifts it.
  if (++frames_ < kShopSettleFrames || pointerBusy(world)) return;
  switch (step_) {
    case Step::Start:
      pet_ = newestPetToChoose(world);
      step_ = pet_ >= 0 ? Step::ToPets : Step::Buy;
      break;
    case Step::ToPets:
      // A drag under way is always carried to its release. A new one starts only from rest on page
      // 0; while the carousel is still moving, the step just waits.
      if (dragFrame_ >= 0 || !carouselResting(world, 1)) {
        if (dragFrame_ >= 0 || carouselResting(world, 0)) dragCarousel(world, +1.0f);
        return;
      }
      step_ = Step::ChoosePet;
      break;
    case Step::ChoosePet:
      if (auto at = buttonAt(world, "PressChoosePetByIndex", pet_)) tap(world, *at);
      report_ += ", chose pet " + std::to_string(pet_);
      step_ = Step::ToSkins;
      // Restarts the count that ToSkins waits on, which lets it go on at frame 55.
      frames_ = 0;
      break;
    case Step::ToSkins:
      if (frames_ < kShopSettleFrames + kLookFrames) return;  // the new pet shows for a moment
      if (dragFrame_ >= 0 || !carouselResting(world, 0)) {
        if (dragFrame_ >= 0 || carouselResting(world, 1)) dragCarousel(world, -1.0f);
        return;
      }
      step_ = Step::Buy;
      break;
    case Step::Buy: {
      // Looked up afresh here, and at most one skin is bought per visit because the step moves on
      // either way.
      const int skin = cheapestAffordableSkin(world);
      if (skin >= 0) {
        if (auto at = buttonAt(world, "PressBuyPlayerByIndex", skin)) {
          tap(world, *at);
          const ShopController prices;
          report_ += ", bought skin " + std::to_string(skin) + " for " +
                     std::to_string(prices.priceUnlockPlayer[size_t(skin)]);
        }
      }
      step_ = Step::Leave;
      frames_ = 0;
      break;
    }
    case Step::Leave:
      if (frames_ < kShopSettleFrames + kLookFrames) return;  // the purchase shows before leaving
      if (auto at = buttonAt(world, "PressBack")) tap(world, *at);
      step_ = Step::Done;
      break;
    // Nothing more is done until sceneChanged returns the sequence to Start.
    case Step::Done: break;
  }
}

}  // namespace game
