#pragma once
#include <string>
#include <vector>

#include "platform/gfx/UiBatch.h"
#include "platform/ui/UiSystem.h"

namespace platform {

class Text;

// Paints the UI widgets into the 2D batch, back to front as the UI system orders them: images
// (sprites as procedural shapes, fill amounts), buttons with their tint and pressed look, text
// with outline and shadow, each element inside its clip (scroll views) and faded by its screen
// groups.
class UiPainter {
 public:
  explicit UiPainter(const FontAtlas& font) : font_(font) {}
  void paint(const std::vector<UiElement>& elements, UiBatch& batch);

 private:
  void paintImage(const UiElement& e, const ScreenRect& r, UiBatch& batch);
  void paintText(const UiElement& e, const Text& text, const ScreenRect& r, UiBatch& batch);
  // Inserts line breaks so no line is wider than `width`.
  const std::string& wrap(const std::string& text, float size, float width);

  const FontAtlas& font_;
  std::string wrapped_;
};

}  // namespace platform
