#pragma once
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/data/Values.h"

namespace platform {
class MeshRenderer;
}

namespace game {

// One look of the world: the ground's material, the far background's, the sky's two colours
// and the roadside decoration (whose parts name their own palettes).
// Written in scene data as {"name": .., "ground": .., "background": .., "skyTop": [r, g, b, a],
// "skyHorizon": [..], "decoration": "Template"}.
struct Theme {
  std::string name;
  std::string ground;
  std::string background;
  platform::Vec4 skyTop{1.0f};
  platform::Vec4 skyHorizon{1.0f};
  platform::TemplateRef decoration;
};

// Dresses the level the road manager has just laid in the theme of its level: themes follow one
// another every levelsPerTheme levels and start again after the last.
class LevelTheme : public platform::Component {
 public:
  std::vector<Theme> themes;
  int levelsPerTheme = 5;
  // What the road pieces are authored with, and so what each theme replaces.
  std::string authoredGround = "GroundGrass";
  platform::TemplateRef authoredDecoration;
  platform::Ref<platform::MeshRenderer> background;

  // The theme of a level counter (0 for the first level); a negative counter has the first.
  const Theme* ThemeOfLevel(int level) const;
  // Applies the theme of level to the whole scene: call after the road is laid, before its
  // pieces' first frame (the decoration is spread then).
  void Apply(int level);
  const std::string& currentTheme() const { return current_; }

 private:
  std::string current_;
};

}  // namespace game

namespace platform {
template <>
struct FieldHook<game::Theme> {
  static std::string load(game::Theme& v, const Json& j, LoadContext* ctx);
  static void save(const game::Theme& v, Json& out);
};
}  // namespace platform
