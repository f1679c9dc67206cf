/*
 * Scatters a spawner's items over the ground on both sides of a road, then has the spawner combine
 * them. Each item gets a random offset, rotation, scale and palette colours before CombineMeshes
 * is called.
 */
#include "render/DecorationArea.h"

#include "platform/core/Random.h"
#include "platform/data/Reflect.h"
#include "platform/gfx/MeshRenderer.h"
#include "render/ColorPalette.h"

namespace game {

PLATFORM_REGISTER_COMPONENT(DecorationArea) {
  t.field("spawner", &DecorationArea::spawner);
  t.field("extent", &DecorationArea::extent);
  t.field("roadHalfWidth", &DecorationArea::roadHalfWidth);
  t.field("rotationLimits", &DecorationArea::rotationLimits);
  t.field("scaleRange", &DecorationArea::scaleRange);
  t.check([](const DecorationArea& a) -> std::string {
    // The extents are used as -extent to extent, so a negative one would turn the range round.
    if (a.extent.x < 0 || a.extent.y < 0) return "extent must not be negative";
    return a.scaleRange.x <= 0 || a.scaleRange.y < a.scaleRange.x ? "scaleRange must be [min, max] above 0" : "";
  });
}

namespace {
// Every renderer of an item that names a palette wears one colour drawn from it.
void paint(platform::GameObject& item) {
  std::vector<PaletteElement*> elements;
  item.getComponentsInChildren(elements);
  for (PaletteElement* e : elements) {
    const ColorPalette* palette = e->palette();
    if (!palette || palette->colors.empty()) continue;
    // Each element draws separately, so parts of one item can differ in colour. The draw comes
    // before the renderer lookup and uses up a random number even without a renderer.
    const platform::Vec4 color = palette->colors[size_t(platform::Random::range(0, int(palette->colors.size())))];
    if (auto* r = e->gameObject().getComponent<platform::MeshRenderer>()) r->color = color;
  }
}
}  // namespace

void DecorationArea::onStart() {
  if (!spawner) spawner = gameObject().getComponent<MeshCombiningAreaSpawner>();
  if (!spawner) return;
  platform::GameObject& area = gameObject();
  // Entries already in the list keep their placement; only those added by the next call are moved.
  const size_t first = spawner->gameObjectsToCombine.size();
  spawner->SpreadColorAndCombine(area.position(), &area);
  for (size_t i = first; i < spawner->gameObjectsToCombine.size(); ++i) {
    platform::GameObject* item = spawner->gameObjectsToCombine[i].get();
    if (!item) continue;
    float x = platform::Random::range(-extent.x, extent.x);
    // Pushes the offset away from the road: with extent.x 5 and roadHalfWidth 3, -2 becomes -5 and
    // 2 becomes 5, leaving the offsets between -3 and 3 unused.
    x += x < 0.0f ? -roadHalfWidth : roadHalfWidth;
    const float z = platform::Random::range(-extent.y, extent.y);
    item->setLocalPosition(item->localPosition() + platform::Vec3(x, 0.0f, z));
    item->setRotation(spawner->RandomizeByAxis(rotationLimits, *item));
    item->setLocalScale(item->localScale() * platform::Random::range(scaleRange.x, scaleRange.y));
    paint(*item);
  }
  spawner->CombineMeshes(&area);
}

}  // namespace game
