/*
 * Gives a background renderer one material picked at random from a list of names when the
 * component starts, while the registration check reports the first listed name that
 * checkMaterialName rejects.
 */
#include "render/ChangeColorBG.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Reflect.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(ChangeColorBG) {
  t.field("meshRendererBG", &ChangeColorBG::meshRendererBG);
  t.field("listBGMaterials", &ChangeColorBG::listBGMaterials);
  t.check([](const ChangeColorBG& c) -> std::string {
    for (const std::string& m : c.listBGMaterials)
      if (auto e = platform::checkMaterialName(c.world(), m); !e.empty()) return "listBGMaterials: " + e;
    return "";
  });
}

void ChangeColorBG::onStart() {
  if (!meshRendererBG) return;
  // An empty list would index past its end; the background keeps its material instead.
  if (listBGMaterials.empty()) {
    platform::Log::info("render: " + gameObject().path() + ": no background materials to pick from");
    return;
  }
  // The index relies on the integer range leaving out its upper end: a list of three names gives
  // 0, 1 or 2.
  meshRendererBG->setMaterial(listBGMaterials[size_t(platform::Random::range(0, int(listBGMaterials.size())))]);
}

}  // namespace game
