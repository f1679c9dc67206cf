/*
 * Reads the stored level at start and switches the bosses and the finish doors to match.
 */
#include "enemies/SpawnBossControl.h"

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Services.h"
#include "platform/data/Reflect.h"
#include "platform/store/Store.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(SpawnBossControl) {
  t.field("listBoss", &SpawnBossControl::listBoss);
  t.field("DoorsFinishParent", &SpawnBossControl::DoorsFinishParent);
}

int SpawnBossControl::BossIndexForLevel(int level, int bossCount) {
  if (level < 1) return -1;
  if (level >= 11) return platform::Random::range(0, bossCount);
  // Levels 1, 3, 5, 7 and 9 give 0 to 4, for example (7 - 1) / 2 = 3. bossCount does not limit
  // this part; an index past the list hides every boss.
  return (level - 1) / 2;
}

void SpawnBossControl::onStart() {
  // A missing entry reads as 0, which is even and so shows no boss.
  const int level = platform::Services::of(world()).store().getInt("LEVEL", 0);
  const bool bossLevel = level % 2 != 0;
  if (DoorsFinishParent) DoorsFinishParent->setActive(bossLevel);
  if (!bossLevel) {
    ShowBossByIndex(-1, true);
    return;
  }
  const int index = BossIndexForLevel(level, int(listBoss.size()));
  if (index >= 0) ShowBossByIndex(index, false);
}

void SpawnBossControl::ShowBossByIndex(int index, bool HideAll) {
  for (size_t i = 0; i < listBoss.size(); ++i) {
    if (listBoss[i]) listBoss[i]->setActive(!HideAll && int(i) == index);
  }
}

}  // namespace game
