#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/data/Values.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {
class Text3D;
}

namespace game {

// Arranges the runners (the direct children of this object) on a Fermat spiral, shows the
// squad's count on a 3D label and shows pooled runners. The player's formation owns the pool
// and the logical count ConstanceGame::CURRENT_PLAYER.
class SquadFormation : public platform::Component {
 public:
  static constexpr float kGoldenAngleDegrees = 137.5f;
  static constexpr float kDegToRad = 0.017453292f;
  static constexpr float kPlacementLerp = 0.1f;  // per frame, not scaled by frame time
  // The count badge's height over the squad: just over a runner's head, higher as it spreads.
  static constexpr float kCounterLowest = 1.3f, kCounterRise = 0.45f, kCounterHighest = 2.6f;

  platform::Text3D* squadAmountText = nullptr;
  float radiusFactor = 0.324f;  // recomputed every frame from the squad size
  float angleFactor = 1.0f;
  platform::TemplateRef runnerPrefab;
  bool isPlayer = false;
  platform::GameObject* Parent_Runner_Temp = nullptr;  // the pool "RunnersParentTemp"
  float popSeconds = 0.3f;  // a shown runner's body springs up to full size; 0 shows it at once

  // Raises CURRENT_PLAYER by amount when isAddTextNumber, then shows bodies up to MAX_PLAYER.
  void AddRunners(int amount, bool isAddTextNumber);
  // AddRunners(amount, true), the form bindings and the automation call.
  void AddRunnersCounted(int amount) { AddRunners(amount, true); }
  void AddRunnersBeginInit(int amount);
  void ShowRunnersByAmount(int currentRunner, int amount);
  float GetSquadRadius() const;
  void DestroyAllRunner();
  void FermatSpiralPlacement();

  // Spiral scale for a squad of count runners.
  static float radiusFactorFor(int count);
  // Local slot of the runner at child position index (0-based).
  static platform::Vec3 spiralSlot(int index, float radiusFactor, float angleFactor);
  int runnerCount() const;
  // The colliders on `mask` touching a runner's sphere at `at`: the runners' queries of a frame
  // share one query of the area round the squad (PhysicsSystem::QueryArea).
  std::size_t collidersNear(const platform::Vec3& at, float radius, platform::LayerMask mask,
                            std::vector<platform::Collider*>& out);
  // How far past the spiral's rim the shared area reaches: runners still easing into their slots.
  static constexpr float kQueryAreaMargin = 1.0f;

  void onStart() override;
  void onUpdate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void OnPrizeWon(int prize);
  void PlaceCounter();

  platform::PhysicsSystem::QueryArea queryArea_;
};

}  // namespace game
