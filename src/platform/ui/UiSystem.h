#pragma once
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/World.h"
#include "platform/gfx/DrawList.h"
#include "platform/ui/RectTransform.h"

namespace platform {

class Canvas;
class Text3D;
class UiPainter;

// One element of the UI in draw order (back to front), as the renderer and hit tests see it.
struct UiElement {
  GameObject* object = nullptr;
  RectTransform* rect = nullptr;
  Rect screenRect;     // pixels
  Rect clip;           // pixels; draw and touch only inside
  float alpha = 1.0f;  // product of the screen groups above
  bool blocksRaycasts = true;
  bool interactable = true;
  int sortingOrder = 0;
  Vec2 pixelScale{1.0f};  // pixels per own unit: canvas scale times local scales (font sizes)
};

// Routes the pointer to the UI. It runs in the World's system update, after the per-frame
// hooks and routines of the frame whose input it reads (so a button's onClick runs in the frame
// the pointer went up), then gives each scroll view its late pass (coasting, springing).
//
// The hit is the top-most element under the pointer whose screen groups block raycasts:
// objects with a RectTransform under a shown Canvas that carry a raycast-target Image or Text,
// or a Button, Slider or ScrollView (which take touches on their own rect). Root canvases
// stack by sortingOrder; inside one, later in hierarchy order is on top.
//
// Events go to every enabled component on the target object:
//   - the pointer target is the nearest object from the hit upward (to its canvas) carrying a
//     behaviour, i.e. any component other than RectTransform, Image, Text, Canvas and
//     ScreenGroup; without one the hit object itself. It receives onPointerDown, onPointerUp
//     and, when the pointer goes up over the same target, onPointerClick. Nothing is delivered
//     to a target under a non-interactable group, or whose Button / Slider is not
//     interactable; it still takes the touch (pointerOverUi is true, nothing below gets it).
//   - the drag target is the nearest enabled ScrollView or interactable Slider from the hit
//     upward, else the pointer target. A drag begins once the pointer has moved kDragThreshold
//     pixels from the press: onBeginDrag once, then onDrag for each frame the pointer moved
//     (the beginning frame included), onEndDrag once on release. When the drag target differs
//     from the pointer target, the pointer target gets onPointerUp at the drag's start and
//     no click.
class UiSystem : public WorldSystem, public DrawSource {
 public:
  static constexpr float kDragThreshold = 10.0f;

  explicit UiSystem(World& world);
  ~UiSystem() override;

  void update(World& world, float dt) override;
  void sceneUnloading(World&) override { reset(); }
  // The frame's 2D batch (painted back to front) and the 3D text labels.
  void draw(World& world, DrawList& list) override;

  // Whether the pointer is over an element that takes touches now (computed on demand, so
  // game code asks it in its per-frame hooks before the routing pass runs).
  bool pointerOverUi() const;
  // The object hit at a screen point (pixels, origin bottom-left), or null.
  GameObject* hit(Vec2 screenPoint) const;
  // True while a press that began over the UI is held (and on the frame it ends).
  bool pressStartedOverUi() const { return pressOverUi_; }

  // Every shown element, back to front.
  std::vector<UiElement> drawList() const;
  // The same into a caller's buffer, which keeps its capacity between frames.
  void drawList(std::vector<UiElement>& out) const;
  // Active canvases without a Canvas ancestor, in hierarchy order (enabled or not).
  std::vector<Canvas*> rootCanvases() const;

 private:
  void reset();
  void findTexts(const GameObject& object) const;
  // Root canvases, their scroll views and the 3D labels, found again only when the tree changed.
  void refreshLists() const;
  void collectTexts(World& world, DrawList& list);
  void press(Vec2 position);
  void move(Vec2 position);
  void release(Vec2 position);
  PointerEvent event(Vec2 position) const;

  World& world_;
  Ref<GameObject> pressTarget_;
  Ref<GameObject> dragTarget_;
  Ref<GameObject> pressHit_;  // what the press landed on: the drag's target is chosen from it
  bool pressOverUi_ = false;
  bool clickEligible_ = false;
  bool dragging_ = false;
  Vec2 pressPosition_{0.0f};
  Vec2 lastPosition_{0.0f};
  mutable uint64_t listsVersion_ = 0;
  mutable std::vector<Canvas*> canvases_;
  mutable std::vector<class ScrollView*> scrolls_;
  mutable std::vector<UiElement> hitScratch_;
  mutable std::vector<std::pair<int, std::size_t>> sortKeys_;
  mutable std::vector<UiElement> sortScratch_;
  std::vector<class ScrollView*> scrollScratch_;
  std::unique_ptr<UiPainter> painter_;  // made on the first drawn frame, so headless UIs load no font
  std::vector<UiElement> elements_;
  mutable std::vector<const Text3D*> texts_;
};

}  // namespace platform
