/*
 * Turns text into textured quads backed by a signed-distance glyph atlas. Construction fills the
 * glyph table, pixels and metrics once, either from a cache file named after a hash of the font
 * and bake settings, or by baking and then saving that file. Nothing changes them afterwards, so
 * measuring and layout are plain lookups that use the table and metrics but not the pixels. Both
 * split text at newlines, decode it from UTF-8 and scale from the bake size to the requested one.
 */
#include "platform/gfx/FontAtlas.h"

#include <algorithm>
#include <stb_truetype.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

#include "platform/core/Log.h"

namespace platform {
namespace {
constexpr int kPadding = 6;
constexpr unsigned char kOnEdge = 128;
// About 21.3 levels per pixel, so the value falls from 128 on the edge to 0 six pixels outside it,
// just where the padding ends.
constexpr float kDistanceScale = 128.0f / kPadding;
constexpr int kAtlasWidth = 1024;
constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Feeds both the bake and its key, so a changed list also leads to a different cache file.
std::vector<uint32_t> bakedCodepoints() {
  std::vector<uint32_t> out;
  for (uint32_t c = 32; c < 127; ++c) out.push_back(c);
  // Symbols the UI draws as icons: × ★ ✓ ▶ ◀ ♪ ♫ ← → ♥ ⚙ ✖ ↻ ⌂ ☰.
  for (uint32_t c : {0xD7u, 0x2605u, 0x2713u, 0x25B6u, 0x25C0u, 0x266Au, 0x266Bu, 0x2190u, 0x2192u, 0x2665u, 0x2699u,
                     0x2716u, 0x21BBu, 0x2302u, 0x2630u})
    out.push_back(c);
  return out;
}

// In one read: the font and the cache are read at every start.
std::vector<unsigned char> readFile(const std::string& path) {
  // An empty result stands for a missing, unreadable or empty file alike.
  std::vector<unsigned char> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
      out.resize(size_t(size));
      // The second resize trims the buffer to what was really read if the read came up short.
      out.resize(std::fread(out.data(), 1, out.size(), f));
    }
  }
  std::fclose(f);
  return out;
}

// Bump when the bake or the file layout changes: old caches then miss and are replaced.
constexpr uint32_t kCacheFormat = 2;
constexpr char kCacheMagic[8] = {'C', 'R', 'F', 'O', 'N', 'T', 'S', 'D'};

uint64_t fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The font file's bytes eight at a time (FNV's multiply, a shift to spread the high bits down):
// byte by byte it cost more than reading the cached atlas.
uint64_t hashWords(const std::vector<unsigned char>& bytes, uint64_t h) {
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + i, sizeof word);
    h = (h ^ word) * 1099511628211ull;
    h ^= h >> 29;
  }
  // The last one to seven bytes, when the size is not a multiple of eight.
  for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

// The font's bytes and every bake parameter: a cache made from anything else never matches.
uint64_t bakeKey(const std::vector<unsigned char>& ttf) {
  uint64_t h = hashWords(ttf, 1469598103934665603ull);
  const float params[] = {FontAtlas::kBakeSize, float(kPadding), float(kOnEdge), kDistanceScale, float(kAtlasWidth)};
  h = fnv1a(params, sizeof params, h);
  for (uint32_t cp : bakedCodepoints()) h = fnv1a(&cp, sizeof cp, h);
  return fnv1a(&kCacheFormat, sizeof kCacheFormat, h);
}

template <class T>
void put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
bool take(const std::vector<unsigned char>& in, size_t& at, T& v) {
  // `at` never passes the end, so the unsigned subtraction cannot wrap. A failed take leaves both
  // `at` and `v` alone.
  if (in.size() - at < sizeof v) return false;
  std::memcpy(&v, in.data() + at, sizeof v);
  at += sizeof v;
  return true;
}
}  // namespace

std::string defaultFontCacheDir() {
  // A variable that is set but empty counts as unset. With neither known, the empty result makes
  // the constructor skip the cache.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/crowdrun";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/crowdrun";
  return "";
}

// The caller must ensure i < text.size().
uint32_t nextCodepoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  if (lead < 0x80) return lead;
  const size_t extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 0;
  // On malformed input only the lead byte is consumed, so the loop moves on and the bytes after it
  // are decoded afresh.
  if (extra == 0 || i + extra > text.size()) return 0xFFFD;
  // The mask keeps the lead's payload bits. For ★ (E2 98 85) it is 0x0F: 0x2, then 0x98, then
  // 0x2605.
  uint32_t cp = lead & (0x3Fu >> extra);
  for (size_t k = 0; k < extra; ++k) {
    const auto cont = static_cast<unsigned char>(text[i + k]);
    if ((cont & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (cont & 0x3Fu);
  }
  i += extra;
  return cp;
}

FontAtlas::FontAtlas(const std::string& ttfPath, const std::string& cacheDir) {
  const std::vector<unsigned char> ttf = readFile(ttfPath);
  // An unreadable font goes through bake too, which logs the error and leaves the atlas invalid.
  if (ttf.empty() || cacheDir.empty()) {
    bake(ttf, ttfPath);
    return;
  }
  const uint64_t key = bakeKey(ttf);
  char name[40];
  std::snprintf(name, sizeof name, "/font-%016llx.sdf", static_cast<unsigned long long>(key));
  const std::string file = cacheDir + name;
  if (readCache(file, key)) return;
  bake(ttf, ttfPath);
  // A failed bake leaves no pixels and must not be saved.
  if (valid()) writeCache(file, key);
}

bool FontAtlas::readCache(const std::string& file, uint64_t key) {
  const std::vector<unsigned char> in = readFile(file);
  size_t at = 0;
  char magic[8];
  uint64_t storedKey = 0;
  uint32_t count = 0;
  int width = 0, height = 0;
  float ascent = 0, lineHeight = 0;
  // Fields are taken in the order writeCache puts them. The height limit of 16384 also bounds the
  // pixel count computed below.
  if (!take(in, at, magic) || std::memcmp(magic, kCacheMagic, sizeof magic) != 0 || !take(in, at, storedKey) ||
      storedKey != key || !take(in, at, width) || !take(in, at, height) || !take(in, at, ascent) ||
      !take(in, at, lineHeight) || !take(in, at, count) || width != kAtlasWidth || height <= 0 || height > 1 << 14)
    return false;
  // Collected in a local, so a file that ends early leaves the members untouched for the bake that
  // follows.
  std::unordered_map<uint32_t, Glyph> glyphs;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t cp = 0;
    Glyph g;
    if (!take(in, at, cp) || !take(in, at, g)) return false;
    glyphs[cp] = g;
  }
  const size_t pixels = size_t(width) * size_t(height);
  // The pixels must fill the rest exactly: both a truncated file and one with extra bytes are
  // refused.
  if (in.size() - at != pixels) return false;
  width_ = width;
  height_ = height;
  ascent_ = ascent;
  lineHeight_ = lineHeight;
  glyphs_ = std::move(glyphs);
  pixels_.assign(in.begin() + std::ptrdiff_t(at), in.end());
  return true;
}

// Written aside and renamed into place, so a reader never sees half a file.
void FontAtlas::writeCache(const std::string& file, uint64_t key) const {
  std::string out;
  out.append(kCacheMagic, sizeof kCacheMagic);
  put(out, key);
  put(out, width_);
  put(out, height_);
  put(out, ascent_);
  put(out, lineHeight_);
  put(out, uint32_t(glyphs_.size()));
  for (const auto& [cp, g] : glyphs_) {
    put(out, cp);
    put(out, g);
  }
  out.append(reinterpret_cast<const char*>(pixels_.data()), pixels_.size());
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  // The process id keeps two processes that bake at once from writing to the same temporary file.
  const std::string temp = file + ".tmp" + std::to_string(::getpid());
  {
    // The stream's scope ends before the rename, so the file is closed by then.
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    f.write(out.data(), std::streamsize(out.size()));
    if (!f) {
      std::filesystem::remove(temp, ec);
      return;  // a cache that cannot be written costs a bake next time, nothing else
    }
  }
  std::filesystem::rename(temp, file, ec);
  if (ec) std::filesystem::remove(temp, ec);
}

void FontAtlas::bake(const std::vector<unsigned char>& ttf, const std::string& ttfPath) {
  stbtt_fontinfo info;
  if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    Log::error("render: cannot read TrueType font " + ttfPath);
    return;
  }
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, kBakeSize);
  int ascent, descent, gap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = float(ascent) * scale;
  // Descent is negative below the baseline, so subtracting it adds to the height: 900, -200 and a
  // gap of 0 give 1100 font units.
  lineHeight_ = float(ascent - descent + gap) * scale;

  struct Baked {
    uint32_t cp;
    unsigned char* bitmap;
    int w, h, xoff, yoff, advance;
  };
  std::vector<Baked> baked;
  for (uint32_t cp : bakedCodepoints()) {
    // Index 0 means the font lacks the character. Skipping it lets glyph() fall back to '?'.
    if (stbtt_FindGlyphIndex(&info, int(cp)) == 0 && cp != ' ') continue;
    // The zeros matter for a glyph without an outline, such as the space: the library returns null
    // and leaves the sizes unset.
    Baked b{cp, nullptr, 0, 0, 0, 0, 0};
    int lsb;
    stbtt_GetCodepointHMetrics(&info, int(cp), &b.advance, &lsb);
    b.bitmap =
        stbtt_GetCodepointSDF(&info, scale, int(cp), kPadding, kOnEdge, kDistanceScale, &b.w, &b.h, &b.xoff, &b.yoff);
    baked.push_back(b);
  }
  // Shelf packing: glyphs share the bake height, so rows fill evenly.
  int x = 0, y = 0, rowHeight = 0;
  std::vector<glm::ivec2> origins;
  for (const Baked& b : baked) {
    // With x at 1000, a glyph 30 wide would end at 1030, past 1024, so it opens a new row below
    // the tallest glyph of this one.
    if (x + b.w > kAtlasWidth) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    origins.push_back({x, y});
    // The spare pixel keeps texture filtering from picking up the neighbouring glyph.
    x += b.w + 1;
    rowHeight = std::max(rowHeight, b.h);
  }
  width_ = kAtlasWidth;
  height_ = 1;
  while (height_ < y + rowHeight) height_ *= 2;
  // Zero reads as far outside a glyph, so the gaps stay invisible.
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
    // The advance is still in font units, while the offset and size above are already bake pixels.
    g.advance = float(b.advance) * scale;
    glyphs_[b.cp] = g;
    stbtt_FreeSDF(b.bitmap, nullptr);
  }
}

const FontAtlas& FontAtlas::shared() {
  static const FontAtlas atlas(kDefaultFont, defaultFontCacheDir());
  return atlas;
}

const FontAtlas::Glyph* FontAtlas::glyph(uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  // Null comes back only when the font has no '?' either.
  if (it == glyphs_.end()) it = glyphs_.find('?');
  return it == glyphs_.end() ? nullptr : &it->second;
}

float FontAtlas::lineWidth(std::string_view line, float scale) const {
  float width = 0;
  // No increment here: nextCodepoint moves i by at least one byte.
  for (size_t i = 0; i < line.size();) {
    if (const Glyph* g = glyph(nextCodepoint(line, i))) width += g->advance * scale;
  }
  return width;
}

float FontAtlas::measure(std::string_view text, float size) const {
  const float scale = size / kBakeSize;
  float widest = 0;
  // The <= gives empty text, or the end of a text closed by a newline, one empty line. For "ab\nc"
  // start goes 0, 3, then 5, which ends the loop.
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
    float pen = align == TextAlign::Left ? 0.0f : align == TextAlign::Center ? -width * 0.5f : -width;
    for (size_t i = 0; i < line.size();) {
      const Glyph* g = glyph(nextCodepoint(line, i));
      if (!g) continue;
      // A space has no bitmap and only moves the pen.
      if (g->size.x > 0) {
        // Glyph offsets run y down and the output y up, hence the minus. At half scale an offset
        // of -36 puts the top at 18, and a height of 48 puts the bottom at -6. The bottom corner
        // therefore takes the larger v.
        const glm::vec2 topLeft{pen + g->offset.x * scale, baseline - g->offset.y * scale};
        out.push_back({{topLeft.x, topLeft.y - g->size.y * scale},
                       {topLeft.x + g->size.x * scale, topLeft.y},
                       {g->uvMin.x, g->uvMax.y},
                       {g->uvMax.x, g->uvMin.y}});
      }
      pen += g->advance * scale;
    }
    baseline -= lineHeight(size);
    start = end + 1;
  }
}

}  // namespace platform
