/*
 * Picks a theme from a level counter and swaps it into the scene by name. Apply looks for things
 * still carrying the authored ground material or decoration template, so it suits a freshly laid
 * road: a renderer already given another material no longer matches. The sky and background are
 * set without such a match.
 */
#include "level/LevelTheme.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/Camera.h"
#include "platform/gfx/MeshRenderer.h"
#include "render/MeshCombiningAreaSpawner.h"

namespace game {

const Theme* LevelTheme::ThemeOfLevel(int level) const {
  if (themes.empty()) return nullptr;
  const int per = std::max(1, levelsPerTheme);
  // With 5 levels per theme and 3 themes, levels 0 to 4 give theme 0, level 7 gives 1, and level
  // 15 starts over at 0. The pointer is into themes, so it lasts only as long as that list is left
  // alone.
  return &themes[size_t(std::max(0, level) / per % int(themes.size()))];
}

void LevelTheme::Apply(int level) {
  const Theme* theme = ThemeOfLevel(level);
  if (!theme) return;
  current_ = theme->name;
  for (auto* renderer : world().findComponents<platform::MeshRenderer>(true)) {
    if (renderer->material == authoredGround) renderer->setMaterial(theme->ground);
  }
  if (background) background->setMaterial(theme->background);
  if (auto* camera = world().findComponent<platform::Camera>()) {
    camera->skyTop = theme->skyTop;
    camera->skyHorizon = theme->skyHorizon;
  }
  for (auto* spawner : world().findComponents<MeshCombiningAreaSpawner>(true)) {
    if (spawner->itemToSpread.name == authoredDecoration.name) spawner->itemToSpread = theme->decoration;
  }
}

PLATFORM_REGISTER_COMPONENT(LevelTheme) {
  t.field("themes", &LevelTheme::themes);
  t.field("levelsPerTheme", &LevelTheme::levelsPerTheme);
  t.field("authoredGround", &LevelTheme::authoredGround);
  t.field("authoredDecoration", &LevelTheme::authoredDecoration);
  t.field("background", &LevelTheme::background);
  t.method("Apply", &LevelTheme::Apply);
  t.method("currentTheme", &LevelTheme::currentTheme);
  t.check([](const LevelTheme& c) -> std::string {
    if (c.levelsPerTheme < 1) return "levelsPerTheme must be at least 1";
    for (const Theme& theme : c.themes) {
      for (const std::string* m : {&theme.ground, &theme.background}) {
        if (auto e = platform::checkMaterialName(c.world(), *m); !e.empty()) return "themes: " + theme.name + ": " + e;
      }
      if (theme.decoration.empty()) return "themes: " + theme.name + ": decoration must be set";
    }
    return "";
  });
}

}  // namespace game
