// A template file, instantiated by a scene that names it among the shipped templates.
#include "FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The lambda runs on the first input only; later inputs reuse its folder and replace just
  // Fuzzed.json.
  static FuzzWorld fuzz = [] {
    FuzzWorld f;
    // A content folder of its own: the shipped layers and templates, plus the fuzzed one.
    const auto root = f.scratch / "content";
    std::filesystem::create_directories(root / "templates");
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::copy_file(platform::Content::defaultRoot() / "layers.json", root / "layers.json",
                               std::filesystem::copy_options::overwrite_existing);
    for (const auto& entry : std::filesystem::directory_iterator(platform::Content::defaultRoot() / "templates")) {
      std::filesystem::copy_file(entry.path(), root / "templates" / entry.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    // Building this scene is what makes the loader reach for the fuzzed template.
    std::ofstream(root / "scenes" / "Host.json") << R"({"objects": [{"name": "Host", "template": "Fuzzed"}]})";
    return f;
  }();
  const auto root = fuzz.scratch / "content";
  std::ofstream(root / "templates" / "Fuzzed.json", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  platform::Content content(root);
  platform::Content::setCurrent(&content);
  content.loadLayers();
  // Declared after content, so the world is destroyed first, while the content it is attached to
  // still exists.
  platform::World world;
  platform::Services::of(world).setStore(&fuzz.store);
  content.attachTo(world);
  platform::installEngineSystems(world, platform::EngineOptions{});
  if (content.buildScene(world, "Host").empty()) world.step(1.0f / 60.0f);
  // The local content is about to be destroyed, so the current pointer goes back to the one that
  // lives as long as the static fuzz.
  platform::Content::setCurrent(&fuzz.content);
  return 0;
}
