/*
 * Turns a back-to-front element list into rectangles, ellipses, pies and glyphs in a UiBatch. Each
 * element's rectangle is flipped from y-up to y-down pixels and given the look of a pressed
 * button; then clip and opacity are set and the object's image is drawn, with its text over it.
 * The sprite name picks a shape whose parts are fractions of the box, while limits and font sizes
 * in own units are multiplied by pixelScale to become pixels. Wrapped text lives in one reused
 * buffer, so it has to be drawn before the next label is wrapped.
 */
#include "platform/ui/UiPainter.h"

#include <string_view>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {
namespace {
// A pressed button sinks by this share of its height.
constexpr float kPressedSink = 0.04f;

// The UI measures y up from the bottom, the batch down from the top, so the upper edge becomes y:
// on a 1000 pixel high screen, 200..300 gives y 700, height 100.
ScreenRect toScreen(const Rect& r, float screenHeight) {
  return {r.min.x, screenHeight - r.max.y, r.width(), r.height()};
}

// The pressed look of the nearest button at or above the element: its scale around its pivot
// and a small sink.
ScreenRect pressedLook(const GameObject& object, ScreenRect r, float screenHeight) {
  for (const GameObject* o = &object; o; o = o->parent()) {
    const Button* button = o->getComponent<Button>();
    // A disabled button is passed over, so one further up can still set the look.
    if (!button || !button->isActiveAndEnabled()) continue;
    // The nearest active button decides alone: if it is not pressed, a pressed one above it has no
    // effect.
    if (!button->pressed()) return r;
    const float scale = button->displayScale();
    if (scale != 1.0f) {
      if (const auto* rect = o->getComponent<RectTransform>()) {
        const Vec2 pivot = rect->placement().origin;
        const glm::vec2 p{pivot.x, screenHeight - pivot.y};
        // Scaling about the button's pivot, not the element's own, keeps label and background
        // together. With the pivot at x 200 and scale 0.9, an element at x 100, width 200 moves to
        // x 110, width 180.
        r = {p.x + (r.x - p.x) * scale, p.y + (r.y - p.y) * scale, r.w * scale, r.h * scale};
      }
    }
    r.y += r.h * kPressedSink;
    return r;
  }
  return r;
}

// The nearest active button tints one image: its targetGraphic, or without one the Image on its
// own object. Other images get white, which leaves their colour unchanged when multiplied.
Vec4 tintOf(const GameObject& object, const Image& image) {
  for (const GameObject* o = &object; o; o = o->parent()) {
    const Button* button = o->getComponent<Button>();
    if (!button || !button->isActiveAndEnabled()) continue;
    const Image* target = button->targetGraphic.get() ? button->targetGraphic.get() : o->getComponent<Image>();
    return target == &image ? button->tint() : Vec4(1.0f);
  }
  return Vec4(1.0f);
}

ScreenRect filled(const ScreenRect& r, const Image& image) {
  const float f = std::clamp(image.fillAmount, 0.0f, 1.0f);
  switch (image.fillMethod) {
    case FillMethod::Horizontal: return {r.x, r.y, r.w * f, r.h};
    // Fills from the bottom: at 0.25 a box 100 high starts 75 lower and is 25 high.
    case FillMethod::Vertical: return {r.x, r.y + r.h * (1.0f - f), r.w, r.h * f};
    // A partial radial fill is drawn as a pie in paintImage, so the box stays whole here.
    case FillMethod::Radial360: return r;
  }
  return r;
}

// The largest centred square: a 200 by 80 box gives side 80, moved in by 60 on the left.
ScreenRect square(const ScreenRect& r) {
  const float side = std::min(r.w, r.h);
  return {r.x + (r.w - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side};
}

// Names are string views: a frame paints every image, and a C string costs a strlen per compare.
const char* glyphOf(std::string_view sprite) {
  static constexpr std::pair<std::string_view, const char*> kGlyphs[] = {
      {"star", "\xE2\x98\x85"},      {"arrow", "\xE2\x96\xB6"},     {"sound_on", "\xE2\x99\xAA"},
      {"sound_off", "\xE2\x99\xAA"}, {"music", "\xE2\x99\xAB"},     {"check", "\xE2\x9C\x93"},
      {"heart", "\xE2\x99\xA5"},     {"close", "\xE2\x9C\x96"},     {"gear", "\xE2\x9A\x99"},
      {"back", "\xE2\x97\x80"},      {"retry", "\xE2\x86\xBB"},     {"home", "\xE2\x8C\x82"},
      {"menu", "\xE2\x98\xB0"},      {"music_off", "\xE2\x99\xAB"}, {"menu_off", "\xE2\x98\xB0"}};
  // Exact match only. The _off names share the glyph of their partner; paintImage adds the cross
  // that tells them apart.
  for (const auto& [name, glyph] : kGlyphs)
    if (sprite == name) return glyph;
  // Null sends paintImage on to its plain shapes.
  return nullptr;
}

TextAlign columnAlign(TextAlignment a) {
  const int column = alignmentColumn(a);
  return column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
}

VerticalAlign rowAlign(TextAlignment a) {
  const int row = alignmentRow(a);
  return row == 0 ? VerticalAlign::Top : row == 1 ? VerticalAlign::Middle : VerticalAlign::Bottom;
}
// A raised shape: a darker copy of itself below as its side and shadow; a button also gets a
// light band over its upper half.
void paintRaised(const UiElement& e, bool button, const ScreenRect& box, Vec4 color, UiBatch& batch) {
  // At pixelScale 1 a 300 by 100 box would get radius 30 and is held to 28; its depth is 10, under
  // the limit of 12.
  const float radius = std::min(std::min(box.w, box.h) * 0.3f, 28.0f * e.pixelScale.y);
  const float depth = std::min(box.h * 0.1f, 12.0f * e.pixelScale.y);
  const Vec4 side = button ? Vec4(Vec3(color) * 0.62f, color.a) : Vec4(0.0f, 0.0f, 0.08f, 0.3f * color.a);
  // The side goes first so that the face covers all but its lower edge.
  batch.rect({box.x, box.y + depth, box.w, box.h}, side, radius);
  batch.rect(box, color, radius);
  if (!button) return;
  const float inset = std::min(box.w, box.h) * 0.06f;
  const Vec4 gloss{glm::mix(Vec3(color), Vec3(1.0f), 0.3f), color.a};
  // The corner radius shrinks with the inset to stay parallel to the face. On very large boxes the
  // inset outgrows the capped radius, hence the floor at 0.
  batch.rect({box.x + inset, box.y + inset * 0.7f, box.w - 2.0f * inset, box.h * 0.42f}, gloss,
             std::max(radius - inset, 0.0f));
}
}  // namespace

void UiPainter::paint(const std::vector<UiElement>& elements, UiBatch& batch) {
  const float screenHeight = batch.screenSize().y;
  for (const UiElement& e : elements) {
    // Skipping is fine only before pushOpacity: each push needs its pop below.
    if (e.alpha <= 0.0f) continue;
    const ScreenRect rect = pressedLook(*e.object, toScreen(e.screenRect, screenHeight), screenHeight);
    batch.setClip(toScreen(e.clip, screenHeight));
    batch.pushOpacity(e.alpha);
    if (e.object->getComponent<Image>()) paintImage(e, rect, batch);
    if (const Text* text = e.object->getComponent<Text>(); text && text->isActiveAndEnabled())
      paintText(e, *text, rect, batch);
    batch.popOpacity();
  }
  // Restores the full screen, so later drawing into the batch is not cut by the last element's
  // clip.
  batch.setClip({0, 0, batch.screenSize().x, screenHeight});
}

// The object must carry an Image, which paint has checked; whether it is active is checked here.
void UiPainter::paintImage(const UiElement& e, const ScreenRect& r, UiBatch& batch) {
  const Image& image = *e.object->getComponent<Image>();
  if (!image.isActiveAndEnabled()) return;
  const Vec4 color = image.color * tintOf(*e.object, image);
  const std::string_view sprite = image.sprite;
  const ScreenRect box = image.preserveAspect ? square(r) : r;
  // Tested before the sprite names, so a partial radial fill is a pie whatever the sprite.
  if (image.fillMethod == FillMethod::Radial360 && image.fillAmount < 1.0f) {
    batch.pie(box, color, image.fillAmount);
  } else if (sprite == "circle" || sprite == "dot" || sprite == "hand") {
    batch.ellipse(filled(box, image), color);
  } else if (sprite == "coin") {
    const ScreenRect c = square(box);
    batch.ellipse(c, color * Vec4(0.85f, 0.7f, 0.2f, 1.0f));
    batch.ellipse({c.x + c.w * 0.12f, c.y + c.h * 0.12f, c.w * 0.76f, c.h * 0.76f}, color);
  } else if (sprite == "gift") {
    batch.rect(box, color, box.w * 0.12f);
    const Vec4 ribbon{1.0f, 0.95f, 0.6f, color.a};
    batch.rect({box.x + box.w * 0.42f, box.y, box.w * 0.16f, box.h}, ribbon);
    batch.rect({box.x, box.y + box.h * 0.3f, box.w, box.h * 0.14f}, ribbon);
  } else if (sprite == "slot_locked" || sprite == "slot_open") {
    // A grid slot: a rounded tile, dimmed with a question mark while what it holds is locked.
    const bool locked = sprite == "slot_locked";
    const float radius = std::min(std::min(box.w, box.h) * 0.2f, 24.0f * e.pixelScale.y);
    batch.rect(box, locked ? Vec4(Vec3(color) * 0.6f, color.a) : color, radius);
    batch.rect({box.x + box.w * 0.06f, box.y + box.h * 0.06f, box.w * 0.88f, box.h * 0.88f},
               Vec4(Vec3(color) * (locked ? 0.45f : 1.25f), color.a), radius * 0.8f);
    if (locked)
      batch.text("?", square(box), box.h * 0.5f, {1, 1, 1, 0.55f * color.a}, TextAlign::Center, VerticalAlign::Middle,
                 font_);
  } else if (const char* glyph = glyphOf(sprite)) {
    const ScreenRect c = square(box);
    // A soft dark rim keeps light icons readable on the pale road.
    batch.textOutline(glyph, c, c.h * 0.95f, {0, 0, 0, 0.35f * color.a}, TextAlign::Center, VerticalAlign::Middle,
                      font_);
    batch.text(glyph, c, c.h * 0.95f, color, TextAlign::Center, VerticalAlign::Middle, font_);
    // An off switch's icon is struck: a red cross over its lower right, with a dark rim.
    if (sprite.ends_with("_off")) {
      // Reaches past the icon: for a 100 pixel square it spans 30 to 115 across and 25 to 110
      // down.
      const ScreenRect corner{c.x + c.w * 0.3f, c.y + c.h * 0.25f, c.w * 0.85f, c.h * 0.85f};
      batch.textOutline("\xC3\x97", corner, c.h * 0.85f, {0.2f, 0.0f, 0.0f, 0.6f * color.a}, TextAlign::Center,
                        VerticalAlign::Middle, font_);
      batch.text("\xC3\x97", corner, c.h * 0.85f, {0.95f, 0.12f, 0.12f, color.a}, TextAlign::Center,
                 VerticalAlign::Middle, font_);
    }
  } else if (sprite == "button" || sprite == "card") {
    paintRaised(e, sprite == "button", box, color, batch);
  } else {
    // Names not handled above end here as a square-cornered rectangle.
    const bool rounded = sprite == "rounded" || sprite == "panel";
    const float radius = rounded ? std::min(std::min(box.w, box.h) * 0.3f, 28.0f * e.pixelScale.y) : 0.0f;
    batch.rect(filled(box, image), color, radius);
  }
}

namespace {

// Amounts, counts and balances ("1 590", "+ 200", "x3", "-12"): one unit that never breaks.
bool isNumberLabel(const std::string& text) {
  bool digit = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ' ' && c != '+' && c != '-' && c != 'x' && c != '/' && c != '.' && c != ',') {
      return false;
    }
  }
  // Signs alone are no number: "+" fails here, while "Level 3" already failed at its first letter.
  return digit;
}

}  // namespace

void UiPainter::paintText(const UiElement& e, const Text& text, const ScreenRect& r, UiBatch& batch) {
  if (text.text.empty()) return;
  float size = text.fontSize * e.pixelScale.y;
  const bool number = isNumberLabel(text.text);
  if ((number || text.shrinkToFit) && r.w > 0.0f) {
    // A number (or a label asked to) too long for its box shrinks to fit rather than break.
    const float width = font_.measure(text.text, size);
    // Width grows with size, so one division suffices: 240 wide at size 36 in a box of 200 becomes
    // size 30.
    if (width > r.w) size *= r.w / width;
  }
  // Refers to the label's own string or to wrapped_, without a copy.
  const std::string& shown = text.wrap && !number && !text.shrinkToFit ? wrap(text.text, size, r.w) : text.text;
  const TextAlign align = columnAlign(text.alignment);
  const VerticalAlign vertical = rowAlign(text.alignment);
  if (text.shadowColor.a > 0.0f) {
    const Vec2 offset = text.shadowOffset * e.pixelScale;
    // The offset is y-up, so it is subtracted: a negative y drops the shadow below the text.
    batch.text(shown, {r.x + offset.x, r.y - offset.y, r.w, r.h}, size, text.shadowColor, align, vertical, font_);
  }
  if (text.outlineColor.a > 0.0f) batch.textOutline(shown, r, size, text.outlineColor, align, vertical, font_);
  batch.text(shown, r, size, text.color, align, vertical, font_);
}

const std::string& UiPainter::wrap(const std::string& text, float size, float width) {
  if (font_.measure(text, size) <= width) return text;
  wrapped_.clear();
  const float space = font_.measure(" ", size);
  float lineWidth = 0.0f;
  for (size_t i = 0; i <= text.size();) {
    const size_t end = std::min(text.find_first_of(" \n", i), text.size());
    const std::string_view word(text.data() + i, end - i);
    const float wordWidth = font_.measure(word, size);
    // With width 100, space 5 and words of 40, 50 and 30, the first two take 95 and the third
    // starts a new line. A word wider than the box gets its own line and is not split.
    if (lineWidth > 0.0f && lineWidth + space + wordWidth > width) {
      wrapped_ += '\n';
      lineWidth = 0.0f;
    } else if (lineWidth > 0.0f) {
      wrapped_ += ' ';
      lineWidth += space;
    }
    wrapped_ += word;
    lineWidth += wordWidth;
    // A line break in the text is kept and restarts the width count.
    if (end < text.size() && text[end] == '\n') {
      wrapped_ += '\n';
      lineWidth = 0.0f;
    }
    // Steps over the separator; after the last word this passes text.size() and ends the loop.
    i = end + 1;
  }
  return wrapped_;
}

}  // namespace platform
