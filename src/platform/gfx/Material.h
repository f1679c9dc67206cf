#pragma once
#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class BlendMode : uint8_t { Opaque, Transparent, Additive };

struct Material {
  std::string name;
  glm::vec4 color{1.0f};
  // "" for none, a built-in pattern ("checker", "stripes", "grid") or content/textures/NAME.png.
  std::string texture;
  float textureScale = 1.0f;
  bool vertexColors = true;
  bool unlit = false;
  BlendMode blend = BlendMode::Opaque;
};

// Materials by name, loaded from content/materials.json:
//   {"materials": [{"name": "Road", "color": [r, g, b, a], "texture": "checker", ...}]}
// A world's library belongs to its RenderSystem; worlds share none.
class MaterialLibrary {
 public:
  MaterialLibrary();

  // Adds the materials of the JSON text or file; "" or the problem, naming `source` and the
  // material (nothing is added then).
  std::string loadJson(std::string_view text, std::string_view source);
  std::string loadFile(const std::string& path);
  // The materials of a content folder (its materials.json); a problem is logged, the built-in
  // "Default" stays.
  static MaterialLibrary fromContent(const std::filesystem::path& contentRoot);

  // -1 when unknown.
  int find(std::string_view name) const;
  const Material& get(int id) const;
  int add(Material material);
  size_t size() const { return materials_.size(); }

 private:
  std::vector<Material> materials_;
};

// RGBA8 pixels of a texture, procedural or read from content/textures/.
struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
// False (with one logged error) when the name is neither built in nor a readable PNG.
bool loadTextureImage(std::string_view name, Bitmap& out);

}  // namespace platform
