#pragma once
#include <vector>

#include "platform/core/Component.h"

namespace game {

// Shows the boss that belongs to the stored level (odd levels only) and hides the others.
class SpawnBossControl : public platform::Component {
 public:
  void onStart() override;

  // Index into listBoss for a stored level; -1 leaves the bosses as they are.
  static int BossIndexForLevel(int level, int bossCount);

  std::vector<platform::GameObject*> listBoss;
  platform::GameObject* DoorsFinishParent = nullptr;

 private:
  void ShowBossByIndex(int index, bool HideAll);
};

}  // namespace game
