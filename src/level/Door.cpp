/*
 * Labels and dresses two gates at the start, answers how many runners the touched one yields, and
 * then plays both gates out. GetRunnersAmountToAdd is the turning point: it sorts the gates into
 * taken_ and other_, notes how they look, and sets usedAge_ from -1 to 0. From then on onUpdate
 * turns that age into a progress t of at most 1, which Burst applies to the taken gate and Fade to
 * the other.
 */
#include "level/Door.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/physics/Colliders.h"
#include "platform/ui/Text3D.h"

namespace game {

// Kept for its initializer, which ties the names used in scene data to the enum's values.
[[maybe_unused]] static const bool kBonusTypeNames = platform::registerEnum<BonusUtils::BonusType>(
    {{"Add", BonusUtils::BonusType::Add}, {"Multiply", BonusUtils::BonusType::Multiply}});

PLATFORM_REGISTER_COMPONENT(Door) {
  t.field("randomBonuses", &Door::randomBonuses);
  t.field("rightBonus", &Door::rightBonus);
  t.field("leftBonus", &Door::leftBonus);
  t.field("doorsColliders", &Door::doorsColliders);
  t.field("rightDoorText", &Door::rightDoorText);
  t.field("leftDoorText", &Door::leftDoorText);
  t.field("rightDoorRenderer", &Door::rightDoorRenderer);
  t.field("leftDoorRenderer", &Door::leftDoorRenderer);
  t.field("addMaterial", &Door::addMaterial);
  t.field("multiplyMaterial", &Door::multiplyMaterial);
  t.field("addTextColor", &Door::addTextColor);
  t.field("addTextBackground", &Door::addTextBackground);
  t.field("multiplyTextColor", &Door::multiplyTextColor);
  t.field("multiplyTextBackground", &Door::multiplyTextBackground);
  t.field("flashTint", &Door::flashTint);
  t.field("flashSeconds", &Door::flashSeconds);
  t.field("fadedAlpha", &Door::fadedAlpha);
  t.method("usedAge", &Door::usedAge);
  // onUpdate divides by flashSeconds, so 0 cannot be let in.
  t.check([](const Door& d) { return d.flashSeconds <= 0.0f ? "flashSeconds must be above 0" : ""; });
  // A gate of 0 (or less) would take a set bonus's whole point away; drawn bonuses are never below 2.
  t.check([](const Door& d) -> std::string {
    if (d.randomBonuses) return "";
    if (d.rightBonus.GetValue() < 1) return "rightBonus: value must be at least 1";
    return d.leftBonus.GetValue() < 1 ? "leftBonus: value must be at least 1" : "";
  });
}

void Door::onStart() {
  if (randomBonuses) {
    rightBonus = BonusUtils::GetRandomBonus();
    leftBonus = BonusUtils::GetRandomBonus();
  }
  if (rightDoorText) rightDoorText->text = BonusUtils::GetBonusString(rightBonus);
  if (leftDoorText) leftDoorText->text = BonusUtils::GetBonusString(leftBonus);
  Dress(rightDoorRenderer, rightDoorText, rightBonus);
  Dress(leftDoorRenderer, leftDoorText, leftBonus);
}

void Door::Dress(platform::Renderer* panel, platform::Text3D* text, const Bonus& bonus) const {
  const bool multiply = bonus.GetBonusType() == BonusUtils::BonusType::Multiply;
  const std::string& material = multiply ? multiplyMaterial : addMaterial;
  // An empty material name leaves the panel in the one it was authored with.
  if (panel && !material.empty()) panel->setMaterial(material);
  if (!text) return;
  text->color = multiply ? multiplyTextColor : addTextColor;
  text->backgroundColor = multiply ? multiplyTextBackground : addTextBackground;
}

int Door::GetRunnersAmountToAdd(platform::Collider* collidedDoor, int currentRunnersAmount) {
  DisableDoors();
  // Decided by position alone, so collidedDoor must not be null, and a gate at exactly x = 0
  // counts as the left one.
  const bool right = collidedDoor->gameObject().position().x > 0.0f;
  taken_ = {right ? rightDoorRenderer : leftDoorRenderer, right ? rightDoorText : leftDoorText};
  other_ = {right ? leftDoorRenderer : rightDoorRenderer, right ? leftDoorText : rightDoorText};
  // Burst and Fade scale these starting values by a share on each frame; scaling the live alpha or
  // size instead would compound from frame to frame.
  for (Gate* g : {&taken_, &other_}) {
    if (g->text) {
      g->textColor = g->text->color;
      g->textBackground = g->text->backgroundColor;
    }
    if (g->panel) g->panelScale = g->panel->gameObject().localScale();
  }
  usedAge_ = 0.0f;
  return BonusUtils::GetRunnersAmountToAdd(currentRunnersAmount, right ? rightBonus : leftBonus);
}

void Door::onUpdate() {
  // The frame that passes flashSeconds still runs, with t held at 1, so both gates reach their end
  // state before the updates stop.
  if (usedAge_ < 0.0f || usedAge_ > flashSeconds) return;
  usedAge_ += world().time().deltaTime;
  const float t = std::min(usedAge_ / flashSeconds, 1.0f);
  Burst(taken_, t);
  Fade(other_, t);
}

// A white flash that dies out by half-time while the panel swells and thins out until gone.
void Door::Burst(Gate& gate, float t) const {
  // Full until t = 0.2 and gone at 0.5; at t = 0.35 it is half.
  const float flash = std::clamp(1.0f - (t - 0.2f) / 0.3f, 0.0f, 1.0f);
  // Holds at 1 until t = 0.2, then falls to 0 at t = 1; at t = 0.6 it is 0.5 and the swell below
  // is 1.175.
  const float fade = 1.0f - std::clamp((t - 0.2f) / 0.8f, 0.0f, 1.0f);
  if (gate.panel) {
    platform::GameObject& o = gate.panel->gameObject();
    gate.panel->color = glm::mix(platform::Vec4(1.0f, 1.0f, 1.0f, fade), flashTint, flash);
    const float swell = 1.0f + 0.35f * (1.0f - fade);
    o.setLocalScale(gate.panelScale * platform::Vec3(swell, swell, 1.0f));
    if (t >= 1.0f) o.setActive(false);
  }
  if (gate.text) {
    gate.text->color.a = gate.textColor.a * fade;
    gate.text->outlineColor.a = fade;
    gate.text->backgroundColor.a = gate.textBackground.a * fade;
    if (t >= 1.0f) gate.text->gameObject().setActive(false);
  }
}

void Door::Fade(Gate& gate, float t) const {
  const float alpha = glm::mix(1.0f, fadedAlpha, t);
  if (gate.panel) gate.panel->color.a = alpha;
  if (gate.text) {
    gate.text->color.a = gate.textColor.a * alpha;
    gate.text->outlineColor.a = alpha;
    // A pill that starts fully clear stays clear, since its own alpha is multiplied in.
    gate.text->backgroundColor.a = gate.textBackground.a * alpha;
  }
}

void Door::DisableDoors() {
  for (auto* collider : doorsColliders) {
    if (collider) collider->setEnabled(false);
  }
}

}  // namespace game
