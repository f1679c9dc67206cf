#include "platform/gfx/UiBatch.h"

#include <cassert>

namespace platform {

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void UiBatch::begin(glm::vec2 screenSize) {
  // Room for a busy screen from the first frame on: later frames grow nothing.
  if (vertices_.capacity() == 0) {
    vertices_.reserve(8192);
    commands_.reserve(256);
    clips_.reserve(64);
    opacity_.reserve(64);
    constexpr std::size_t kLabelSlots = 48, kGlyphsPerLabel = 32;
    texts_.resize(kLabelSlots);
    for (LaidOutText& t : texts_) {
      t.text.reserve(kGlyphsPerLabel);
      t.glyphs.reserve(kGlyphsPerLabel);
    }
  }
  ++frame_;
  screen_ = screenSize;
  vertices_.clear();
  commands_.clear();
  clips_.clear();
  opacity_.clear();
  clips_.push_back({0, 0, screenSize.x, screenSize.y});
  startCommand();
}

void UiBatch::startCommand() {
  if (!commands_.empty() && commands_.back().vertexCount == 0) {
    commands_.back().clip = clips_.back();
    return;
  }
  commands_.push_back({clips_.back(), uint32_t(vertices_.size()), 0});
}

void UiBatch::quad(glm::vec2 min, glm::vec2 max, glm::vec2 localMin, glm::vec2 localMax, glm::vec4 color,
                   glm::vec4 shape) {
  assert(!commands_.empty() && "UiBatch::begin must come first");
  color.a *= opacity();
  if (color.a <= 0.0f) return;
  const UiVertex corners[4] = {{min, localMin, color, shape},
                               {{max.x, min.y}, {localMax.x, localMin.y}, color, shape},
                               {max, localMax, color, shape},
                               {{min.x, max.y}, {localMin.x, localMax.y}, color, shape}};
  for (int i : {0, 1, 2, 0, 2, 3}) vertices_.push_back(corners[i]);
  commands_.back().vertexCount += 6;
}

void UiBatch::rect(const ScreenRect& r, glm::vec4 color, float cornerRadius) {
  const glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
  const float radius = std::min(cornerRadius, std::min(half.x, half.y));
  quad({r.x, r.y}, {r.x + r.w, r.y + r.h}, -half, half, color, {float(UiShape::RoundedRect), radius, half.x, half.y});
}

void UiBatch::ellipse(const ScreenRect& r, glm::vec4 color) {
  const glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
  quad({r.x, r.y}, {r.x + r.w, r.y + r.h}, -half, half, color, {float(UiShape::Ellipse), 0.0f, half.x, half.y});
}

void UiBatch::pie(const ScreenRect& r, glm::vec4 color, float fill) {
  if (fill <= 0.0f) return;
  const glm::vec2 half{r.w * 0.5f, r.h * 0.5f};
  quad({r.x, r.y}, {r.x + r.w, r.y + r.h}, -half, half, color,
       {float(UiShape::Pie), std::min(fill, 1.0f), half.x, half.y});
}

void UiBatch::text(std::string_view text, const ScreenRect& box, float size, glm::vec4 color, TextAlign align,
                   VerticalAlign vertical, const FontAtlas& font) {
  glyphs(text, box, size, color, align, vertical, font, UiShape::Text);
}

void UiBatch::textOutline(std::string_view text, const ScreenRect& box, float size, glm::vec4 color, TextAlign align,
                          VerticalAlign vertical, const FontAtlas& font) {
  glyphs(text, box, size, color, align, vertical, font, UiShape::TextOutline);
}

void UiBatch::glyphs(std::string_view text, const ScreenRect& box, float size, glm::vec4 color, TextAlign align,
                     VerticalAlign vertical, const FontAtlas& font, UiShape kind) {
  if (!font.valid() || text.empty()) return;
  const std::vector<GlyphQuad>& glyphs = laidOut(text, size, align, font);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  const float blockHeight = font.lineHeight(size) * float(lines);
  const float top = vertical == VerticalAlign::Top      ? box.y
                    : vertical == VerticalAlign::Middle ? box.y + (box.h - blockHeight) * 0.5f
                                                        : box.y + box.h - blockHeight;
  const float baseline = top + font.ascent(size);
  const float originX = align == TextAlign::Left     ? box.x
                        : align == TextAlign::Center ? box.x + box.w * 0.5f
                                                     : box.x + box.w;
  const glm::vec4 shape{float(kind), 0, 0, 0};
  for (const GlyphQuad& g : glyphs) {
    quad({originX + g.min.x, baseline - g.max.y}, {originX + g.max.x, baseline - g.min.y}, {g.uvMin.x, g.uvMax.y},
         {g.uvMax.x, g.uvMin.y}, color, shape);
  }
}

const std::vector<GlyphQuad>& UiBatch::laidOut(std::string_view text, float size, TextAlign align,
                                               const FontAtlas& font) {
  LaidOutText* reusable = nullptr;
  for (LaidOutText& t : texts_) {
    if (t.font == &font && t.size == size && t.align == align && t.text == text) {
      t.lastUsed = frame_;
      return t.glyphs;
    }
    const bool idle = t.lastUsed + 1 < frame_ || t.text.empty();
    if (idle && (!reusable || t.lastUsed < reusable->lastUsed)) reusable = &t;
  }
  if (!reusable) reusable = &texts_.emplace_back();
  reusable->font = &font;
  reusable->text.assign(text);
  reusable->size = size;
  reusable->align = align;
  reusable->lastUsed = frame_;
  reusable->glyphs.clear();
  font.layout(text, size, align, reusable->glyphs);
  return reusable->glyphs;
}

void UiBatch::pushOpacity(float alpha) { opacity_.push_back(opacity() * alpha); }

void UiBatch::popOpacity() {
  assert(!opacity_.empty() && "popOpacity without pushOpacity");
  opacity_.pop_back();
}

void UiBatch::pushClip(const ScreenRect& r) {
  clips_.push_back(intersect(clips_.back(), r));
  startCommand();
}

void UiBatch::setClip(const ScreenRect& r) {
  const ScreenRect clipped = intersect({0, 0, screen_.x, screen_.y}, r);
  const ScreenRect& current = clips_.back();
  if (clipped.x == current.x && clipped.y == current.y && clipped.w == current.w && clipped.h == current.h) return;
  clips_.back() = clipped;
  startCommand();
}

void UiBatch::popClip() {
  assert(clips_.size() > 1 && "popClip without pushClip");
  clips_.pop_back();
  startCommand();
}

}  // namespace platform
