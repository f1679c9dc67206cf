#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace game {

// A shared list of colours, stored in content/palettes.json:
//   {"palettes": [{"name": "Foliage", "colors": [[r, g, b, a], ...]}]}
struct ColorPalette {
  std::string name;
  std::vector<platform::Vec4> colors;

  // Null when no palette has that name; the current content's file is read on first use.
  static const ColorPalette* find(std::string_view name);
};

// Names the palette an object takes its colours from.
class PaletteElement : public platform::Component {
 public:
  std::string colorPalette;

  const ColorPalette* palette() const { return ColorPalette::find(colorPalette); }
};

}  // namespace game
