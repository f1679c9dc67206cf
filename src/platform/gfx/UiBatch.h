#pragma once
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/FontAtlas.h"

namespace platform {

// Screen rectangle in pixels, origin top-left, y down.
struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(glm::vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b);

// Text outlines are the glyphs' distance field drawn fatter, under the text.
enum class UiShape : uint8_t { RoundedRect, Text, Ellipse, Pie, TextOutline };

// `local` is the pixel offset from the shape's centre (rects, ellipses) or the atlas uv (text);
// `shape` = (kind, corner radius, half width, half height).
struct UiVertex {
  glm::vec2 position;
  glm::vec2 local;
  glm::vec4 color;
  glm::vec4 shape;
};

// A run of triangles drawn under one scissor rectangle.
struct UiCommand {
  ScreenRect clip;
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;
};

enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

// The 2D pass: every widget appends shapes here; one texture (the font atlas) serves all of
// them, so only a change of clip rectangle starts a new draw.
class UiBatch {
 public:
  void begin(glm::vec2 screenSize);

  void rect(const ScreenRect& r, glm::vec4 color, float cornerRadius = 0.0f);
  void ellipse(const ScreenRect& r, glm::vec4 color);
  // The first `fill` (0..1) of an ellipse, clockwise from the top.
  void pie(const ScreenRect& r, glm::vec4 color, float fill);
  // Text inside `box`, one line per '\n'; `size` is the em size in pixels.
  void text(std::string_view text, const ScreenRect& box, float size, glm::vec4 color, TextAlign align,
            VerticalAlign vertical, const FontAtlas& font);
  void textOutline(std::string_view text, const ScreenRect& box, float size, glm::vec4 color, TextAlign align,
                   VerticalAlign vertical, const FontAtlas& font);

  // Multiplies the alpha of everything drawn until the matching pop (screen-group opacity).
  void pushOpacity(float alpha);
  void popOpacity();
  // Clips everything drawn until the matching pop to `r` (within the enclosing clip).
  void pushClip(const ScreenRect& r);
  void popClip();
  // Replaces the current clip (within the screen); a new draw starts only if it differs.
  void setClip(const ScreenRect& r);

  glm::vec2 screenSize() const { return screen_; }
  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<UiCommand>& commands() const { return commands_; }

 private:
  void quad(glm::vec2 min, glm::vec2 max, glm::vec2 localMin, glm::vec2 localMax, glm::vec4 color, glm::vec4 shape);
  void startCommand();
  float opacity() const { return opacity_.empty() ? 1.0f : opacity_.back(); }
  void glyphs(std::string_view text, const ScreenRect& box, float size, glm::vec4 color, TextAlign align,
              VerticalAlign vertical, const FontAtlas& font, UiShape kind);

  // Labels change rarely and each is drawn two or three times a frame (shadow, outline, text):
  // their glyphs are kept by text, size and alignment, in slots a label gone for a frame frees.
  struct LaidOutText {
    const FontAtlas* font = nullptr;
    std::string text;
    float size = 0.0f;
    TextAlign align = TextAlign::Left;
    std::vector<GlyphQuad> glyphs;
    uint64_t lastUsed = 0;
  };
  const std::vector<GlyphQuad>& laidOut(std::string_view text, float size, TextAlign align, const FontAtlas& font);

  glm::vec2 screen_{0.0f};
  std::vector<LaidOutText> texts_;
  uint64_t frame_ = 0;
  std::vector<UiVertex> vertices_;
  std::vector<UiCommand> commands_;
  std::vector<ScreenRect> clips_;
  std::vector<float> opacity_;
};

}  // namespace platform
