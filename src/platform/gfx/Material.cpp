/*
 * Keeps materials in a vector where the index is the id, fills it from JSON, and produces the
 * pixels of the textures that materials name. Loading goes from file to text to parsed entries,
 * and only a fully valid document reaches add(), which replaces a material of the same name or
 * appends a new one. The parsing helpers throw; loadJson turns their exceptions into a returned
 * message that fromContent logs. Entries are not removed, so ids stay valid for the library's
 * lifetime.
 */
#include "platform/gfx/Material.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <cassert>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/data/Codecs.h"
#include "platform/data/Content.h"
#include "platform/data/JsonText.h"

namespace platform {
namespace {
using nlohmann::json;

// With three components alpha stays at 1. Throws on a wrong shape or a component floatNumber
// rejects.
glm::vec4 readColor(const json& value) {
  if (!value.is_array() || (value.size() != 3 && value.size() != 4))
    throw std::runtime_error("colour must be [r, g, b] or [r, g, b, a]");
  glm::vec4 c{1.0f};
  for (size_t i = 0; i < value.size(); ++i) {
    if (std::string err = floatNumber(value.at(i), c[int(i)]); !err.empty()) throw std::runtime_error("colour: " + err);
  }
  return c;
}

BlendMode readBlend(const std::string& name) {
  if (name == "opaque") return BlendMode::Opaque;
  if (name == "transparent") return BlendMode::Transparent;
  if (name == "additive") return BlendMode::Additive;
  throw std::runtime_error("blend must be opaque, transparent or additive, not \"" + name + "\"");
}

// Only "name" is required; other fields fall back to defaults. A field of the wrong type throws
// from the JSON library, and loadJson catches it.
Material readMaterial(const json& entry) {
  // Every field read below must be listed here, or files that use it are rejected. The check turns
  // a misspelt field into an error instead of a silent default.
  static const char* const kKnown[] = {"name", "color", "texture", "textureScale", "vertexColors", "unlit", "blend"};
  for (const auto& [key, value] : entry.items()) {
    if (std::find(std::begin(kKnown), std::end(kKnown), key) == std::end(kKnown))
      throw std::runtime_error("unknown field \"" + key + "\"");
  }
  Material m;
  m.name = entry.at("name").get<std::string>();
  if (entry.contains("color")) m.color = readColor(entry["color"]);
  m.texture = entry.value("texture", std::string());
  m.textureScale = entry.value("textureScale", 1.0f);
  m.vertexColors = entry.value("vertexColors", true);
  m.unlit = entry.value("unlit", false);
  m.blend = readBlend(entry.value("blend", std::string("opaque")));
  return m;
}

// Draws two-colour checks or diagonal stripes on a 64 by 64 bitmap. `cells` must be between 1 and
// 64, or a division by zero follows; a power of two from 2 up makes the pattern tile without a
// seam. For example 4 gives 16-pixel bands, so the stripes repeat every 32 pixels.
void fillPattern(Bitmap& out, int cells, glm::u8vec4 a, glm::u8vec4 b, bool diagonal) {
  out.width = out.height = 64;
  out.rgba.resize(size_t(out.width * out.height * 4));
  const int cell = out.width / cells;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const bool first = diagonal ? ((x + y) / cell) % 2 == 0 : ((x / cell) + (y / cell)) % 2 == 0;
      const glm::u8vec4 c = first ? a : b;
      std::copy_n(&c.x, 4, out.rgba.begin() + (y * out.width + x) * 4);
    }
}
}  // namespace

// Makes "Default" id 0. A loaded material of that name replaces it in place and keeps the id.
MaterialLibrary::MaterialLibrary() {
  add(Material{"Default", glm::vec4(1.0f), "", 1.0f, true, false, BlendMode::Opaque});
}

std::string MaterialLibrary::loadJson(std::string_view text, std::string_view source) {
  // Entries gather here first, so a fault in the last one leaves the library untouched.
  std::vector<Material> loaded;
  std::string current = "(top level)";
  try {
    json doc;
    if (const std::string fault = parseJsonText(text, doc); !fault.empty())
      return std::string(source) + ": " + current + ": " + fault;
    for (const json& entry : doc.at("materials")) {
      // Set before the entry is read, so the catch below can name the culprit; an entry without a
      // usable name is given by its index from 0.
      current = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                    ? "material \"" + entry["name"].get<std::string>() + "\""
                    : "material #" + std::to_string(loaded.size());
      loaded.push_back(readMaterial(entry));
    }
  } catch (const std::exception& e) {
    return std::string(source) + ": " + current + ": " + e.what();
  }
  // When a name occurs twice in the document, the later entry wins.
  for (Material& m : loaded) add(std::move(m));
  return "";
}

std::string MaterialLibrary::loadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return path + ": cannot open";
  std::stringstream text;
  text << in.rdbuf();
  return loadJson(text.str(), path);
}

int MaterialLibrary::find(std::string_view name) const {
  for (size_t i = 0; i < materials_.size(); ++i)
    if (materials_[i].name == name) return int(i);
  return -1;
}

// The id must be in range, so check find()'s -1 first. Do not hold the reference across add(),
// which may move the vector's storage or overwrite the entry.
const Material& MaterialLibrary::get(int id) const {
  assert(id >= 0 && size_t(id) < materials_.size() && "material id out of range");
  return materials_[size_t(id)];
}

// Replacing in place keeps ids that were handed out earlier pointing at the same name, and keeps
// names unique for find().
int MaterialLibrary::add(Material material) {
  const int existing = find(material.name);
  if (existing >= 0) {
    materials_[size_t(existing)] = std::move(material);
    return existing;
  }
  materials_.push_back(std::move(material));
  return int(materials_.size() - 1);
}

MaterialLibrary MaterialLibrary::fromContent(const std::filesystem::path& contentRoot) {
  MaterialLibrary lib;
  if (auto err = lib.loadFile((contentRoot / "materials.json").string()); !err.empty()) Log::error("render: " + err);
  return lib;
}

bool loadTextureImage(std::string_view name, Bitmap& out) {
  // Built-in names are matched before the folder, so a PNG of the same name is not read.
  if (name == "checker") {
    fillPattern(out, 8, {255, 255, 255, 255}, {30, 30, 36, 255}, false);
    return true;
  }
  if (name == "stripes") {
    fillPattern(out, 4, {255, 255, 255, 255}, {40, 40, 40, 255}, true);
    return true;
  }
  if (name == "grid") {
    fillPattern(out, 2, {255, 255, 255, 255}, {225, 230, 240, 255}, false);
    return true;
  }
  // Without dots or slashes a name cannot point outside the textures folder; the extension is
  // added below.
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') {
      Log::error("render: bad texture name \"" + std::string(name) + "\"");
      return false;
    }
  }
  const std::string path = (Content::currentRoot() / "textures" / (std::string(name) + ".png")).string();
  int channels = 0;
  // The final 4 makes stb expand to RGBA whatever the file holds, so the size computed below fits;
  // `channels` receives the file's own count.
  stbi_uc* pixels = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
  if (!pixels) {
    Log::error("render: cannot read " + path);
    return false;
  }
  out.rgba.assign(pixels, pixels + size_t(out.width * out.height * 4));
  stbi_image_free(pixels);
  return true;
}

}  // namespace platform
