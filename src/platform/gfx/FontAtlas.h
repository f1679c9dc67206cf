#pragma once
#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// One glyph rectangle of laid-out text. Positions are in text units with y up and the first
// line's baseline at y = 0; uv is into the atlas, v down.
struct GlyphQuad {
  glm::vec2 min, max;
  glm::vec2 uvMin, uvMax;
};

enum class TextAlign : uint8_t { Left, Center, Right };

// Signed-distance glyph atlas baked once from a TrueType font: one bake draws crisply at any
// size, and the distance field gives outlines for free. CPU only; the renderer uploads `pixels`.
class FontAtlas {
 public:
  static constexpr float kBakeSize = 48.0f;
  // Distance value on the glyph edge, as a fraction of 255.
  static constexpr float kEdge = 0.5f;

  // Bakes the atlas, or reads the bake cached in `cacheDir` for this very font file and bake
  // (a damaged or stale cache is baked again and replaced). On failure `valid()` is false and one
  // error is logged. An empty cacheDir bakes every time.
  explicit FontAtlas(const std::string& ttfPath, const std::string& cacheDir = "");
  // DejaVu Sans Bold from the system font folder, baked on first use.
  static const FontAtlas& shared();

  bool valid() const { return !pixels_.empty(); }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }

  // `size` is the em size in output units; lines stack downwards by `lineHeight(size)`.
  float lineHeight(float size) const { return lineHeight_ * size / kBakeSize; }
  float ascent(float size) const { return ascent_ * size / kBakeSize; }
  // Width of the widest line.
  float measure(std::string_view text, float size) const;
  // Appends one quad per visible glyph; each line is aligned around x = 0 as asked.
  void layout(std::string_view text, float size, TextAlign align, std::vector<GlyphQuad>& out) const;
  bool hasGlyph(uint32_t codepoint) const { return glyphs_.count(codepoint) != 0; }

 private:
  struct Glyph {
    glm::vec2 offset;  // top-left of the bitmap from the pen, y down, bake pixels
    glm::vec2 size;
    glm::vec2 uvMin, uvMax;
    float advance = 0;
  };
  float lineWidth(std::string_view line, float scale) const;
  void bake(const std::vector<unsigned char>& ttf, const std::string& ttfPath);
  bool readCache(const std::string& file, uint64_t key);
  void writeCache(const std::string& file, uint64_t key) const;
  const Glyph* glyph(uint32_t codepoint) const;

  int width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  std::unordered_map<uint32_t, Glyph> glyphs_;
  float ascent_ = 0, lineHeight_ = 0;
};

// $XDG_CACHE_HOME/crowdrun, else ~/.cache/crowdrun; empty when neither is known.
std::string defaultFontCacheDir();

// Decodes one UTF-8 code point at `i` and advances it; malformed bytes read as U+FFFD.
uint32_t nextCodepoint(std::string_view text, size_t& i);

}  // namespace platform
