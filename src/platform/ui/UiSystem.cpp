#include "platform/ui/UiSystem.h"

#include <algorithm>

#include <cassert>
#include <cmath>
#include <typeinfo>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace platform {

namespace {

using Hook = void (Component::*)(const PointerEvent&);

struct WalkState {
  RectTransform::Placement placement;
  // The parent's own placement, before a safe area narrowed it for its children.
  RectTransform::Placement wholePlacement;
  Rect clip;
  ScreenGroup::Effect groups;
  int sortingOrder = 0;
};

// Components that only lay out, draw or group: they do not make an object a pointer target.
bool isPassive(const Component& c) {
  return dynamic_cast<const RectTransform*>(&c) || dynamic_cast<const Image*>(&c) || dynamic_cast<const Text*>(&c) ||
         dynamic_cast<const Canvas*>(&c) || dynamic_cast<const ScreenGroup*>(&c);
}

bool hasBehaviour(const GameObject& o) {
  return std::any_of(o.components().begin(), o.components().end(),
                     [](const auto& c) { return !c->destroyed() && c->enabled() && !isPassive(*c); });
}

bool isRaycastTarget(const GameObject& o) {
  const auto* image = o.getComponent<Image>();
  if (image && image->enabled() && image->raycastTarget) return true;
  const auto* text = o.getComponent<Text>();
  if (text && text->enabled() && text->raycastTarget) return true;
  for (const auto& c : o.components()) {
    const bool widget = dynamic_cast<const Selectable*>(c.get()) || dynamic_cast<const ScrollView*>(c.get());
    if (widget && !c->destroyed() && c->enabled()) return true;
  }
  return false;
}

bool isRootCanvasObject(const GameObject& o) {
  const auto* canvas = o.getComponent<Canvas>();
  return canvas && canvas->isRootCanvas();
}

GameObject* pointerTargetOf(GameObject* hit) {
  for (GameObject* o = hit; o; o = o->parent()) {
    if (hasBehaviour(*o)) return o;
    if (isRootCanvasObject(*o)) break;
  }
  return hit;
}

// The nearest scroll view or slider over the hit. Given the drag's first movement, a scroll view
// nested in another that scrolls the other way passes the drag on: a sideways swipe on a
// vertical list pages the carousel around it.
GameObject* dragTargetOf(GameObject* hit, GameObject* pointerTarget, Vec2 movement = Vec2(0.0f)) {
  const bool known = movement != Vec2(0.0f);
  const bool sideways = std::abs(movement.x) > std::abs(movement.y);
  GameObject* nearest = nullptr;
  for (GameObject* o = hit; o; o = o->parent()) {
    if (const auto* scroll = o->getComponent<ScrollView>(); scroll && scroll->isActiveAndEnabled()) {
      if (!known || (sideways ? scroll->horizontal : scroll->vertical)) return o;
      if (!nearest) nearest = o;
    }
    if (const auto* slider = o->getComponent<Slider>(); slider && slider->isInteractable())
      return nearest ? nearest : o;
    if (isRootCanvasObject(*o)) break;
  }
  return nearest ? nearest : pointerTarget;
}

// A target under a non-interactable group, or whose own widget is switched off, hears nothing.
bool acceptsEvents(const GameObject& o) {
  if (!ScreenGroup::effectOn(o).interactable) return false;
  return std::all_of(o.components().begin(), o.components().end(), [](const auto& c) {
    const auto* widget = dynamic_cast<const Selectable*>(c.get());
    return !widget || c->destroyed() || !widget->enabled() || widget->interactable;
  });
}

void deliver(GameObject* target, Hook hook, const PointerEvent& e) {
  if (!target || !target->activeInHierarchy()) return;
  // By index, up to the components there now: a handler may add components.
  const std::size_t count = target->components().size();
  for (std::size_t i = 0; i < count && i < target->components().size(); ++i) {
    Component* c = target->components()[i].get();
    if (c->isActiveAndEnabled()) (c->*hook)(e);
  }
}

// What one object contributes to the walk, found in one pass over its components.
struct NodeParts {
  RectTransform* rect = nullptr;
  Canvas* canvas = nullptr;
  ScrollView* scroll = nullptr;
  bool hasGroup = false;
};

// Exact type tests: the layout and group types are not meant to be derived from, and this runs
// for every component of every UI object each time the draw list is built.
NodeParts partsOf(const GameObject& o) {
  NodeParts parts;
  for (const auto& c : o.components()) {
    Component* p = c.get();
    if (p->destroyed()) continue;
    // One program holds one type_info per type: comparing addresses skips the name compare
    // that type_info's equality falls back to.
    const std::type_info* type = &typeid(*p);
    if (type == &typeid(RectTransform)) {
      if (!parts.rect) parts.rect = static_cast<RectTransform*>(p);
    } else if (type == &typeid(Canvas)) {
      if (!parts.canvas) parts.canvas = static_cast<Canvas*>(p);
    } else if (type == &typeid(ScrollView)) {
      if (!parts.scroll && p->enabled()) parts.scroll = static_cast<ScrollView*>(p);
    } else if (type == &typeid(ScreenGroup)) {
      parts.hasGroup = true;
    }
  }
  return parts;
}

void walk(GameObject& o, WalkState state, std::vector<UiElement>& out) {
  if (!o.activeSelf()) return;
  const NodeParts parts = partsOf(o);
  const bool rootCanvas = parts.canvas && parts.canvas->isRootCanvas();
  if (parts.canvas) {
    if (!Canvas::shows(o)) return;
    state.sortingOrder = parts.canvas->effectiveSortingOrder();
  }
  // Groups of the whole chain are combined as the walk descends; a group that ignores its
  // parents restarts from this object.
  if (parts.hasGroup) state.groups = ScreenGroup::effectOn(o);
  if (parts.rect) {
    if (!rootCanvas)
      state.placement = parts.rect->placeIn(parts.rect->ignoreSafeArea ? state.wholePlacement : state.placement);
    state.wholePlacement = state.placement;
    const auto& p = state.placement;
    UiElement e;
    e.object = &o;
    e.rect = parts.rect;
    e.screenRect = Rect{p.origin + p.scale * p.local.min, p.origin + p.scale * p.local.max};
    e.clip = state.clip;
    e.alpha = state.groups.alpha;
    e.blocksRaycasts = state.groups.blocksRaycasts;
    e.interactable = state.groups.interactable;
    e.sortingOrder = state.sortingOrder;
    e.pixelScale = p.scale;
    out.push_back(e);
    if (parts.rect->safeArea) state.placement = RectTransform::narrowToSafeArea(state.placement, o.world().input());
  }
  if (parts.scroll) state.clip = state.clip.intersect(parts.scroll->viewRect());
  for (GameObject* child : o.children()) walk(*child, state, out);
}

// Root canvases in hierarchy order; nested ones are reached by the walk below each root.
void collectRootCanvases(GameObject& o, std::vector<Canvas*>& out) {
  if (!o.activeSelf()) return;
  if (Canvas* canvas = partsOf(o).canvas) {
    out.push_back(canvas);
    return;
  }
  for (GameObject* child : o.children()) collectRootCanvases(*child, out);
}

}  // namespace

std::vector<Canvas*> UiSystem::rootCanvases() const {
  std::vector<Canvas*> out;
  for (GameObject* root : world_.roots()) collectRootCanvases(*root, out);
  return out;
}

void UiSystem::refreshLists() const {
  if (listsVersion_ == world_.structureVersion()) return;
  listsVersion_ = world_.structureVersion();
  canvases_.clear();
  for (GameObject* root : world_.roots()) collectRootCanvases(*root, canvases_);
  scrolls_.clear();
  for (Canvas* canvas : canvases_) canvas->gameObject().getComponentsInChildren(scrolls_);
  texts_.clear();
  for (const GameObject* root : world_.roots()) findTexts(*root);
}

std::vector<UiElement> UiSystem::drawList() const {
  std::vector<UiElement> out;
  drawList(out);
  return out;
}

void UiSystem::drawList(std::vector<UiElement>& out) const {
  out.clear();
  Input& input = world_.input();
  const Vec2 screen(float(input.screenWidth()), float(input.screenHeight()));
  refreshLists();
  for (Canvas* canvas : canvases_) {
    WalkState state;
    state.placement = RectTransform::screenPlacement(screen, canvas->scaleFactor());
    state.clip = Rect{Vec2(0.0f), screen};
    walk(canvas->gameObject(), state, out);
  }
  const auto bySortingOrder = [](const UiElement& a, const UiElement& b) { return a.sortingOrder < b.sortingOrder; };
  if (std::is_sorted(out.begin(), out.end(), bySortingOrder)) return;
  // Stable by the position as the tie-break, in buffers that keep their capacity (stable_sort
  // takes one from the heap each time).
  sortKeys_.clear();
  for (std::size_t i = 0; i < out.size(); ++i) sortKeys_.push_back({out[i].sortingOrder, i});
  std::sort(sortKeys_.begin(), sortKeys_.end());
  sortScratch_.clear();
  for (const auto& key : sortKeys_) sortScratch_.push_back(out[key.second]);
  out.swap(sortScratch_);
}

GameObject* UiSystem::hit(Vec2 screenPoint) const {
  drawList(hitScratch_);
  for (auto it = hitScratch_.rbegin(); it != hitScratch_.rend(); ++it) {
    if (!it->blocksRaycasts || !it->clip.contains(screenPoint) || !it->screenRect.contains(screenPoint)) continue;
    // What cannot be seen cannot be pressed: a control scaled to nothing (growing in from 0)
    // or fully faded out.
    const Vec2 size = it->screenRect.size();
    if (size.x <= 0.0f || size.y <= 0.0f || it->alpha <= 0.0f) continue;
    if (isRaycastTarget(*it->object)) return it->object;
  }
  return nullptr;
}

bool UiSystem::pointerOverUi() const { return hit(world_.input().mousePosition()) != nullptr; }

PointerEvent UiSystem::event(Vec2 position) const {
  PointerEvent e;
  e.position = position;
  e.delta = position - lastPosition_;
  e.pressPosition = pressPosition_;
  return e;
}

void UiSystem::reset() {
  pressTarget_ = Ref<GameObject>();
  dragTarget_ = Ref<GameObject>();
  pressHit_ = Ref<GameObject>();
  pressOverUi_ = false;
  clickEligible_ = false;
  dragging_ = false;
}

void UiSystem::press(Vec2 position) {
  reset();
  pressPosition_ = lastPosition_ = position;
  GameObject* hitObject = hit(position);
  pressOverUi_ = hitObject != nullptr;
  if (!hitObject) return;
  GameObject* pointerTarget = pointerTargetOf(hitObject);
  GameObject* dragTarget = dragTargetOf(hitObject, pointerTarget);
  if (acceptsEvents(*dragTarget)) dragTarget_ = Ref<GameObject>(dragTarget);
  pressHit_ = Ref<GameObject>(hitObject);
  if (!acceptsEvents(*pointerTarget)) return;
  pressTarget_ = Ref<GameObject>(pointerTarget);
  clickEligible_ = true;
  deliver(pointerTarget, &Component::onPointerDown, event(position));
}

void UiSystem::move(Vec2 position) {
  const PointerEvent e = event(position);
  GameObject* dragTarget = dragTarget_.get();
  if (!dragging_ && dragTarget && glm::distance(position, pressPosition_) >= kDragThreshold) {
    dragging_ = true;
    if (GameObject* hitObject = pressHit_.get()) {
      GameObject* byAxis = dragTargetOf(hitObject, dragTarget, position - pressPosition_);
      if (acceptsEvents(*byAxis)) dragTarget_ = Ref<GameObject>(dragTarget = byAxis);
    }
    if (GameObject* pressed = pressTarget_.get(); pressed && pressed != dragTarget) {
      deliver(pressed, &Component::onPointerUp, e);
      pressTarget_ = Ref<GameObject>();
      clickEligible_ = false;
    }
    deliver(dragTarget, &Component::onBeginDrag, e);
  }
  if (dragging_) deliver(dragTarget, &Component::onDrag, e);
  lastPosition_ = position;
}

void UiSystem::release(Vec2 position) {
  if (position != lastPosition_) move(position);
  const PointerEvent e = event(position);
  if (GameObject* pressed = pressTarget_.get()) {
    deliver(pressed, &Component::onPointerUp, e);
    GameObject* over = hit(position);
    if (clickEligible_ && over && pointerTargetOf(over) == pressed) deliver(pressed, &Component::onPointerClick, e);
  }
  if (dragging_) deliver(dragTarget_.get(), &Component::onEndDrag, e);
  const bool overUi = pressOverUi_;
  reset();
  pressOverUi_ = overUi;
}

void UiSystem::update(World& world, float dt) {
  assert(&world == &world_ && "a UiSystem routes the pointer of the world it was made for");
  Input& input = world.input();
  const Vec2 position = input.mousePosition();
  if (input.getMouseButtonDown(0)) {
    press(position);
  } else if (input.getMouseButton(0)) {
    if (position != lastPosition_) move(position);
  } else if (input.getMouseButtonUp(0)) {
    release(position);
  } else {
    pressOverUi_ = false;
  }
  refreshLists();
  // A scroll view's update may restructure the tree (a page built on the fly): walk a copy.
  scrollScratch_ = scrolls_;
  for (ScrollView* scroll : scrollScratch_) {
    if (scroll->isActiveAndEnabled()) scroll->lateUpdate(dt);
  }
}

}  // namespace platform
