/*
 * Picks a look from the level number and applies it to objects already in the scene. ThemeOfLevel
 * maps the level to an entry of themes, and Apply swaps in that entry's ground material,
 * background, sky colours and roadside template. Ground and decoration are found by comparing with
 * authoredGround and authoredDecoration, so pieces authored with something else are left alone.
 * The codec turns a theme into JSON and back.
 */
#include "level/LevelTheme.h"

#include "platform/core/World.h"
#include "platform/data/Codecs.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/Camera.h"
#include "platform/gfx/MeshRenderer.h"
#include "render/MeshCombiningAreaSpawner.h"

namespace platform {

// An unknown key is an error rather than being skipped, so a misspelt field gets reported. The
// first error ends the load, and fields not given keep their values.
std::string ValueCodec<game::Theme>::load(game::Theme& v, const Json& j, LoadContext* ctx) {
  if (!j.is_object()) return typeMismatch("a theme {\"name\", \"ground\", \"background\", ...}", j);
  for (const auto& [key, value] : j.items()) {
    std::string err;
    if (key == "name") {
      err = ValueCodec<std::string>::load(v.name, value, ctx);
    } else if (key == "ground") {
      err = ValueCodec<std::string>::load(v.ground, value, ctx);
    } else if (key == "background") {
      err = ValueCodec<std::string>::load(v.background, value, ctx);
    } else if (key == "skyTop") {
      err = ValueCodec<Vec4>::load(v.skyTop, value, ctx);
    } else if (key == "skyHorizon") {
      err = ValueCodec<Vec4>::load(v.skyHorizon, value, ctx);
    } else if (key == "decoration") {
      err = ValueCodec<TemplateRef>::load(v.decoration, value, ctx);
    } else {
      err = "unknown theme field \"" + key + "\"";
    }
    if (!err.empty()) return key + ": " + err;
  }
  return "";
}

Json ValueCodec<game::Theme>::save(const game::Theme& v) {
  return Json{{"name", v.name},
              {"ground", v.ground},
              {"background", v.background},
              {"skyTop", ValueCodec<Vec4>::save(v.skyTop)},
              {"skyHorizon", ValueCodec<Vec4>::save(v.skyHorizon)},
              {"decoration", ValueCodec<TemplateRef>::save(v.decoration)}};
}

}  // namespace platform

namespace game {

const Theme* LevelTheme::ThemeOfLevel(int level) const {
  if (themes.empty()) return nullptr;
  // Keeps the division below from dividing by zero.
  const int per = std::max(1, levelsPerTheme);
  // With 5 levels per theme and 3 themes, level 12 gives 12 / 5 = 2, the third theme, and level 15
  // gives 3 % 3 = 0, the first again.
  return &themes[size_t(std::max(0, level) / per % int(themes.size()))];
}

void LevelTheme::Apply(int level) {
  const Theme* theme = ThemeOfLevel(level);
  if (!theme) return;
  current_ = theme->name;
  for (auto* renderer : world().findComponents<platform::MeshRenderer>(true)) {
    // Once replaced, a renderer no longer matches unless the theme's ground is the authored one,
    // so Apply counts on freshly laid pieces.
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
    // Reports the first problem found, with the theme's name in the message so that the entry can
    // be located in scene data.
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
