/*
 * Compares the crowd count and the count of gates taken with the last frame's values and turns
 * each change into floating text, sound or vibration. Gates and gains show at once, while losses
 * gather in pendingLoss_ until lossWindow has passed. Messages go through show(), which claims a
 * floater from a fixed ring, and animate() then moves, fades and releases it.
 */
#include "squad/CrowdFeedback.h"

#include <algorithm>

#include "level/BonusUtils.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/ui/Text3D.h"
#include "run/ConstanceGame.h"
#include "run/PlayerPrefsManager.h"
#include "run/UIManager.h"
#include "squad/SquadDetection.h"

namespace game {

void CrowdFeedback::onStart() {
  for (size_t i = 0; i < kFloaters; ++i) {
    platform::GameObject* o = world().createObject("Floater", &gameObject());
    auto* text = o->addComponent<platform::Text3D>();
    text->billboard = true;
    text->bold = true;
    text->fontSize = 90.0f;
    text->characterSize = 0.1f;
    text->outlineColor = {0.0f, 0.0f, 0.0f, 0.9f};
    o->setActive(false);
    floaters_[i].object = o;
    floaters_[i].text = text;
  }
  // Starting from the current values keeps the first frame from reporting the existing crowd as a
  // gain.
  lastCount_ = ConstanceGame::of(world()).CURRENT_PLAYER;
  lastGates_ = detection ? detection->gatesTaken : 0;
}

void CrowdFeedback::onUpdate() {
  using Corvane::UIManager;
  const float dt = world().time().deltaTime;
  const bool ended =
      UIManager::IsLevelComplete(world()) || UIManager::statics(world()).gameState == UIManager::GameState::GAMEOVER;
  // Equality here means the counter is in the wrong state, so setActive() runs only on a change.
  if (counter && counter->gameObject().activeSelf() == ended) counter->gameObject().setActive(!ended);

  const int count = ConstanceGame::of(world()).CURRENT_PLAYER;
  // The gate is tested first, so the runners it adds are not announced again as a plain gain.
  if (detection && detection->gatesTaken != lastGates_) {
    lastGates_ = detection->gatesTaken;
    const Bonus& bonus = detection->lastBonus;
    const bool multiply = bonus.GetBonusType() == BonusUtils::BonusType::Multiply;
    show(BonusUtils::GetBonusString(bonus), multiply ? multiplyColor : addColor);
    if (gateSound) gateSound->play();
  } else if (count > lastCount_ && UIManager::IsGame(world())) {
    show("+" + std::to_string(count - lastCount_), addColor);  // the gift area's prize
  }
  // Only the run loses runners: the new level's reset to one runner is no loss.
  if (count < lastCount_ && UIManager::IsGame(world())) {
    // Only the first loss starts the window, so steady losses cannot put off the message. With
    // lossWindow 0.3, losing 1 and then 2 runners within it shows "-3".
    if (pendingLoss_ == 0) lossAge_ = 0.0f;
    pendingLoss_ += lastCount_ - count;
  }
  if (pendingLoss_ > 0 && (lossAge_ += dt) >= lossWindow) {
    show("-" + std::to_string(pendingLoss_), lossColor);
    prefs::Vibrate(world(), kLossBuzzMilliseconds);
    pendingLoss_ = 0;
  }
  // Updated outside the run as well, so a change made there is not reported once the run starts.
  lastCount_ = count;
  animate(dt);
}

void CrowdFeedback::show(const std::string& text, const platform::Vec4& color) {
  Floater& f = floaters_[next_];
  // With all four floaters in use, a fifth message takes over the oldest.
  next_ = (next_ + 1) % kFloaters;
  if (!f.object) return;
  f.text->text = text;
  f.color = color;
  f.age = 0.0f;
  f.object->setActive(true);
}

void CrowdFeedback::animate(float dt) {
  for (Floater& f : floaters_) {
    if (f.age < 0.0f || !f.object) continue;
    f.age += dt;
    const float t = std::min(f.age / std::max(riseSeconds, 0.01f), 1.0f);
    // Up fast, then hanging; fades over the last half of the rise.
    const float rise = 1.0f - (1.0f - t) * (1.0f - t);
    // At t = 0.5 rise is 0.75, so a riseHeight of 1.6 puts the text at 3.2 + 1.2 = 4.4, still
    // fully opaque.
    f.object->setLocalPosition({0.0f, kHeight + riseHeight * rise, 0.0f});
    f.text->color = f.color * platform::Vec4(1.0f, 1.0f, 1.0f, std::clamp(2.0f - 2.0f * t, 0.0f, 1.0f));
    f.text->outlineColor.a = f.text->color.a * 0.9f;
    if (t >= 1.0f) {
      f.age = -1.0f;
      f.object->setActive(false);
    }
  }
}

PLATFORM_REGISTER_COMPONENT(CrowdFeedback) {
  t.field("detection", &CrowdFeedback::detection);
  t.field("counter", &CrowdFeedback::counter);
  t.field("gateSound", &CrowdFeedback::gateSound);
  t.field("addColor", &CrowdFeedback::addColor);
  t.field("multiplyColor", &CrowdFeedback::multiplyColor);
  t.field("lossColor", &CrowdFeedback::lossColor);
  t.field("riseHeight", &CrowdFeedback::riseHeight);
  t.field("riseSeconds", &CrowdFeedback::riseSeconds);
  t.field("lossWindow", &CrowdFeedback::lossWindow);
}

}  // namespace game
