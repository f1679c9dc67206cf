/*
 * Reports one press at a time as down, drag and up events. The pressed flag links the frames: drag
 * and up are sent only after a down was seen here. The slide is the finger's whole way from the
 * press point, scaled by screen size, and OnMouseDrag hands its x to the bound operations. The
 * load hook refuses operations that cannot take a number, which lets invoke() use callFloat
 * without testing it.
 */
#include "squad/SlideInput.h"

#include "platform/core/World.h"
#include "platform/data/Reflect.h"

namespace platform {

std::string FieldHook<Corvane::OnMouseDrag>::load(Corvane::OnMouseDrag& v, const Json& j, LoadContext* ctx) {
  if (!ctx) return "bindings can only be set from scene data";
  if (auto err = loadField(fieldTypeOf<BindingList>(), &v.bindings, j, ctx); !err.empty()) return err;
  // Runs after the bindings themselves are resolved.
  ctx->defer([&v]() -> std::string {
    for (const auto& b : v.bindings.bindings) {
      // A binding without a resolved method passes this check; invoke() skips it.
      if (b.method && !b.method->callFloat) {
        return "operation \"" + b.methodName + "\" must take one number (the slide's x)";
      }
    }
    return "";
  });
  return "";
}

void FieldHook<Corvane::OnMouseDrag>::save(const Corvane::OnMouseDrag& v, Json& out) {
  saveField(fieldTypeOf<BindingList>(), &v.bindings, out);
}

}  // namespace platform

namespace Corvane {

using platform::Vec3;

void OnMouseDrag::invoke(platform::Vec2 value) const {
  for (const auto& b : bindings.bindings) {
    // A binding whose target or method is missing is skipped, and the rest still run.
    if (platform::Component* target = b.target.get(); target && b.method) b.method->callFloat(*target, value.x);
  }
}

// Moves the origin to the screen centre. The shift cancels out in the drag, which uses only the
// difference of two positions.
Vec3 SlideInput::correctedPosition() const {
  const platform::Input& input = const_cast<SlideInput*>(this)->world().input();
  const platform::Vec2 p = input.mousePosition();
  const int halfW = input.screenWidth() / 2;
  const int halfH = input.screenHeight() / 2;
  return {p.x - float(halfW), p.y - float(halfH), 0.0f};
}

void SlideInput::onUpdate() {
  const platform::Input& input = world().input();
  if (input.getMouseButtonDown(0) && !pressed) {
    pressed = true;
    slidePressedPos = correctedPosition();
    slideReleasedPos = slidePressedPos;
    onMouseDown.invoke();
  } else if (input.getMouseButton(0) && pressed) {
    slideReleasedPos = correctedPosition();
    // With a coefficient of 10 on a screen 1080 wide, a slide of 270 pixels gives 2.5, and the
    // same share of a wider screen gives the same value.
    moveMagnitudeX = (slideReleasedPos.x - slidePressedPos.x) * (slideCoefficient.x / float(input.screenWidth()));
    moveMagnitudeY = (slideReleasedPos.y - slidePressedPos.y) * (slideCoefficient.y / float(input.screenHeight()));
    // Sent on each held frame after the down frame, even if the finger rests, with the total slide
    // and not the step since the last frame.
    onMouseDrag.invoke({moveMagnitudeX, moveMagnitudeY});
  } else if (input.getMouseButtonUp(0) && pressed) {
    moveMagnitudeX = 0.0f;
    moveMagnitudeY = 0.0f;
    pressed = false;
    onMouseUp.invoke();
  }
}

PLATFORM_REGISTER_COMPONENT(SlideInput) {
  t.field("slideCoefficient", &SlideInput::slideCoefficient);
  t.field("slidePressedPos", &SlideInput::slidePressedPos);
  t.field("slideReleasedPos", &SlideInput::slideReleasedPos);
  t.field("moveMagnitudeX", &SlideInput::moveMagnitudeX);
  t.field("moveMagnitudeY", &SlideInput::moveMagnitudeY);
  t.field("pressed", &SlideInput::pressed);
  t.field("onMouseDown", &SlideInput::onMouseDown);
  t.field("onMouseDrag", &SlideInput::onMouseDrag);
  t.field("onMouseUp", &SlideInput::onMouseUp);
}

}  // namespace Corvane
