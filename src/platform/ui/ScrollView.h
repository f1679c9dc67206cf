#pragma once
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace platform {

enum class MovementType { Unrestricted, Elastic, Clamped };

// Scrolls `content` inside `viewport` (null: this object's own rect) by moving the content's
// anchoredPosition. Drags on it (begin / drag / end, routed by the UiSystem to every component
// on this object) move the content with the finger; after release it coasts with `velocity`
// (canvas units per second) that decays by decelerationRate per second when inertia is on,
// and, when Elastic, springs back inside the bounds in about `elasticity` seconds. Clamped
// never leaves the bounds; Unrestricted has none. Motion runs in the UiSystem's late pass,
// in game time. Descendants are clipped to the viewport for drawing and touches.
// Normalized positions: 0 shows the left / bottom end of the content, 1 the right / top end;
// content no larger than the viewport reads 0.
class ScrollView final : public Component {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  Vec2 velocity{0.0f};

  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void setHorizontalNormalizedPosition(float n) { setNormalizedPosition(n, 0); }
  void setVerticalNormalizedPosition(float n) { setNormalizedPosition(n, 1); }
  Vec2 normalizedPosition() const;
  void setNormalizedPosition(float n, int axis);
  bool dragging() const { return dragging_; }
  // The viewport's screen rect, which clips the content.
  Rect viewRect() const;

  void onBeginDrag(const PointerEvent& e) override;
  void onDrag(const PointerEvent& e) override;
  void onEndDrag(const PointerEvent& e) override;
  void onDisable() override;

  // One frame of coasting and springing; run by the UiSystem after the per-frame hooks.
  void lateUpdate(float dt);

 private:
  RectTransform* viewRectTransform() const;
  // How far (canvas units of the content's parent) the content must move to sit inside the
  // bounds, per axis, if its anchoredPosition were shifted by delta.
  Vec2 boundsOffset(Vec2 delta) const;
  Vec2 unitsPerPixel() const;
  void setContentPosition(Vec2 position);

  bool dragging_ = false;
  Vec2 pointerStart_{0.0f};  // screen pixels
  Vec2 contentStart_{0.0f};  // anchoredPosition at drag begin
  Vec2 previousPosition_{0.0f};
};

}  // namespace platform
