/*
 * Bakes a TrueType font into one signed-distance-field texture and lays out UTF-8 text as quads
 * that sample it. The constructor does all the font reading and packing; after that, text calls
 * only look glyphs up and scale them. measure and layout both split at newlines and take widths
 * from lineWidth, so measured and drawn widths agree. If the font cannot be read, glyphs_ stays
 * empty, measure gives 0 and layout adds no quads.
 */
#include "platform/ui/FontAtlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/core/Log.h"

namespace platform {
namespace {
constexpr int kPadding = 6;
constexpr unsigned char kOnEdge = 128;
// The value drops by 128 / 6, about 21.3, per pixel outside the outline, so it reaches 0 just
// where the 6-pixel padding ends.
constexpr float kDistanceScale = 128.0f / kPadding;
constexpr int kAtlasWidth = 1024;
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::vector<uint32_t> bakedCodepoints() {
  std::vector<uint32_t> out;
  for (uint32_t c = 32; c < 127; ++c) out.push_back(c);
  // Symbols the UI draws as icons: × ★ ✓ ▶ ◀ ♪ ← → ♥ ⚙ ✖ ↻ ⌂ ☰.
  for (uint32_t c : {0xD7u, 0x2605u, 0x2713u, 0x25B6u, 0x25C0u, 0x266Au, 0x2190u, 0x2192u, 0x2665u, 0x2699u, 0x2716u,
                     0x21BBu, 0x2302u, 0x2630u})
    out.push_back(c);
  return out;
}

std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

// Reads the code point at i, which must be below text.size(), and moves i past it. A malformed or
// cut-off sequence yields U+FFFD and consumes only the lead byte, so decoding resumes at the very
// next byte and loops over i still end.
uint32_t nextCodepoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  const size_t extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 0;
  if (extra == 0 || i + extra > text.size()) return 0xFFFD;
  // Keeps the lead byte's 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes. For E2 98 85 cp goes
  // 0x2, 0x98, 0x2605.
  uint32_t cp = lead & (0x3Fu >> extra);
  for (size_t k = 0; k < extra; ++k) {
    const auto cont = static_cast<unsigned char>(text[i + k]);
    if ((cont & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (cont & 0x3Fu);
  }
  i += extra;
  return cp;
}

FontAtlas::FontAtlas(const std::string& ttfPath) {
  // info keeps pointing into this buffer, so it must outlive the baking loop.
  const std::vector<unsigned char> ttf = readFile(ttfPath);
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    Log::error("render: cannot read TrueType font " + ttfPath);
    return;
  }
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, kBakeSize);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = float(ascent) * scale;
  lineHeight_ = float(ascent - descent + gap) * scale;

  struct Baked {
    uint32_t cp;
    unsigned char* bitmap;
    int w, h, xoff, yoff, advance;
  };
  std::vector<Baked> baked;
  for (uint32_t cp : bakedCodepoints()) {
    // Glyph index 0 means the font lacks the character. The space is kept regardless, for its
    // advance.
    if (stbtt_FindGlyphIndex(&info, int(cp)) == 0 && cp != ' ') continue;
    Baked b{cp, nullptr, 0, 0, 0, 0, 0};
    int lsb;
    stbtt_GetCodepointHMetrics(&info, int(cp), &b.advance, &lsb);
    b.bitmap = stbtt_GetCodepointSDF(&info, scale, int(cp), kPadding, kOnEdge, kDistanceScale, &b.w, &b.h, &b.xoff, &b.yoff);
    baked.push_back(b);
  }
  // Shelf packing: glyphs share the bake height, so rows fill evenly.
  int x = 0, y = 0, rowHeight = 0;
  std::vector<glm::ivec2> origins;
  for (const Baked& b : baked) {
    if (x + b.w > kAtlasWidth) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    origins.push_back({x, y});
    x += b.w + 1;
    rowHeight = std::max(rowHeight, b.h);
  }
  width_ = kAtlasWidth;
  // Doubles up to a power of two: rows ending at 300 give a height of 512.
  height_ = 1;
  while (height_ < y + rowHeight) height_ *= 2;
  pixels_.assign(size_t(width_) * size_t(height_), 0);
  for (size_t i = 0; i < baked.size(); ++i) {
    const Baked& b = baked[i];
    for (int row = 0; row < b.h; ++row)
      std::copy_n(b.bitmap + row * b.w, b.w, pixels_.begin() + (origins[i].y + row) * width_ + origins[i].x);
    Glyph g;
    g.offset = {float(b.xoff), float(b.yoff)};
    g.size = {float(b.w), float(b.h)};
    g.uvMin = glm::vec2(origins[i]) / glm::vec2(width_, height_);
    g.uvMax = glm::vec2(origins[i] + glm::ivec2(b.w, b.h)) / glm::vec2(width_, height_);
    g.advance = float(b.advance) * scale;
    glyphs_[b.cp] = g;
    stbtt_FreeSDF(b.bitmap, nullptr);
  }
}

const FontAtlas& FontAtlas::shared() {
  static const FontAtlas atlas(kDefaultFont);
  return atlas;
}

// Unbaked characters fall back to '?'; the result is null only when that is missing too.
const FontAtlas::Glyph* FontAtlas::glyph(uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  if (it == glyphs_.end()) it = glyphs_.find('?');
  return it == glyphs_.end() ? nullptr : &it->second;
}

float FontAtlas::lineWidth(std::string_view line, float scale) const {
  float width = 0;
  for (size_t i = 0; i < line.size();) {
    if (const Glyph* g = glyph(nextCodepoint(line, i))) width += g->advance * scale;
  }
  return width;
}

float FontAtlas::measure(std::string_view text, float size) const {
  const float scale = size / kBakeSize;
  float widest = 0;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    widest = std::max(widest, lineWidth(text.substr(start, end - start), scale));
    start = end + 1;
  }
  return widest;
}

void FontAtlas::layout(std::string_view text, float size, TextAlign align, std::vector<GlyphQuad>& out) const {
  const float scale = size / kBakeSize;
  float baseline = 0;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    const float width = lineWidth(line, scale);
    // x = 0 is the left edge, middle or right edge of the line: one 100 wide starts at 0, -50 or
    // -100.
    float pen = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? -width * 0.5f : -width;
    for (size_t i = 0; i < line.size();) {
      const Glyph* g = glyph(nextCodepoint(line, i));
      if (!g) continue;
      if (g->size.x > 0) {
        // Baked offsets count y downwards from the baseline but quads count it upwards, hence the
        // subtraction. For the same reason the quad's lower corner takes the larger v, uvMax.y.
        const glm::vec2 topLeft{pen + g->offset.x * scale, baseline - g->offset.y * scale};
        out.push_back({{topLeft.x, topLeft.y - g->size.y * scale}, {topLeft.x + g->size.x * scale, topLeft.y},
                       {g->uvMin.x, g->uvMax.y}, {g->uvMax.x, g->uvMin.y}});
      }
      pen += g->advance * scale;
    }
    baseline -= lineHeight(size);
    start = end + 1;
  }
}

}  // namespace platform
