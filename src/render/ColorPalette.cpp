/*
 * Loads named colour lists from the current content's palettes.json and looks them up by name.
 * ColorPalette::find reads a file the first time it is asked for under that path and answers from
 * memory afterwards; PaletteElement's check goes through the same lookup to report unknown names.
 */
#include "render/ColorPalette.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>

#include "platform/core/Log.h"
#include "platform/data/Content.h"
#include "platform/data/Reflect.h"

namespace game {
namespace {
std::vector<ColorPalette> loadPalettes(const std::string& file) {
  const char* kPaletteFile = file.c_str();
  std::vector<ColorPalette> palettes;
  std::ifstream in(kPaletteFile);
  if (!in) {
    platform::Log::error(std::string("render: cannot read ") + kPaletteFile);
    return palettes;
  }
  // With exceptions off, broken JSON yields a discarded value, which is not an object and so fails
  // the next test.
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (!doc.is_object() || !doc.contains("palettes") || !doc["palettes"].is_array()) {
    platform::Log::error(std::string("render: ") + kPaletteFile + ": expected {\"palettes\": [...]}");
    return palettes;
  }
  for (const auto& entry : doc["palettes"]) {
    ColorPalette p;
    p.name = entry.is_object() ? entry.value("name", "") : "";
    const bool colorsOk = entry.is_object() && entry.contains("colors") && entry["colors"].is_array();
    if (p.name.empty() || !colorsOk) {
      platform::Log::error(std::string("render: ") + kPaletteFile + ": a palette needs a name and a colour list");
      // One bad entry drops the palettes read before it too, so a file counts in full or not at
      // all.
      return {};
    }
    for (const auto& c : entry["colors"]) {
      if (!c.is_array() || c.size() != 4 ||
          !std::all_of(c.begin(), c.end(), [](const auto& v) { return v.is_number(); })) {
        platform::Log::error(std::string("render: ") + kPaletteFile + ": " + p.name + ": a colour is four numbers");
        return {};
      }
      p.colors.emplace_back(c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c[3].get<float>());
    }
    palettes.push_back(std::move(p));
  }
  return palettes;
}
}  // namespace

const ColorPalette* ColorPalette::find(std::string_view name) {
  // Read once per file, so a world on other content (a test fixture) sees that content's list.
  static std::map<std::string, const std::vector<ColorPalette>, std::less<>> byFile;
  const std::string file = (platform::Content::currentRoot() / "palettes.json").string();
  auto it = byFile.find(file);
  // An empty result from a failed load is stored as well, so the file is not retried or logged
  // again. Map nodes stay where they are when others are added, which keeps returned palette
  // pointers valid.
  if (it == byFile.end()) it = byFile.emplace(file, loadPalettes(file)).first;
  // If two palettes share a name, the first in the file wins.
  for (const ColorPalette& p : it->second)
    if (p.name == name) return &p;
  return nullptr;
}

PLATFORM_REGISTER_COMPONENT(PaletteElement) {
  t.field("colorPalette", &PaletteElement::colorPalette);
  t.check([](const PaletteElement& e) -> std::string {
    return e.palette() ? "" : "unknown colorPalette \"" + e.colorPalette + "\"";
  });
}

}  // namespace game
