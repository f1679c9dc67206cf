#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/GameObject.h"
#include "platform/gfx/FontAtlas.h"
#include "platform/ui/Text3D.h"
#include "platform/ui/UiPainter.h"
#include "platform/ui/UiSystem.h"

namespace platform {

namespace {
TextAlign columnOf(TextAlignment a) {
  const int column = alignmentColumn(a);
  return column == 0 ? TextAlign::Left : column == 1 ? TextAlign::Center : TextAlign::Right;
}
}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {
  // Room for a level's lists from the start: a refresh mid-level grows none of them.
  constexpr std::size_t kTypical = 64;
  canvases_.reserve(kTypical);
  scrolls_.reserve(kTypical);
  scrollScratch_.reserve(kTypical);
  texts_.reserve(4 * kTypical);
  hitScratch_.reserve(4 * kTypical);
  elements_.reserve(4 * kTypical);
}
UiSystem::~UiSystem() = default;

// Labels do not register themselves, so the active tree is walked for them; an exact type
// check keeps the walk cheap.
void UiSystem::findTexts(const GameObject& object) const {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components()) {
    const Component& component = *c;
    if (&typeid(component) == &typeid(Text3D)) texts_.push_back(static_cast<const Text3D*>(&component));
  }
  for (const GameObject* child : object.children()) findTexts(*child);
}

void UiSystem::collectTexts(World& /*world*/, DrawList& list) {
  refreshLists();
  const float emPerLine = 1.0f / FontAtlas::shared().lineHeight(1.0f);
  const glm::mat4& view = list.camera.view;
  // Billboards take the camera's axes: right, up, and forward away from the viewer.
  const Mat4 facing{Vec4(view[0][0], view[1][0], view[2][0], 0), Vec4(view[0][1], view[1][1], view[2][1], 0),
                    Vec4(view[0][2], view[1][2], view[2][2], 0), Vec4(0, 0, 0, 1)};
  for (const Text3D* t : texts_) {
    if (!t->isActiveAndEnabled() || t->text.empty()) continue;
    const GameObject& o = t->gameObject();
    Mat4 model = o.localToWorld();
    if (t->billboard)
      model = glm::translate(Mat4(1.0f), o.position()) * facing * glm::scale(Mat4(1.0f), o.lossyScale());
    list.texts.push_back({t->text, model, t->lineHeight() * emPerLine, t->color, t->outlineColor,
                          columnOf(t->alignment), t->backgroundColor});
  }
}

void UiSystem::draw(World& world, DrawList& list) {
  collectTexts(world, list);
  if (!painter_) painter_ = std::make_unique<UiPainter>(FontAtlas::shared());
  drawList(elements_);
  painter_->paint(elements_, list.ui);
}

}  // namespace platform
